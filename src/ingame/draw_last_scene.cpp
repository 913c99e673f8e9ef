#include "ingame/draw_last_scene.hpp"

#include "gui/last_scene_hooks.hpp"
#include "ingame/draw_scene.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"

#include <functional>

void draw_last_scene()
{
	// A dialog may be shown before any level runs (a title menu, a test).
	if(const level *lvl = level::current_ptr()) {
		draw_scene(*lvl, last_draw_position(), nullptr, true);
	}
}

void install_draw_last_scene()
{
	last_scene_hooks::draw() = draw_last_scene;
}
