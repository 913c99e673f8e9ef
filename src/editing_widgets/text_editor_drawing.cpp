// The text editor's drawing: the glyph textures of each font size, and each
// frame the highlighted lines, the selection, the search matches, the
// characters batched by colour, the cursor and the frame.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "editing_widgets/text_editor_rows.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace gui
{
namespace
{
// The glyphs of each font size: their areas in the size's texture, and the
// textures, built on the first draw at a size and rebuilt when a new
// character comes. Kept until exit; main thread only.
struct char_area {
	float x1, y1, x2, y2;
};
std::map<int, std::map<char, char_area>> &char_areas()
{
	static std::map<int, std::map<char, char_area>> areas;
	return areas;
}
std::vector<std::shared_ptr<graphics::texture>> &char_textures()
{
	static std::vector<std::shared_ptr<graphics::texture>> textures;
	return textures;
}

// A known character is only looked up. A new one enters the sorted map and can shift the glyphs
// after it, so every area is laid out again and the texture of that size rendered anew.
const char_area &get_char_area(int font_size, char c)
{
	std::map<char, char_area> &areas = char_areas()[font_size];
	const auto found = areas.find(c);
	if(found != areas.end()) {
		return found->second;
	}
	areas[c] = char_area{0, 0, 0, 0};
	const int cw = font::char_width(font_size), ch = font::char_height(font_size);
	std::string text;
	int k = 0, line = 0;
	for(auto &a : areas) {
		text += a.first;
		a.second = char_area{float(cw * k), float(ch * line), float(cw * (k + 1)), float(ch * (line + 1))};
		if(++k == 128) {
			text += "\n";
			k = 0;
			++line;
		}
	}
	// Rendered in white, so that the colour set at drawing time tints the glyphs.
	const SDL_Color white = {255, 255, 255, 255};
	std::vector<std::shared_ptr<graphics::texture>> &textures = char_textures();
	// The vector is indexed by font size: a first use of size 14 makes 15 entries, and those of
	// unused sizes stay null until char_texture finds them so.
	if(int(textures.size()) <= font_size) {
		textures.resize(font_size + 1);
	}
	textures[font_size] = std::make_shared<graphics::texture>(font::render_text(text, white, font_size));
	const graphics::texture &t = *textures[font_size];
	// Turns pixels into texture coordinates in place. This is right only because the loop above
	// has just reset every area to pixels, those converted by an earlier build included.
	for(auto &a : areas) {
		a.second.x1 = t.translate_coord_x(a.second.x1 / t.width());
		a.second.x2 = t.translate_coord_x(a.second.x2 / t.width());
		a.second.y1 = t.translate_coord_y(a.second.y1 / t.height());
		a.second.y2 = t.translate_coord_y(a.second.y2 / t.height());
	}
	return areas[c];
}

// The texture of a font size, built with every glyph at once when missing.
const graphics::texture &char_texture(int font_size)
{
	std::vector<std::shared_ptr<graphics::texture>> &textures = char_textures();
	if(int(textures.size()) <= font_size) {
		textures.resize(font_size + 1);
	}
	if(!textures[font_size]) {
		std::map<char, char_area> &areas = char_areas()[font_size];
		for(int c = 1; c < 128; ++c) {
			// 'a' is held back on purpose: get_char_area below must find it missing, or it would
			// return early and build no texture. The other characters are entered beforehand, so
			// one build serves them all.
			if(std::isprint(c) && c != 'a') {
				areas.emplace(char(c), char_area{0, 0, 0, 0});
			}
		}
		get_char_area(font_size, 'a');
	}
	ASSERT_MSG(textures[font_size], "DID NOT INIT CHAR TEXTURE");
	return *textures[font_size];
}

// The filled rectangles of one draw, in order; selection and match cells
// next to each other on a line merge.
struct rect_list {
	std::vector<std::pair<rect, graphics::color>> rects;

	void add(const rect &r, const graphics::color &c) { rects.emplace_back(r, c); }
	// Compares with the last rectangle only and adds up the widths, so cells must come from left
	// to right without overlap. Two cells 8 wide at x 100 and 108 become one 16 wide.
	void add_cell(const rect &r, const graphics::color &c)
	{
		if(!rects.empty()) {
			std::pair<rect, graphics::color> &last = rects.back();
			if(last.second.rgba() == c.rgba() && last.first.y() == r.y() && r.x() <= last.first.x2()) {
				last.first = rect(last.first.x(), last.first.y(), last.first.w() + r.w(), last.first.h());
				return;
			}
		}
		add(r, c);
	}
};
} // namespace

using namespace text_editor_rows;

// The loop over the rows only collects rectangles and glyph quads. The rectangles are drawn before
// the glyphs, since a selection fill would otherwise cover its own text.
void text_editor_widget::handle_draw() const
{
	const graphics::texture &glyphs = char_texture(font_size_);
	const graphics::color black(0, 0, 0, 255), match_colour(255, 255, 0, 128), band(255, 255, 255, 32),
	    cursor_colour(255, 255, 255, 255);
	// Lit for 350 of every 500 ticks: at 1349 the remainder is 349 and the cursor shows, at 1350
	// it does not.
	const bool cursor_lit = ticks() % 500 <= 349;
	const position sel_begin = selection_begin(), sel_end = selection_end();
	rect_list rects;
	std::map<uint32_t, graphics::blit_queue> batches;
	const int xpos = x() + MARGIN, ypos = y() + MARGIN;
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()) && j < nrows_; ++i, ++j) {
		const int line_y = ypos + j * char_height_;
		if(begin_highlight_line_ <= i && i <= end_highlight_line_) {
			rects.add(rect(xpos, line_y, width(), char_height_), band);
		}
		// Finds the first match that begins on this row or later, which needs search_matches_ to
		// be sorted by its begin positions.
		auto match = std::lower_bound(search_matches_.begin(), search_matches_.end(),
		                              std::make_pair(position(i, 0), position(i, 0)));
		const std::string &row = rows_[i];
		int end_col = 0;
		walk_row(
		    row, ncols_, j, end_col, [this](int line) { return line < nrows_; },
		    [&](int k, int c, int w) {
			    const position here(i, k);
			    const rect cell(xpos + c * char_width_, ypos + j * char_height_, w * char_width_, char_height_);
			    graphics::color colour = get_character_color(i, k);
			    // The end is exclusive. A selected cell is filled with the character's own colour
			    // and the character turns black; matches are not looked at here.
			    if(sel_begin <= here && here < sel_end) {
				    rects.add_cell(cell, colour);
				    colour = black;
			    } else {
				    // Matches that have ended are dropped for good, as here only moves forward
				    // along the row. A match from column 4 to 7 covers columns 4, 5 and 6.
				    while(match != search_matches_.end() && match->second <= here) {
					    ++match;
				    }
				    for(auto m = match; m != search_matches_.end() && m->first <= here; ++m) {
					    if(here < m->second) {
						    rects.add_cell(cell, match_colour);
						    colour = black;
					    }
				    }
			    }
			    if(has_glyph(row[k])) {
				    const char_area &a = get_char_area(font_size_, row[k]);
				    graphics::blit_queue &q = batches[colour.rgba()];
				    const short x1 = short(cell.x()), y1 = short(cell.y());
				    const short x2 = short(cell.x() + char_width_), y2 = short(cell.y() + char_height_);
				    // Quads of one colour form a single strip. Doubling the last corner and the
				    // next first corner puts triangles without area between two glyphs, so three
				    // glyphs take 4 + 6 + 6 = 16 vertices.
				    if(!q.vertices.empty()) {
					    q.repeat_last();
					    q.add(x1, y1, a.x1, a.y1);
				    }
				    q.add(x1, y1, a.x1, a.y1);
				    q.add(x2, y1, a.x2, a.y1);
				    q.add(x1, y2, a.x1, a.y2);
				    q.add(x2, y2, a.x2, a.y2);
			    }
			    if(i == cursor_row_ && k == cursor_col_ && (!has_focus_ || cursor_lit)) {
				    rects.add(rect(cell.x() + 1, cell.y(), 1, char_height_), cursor_colour);
			    }
			    return true;
		    });
		// A cursor behind the last character has no cell in the walk above, so it is drawn here at
		// the column where the row ended, and only with focus.
		if(has_focus_ && i == cursor_row_ && cursor_col_ >= int(row.size()) && cursor_lit && j < nrows_) {
			rects.add(rect(xpos + end_col * char_width_ + 1, ypos + j * char_height_, 1, char_height_), cursor_colour);
		}
	}
	for(const auto &r : rects.rects) {
		graphics::draw_rect(r.first, r.second);
	}
	for(auto &b : batches) {
		graphics::color(b.first).set_as_current_color();
		b.second.texture = glyphs.get_id();
		b.second.do_blit();
	}
	SDL_Color border = {255, 255, 255, 255};
	if(!has_focus_) {
		border.r = border.g = border.b = 128;
	}
	// The frame lies one pixel inside the widget. The lower limit of 0 matters because the fields
	// are unsigned: a width of 1 would give -1, stored as 65535.
	const SDL_Rect frame = {Sint16(x() + 1), Sint16(y() + 1), Uint16(std::max(0, width() - 2)),
	                        Uint16(std::max(0, height() - 2))};
	graphics::draw_hollow_rect(frame, border, 255);
	scrollable_widget::handle_draw();
}
} // namespace gui
