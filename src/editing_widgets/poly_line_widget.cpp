#include "editing_widgets/poly_line_widget.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "core/asserts.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/widget_factory.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const widget_factory::registration factory_row("poly_line_widget", widget_factory::construct<poly_line_widget>);
} // namespace

poly_line_widget::poly_line_widget(const std::vector<point> &points, const SDL_Color &colour, float width)
    : colour_(colour), width_(width), points_(points)
{
	enclose_points();
}

poly_line_widget::poly_line_widget(const variant &v, game_logic::formula_callable *e) : widget(v, e)
{
	if(v.has_key("width")) {
		width_ = static_cast<float>(v["width"].as_int());
	}
	if(v.has_key("color")) {
		colour_ = graphics::color(v["color"]).as_sdl_color();
	}
	if(!v.has_key("points")) {
		return;
	}
	const std::vector<variant> points = v["points"].as_list();
	for(std::size_t i = 0; i != points.size(); ++i) {
		const std::vector<int> p = points[i].as_list_int();
		if(p.size() < 2) {
			const variant::debug_info *info = points[i].get_debug_info();
			ASSERT_MSG(false, "poly_line_widget: a point needs two integers: point ", i, " is ",
			           points[i].write_json(false), info && info->filename ? " at " + info->message() : std::string());
		}
		points_.push_back(point(p[0], p[1]));
	}
	enclose_points();
}

void poly_line_widget::enclose_points()
{
	if(points_.empty()) {
		set_loc(0, 0);
		set_dim(0, 0);
		return;
	}
	const auto x =
	    std::minmax_element(points_.begin(), points_.end(), [](const point &a, const point &b) { return a.x < b.x; });
	const auto y =
	    std::minmax_element(points_.begin(), points_.end(), [](const point &a, const point &b) { return a.y < b.y; });
	set_loc(x.first->x, y.first->y);
	set_dim(x.second->x - x.first->x, y.second->y - y.first->y);
}

void poly_line_widget::handle_draw() const
{
	if(points_.empty()) {
		return;
	}
	std::vector<GLfloat> vertices;
	for(const point &p : points_) {
		vertices.push_back(GLfloat(p.x));
		vertices.push_back(GLfloat(p.y));
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glColor4ub(colour_.r, colour_.g, colour_.b, colour_.unused);
	glLineWidth(width_);
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	graphics::draw_arrays(GL_LINE_STRIP, 0, GLsizei(points_.size()));
	glLineWidth(1.0f);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4ub(255, 255, 255, 255);
}
} // namespace gui
