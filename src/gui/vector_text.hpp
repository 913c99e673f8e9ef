#pragma once
// vector_text: a block of text a game object carries and draws with itself,
// described by a map of "text", "font" (default "UbuntuMono-R"), "size"
// (default 12), "color", "rect" [x, y, w, h], "align" ("left", "center",
// "centre" or "right") and "visible".
//
// The text is broken into lines that fit the rectangle's width, each line
// rendered once into a texture, and every draw shows those textures in the
// object's own frame. Changing the text, font, size, colour or alignment
// renders again; moving or resizing the rectangle only moves what is already
// rendered. Not a widget: it takes no input and has no container.
//
// Main thread only (textures are made here).

#include <SDL.h>
#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class vector_text;
typedef boost::intrusive_ptr<vector_text> vector_text_ptr;

class vector_text : public game_logic::formula_callable
{
public:
	// A missing "text" or "rect" raises the type error; a "rect" of other
	// than four integers and an "align" of another value fail the assertion.
	explicit vector_text(const variant &node);

	// The rendered lines; visibility is the owner's test.
	void draw() const;

	// The text is translated first.
	void set_text(const std::string &text);
	// Stored and read back only: the text service has one font.
	void set_font(const std::string &font);
	void set_size(int size);
	// A colour-chart name or a colour value.
	void set_color(const variant &color);
	// "left", "center", "centre" or "right".
	void set_align(const std::string &align);
	// -1 left, 0 centre, 1 right.
	void set_align(int align);

	// "text", "color", "size", "font", "align", "x", "y", "width", "height";
	// null for any other key.
	variant get_value(const std::string &key) const override;
	// The keys above, "visible" and "rect"; the rectangle's keys move what
	// is rendered without rendering again.
	void set_value(const std::string &key, const variant &value) override;

	// The text broken into lines for a character width and a line width: at
	// newlines only when it has any, else at whitespace, packing words while
	// (n + 1) * char_width plus the line so far stays below the width.
	static std::vector<std::string> break_lines(const std::string &text, int char_width, int width);

	struct line {
		graphics::texture texture;
		int x, y;
	};
	const std::vector<line> &lines() const { return lines_; }
	bool visible() const { return visible_; }
	const std::string &text() const { return text_; }
	const std::string &font() const { return font_; }
	int size() const { return size_; }
	const SDL_Color &color() const { return color_; }
	const rect &area() const { return rect_; }
	int align() const { return align_; }
	// How many times the lines were laid out and rendered.
	int render_count() const { return render_count_; }

private:
	void recalculate_texture();

	bool visible_;
	int size_;
	std::vector<line> lines_;
	std::string text_, font_;
	SDL_Color color_;
	rect rect_;
	int align_;
	int render_count_ = 0;
};
} // namespace gui
