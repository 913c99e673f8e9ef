#pragma once
// What the units of the text editor (text_editor_widget.cpp and the
// text_editor_*.cpp beside it) share about its rows: the room around the
// text, the characters of a word, the columns of a character, the bytes
// that have glyphs, and the walk of a row over its visual lines.

#include <cctype>
#include <string>

namespace gui
{
namespace text_editor_rows
{
// Room around the text inside the widget.
const int MARGIN = 3;

// A character of a word: a letter, a digit or '_'.
inline bool is_word_char(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Columns a character takes.
inline int char_columns(char c)
{
	return c == '\t' ? 4 : 1;
}

// A byte with a glyph: printable ASCII other than the space. Bytes from 0x80
// (parts of UTF-8 sequences) have none and draw nothing.
inline bool has_glyph(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	return u < 0x80 && std::isprint(u) && !std::isspace(u);
}

// Walks a row by the layout model from visual line j. Before a character
// that starts at or past the right edge the row goes on on the next line:
// j grows and wrap(j) says whether to go on. place(k, c, w) gets character
// k at visual column c, w columns wide, and says whether to go on. The
// column after the last character lands in end_col; false when a callback
// stopped the walk.
template <typename Wrap, typename Place>
bool walk_row(const std::string &row, int ncols, int &j, int &end_col, Wrap wrap, Place place)
{
	int c = 0;
	for(int k = 0; k != int(row.size()); ++k) {
		if(c >= ncols) {
			c -= ncols;
			++j;
			if(!wrap(j)) {
				return false;
			}
		}
		const int w = char_columns(row[k]);
		if(!place(k, c, w)) {
			return false;
		}
		c += w;
	}
	end_col = c;
	return true;
}
} // namespace text_editor_rows
} // namespace gui
