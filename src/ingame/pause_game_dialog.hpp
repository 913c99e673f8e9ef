#pragma once
// The pause menu: what the player chose when the game was paused with
// Escape. Until the menu is built, show_pause_game_dialog answers "quit" at
// once, so that Escape ends the game cleanly.

enum PAUSE_GAME_RESULT {
	PAUSE_GAME_CONTINUE = 0,
	PAUSE_GAME_QUIT = 2,
	PAUSE_GAME_GO_TO_TITLESCREEN = 3,
};

// Shows the menu modally and returns the choice.
PAUSE_GAME_RESULT show_pause_game_dialog();
