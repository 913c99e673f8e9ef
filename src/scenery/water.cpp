/*
 * Keeps a level's water areas, moves their waves and draws their bodies and surface lines.
 * process() finds an area's open surface once, then renews its distortion and steps its waves each
 * cycle; add_wave() and draw_area() read the surface stretches found there. Drawing is a pair:
 * begin_drawing() registers the distortions and draw() unregisters them through end_drawing(). The
 * raster layer holds pointers into the area list in between, so areas must not be added or removed
 * until draw() has run. Currents and the underwater test are plain queries that leave the water
 * unchanged.
 */
#include "scenery/water.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "formula/formula.hpp"
#include "graphics/raster.hpp"
#include "values/geometry_values.hpp"
#include "values/variant_utils.hpp"

namespace
{
// The band of an area's body that fades from its surface: the body strip
// has a row this far below the top.
const int BODY_FADE_DEPTH = 100;

// How far the surface line fades out beyond each end of a segment.
const int SURFACE_FADE = 20;

// Subtracting the body colour needs the blend equation entry point.
bool reverse_subtraction_available()
{
	return GLEW_EXT_blend_equation_separate && (GLEW_ARB_imaging || GLEW_VERSION_1_4) && glBlendEquation != nullptr;
}

void read_colour(const variant &v, unsigned char colour[4])
{
	// Missing components become 0 and extra ones are ignored. Each is cut to its low 8 bits, so
	// 256 reads as 0 and -1 as 255.
	const std::vector<int> items = v.as_list_int();
	for(size_t i = 0; i != 4; ++i) {
		colour[i] = i < items.size() ? static_cast<unsigned char>(items[i] & 0xFF) : 0;
	}
}

variant formula_text(const game_logic::formula_ptr &f)
{
	return f ? f->str_var() : variant();
}

void add_current(const game_logic::formula_ptr &f, const game_logic::formula_callable &obj, int *velocity)
{
	if(velocity && f) {
		*velocity += f->execute(obj).as_int(0);
	}
}
} // namespace

water::level_view::~level_view() {}

// The distortion is a placeholder over an empty rect until the first process() gives it the area's
// bounds.
water::area::area(const rect &r, const unsigned char c[4], const variant &obj)
    : bounds(r), distortion(0, rect()), colour{c[0], c[1], c[2], c[3]}, object(obj)
{
}

water::water() : zorder_(15) {}

water::water(const variant &node) : zorder_(node["zorder"].as_int(15))
{
	current_x_formula_ = game_logic::make_optional_formula(node["current_x_formula"]);
	current_y_formula_ = game_logic::make_optional_formula(node["current_y_formula"]);
	for(const variant &a : node["area"].as_list()) {
		const rect r = rect_from_variant(a["rect"]);
		unsigned char colour[4];
		read_colour(a["color"], colour);
		areas_.emplace_back(r, colour, a["object"]);
	}
}

variant water::write() const
{
	// Each area is added under the same "area" key, which the constructor reads back as a list.
	variant_map_builder result;
	result.add("zorder", variant(zorder_));
	// Kept, so that a saved level keeps its currents.
	if(current_x_formula_) {
		result.add("current_x_formula", formula_text(current_x_formula_));
	}
	if(current_y_formula_) {
		result.add("current_y_formula", formula_text(current_y_formula_));
	}
	for(const area &a : areas_) {
		std::vector<variant> colour;
		for(unsigned char c : a.colour) {
			colour.push_back(variant(int(c)));
		}
		variant_map_builder entry;
		entry.add("rect", rect_to_variant(a.bounds));
		entry.add("color", variant(&colour));
		entry.add("object", a.object);
		result.add("area", entry.build());
	}
	return result.build();
}

void water::add_rect(const rect &r, const unsigned char colour[4], const variant &object)
{
	std::cerr << "ADD WATER: " << r << "\n";
	areas_.emplace_back(r, colour, object);
}

void water::delete_rect(const rect &r)
{
	areas_.erase(std::remove_if(areas_.begin(), areas_.end(),
	                            [&r](const area &a) {
		                            return a.bounds.x() == r.x() && a.bounds.y() == r.y() && a.bounds.w() == r.w() &&
		                                   a.bounds.h() == r.h();
	                            }),
	             areas_.end());
}

void water::add_wave(const point &p, double xvelocity, double height, double length, double delta_height,
                     double delta_length)
{
	for(area &a : areas_) {
		if(!point_in_rect(p, a.bounds)) {
			continue;
		}
		// The whole width of the area is the fallback: it applies when p.x lies over no open
		// stretch, and also before the first process() has found the stretches.
		int left = a.bounds.x(), right = a.bounds.x2();
		for(const std::pair<int, int> &segment : a.surface_segments) {
			if(segment.first <= p.x && p.x <= segment.second) {
				left = segment.first;
				right = segment.second;
				break;
			}
		}
		a.waves.push_back(wave{double(p.x), xvelocity, height, length, delta_height, delta_length, left, right});
		// Only the first area that holds the point gets the wave, even where areas overlap.
		return;
	}
}

void water::process(const level_view &lvl)
{
	for(area &a : areas_) {
		if(!a.segments_computed) {
			a.segments_computed = true;
			const int top = a.bounds.y(), last = a.bounds.x2() - 1;
			bool open = false;
			int start = 0;
			// A solid column or the last one closes the open stretch. With x from 0 to 9 and
			// ground at 4, the stretches are (0, 4) and (5, 9). A stretch cannot begin at the last
			// column, as the closing branch is taken there first.
			for(int i = a.bounds.x(); i <= last; ++i) {
				if(lvl.solid(i, top) || i == last) {
					if(open) {
						a.surface_segments.emplace_back(start, i);
						open = false;
					}
				} else if(!open) {
					open = true;
					start = i;
				}
			}
		}

		a.distortion = graphics::water_distortion(lvl.cycle(), a.bounds);

		for(wave &w : a.waves) {
			w.xpos += w.xvelocity;
			// A wave of height 10 falls to 0.5 after about 748 cycles, unless its length runs out
			// sooner.
			w.height *= 0.996;
			w.length += w.delta_length;
			// The direction is tested as well as the position, so a wave that is still outside
			// after turning does not turn again. From x 1 at velocity -3 with left at 0, it
			// reaches -2, turns, and is back at 1 a cycle later.
			if(w.xpos < w.left && w.xvelocity < 0) {
				w.xvelocity = -w.xvelocity;
			}
			if(w.xpos > w.right && w.xvelocity > 0) {
				w.xvelocity = -w.xvelocity;
			}
		}
		a.waves.erase(std::remove_if(a.waves.begin(), a.waves.end(),
		                             [](const wave &w) { return w.height <= 0.5 || w.length <= 0; }),
		              a.waves.end());
	}
}

void water::begin_drawing() const
{
	// The address of the element itself is registered, and end_drawing() must pass the same
	// address to take it out again.
	for(area &a : areas_) {
		graphics::add_raster_distortion(&a.distortion);
	}
}

void water::end_drawing() const
{
	for(area &a : areas_) {
		graphics::remove_raster_distortion(&a.distortion);
	}
}

bool water::draw(int /*x*/, int /*y*/, int /*w*/, int /*h*/) const
{
	// Smooth shading lets the alpha of the surface lines run from one vertex to the next; flat
	// shading is put back at the end.
	glShadeModel(GL_SMOOTH);
	for(const area &a : areas_) {
		draw_area(a);
	}
	end_drawing();
	glShadeModel(GL_FLAT);
	return !areas_.empty();
}

void water::draw_area(const area &a) const
{
	const bool subtract = reverse_subtraction_available();
	GLubyte body[4] = {a.colour[0], a.colour[1], a.colour[2], a.colour[3]};
	if(subtract) {
		// With both blend factors at GL_ONE this gives screen minus body colour, so a high
		// component takes that much out of the scene behind.
		glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
	} else {
		// Without subtraction the complement is added as a faint tint.
		const int m = std::max({int(body[0]), int(body[1]), int(body[2])});
		// For a body of (0, 100, 200) the maximum is 200 and the tint added is (25, 12, 0): the
		// weakest component gains the most, much as subtraction would shift the balance.
		for(int i = 0; i != 3; ++i) {
			body[i] = GLubyte((m - body[i]) / 8);
		}
	}

	const GLfloat x = GLfloat(a.bounds.x()), y = GLfloat(a.bounds.y());
	const GLfloat x2 = GLfloat(a.bounds.x2()), y2 = GLfloat(a.bounds.y2());
	// A shallow area keeps the fade row inside its rect, so the strip never
	// reaches below the water.
	const GLfloat fade = GLfloat(a.bounds.y() + std::min(BODY_FADE_DEPTH, a.bounds.h()));
	// Three rows of two vertices: surface, fade row and bottom. In an area 40 high the fade row
	// falls on the bottom and the lower triangles have no extent.
	const GLfloat strip[] = {x, y, x2, y, x, fade, x2, fade, x, y2, x2, y2};

	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glColor4ub(body[0], body[1], body[2], body[3]);
	glBlendFunc(GL_ONE, GL_ONE);
	glVertexPointer(2, GL_FLOAT, 0, strip);
	graphics::draw_arrays(GL_TRIANGLE_STRIP, 0, 6);
	if(subtract) {
		// The lines below need ordinary alpha blending, so both the equation and the factors go
		// back before they are drawn.
		glBlendEquation(GL_FUNC_ADD);
	}
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	glLineWidth(2.0f);
	glEnableClientState(GL_COLOR_ARRAY);
	static const GLubyte line_colours[] = {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
	static const GLubyte under_colours[] = {0, 230, 200, 0, 0, 230, 200, 128, 0, 230, 200, 128, 0, 230, 200, 0};
	for(const std::pair<int, int> &segment : a.surface_segments) {
		const GLfloat b = GLfloat(segment.first), e = GLfloat(segment.second);
		// GL is given only the address of these local arrays, so each must be drawn before it goes
		// out of scope. A segment (100, 160) gives vertices at 80, 100, 160 and 180.
		const GLfloat line[] = {b - SURFACE_FADE, y, b, y, e, y, e + SURFACE_FADE, y};
		glVertexPointer(2, GL_FLOAT, 0, line);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, line_colours);
		graphics::draw_arrays(GL_LINE_STRIP, 0, 4);
		const GLfloat under[] = {b - SURFACE_FADE, y + 2, b, y + 2, e, y + 2, e + SURFACE_FADE, y + 2};
		glVertexPointer(2, GL_FLOAT, 0, under);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, under_colours);
		graphics::draw_arrays(GL_LINE_STRIP, 0, 4);
	}
	glDisableClientState(GL_COLOR_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1, 1, 1, 1);
}

void water::get_current(const game_logic::formula_callable &obj, int *velocity_x, int *velocity_y) const
{
	// A null output or an absent formula leaves that axis alone.
	add_current(current_x_formula_, obj, velocity_x);
	add_current(current_y_formula_, obj, velocity_y);
}

bool water::is_underwater(const rect &r, rect *water_area, variant *object) const
{
	// For a rect from x 100 to 140 with its bottom at 200 the probe is (120, 180). Wading in less
	// than 20 pixels of water therefore does not count.
	const point probe((r.x() + r.x2()) / 2, r.y2() - 20);
	for(const area &a : areas_) {
		if(point_in_rect(probe, a.bounds)) {
			if(water_area) {
				*water_area = a.bounds;
			}
			if(object) {
				*object = a.object;
			}
			return true;
		}
	}
	return false;
}
