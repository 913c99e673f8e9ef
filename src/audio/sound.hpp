#pragma once
// Sound effects and music over SDL_mixer: effects on the mixer's 16
// channels, each tied to the object that started it (known only by its
// address, never dereferenced), and one music track at a time with 500 ms
// cross-fades.
//
// Effects load from "sounds/" on a few background threads and stay cached
// for the run; a play of a sound still loading waits and starts at the next
// flush_sound_cache once the sound has arrived. Tracks are found under
// "music/" by name. Sound and track names are module paths: relative and
// free of "..", resolved only through the module stack; any other name is
// reported and never opened.
//
// Everything here runs on the main thread. The mixer's finished
// notifications (on its audio thread) only record what finished;
// flush_sound_cache, once per drawn frame, does the follow-up (freeing the
// channel, starting the next track).

#include <functional>
#include <string>

class variant;

namespace sound
{
// Opens the mixer unless the preference no_sound is on; on failure the game
// runs silent for the whole run ("failed to init sound!" or "failed to open
// audio!" on standard error).
void sound_init();
// Waits for the loaders, at most LOADER_SHUTDOWN_WAIT_MS in all, frees
// every sound and track, closes the mixer and returns the module to its
// state before sound_init. A loader still reading then (a file system that
// hangs, say) is left to end by itself ("SOUND LOAD ABANDONED AT SHUTDOWN:
// <file>"); what it loads is dropped.
void sound_shutdown();
const unsigned LOADER_SHUTDOWN_WAIT_MS = 1000;

// Starts the module for the lifetime of the scope.
class manager
{
public:
	manager() { sound_init(); }
	~manager() { sound_shutdown(); }
	manager(const manager &) = delete;
	manager &operator=(const manager &) = delete;
};

bool sound_ok();
bool sound_muted();
// Muting silences the music and keeps new sounds from starting; it stays in
// force through volume changes and new tracks until unmuted.
void mute_sound(bool muted);

// The user's sound volume, 0..1; playing channels keep theirs.
float get_sound_volume();
void set_sound_volume(float volume);
// The user's music volume, 0..1.
float get_music_volume();
void set_music_volume(float volume);
// The music volume levels and scripts set.
float get_engine_music_volume();
void set_engine_music_volume(float volume);
// Music volume = track x user x engine volume x 128 (0 while muted).
void update_music_volume();
// Sets the channels of the object to volume (clamped to 0..128) times the
// user's sound volume.
void change_sound_volume(const void *object, int volume);

void play_sound(const std::string &file, const void *object = nullptr, float volume = 1.0f);
// The channel, or -1 when the sound was queued, muted or could not play.
int play_looped_sound(const std::string &file, const void *object = nullptr, float volume = 1.0f);
// loops 0 plays once, -1 forever. The channel, or -1 (queued, failed) or
// the mixer's negative result (no free channel: the sound is dropped).
int play_sound_internal(const std::string &file, int loops, const void *object, float volume);
// Halts the object's channels playing the file and drops its queued plays of
// it.
void stop_sound(const std::string &file, const void *object);
// Halts the object's endless sounds (every object's when null) and drops
// their queued plays; its one-shot sounds play on, detached.
void stop_looped_sounds(const void *object);
// Starts loading the sound unless it is cached or loading already.
void preload_sound(const std::string &file);
// Called on each loader thread with the file's path before it reads the
// file; empty: nothing. Tests stand for a read that hangs with it. A loader
// takes the hook as it is when the loader starts.
std::function<void(const std::string &path)> &loader_read_hook();
// Once per drawn frame: finished channels and tracks, arrived sounds, queued
// plays.
void flush_sound_cache();

// Reads the track volumes from the document of "data/music.cfg".
void init_music(const variant &doc);
// Cross-fades to the track; nothing when it is the current one.
void play_music(const std::string &name);
// Stops the track at once and plays the named one once; the interrupted
// track resumes with a fade-in afterwards.
void play_music_interrupt(const std::string &name);
const std::string &current_music();
// Lists the tracks under "music/" across the module stack.
void load_music_index();
} // namespace sound
