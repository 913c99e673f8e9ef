/*
 * Turns a key press into an action value and writes the quick save file. classify_play_key carries
 * nothing out itself: it reads only its arguments and returns a play_key_action for the caller to
 * act on. quick_save stands apart from it and goes from level to document to file.
 */
#include "app/play_keys.hpp"

#include <SDL.h>

#include <iostream>

#include "audio/sound.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "level/level.hpp"
#include "values/variant.hpp"

play_key_action classify_play_key(int key, int modifiers, bool editor_open)
{
	const bool ctrl = (modifiers & KMOD_CTRL) != 0, alt = (modifiers & KMOD_ALT) != 0;
	switch(key) {
	case SDLK_ESCAPE:
		return PLAY_KEY_ESCAPE;
	case SDLK_d:
		return ctrl ? PLAY_KEY_CONSOLE : PLAY_KEY_NONE;
	case SDLK_e:
		return ctrl ? PLAY_KEY_EDITOR : PLAY_KEY_NONE;
	case SDLK_f:
		return ctrl ? PLAY_KEY_FULLSCREEN : PLAY_KEY_NONE;
	case SDLK_l:
		return ctrl ? PLAY_KEY_SCALING_CLEAR : PLAY_KEY_NONE;
	case SDLK_m:
		return ctrl ? PLAY_KEY_MUTE : PLAY_KEY_NONE;
	// Ctrl is tested before Alt, so Ctrl+Alt+P pauses and leaves the scaling alone.
	case SDLK_p:
		return ctrl ? PLAY_KEY_PAUSE : alt ? PLAY_KEY_SCALING_REFRESH : PLAY_KEY_NONE;
	case SDLK_r:
		return ctrl && editor_open ? PLAY_KEY_RESET_PLAYING_LEVEL : PLAY_KEY_NONE;
	case SDLK_s:
		// With both modifiers held the editor decides: Ctrl+Alt+S is a screenshot while it is open
		// and a quick save while it is closed. Ctrl+S alone does nothing in the editor.
		if(alt && (!ctrl || editor_open)) {
			return PLAY_KEY_SCREENSHOT;
		}
		return ctrl && !editor_open ? PLAY_KEY_QUICK_SAVE : PLAY_KEY_NONE;
	default:
		return PLAY_KEY_NONE;
	}
}

bool quick_save(const level &lvl, const std::string &path)
{
	std::cerr << "SAVING...\n";
	variant document = lvl.write();
	const std::string &music = sound::current_music();
	if(!music.empty()) {
		document = document.add_attr(variant("music"), variant(music));
	}
	if(!sys::write_file(path, document.write_json(true))) {
		std::cerr << "SAVE FAILED: " << path << "\n";
		debug_console::add_message("Could not save the game to " + path);
		return false;
	}
	return true;
}
