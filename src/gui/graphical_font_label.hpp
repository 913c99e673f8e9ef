#pragma once
// A text in a bitmap font at an integer scale. The widget is always as
// large as the area the font covers for the text, so it follows every
// change of text, font or scale. Scripts reach only "text", "font" and
// "size"; the common widget fields are not settable on this widget.

#include <string>

#include "graphics/bitmap_font.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class graphical_font_label : public widget
{
public:
	// An unknown font fails "UNKNOWN FONT: " and the id.
	graphical_font_label(const std::string &text, const std::string &font, int size);
	// The widget keys, then "text" and "font" (both required) and "size" (0).
	graphical_font_label(const variant &document, game_logic::formula_callable *environment);

	void set_text(const std::string &text);
	const std::string &text() const { return text_; }
	int size() const { return size_; }

	// "text", "font" (its id), "size"; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "text", "font" (kept when the new one is unknown), "size"; nothing else.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;

private:
	void set_font(const std::string &id);
	void recalculate_size();

	std::string text_;
	const_graphical_font_ptr font_;
	int size_ = 0;
};
} // namespace gui
