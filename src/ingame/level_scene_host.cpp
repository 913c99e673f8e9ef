/*
 * Passes the requests of object functions on to the screen effects, the statistics and the game's
 * camera. Shaking writes to the shared last draw position, while scrolling works on a copy and
 * leaves that position as it found it.
 */
#include "ingame/level_scene_host.hpp"

#include <SDL.h>

#include "ingame/draw_scene.hpp"
#include "ingame/performance_data.hpp"
#include "ingame/screen_effects.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

void level_scene_host::flash(const graphics::color_transform &color, const graphics::color_transform &delta,
                             int duration)
{
	screen_color_flash(color, delta, duration);
}

void level_scene_host::title(const std::string &text, int duration)
{
	set_scene_title(text, duration);
}

void level_scene_host::shake(int x_offset, int y_offset, int x_velocity, int y_velocity)
{
	screen_position &pos = last_draw_position();
	pos.shake_x_offset = x_offset;
	pos.shake_y_offset = y_offset;
	pos.shake_x_vel = x_velocity;
	pos.shake_y_vel = y_velocity;
}

void level_scene_host::add_debug_rect(const rect &area)
{
	::add_debug_rect(area);
}

// scroll_to moves a copy of the camera, so the game's own camera is where
// it was when the command ends.
scene_host::scroll_frame level_scene_host::scroll_camera()
{
	screen_position camera = last_draw_position();
	// The copy is captured by value and the lambda is mutable, so the camera's movement carries
	// over from one call to the next, starting from where the game's camera stood when
	// scroll_camera was called.
	return [camera](level_view &lvl, const entity *focus) mutable {
		const level *l = dynamic_cast<const level *>(&lvl);
		// A view that is not a level has nothing to draw, and the frame is skipped without a
		// buffer swap.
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

void level_scene_host::display_achievement(const achievement_ptr &a)
{
	set_displayed_achievement(a);
}

variant level_scene_host::performance()
{
	return variant(performance_data::current());
}

void level_scene_host::report(const variant &value)
{
	record_stats(value);
}

void install_scene_host(level_scene_host &host)
{
	// Only the address is kept, so the host must live as long as it is in use.
	current_scene_host() = &host;
}
