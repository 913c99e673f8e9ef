/*
 * Loads bitmap fonts from configuration and draws or measures text with them through OpenGL. Each
 * font maps code points to cells of one texture and is kept in a registry by id, which must be
 * filled before lookups can succeed. Drawing and measuring share one layout walk, so their sizes
 * agree; only drawing fills the shared vertex arrays, which it then sends as a single triangle
 * strip. Those arrays are static and unlocked, so only one text can be drawn at a time.
 */
#include "graphics/bitmap_font.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace
{
std::map<std::string, graphical_font_ptr> &font_registry()
{
	static std::map<std::string, graphical_font_ptr> registry;
	return registry;
}

// Reused by every drawing layout: emptied, never shrunk, so steady-state
// drawing allocates nothing.
struct glyph_arrays {
	std::vector<GLfloat> vertices, texcoords;

	void add(GLfloat x, GLfloat y, GLfloat s, GLfloat t)
	{
		vertices.push_back(x);
		vertices.push_back(y);
		texcoords.push_back(s);
		texcoords.push_back(t);
	}
};

glyph_arrays &scratch()
{
	static glyph_arrays arrays;
	return arrays;
}

// A glyph's quad, with a repeated first and last vertex so that every glyph
// of a text joins one triangle strip.
void add_glyph_quad(glyph_arrays &out, const graphics::texture &tex, const rect &cell, int x, int y, int size)
{
	// The mask applies to the top-left corner alone, and the size is added afterwards, so the
	// whole quad shifts together and keeps its dimensions.
	const int mask = preferences::xypos_draw_mask();
	const GLfloat x1 = GLfloat(x & mask), y1 = GLfloat(y & mask);
	const GLfloat x2 = x1 + GLfloat(cell.w() * size), y2 = y1 + GLfloat(cell.h() * size);
	// Inset by a tenth of a texel so that neighbouring cells never bleed in.
	const float w = float(tex.width()), h = float(tex.height());
	const GLfloat s1 = graphics::texture::get_coord_x((cell.x() + 0.1f) / w);
	const GLfloat t1 = graphics::texture::get_coord_y((cell.y() + 0.1f) / h);
	const GLfloat s2 = graphics::texture::get_coord_x((cell.x2() - 0.1f) / w);
	const GLfloat t2 = graphics::texture::get_coord_y((cell.y2() - 0.1f) / h);
	// Six vertices per glyph. The repeats make the triangles between two glyphs zero-area, so
	// nothing shows there, and the even count keeps the winding the same for every glyph.
	out.add(x1, y1, s1, t1);
	out.add(x1, y1, s1, t1);
	out.add(x1, y2, s1, t2);
	out.add(x2, y1, s2, t1);
	out.add(x2, y2, s2, t2);
	out.add(x2, y2, s2, t2);
}
} // namespace

// Needs i != end, and leaves i on the last byte it used, so the caller's own ++i reaches the next
// character. A result of 0 means a zero byte, an invalid lead byte or a sequence cut short;
// callers stop there.
unsigned int read_utf8_code_point(std::string::const_iterator &i, std::string::const_iterator end)
{
	const unsigned char lead = static_cast<unsigned char>(*i);
	int following = 0;
	unsigned int value = 0;
	if(lead < 0x80) {
		return lead;
	} else if(lead < 0xC0) {
		return 0;
	} else if(lead < 0xE0) {
		following = 1;
		value = lead & 0x1F;
	} else if(lead < 0xF0) {
		following = 2;
		value = lead & 0x0F;
	} else if(lead < 0xF8) {
		following = 3;
		value = lead & 0x07;
	} else {
		return 0;
	}
	while(following--) {
		if(i + 1 == end) {
			return 0;
		}
		const unsigned char byte = static_cast<unsigned char>(*++i);
		if((byte & 0xC0) != 0x80) {
			return 0xFFFD;
		}
		// Each following byte adds six bits: for C3 A9 the lead gives 3, and 3 << 6 | 0x29 is
		// 0xE9.
		value = value << 6 | (byte & 0x3F);
	}
	return value;
}

graphical_font::graphical_font(const variant &node)
    : id_(node["id"].as_string()), texture_(graphics::texture::get(node["texture"].as_string(), 0)),
      kerning_(node["kerning"].as_int(2))
{
	int pad = node["pad"].as_int(2);
	rect cell;
	for(const variant &strip : node["chars"].as_list()) {
		// A strip's pad stays in force for the strips after it, until another one sets its own.
		if(strip.has_key("pad")) {
			pad = strip["pad"].as_int(0);
		}
		const std::string &text = strip["chars"].as_string();
		// A strip with only a width carries on where the last one stopped, in the same row and
		// height. After two cells 8 wide from x 0 with pad 2, it starts at x 20.
		if(strip.has_key("width")) {
			cell = rect(cell.x(), cell.y(), strip["width"].as_int(0), cell.h());
		} else {
			cell = rect(strip["rect"].as_list_int());
		}
		for(auto i = text.begin(); i != text.end(); ++i) {
			const unsigned int c = read_utf8_code_point(i, text.end());
			if(c == 0) {
				break;
			}
			// A character listed twice keeps its last cell.
			char_rect_map_[c] = cell;
			cell = rect(cell.x() + cell.w() + pad, cell.y(), cell.w(), cell.h());
		}
	}
}

void graphical_font::init(const variant &document)
{
	for(const variant &node : document["font"].as_list()) {
		const graphical_font_ptr font(new graphical_font(node));
		// Adds to the registry without clearing it: a repeated id replaces that font, and other
		// fonts stay.
		font_registry()[font->id()] = font;
	}
}

void graphical_font::init_for_locale(const std::string &locale)
{
	std::string path = module::map_file("data/fonts." + locale + ".cfg");
	// A locale without a file of its own uses the common one; "de" tries data/fonts.de.cfg first.
	if(locale.empty() || !sys::file_exists(path)) {
		path = module::map_file("data/fonts.cfg");
	}
	init(json::parse_from_file(path));
}

const_graphical_font_ptr graphical_font::get(const std::string &id)
{
	const auto found = font_registry().find(id);
	return found == font_registry().end() ? const_graphical_font_ptr() : found->second;
}

void graphical_font::clear_all()
{
	font_registry().clear();
}

// Null when the font lacks the character; otherwise a pointer into this font's map, valid while
// the font lives.
const rect *graphical_font::glyph(unsigned int code_point) const
{
	const auto found = char_rect_map_.find(code_point);
	return found == char_rect_map_.end() ? nullptr : &found->second;
}

rect graphical_font::draw(int x, int y, const std::string &text, int size) const
{
	return do_draw(x, y, text, true, size);
}

rect graphical_font::dimensions(const std::string &text, int size) const
{
	return do_draw(0, 0, text, false, size);
}

rect graphical_font::do_draw(int x, int y, const std::string &text, bool draw_text, int size) const
{
	if(text.empty()) {
		return rect(x, y, 0, 0);
	}
	glyph_arrays &arrays = scratch();
	if(draw_text) {
		texture_.set_as_current_texture();
		arrays.vertices.clear();
		arrays.texcoords.clear();
	}
	int cursor_x = x, cursor_y = y, line_height = 0, right = x, bottom = y;
	for(auto i = text.begin(); i != text.end(); ++i) {
		if(*i == '\n') {
			// Half the scaled line, plus 4: at size 2, one unscaled line plus 4.
			cursor_x = x;
			cursor_y += ((line_height + 4) * size) / 2;
			// A blank line therefore still moves the cursor down, by 2 * size.
			line_height = 0;
			continue;
		}
		const unsigned int c = read_utf8_code_point(i, text.end());
		if(c == 0) {
			break;
		}
		const rect *cell = glyph(c);
		if(!cell) {
			// A character the font lacks takes no room, not even the kerning.
			continue;
		}
		if(draw_text) {
			add_glyph_quad(arrays, texture_, *cell, cursor_x, cursor_y, size);
		}
		bottom = std::max(bottom, cursor_y + cell->h() * size);
		// Kerning follows the last glyph too and counts in the width: two cells 8 wide with
		// kerning 2 measure 20 at size 1.
		cursor_x += (cell->w() + kerning_) * size;
		right = std::max(right, cursor_x);
		line_height = std::max(line_height, cell->h());
	}
	if(draw_text && !arrays.vertices.empty()) {
		texture_.set_as_current_texture();
		// GL reads these arrays from client memory during glDrawArrays, so they must stay
		// untouched until that call.
		glVertexPointer(2, GL_FLOAT, 0, arrays.vertices.data());
		glTexCoordPointer(2, GL_FLOAT, 0, arrays.texcoords.data());
		// Two floats make a vertex: two glyphs give 24 floats, hence 12 vertices.
		glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(arrays.vertices.size() / 2));
	}
	return rect(x, y, right - x, bottom - y);
}
