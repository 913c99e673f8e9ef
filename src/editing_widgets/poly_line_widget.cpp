/*
 * Holds a list of points, keeps the widget's rectangle around them and draws them as one line
 * strip. Points arrive from code, from a document or from a script's set_value, and each of these
 * ways ends in recalculate_bounds, which must follow a change of points_. Drawing reads the points
 * directly and not the rectangle.
 */
#include "editing_widgets/poly_line_widget.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "core/decimal.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/widget_factory.hpp"
#include "values/geometry_values.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// Ties the type name to this class during static initialisation, so nothing has to refer to the
// variable.
const widget_factory::registration factory_row("poly_line_widget", widget_factory::construct<poly_line_widget>);

SDL_Color colour_of(const variant &v)
{
	return graphics::color(v).as_sdl_color();
}
} // namespace

poly_line_widget::poly_line_widget(const std::vector<point> &points, const SDL_Color &colour, float width)
    : colour_(colour), width_(width), points_(points)
{
	recalculate_bounds();
}

poly_line_widget::poly_line_widget(const variant &v, game_logic::formula_callable *e) : widget(v, e)
{
	if(v.has_key("width")) {
		width_ = static_cast<float>(v["width"].as_int());
	}
	if(v.has_key("color")) {
		colour_ = colour_of(v["color"]);
	}
	// Without this key the bounds are not recalculated, and the rectangle stays as the widget part
	// left it.
	if(v.has_key("points")) {
		set_points(v["points"]);
	}
}

// Fills a local list and swaps it in at the end, so an element that raises the error leaves
// points_ and the bounds unchanged. Elements count from 0 in the message, and integers after the
// second are ignored.
void poly_line_widget::set_points(const variant &v)
{
	const std::vector<variant> elements = v.as_list();
	std::vector<point> points;
	points.reserve(elements.size());
	for(std::size_t i = 0; i != elements.size(); ++i) {
		const std::vector<int> p = elements[i].as_list_int();
		if(p.size() < 2) {
			const variant::debug_info *info = elements[i].get_debug_info();
			raise_variant_error("type error: \"points\" element " + std::to_string(i) +
			                    " expected a list of two integers [x, y] but found " +
			                    elements[i].write_json_for_message() +
			                    (info && info->filename ? " at " + info->message() : std::string()));
		}
		points.push_back(point(p[0], p[1]));
	}
	points_.swap(points);
	recalculate_bounds();
}

void poly_line_widget::recalculate_bounds()
{
	// minmax_element gives end iterators for an empty list, and those must not be dereferenced
	// below.
	if(points_.empty()) {
		set_loc(INT_MAX, INT_MAX);
		set_dim(1, 1);
		return;
	}
	// Each axis is searched separately, as the extremes can lie on different points: (10, 40) and
	// (30, 20) give the location (10, 20) and the size 20 x 20.
	const auto x =
	    std::minmax_element(points_.begin(), points_.end(), [](const point &a, const point &b) { return a.x < b.x; });
	const auto y =
	    std::minmax_element(points_.begin(), points_.end(), [](const point &a, const point &b) { return a.y < b.y; });
	set_loc(x.first->x, y.first->y);
	set_dim(x.second->x - x.first->x, y.second->y - y.first->y);
}

variant poly_line_widget::get_value(const std::string &key) const
{
	if(key == "points") {
		std::vector<variant> points;
		for(const point &p : points_) {
			points.push_back(point_to_variant(p));
		}
		return variant(&points);
	}
	if(key == "width") {
		// Multiplied as double, since a float holds only about seven digits; the cast cuts the
		// rest toward zero.
		return variant(decimal::from_raw_value(static_cast<int64_t>(double(width_) * decimal::DECIMAL_PRECISION)));
	}
	if(key == "color") {
		return graphics::color(colour_.r, colour_.g, colour_.b, 255).write();
	}
	return widget::get_value(key);
}

void poly_line_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "points") {
		set_points(value);
	} else if(key == "width") {
		// Read as a decimal, so a script can set 1.5, while the document's key is read as an
		// integer.
		width_ = static_cast<float>(value.as_decimal().as_float());
	} else if(key == "color") {
		colour_ = colour_of(value);
	}
	widget::set_value(key, value);
}

bool poly_line_widget::handle_event(const SDL_Event &, bool claimed)
{
	return claimed;
}

void poly_line_widget::handle_draw() const
{
	std::vector<float> &vertices = graphics::global_vertex_array();
	vertices.clear();
	for(const point &p : points_) {
		vertices.push_back(float(p.x));
		vertices.push_back(float(p.y));
	}
	glDisable(GL_TEXTURE_2D);
	// The line has no texture coordinates, so their array must be off while it is drawn. The state
	// is put back below even when there are no points.
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glLineWidth(width_);
	glColor4ub(colour_.r, colour_.g, colour_.b, 255);
	if(!points_.empty()) {
		glVertexPointer(2, GL_FLOAT, 0, vertices.data());
		graphics::draw_arrays(GL_LINE_STRIP, 0, GLsizei(points_.size()));
	}
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4ub(255, 255, 255, 255);
}
} // namespace gui
