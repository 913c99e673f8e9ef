#pragma once
// The game loop's own keys (those no listener claimed) and the quick save.

#include <string>

class level;

enum play_key_action {
	PLAY_KEY_NONE,
	// Escape: closes the editor when it is open, else opens the pause menu.
	PLAY_KEY_ESCAPE,
	PLAY_KEY_CONSOLE,
	PLAY_KEY_EDITOR,
	PLAY_KEY_FULLSCREEN,
	// Pretty scaling switched, with the surface and texture caches cleared.
	PLAY_KEY_SCALING_CLEAR,
	PLAY_KEY_MUTE,
	PLAY_KEY_PAUSE,
	// Pretty scaling switched, with the texture cache refreshed.
	PLAY_KEY_SCALING_REFRESH,
	PLAY_KEY_RESET_PLAYING_LEVEL,
	PLAY_KEY_SCREENSHOT,
	PLAY_KEY_QUICK_SAVE,
};

// What the key does with the modifiers held (SDL key symbol and modifier
// bits; either Ctrl and either Alt count). Keys without their modifiers do
// nothing.
play_key_action classify_play_key(int key, int modifiers, bool editor_open);

// Writes the level's document (with "music" = the track playing, when one
// is) to the save file as indented JSON, replacing it whole or not at all.
// False, after "SAVE FAILED: " and the path on standard error and a line in
// the debug messages, when it could not be written.
bool quick_save(const level &lvl, const std::string &path);
