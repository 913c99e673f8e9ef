#include "ingame/draw_last_scene.hpp"

#include "ingame/draw_scene.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"

void draw_last_scene()
{
	// A dialog may be shown before any level runs (a title menu, a test).
	if(const level *lvl = level::current_ptr()) {
		draw_scene(*lvl, last_draw_position(), nullptr, true);
	}
}
