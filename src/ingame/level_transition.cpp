/*
 * Plays an effect over the screen in 21 timed frames and supplies the effects. A name becomes an
 * effect in transition_for_name; transition_scene then calls it with a rising or falling fraction
 * and swaps after each call, so the effects draw but do not swap. Flip and iris redraw the level
 * themselves, while fade only blends over what the back buffer already holds, which is where
 * fill_both_buffers matters.
 */
#include "ingame/level_transition.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <cmath>
#include <vector>

#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "ingame/draw_scene.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

namespace
{
// 32 points of the unit circle at 0, 0.2, ... 6.2 radians; the last stops a
// little short of a full turn, which the strip's overlap hides.
const std::vector<float> &circle_table()
{
	// Built on the first call and kept: 64 floats, x and y alternating, so readers step by two.
	static const std::vector<float> table = [] {
		std::vector<float> points;
		for(int i = 0; i != 32; ++i) {
			const float angle = 0.2f * float(i);
			points.push_back(std::cos(angle));
			points.push_back(std::sin(angle));
		}
		return points;
	}();
	return table;
}

void fill_black(int x, int y, int w, int h)
{
	const SDL_Rect area = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
	const SDL_Color black = {0, 0, 0, 255};
	graphics::draw_rect(area, black, 255);
}
} // namespace

void transition_scene(level &lvl, screen_position &pos, bool out, const transition_effect &effect)
{
	const Uint32 start = SDL_GetTicks();
	// The bound is inclusive so that both end states, 0 and 1, get a frame.
	for(int i = 0; i <= 20; ++i) {
		const float step = float(i) / 20.0f;
		// The effect must not be empty, as "instant" gives: calling an empty boost::function
		// throws.
		effect(lvl, pos, out ? step : 1.0f - step);
		SDL_GL_SwapBuffers();
		// The deadline counts from the start, not from the previous frame, so one slow frame does
		// not delay the rest. At 20 ms a frame, frame 4 is due at 100 ms; done at 93 ms it waits
		// 7, and when late the difference turns negative and there is no wait.
		const int wait = int(start + Uint32(i + 1) * Uint32(preferences::frame_time_millis()) - SDL_GetTicks());
		if(wait > 0) {
			SDL_Delay(Uint32(wait));
		}
	}
}

void flip_transition(const level &lvl, screen_position &pos, float fraction)
{
	// A quarter of the way gives 250. The value stays in pos afterwards: 1000 after going out, 0
	// after coming back.
	pos.flip_rotate = int(fraction * 1000);
	draw_scene(lvl, pos, nullptr, true);
}

void fade_transition(const level &, screen_position &, float fraction)
{
	const SDL_Rect area = {0, 0, Uint16(graphics::screen_width()), Uint16(graphics::screen_height())};
	const SDL_Color black = {0, 0, 0, 255};
	// Alpha stops at 128, about half black for one step; darkness builds up because the steps are
	// laid over each other.
	graphics::draw_rect(area, black, static_cast<unsigned char>(fraction * 128));
}

void iris_transition(const level &lvl, screen_position &pos, float fraction)
{
	const entity_ptr player = lvl.player();
	if(!player) {
		return;
	}
	const int sw = graphics::screen_width(), sh = graphics::screen_height();
	if(fraction >= 0.99f) {
		fill_black(0, 0, sw, sh);
		return;
	}
	const point centre = player->midpoint();
	draw_scene(lvl, pos, nullptr, true);

	// The square makes the circle shrink fast at first and slowly at the end: radius 500 at 0, 125
	// at 0.5.
	const int r = int((1.0f - fraction) * (1.0f - fraction) * 500);
	// The camera position is in hundredths of a pixel: a player at x 700 with pos.x 30000 is at
	// 400 on screen.
	const int sx = centre.x - pos.x / 100, sy = centre.y - pos.y / 100;
	// Sizes are 16-bit, as a rectangle holds them.
	const short top = short(sy - r);
	// What remains below the circle's square: height 600, centre 300 and radius 125 give a top of
	// 175 and 600 - 425 = 175 here.
	const short bottom = short(sh - (top + 2 * r));
	const short left = short(sx - r);
	const short right = short(sw - (left + 2 * r));
	if(top > 0) {
		fill_black(0, 0, sw, top);
	}
	if(bottom > 0) {
		fill_black(0, sh - bottom, sw, bottom);
	}
	if(left > 0) {
		fill_black(0, 0, left, sh);
	}
	if(right > 0) {
		fill_black(sw - right, 0, right, sh);
	}

	// Between the circle and three times its radius: the corners of the
	// square around the disc.
	std::vector<GLfloat> strip;
	const std::vector<float> &table = circle_table();
	for(size_t i = 0; i < table.size(); i += 2) {
		strip.push_back(GLfloat(sx + r * table[i]));
		strip.push_back(GLfloat(sy + r * table[i + 1]));
		strip.push_back(GLfloat(sx + 3 * r * table[i]));
		strip.push_back(GLfloat(sy + 3 * r * table[i + 1]));
	}
	// The strip has no texture coordinates, so texturing is off while it is drawn and back on,
	// with white as the colour, for the textured drawing that follows.
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glColor4ub(0, 0, 0, 255);
	glVertexPointer(2, GL_FLOAT, 0, strip.data());
	graphics::draw_arrays(GL_TRIANGLE_STRIP, 0, int(strip.size() / 2));
	glColor4ub(255, 255, 255, 255);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

transition_effect transition_for_name(const std::string &name)
{
	if(name == "flip") {
		return flip_transition;
	}
	if(name == "fade") {
		return fade_transition;
	}
	if(name == "instant") {
		return transition_effect();
	}
	return iris_transition;
}

void fill_both_buffers(level &lvl, screen_position &pos)
{
	for(int i = 0; i != 2; ++i) {
		draw_scene(lvl, pos, nullptr, true);
		SDL_GL_SwapBuffers();
	}
}
