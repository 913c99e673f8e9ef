#pragma once
// Bitmap fonts: pixel-art glyphs that are rectangles on one image, laid out
// from UTF-8 text at integer scales and drawn as one strip of textured quads.
//
// A font document ("data/fonts.cfg", or a per-locale "data/fonts.<locale>.cfg")
// lists fonts under "font": each names its image ("texture") and strips of
// characters whose cells lie side by side on it ("chars"), with an extra
// advance after each glyph ("kerning") and a gap between neighbouring cells
// ("pad"). Fonts live in a registry by id until the program ends or the
// registry is cleared.
//
// Main thread only: layout shares scratch arrays and drawing calls GL.

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/unordered_map.hpp>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"

class variant;
class graphical_font;
typedef boost::shared_ptr<graphical_font> graphical_font_ptr;
typedef boost::shared_ptr<const graphical_font> const_graphical_font_ptr;

class graphical_font
{
public:
	// Registers every font of the document's "font" list; a later font with
	// an id already registered replaces it. Malformed fonts raise the
	// value's type error; an image that cannot load, load_image_error.
	static void init(const variant &document);
	// Reads "data/fonts.<locale>.cfg" when it exists, else "data/fonts.cfg"
	// (both through the module stack), and registers its fonts.
	static void init_for_locale(const std::string &locale);
	// The registered font, or null.
	static const_graphical_font_ptr get(const std::string &id);
	// Forgets every registered font, as before the first init.
	static void clear_all();

	explicit graphical_font(const variant &node);

	const std::string &id() const { return id_; }
	// The cell of a code point on the image; null when it has none.
	const rect *glyph(unsigned int code_point) const;

	// Draws the text with its top-left corner at (x, y); the covered rect.
	rect draw(int x, int y, const std::string &text, int size) const;
	// The covered rect of the same layout at (0, 0), drawing nothing.
	rect dimensions(const std::string &text, int size) const;
	// The layout shared by both: characters without a cell take no space,
	// a newline starts a line, a zero byte ends the text.
	rect do_draw(int x, int y, const std::string &text, bool draw_text, int size) const;

private:
	std::string id_;
	graphics::texture texture_;
	boost::unordered_map<unsigned int, rect> char_rect_map_;
	int kerning_;
};

// The code point starting at i; i is left on the last byte read (the caller
// steps past it). A stray continuation byte, a lead byte above 0xF7 and a
// sequence cut short by end give 0; a following byte that does not continue
// the sequence gives 0xFFFD, with i left on that byte.
unsigned int read_utf8_code_point(std::string::const_iterator &i, std::string::const_iterator end);
