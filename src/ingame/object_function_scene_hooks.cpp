// What the object functions draw through the scene: the debug rectangles of
// solid() and the frames of scroll_to, installed when the program starts.

#include <SDL.h>

#include "ingame/draw_scene.hpp"
#include "level/level.hpp"
#include "object_functions/level_geometry_functions.hpp"

namespace
{
// scroll_to moves a copy of the camera, so the game's own camera is where
// it was when the command ends.
object_function_hooks::scroll_frame make_scroll_frame()
{
	screen_position camera = last_draw_position();
	return [camera](level_view &lvl, const entity *focus) mutable {
		const level *l = dynamic_cast<const level *>(&lvl);
		if(!l) {
			return;
		}
		// Drawing records the position it drew from; the game's is put back.
		const screen_position game_camera = last_draw_position();
		draw_scene(*l, camera, focus, true);
		last_draw_position() = game_camera;
		SDL_GL_SwapBuffers();
	};
}

const bool hooks_installed = (object_function_hooks::debug_rect() = &add_debug_rect,
                              object_function_hooks::scroll_camera() = &make_scroll_frame, true);
} // namespace
