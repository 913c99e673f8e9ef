#pragma once
// The game's fast-forward, as the speech dialogs use it: the counter itself
// lives in core (core/fast_forward), where the play cycle reads it; while
// it is above zero every speech dialog finishes at its next step, so a
// skipped storyline runs through at once. Main thread only.

#include "core/fast_forward.hpp"

// Thrown from inside a command's own frame loop when the player asks to
// quit; the game loop catches it around the level's processing and ends the
// game with the pause-menu result it carries.
struct interrupt_game_exception {
	// The pause menu's "quit".
	static const int PAUSE_GAME_QUIT = 2;
	explicit interrupt_game_exception(int result = PAUSE_GAME_QUIT) : result(result) {}
	int result;
};
