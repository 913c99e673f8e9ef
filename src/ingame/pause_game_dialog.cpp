#include "ingame/pause_game_dialog.hpp"

PAUSE_GAME_RESULT show_pause_game_dialog()
{
	return PAUSE_GAME_QUIT;
}
