#pragma once
// What game objects ask of the sound system. Until the game shell's sound
// lands these do nothing.

#include <string>

// Plays a sound file once for an object (the emitter identifies its sounds
// for later volume changes and stops), unless sound is off or muted.
void play_sound(const std::string &file, const void *object, float volume = 1.0f);
