/*
 * Wraps a child widget in a filled rectangle and forwards drawing, events, processing and id
 * lookups to it. The child's position is relative to this widget, so drawing translates the GL
 * matrix and event handling shifts a copy of the event.
 */
#include "gui/border_widget.hpp"

#include <GL/glew.h>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "graphics/raster.hpp"
#include "gui/widget_factory.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// Runs inside the base class initializer, so a document of the wrong type is reported before any
// key is read.
const variant &checked_map(const variant &v)
{
	ASSERT_MSG(v.is_map(), "TYPE ERROR: parameter to border widget must be a map");
	return v;
}
} // namespace

border_widget::border_widget(widget_ptr child, const graphics::color &color, int border_size)
    : child_(child), color_(color), border_size_(border_size)
{
	ASSERT_MSG(child_, "A border widget needs a child");
	// A 32 x 20 child with border 2 gives a 36 x 24 widget with the child at (2, 2).
	set_dim(child_->width() + border_size_ * 2, child_->height() + border_size_ * 2);
	child_->set_loc(border_size_, border_size_);
}

border_widget::border_widget(widget_ptr child, const SDL_Color &color, int border_size)
    : border_widget(child, graphics::color(color.r, color.g, color.b, color.unused), border_size)
{
}

border_widget::border_widget(const variant &v, game_logic::formula_callable *e)
    : widget(checked_map(v), e),
      color_(v.has_key("color") ? graphics::color(v["color"]) : graphics::color(0, 0, 0, 255)),
      border_size_(v["border_size"].as_int(2))
{
	child_ = widget_factory::create_part(v["child"], e, "child");
}

widget_ptr border_widget::get_widget_by_id(const std::string &id)
{
	if(widget_ptr w = child_->get_widget_by_id(id)) {
		return w;
	}
	return widget::get_widget_by_id(id);
}

void border_widget::handle_draw() const
{
	glPushMatrix();
	// Drawn before the translation because x() and y() already place the rectangle; afterwards the
	// offset would count twice.
	graphics::draw_rect(rect(x(), y(), width(), height()), color_);
	glTranslatef(GLfloat(x()), GLfloat(y()), 0.0f);
	child_->draw();
	glPopMatrix();
}

bool border_widget::handle_event(const SDL_Event &event, bool claimed)
{
	SDL_Event relative = event;
	normalize_event(&relative);
	return child_->process_event(relative, claimed);
}

void border_widget::handle_process()
{
	widget::handle_process();
	child_->process();
}
} // namespace gui
