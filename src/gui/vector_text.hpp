#pragma once
// vector_text: a text an object carries in its own frame, described by a
// map of "text", "font" (default "UbuntuMono-R"), "size" (default 12),
// "color", "rect" [x, y, w, h], "align" ("left", "center", "centre" or
// "right") and "visible".
//
// Until scalable fonts are drawn it only keeps its description; drawing
// it shows nothing.

#include <string>

#include "graphics/color_utils.hpp"
#include "gui/widget.hpp"

namespace gui
{
class vector_text : public widget
{
public:
	// An "align" of another value fails the assertion.
	explicit vector_text(const variant &node);

	const std::string &text() const { return text_; }
	const std::string &font() const { return font_; }
	int size() const { return size_; }
	const graphics::color &color() const { return color_; }

private:
	void handle_draw() const override {}

	std::string text_, font_;
	int size_;
	graphics::color color_;
};
} // namespace gui
