#pragma once
// The game's fast-forward: while the counter is above zero the game loop
// does not wait between frames and every speech dialog finishes at its next
// step, so a skipped storyline runs through at once. Main thread only.

void push_fast_forward();
void reset_fast_forward();
bool is_fast_forwarding();

// Thrown from inside a command's own frame loop when the player asks to
// quit; the game loop catches it around the level's processing and ends the
// game with the pause-menu result it carries.
struct interrupt_game_exception {
	// The pause menu's "quit".
	static const int PAUSE_GAME_QUIT = 2;
	explicit interrupt_game_exception(int result = PAUSE_GAME_QUIT) : result(result) {}
	int result;
};
