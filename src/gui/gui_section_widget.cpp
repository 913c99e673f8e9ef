/*
 * Shows one section stretched over the widget. take_section_size multiplies the section's size by
 * the scale, so it has to run after either is set; drawing uses whatever size the widget has by
 * then.
 */
#include "gui/gui_section_widget.hpp"

#include "values/variant.hpp"

namespace gui
{
gui_section_widget::gui_section_widget(const std::string &id, int w, int h, int scale)
    : section_(gui_section::get(id)), scale_(scale)
{
	if(w == -1) {
		take_section_size();
	} else {
		set_dim(w, h);
	}
}

gui_section_widget::gui_section_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), section_(gui_section::get(v)), scale_(v["scale"].as_int(1))
{
	// Only "width" decides: a "height" given without it is replaced by the section's.
	if(!v.has_key("width")) {
		take_section_size();
	}
}

gui_section_widget::~gui_section_widget() {}

void gui_section_widget::take_section_size()
{
	set_dim(section_->width() * scale_, section_->height() * scale_);
}

void gui_section_widget::set_gui_section(const std::string &id)
{
	// A failed lookup leaves the current section in place.
	section_ = gui_section::get(id);
}

variant gui_section_widget::get_value(const std::string &key) const
{
	if(key == "scale") {
		return variant(scale_);
	}
	return widget::get_value(key);
}

void gui_section_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "name") {
		set_gui_section(value.as_string());
	} else if(key == "scale") {
		scale_ = value.as_int();
		if(section_) {
			// Replaces a size that was given explicitly, too.
			take_section_size();
		}
	}
	widget::set_value(key, value);
}

void gui_section_widget::handle_draw() const
{
	if(section_) {
		section_->blit(x(), y(), width(), height());
	}
}
} // namespace gui
