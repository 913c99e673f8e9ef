#pragma once
// The fast-forward counter: while it is above 0 the play cycle neither
// draws, swaps nor sleeps, so the game runs as fast as it can. Skipping a
// speech dialog pushes it; the dialog code resets it when the outermost
// dialog ends. Main thread only.

void push_fast_forward();
void reset_fast_forward();
bool is_fast_forwarding();
