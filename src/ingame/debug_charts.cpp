/*
 * Scales the debug charts to one common range and draws them as coloured lines in a fixed frame.
 * draw_graph takes the range first and stops when it is empty, then has draw_chart turn the
 * samples of each chart into screen points and uses the place it reports for the name. Samples are
 * raw decimal values, while the range is in whole units, so UNIT converts between them.
 */
#include "ingame/debug_charts.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/debug_console.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace debug_console
{
namespace
{
const int64_t UNIT = decimal::DECIMAL_PRECISION;
const int LEFT = 50, TOP_Y = 60, WIDTH = 500, HEIGHT = 200;
const int BOTTOM_Y = TOP_Y + HEIGHT;
const int FONT_SIZE = 14;
// How many of the newest points place a chart's name.
const int LABEL_POINTS = 20;

const SDL_Color PALETTE[] = {{255, 255, 255, 255}, {0, 0, 255, 255},   {255, 0, 0, 255},
                             {0, 255, 0, 255},     {255, 255, 0, 255}, {128, 128, 128, 255}};

void draw_label(const std::string &text, const SDL_Color &c, int x, int y)
{
	graphics::blit_texture(font::render_text_uncached(text, c, FONT_SIZE), x, y);
}

// The line of one chart, in the current colour; the last point's place is
// stored. False when none of its samples is in the window.
bool draw_chart(const chart &c, int64_t top, int64_t bottom, GLfloat *last_x, GLfloat *label_y)
{
	const int n = int(c.samples.size());
	const int age = chart_cycle() - c.last_cycle;
	// The window has CHART_CYCLES slots and ends at the current cycle. With 1000 slots, 300
	// samples and an age of 100, first is -600, so the line starts at slot 600 and ends at 899;
	// with 1200 samples it is 300, and the oldest 300 are left out.
	int first = n + age - CHART_CYCLES;
	int slot = 0;
	if(first < 0) {
		slot = -first;
		first = 0;
	}
	// Also catches a chart without samples, so at least one point exists below.
	if(first >= n) {
		return false;
	}
	const decimal span = decimal::from_raw_value((top - bottom) * UNIT);
	std::vector<GLfloat> points;
	points.reserve(size_t(n - first) * 2);
	for(int i = first; i != n; ++i, ++slot) {
		// The ratio is 0 at the bottom label and 1 at the top one. A sample of 10 between -5 and
		// 20 gives 15 / 25 = 0.6, which is y 260 - 120 = 140, as y grows downwards.
		const decimal ratio = decimal::from_raw_value(c.samples[size_t(i)] - bottom * UNIT) / span;
		points.push_back(GLfloat(LEFT + slot * double(WIDTH) / CHART_CYCLES));
		points.push_back(GLfloat(BOTTOM_Y - HEIGHT * ratio.as_float()));
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	// OpenGL keeps just the address, so points must stay unchanged until the draw call.
	glVertexPointer(2, GL_FLOAT, 0, points.data());
	graphics::draw_arrays(GL_LINE_STRIP, 0, int(points.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);

	const int count = int(points.size() / 2);
	// The name sits at the mean height of the newest points, so a single spike moves it little.
	const int from = std::max(0, count - LABEL_POINTS);
	double sum = 0;
	for(int i = from; i != count; ++i) {
		sum += points[size_t(i) * 2 + 1];
	}
	*last_x = points[points.size() - 2];
	*label_y = GLfloat(sum / (count - from));
	return true;
}
} // namespace

int64_t chart_scale_value(int64_t v)
{
	if(v <= 0) {
		return 0;
	}
	if(v <= UNIT) {
		return 1;
	}
	// Whole units that hold v, rounded up.
	const int64_t units = v / UNIT + (v % UNIT != 0 ? 1 : 0);
	// Tries 2, 5, 10, 20, 50, 100 and so on in rising order, so the first step that fits is the
	// smallest; 1 was handled above.
	for(int64_t power = 1;; power *= 10) {
		for(int64_t step : {2, 5, 10}) {
			if(step * power >= units) {
				return step * power;
			}
		}
	}
}

chart_range get_chart_range()
{
	int64_t lowest = 0, highest = 0;
	for(const auto &c : charts()) {
		lowest = std::min(lowest, c.second.min());
		highest = std::max(highest, c.second.max());
	}
	chart_range r;
	if(lowest != highest) {
		r.top = chart_scale_value(highest);
		// The scale works on positive values, so the sign is taken off and put back: a lowest
		// sample of -3.2 becomes 3.2, then 5, then -5.
		r.bottom = -chart_scale_value(int64_t(0ULL - uint64_t(lowest)));
	}
	return r;
}

void draw_graph()
{
	const chart_range range = get_chart_range();
	// Equal ends would also make the span that draw_chart divides by zero.
	if(range.top == range.bottom) {
		return;
	}
	const int64_t top = range.top, bottom = range.bottom;

	const SDL_Color white = {255, 255, 255, 255};
	graphics::draw_rect(rect(LEFT, TOP_Y, WIDTH, HEIGHT), graphics::color(255, 255, 255, 64));
	graphics::draw_rect(rect(LEFT, TOP_Y, WIDTH, 2), graphics::color(255, 255, 255, 255));
	draw_label(std::to_string(top), white, LEFT + WIDTH + 4, TOP_Y);
	graphics::draw_rect(rect(LEFT, BOTTOM_Y, WIDTH, 2), graphics::color(255, 255, 255, 255));
	draw_label(std::to_string(bottom), white, LEFT + WIDTH + 4, BOTTOM_Y - 12);

	int drawn = 0;
	for(const auto &c : charts()) {
		// Counts drawn charts, so one outside the window uses up no colour; the seventh drawn
		// starts the palette again.
		const SDL_Color &colour = PALETTE[drawn % 6];
		glColor4ub(colour.r, colour.g, colour.b, 255);
		GLfloat x = 0, y = 0;
		if(!draw_chart(c.second, top, bottom, &x, &y)) {
			continue;
		}
		// The name in its own colour, over an untinted blit.
		glColor4ub(255, 255, 255, 255);
		draw_label(c.first, colour, int(x + 4), int(y - 6));
		++drawn;
	}
	// Needed after a skipped last chart too, whose colour was already set.
	glColor4ub(255, 255, 255, 255);
}
} // namespace debug_console
