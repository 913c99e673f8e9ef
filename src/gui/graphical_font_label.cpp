/*
 * Draws one string through a shared bitmap font and keeps the widget's size equal to what the font
 * measures for it. The constructors and setters change the text, font or scale first and then call
 * recalculate_size, which needs a font already in place. Drawing only reads that state.
 */
#include "gui/graphical_font_label.hpp"

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "values/variant.hpp"

namespace gui
{
graphical_font_label::graphical_font_label(const std::string &text, const std::string &font, int size)
    : text_(text), size_(size)
{
	set_font(font);
	recalculate_size();
}

graphical_font_label::graphical_font_label(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), text_(v["text"].as_string()), size_(0)
{
	set_font(v["font"].as_string());
	// The scale has to be in place before the text is measured below.
	size_ = v["size"].as_int();
	recalculate_size();
}

void graphical_font_label::set_font(const std::string &id)
{
	const const_graphical_font_ptr found = graphical_font::get(id);
	// Checked before font_ is assigned, so font_ is never null once a constructor has finished.
	ASSERT_MSG(found, "UNKNOWN FONT: ", id);
	font_ = found;
}

void graphical_font_label::set_text(const std::string &text)
{
	text_ = text;
	recalculate_size();
}

void graphical_font_label::recalculate_size()
{
	const rect area = font_->dimensions(text_, size_);
	widget::set_dim(area.w(), area.h());
}

void graphical_font_label::handle_draw() const
{
	font_->draw(x(), y(), text_, size_);
}

variant graphical_font_label::get_value(const std::string &key) const
{
	if(key == "text") {
		return variant(text_);
	}
	if(key == "font") {
		return variant(font_->id());
	}
	if(key == "size") {
		return variant(size_);
	}
	return widget::get_value(key);
}

void graphical_font_label::set_value(const std::string &key, const variant &value)
{
	if(key == "text") {
		set_text(value.as_string());
	} else if(key == "font") {
		set_font(value.as_string());
		recalculate_size();
	} else if(key == "size") {
		size_ = value.as_int();
		recalculate_size();
	}
}
} // namespace gui
