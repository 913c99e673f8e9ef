// Puts the scene drawer and the screen position behind the hooks through
// which object scripts flash the screen, show titles, shake the camera and
// mark the level with debug rectangles.

#include "ingame/draw_scene.hpp"
#include "level/screen_position.hpp"
#include "object_functions/debug_functions.hpp"
#include "object_functions/screen_effect_functions.hpp"

namespace
{
[[maybe_unused]] const bool installed = [] {
	screen_effect_hooks::flash() = screen_color_flash;
	screen_effect_hooks::title() = [](const std::string &text, int duration) { set_scene_title(text, duration); };
	screen_effect_hooks::shake() = [](int x_offset, int y_offset, int x_velocity, int y_velocity) {
		screen_position &pos = last_draw_position();
		pos.shake_x_offset = x_offset;
		pos.shake_y_offset = y_offset;
		pos.shake_x_vel = x_velocity;
		pos.shake_y_vel = y_velocity;
	};
	debug_function_hooks::add_debug_rect() = add_debug_rect;
	return true;
}();
} // namespace
