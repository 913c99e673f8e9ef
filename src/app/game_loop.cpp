#include "app/game_loop.hpp"

#include <iostream>

// Stand-in until the level runner lands: no level is played.
void play_game(const std::string &start_level, const std::string &)
{
	std::cerr << "NO LEVEL RUNNER YET: NOT PLAYING " << start_level << "\n";
}
