/*
 * Each decimal place is compared between the whole number and its successor: an unchanged place
 * gets one full quad, a changing one gets two partial quads that share its cell in proportion to
 * the fraction. The quads are chained into the caller's queue as one strip, after any vertices it
 * already holds.
 */
#include "graphics/statusbar_number.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace
{
// Eleven characters hold any int; more digits would overflow the buffers.
const int MAX_DIGITS = 10;
const int DIGIT_ADVANCE = 18, DIGIT_HEIGHT = 14;
const int FIRST_DIGIT_TEXEL = 234, DIGIT_STEP = 9, DIGIT_TOP = 63, DIGIT_BOTTOM = 70;
const float SHEET_WIDTH = 400.0f, SHEET_HEIGHT = 104.0f;

const graphics::texture &statusbar_texture()
{
	static const graphics::texture tex = graphics::texture::get("statusbar.png");
	return tex;
}

// A digit moved by offset (-1..1) of its height: positive offsets cut its
// top, negative ones its bottom.
void queue_digit(graphics::blit_queue &q, const graphics::texture &tex, char c, float offset, int x, int y)
{
	// A texel row is drawn two pixels high, so a cut of t pixels trims t / 2 texels. With offset
	// 0.5, t is 7: the quad covers y + 7 to y + 14 and shows rows 63 to 66.5.
	const int t = offset > 0 ? static_cast<int>(offset * DIGIT_HEIGHT) : 0;
	const int u = offset < 0 ? static_cast<int>(offset * DIGIT_HEIGHT) : 0;
	const int left = FIRST_DIGIT_TEXEL + DIGIT_STEP * (c - '0');
	const float u1 = tex.translate_coord_x(left / SHEET_WIDTH);
	const float u2 = tex.translate_coord_x((left + 8) / SHEET_WIDTH);
	const float v1 = tex.translate_coord_y((DIGIT_TOP - u / 2.0f) / SHEET_HEIGHT);
	const float v2 = tex.translate_coord_y((DIGIT_BOTTOM - t / 2.0f) / SHEET_HEIGHT);
	// Repeating the old last vertex and the new first one leaves only zero-area triangles between
	// separate quads of the strip.
	if(!q.vertices.empty()) {
		q.repeat_last();
	}
	const bool joining = !q.vertices.empty();
	q.add(x, y + t, u1, v1);
	if(joining) {
		q.repeat_last();
	}
	q.add(x, y + DIGIT_HEIGHT + u, u1, v2);
	q.add(x + DIGIT_ADVANCE, y + t, u2, v1);
	q.add(x + DIGIT_ADVANCE, y + DIGIT_HEIGHT + u, u2, v2);
}
} // namespace

void draw_statusbar_number(graphics::blit_queue &target, int value, int ndigits, int x, int y)
{
	const graphics::texture &tex = statusbar_texture();
	target.texture = tex.get_id();
	ndigits = std::max(0, std::min(ndigits, MAX_DIGITS));
	if(ndigits == 0) {
		return;
	}
	// 1250 with three digits gives "012", "013" and fraction 50: 0 and 1 are drawn whole, 2 fills
	// the upper half of its cell and 3 the lower half.
	const int fraction = value % 100;
	char current[24], next[24];
	std::snprintf(current, sizeof(current), "%0*d", ndigits, value / 100);
	std::snprintf(next, sizeof(next), "%0*d", ndigits, value / 100 + 1);
	for(int i = 0; i != ndigits && current[i] && next[i]; ++i) {
		const int dx = x + DIGIT_ADVANCE * i;
		if(current[i] == next[i]) {
			queue_digit(target, tex, current[i], 0.0f, dx, y);
			continue;
		}
		queue_digit(target, tex, current[i], -fraction / 100.0f, dx, y);
		// At fraction 0 the next digit's quad would have no height.
		if(fraction > 0) {
			queue_digit(target, tex, next[i], (100 - fraction) / 100.0f, dx, y);
		}
	}
}
