// The text editor's layout: where a position is shown and which position
// lies under a point, equivalent columns across rows, scrolling and paging.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <string>

#include "editing_widgets/text_editor_rows.hpp"

namespace gui
{
using namespace text_editor_rows;

// Gives the pixel offset inside the widget, vertical part first, or (-1, -1) if the position is
// out of view. With 10 columns, column 11 of an unwrapped top row of 12 characters lies on the
// second line, one cell in.
text_editor_widget::position text_editor_widget::char_position_on_screen(int row, int col) const
{
	const position hidden(-1, -1);
	if(scroll_pos_ > row || scroll_pos_ >= int(rows_.size()) || nrows_ <= 0) {
		return hidden;
	}
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()); ++i) {
		position found = hidden;
		int end_col = 0;
		const bool walked = walk_row(
		    rows_[i], ncols_, j, end_col, [this](int line) { return line < nrows_; },
		    [&](int k, int c, int) {
			    if(i == row && k == col) {
				    found = position(MARGIN + j * char_height_, MARGIN + c * char_width_);
				    return false;
			    }
			    return true;
		    });
		if(found != hidden) {
			return found;
		}
		if(i == row) {
			// A column at or past the row's end matched no character, so it is shown just after
			// the last one.
			return walked ? position(MARGIN + j * char_height_, MARGIN + end_col * char_width_) : hidden;
		}
		if(!walked || ++j >= nrows_) {
			return hidden;
		}
	}
	return hidden;
}

// The inverse of char_position_on_screen, but for screen coordinates, hence the widget's own place
// in xpos and ypos. Gives row and column, or (-1, -1) when no text line lies at that height.
text_editor_widget::position text_editor_widget::mouse_position_to_row_col(int mx, int my) const
{
	const position nowhere(-1, -1);
	const int xpos = x() + MARGIN, ypos = y() + MARGIN;
	if(scroll_pos_ >= int(rows_.size()) || nrows_ <= 0) {
		return nowhere;
	}
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()); ++i) {
		const int length = int(rows_[i].size());
		const auto on_line = [&](int line) {
			return ypos + line * char_height_ <= my && my < ypos + (line + 1) * char_height_;
		};
		// Tells whether the visual line being walked is the one under the pointer; it is worked
		// out again at each wrap.
		bool line_hit = on_line(j);
		position found = nowhere;
		int end_col = 0;
		const bool walked = walk_row(
		    rows_[i], ncols_, j, end_col,
		    [&](int line) {
			    // The row is about to leave the line under the pointer and no character was hit,
			    // so the point counts as the row's end.
			    if(line_hit) {
				    found = position(i, length);
				    return false;
			    }
			    line_hit = on_line(line);
			    return line < nrows_;
		    },
		    [&](int k, int c, int w) {
			    // A tab is four columns wide, so a point anywhere in it gives the tab's own
			    // column.
			    if(line_hit && xpos + c * char_width_ <= mx && mx < xpos + (c + w) * char_width_) {
				    found = position(i, k);
				    return false;
			    }
			    return true;
		    });
		if(found != nowhere) {
			return found;
		}
		if(!walked) {
			return nowhere;
		}
		// Reached for a point beside the row's last line, or on an empty row, which has no
		// characters to hit.
		if(line_hit) {
			return position(i, length);
		}
		if(++j >= nrows_) {
			return nowhere;
		}
	}
	return nowhere;
}

// Turns a column into the one at about the same visual place in another row, counting a tab as
// three columns more than its one character. Column 2 of "\tab" becomes column 5 in a row without
// tabs. The result may exceed the target row's length.
int text_editor_widget::find_equivalent_col(int col, int from_row, int to_row) const
{
	const std::string &from = rows_[from_row], &to = rows_[to_row];
	int v = col + 3 * int(std::count(from.begin(), from.end(), '\t'));
	if(v <= 0) {
		return v;
	}
	for(int i = 0; i < v; ++i) {
		if(i < int(to.size()) && to[i] == '\t') {
			v -= 3;
		}
	}
	return v;
}

void text_editor_widget::on_set_yscroll(int, int new_value)
{
	// Scrolling goes by whole rows: with cells 20 pixels high, an offset of 45 gives row 2.
	scroll_pos_ = new_value / char_height_;
}

// Estimates the wrapped lines from the rows' lengths and stops counting once they exceed the view.
// Needs ncols_ of at least 1, which the geometry code ensures.
void text_editor_widget::refresh_scrollbar()
{
	int lines = 0;
	bool overflows = false;
	for(const std::string &row : rows_) {
		lines += int(row.size()) / ncols_ + 1;
		if(lines > nrows_) {
			overflows = true;
			break;
		}
	}
	if(!overflows) {
		set_virtual_height(height());
		return;
	}
	// Leaves room to scroll the last row to the top: 100 rows of 10 pixels in a height of 200 give
	// 1190, so the largest offset, 990, shows row 99 first.
	virtual_height_ = int(rows_.size()) * char_height_ + height() - char_height_;
	set_scroll_step(char_height_);
	set_yscroll(scroll_pos_ * char_height_);
	update_scrollbar();
}

namespace
{
// The visual lines a row takes beyond its first, as paging counts them.
int extra_lines(const std::string &row, int ncols)
{
	int lines = 0;
	// A row that exactly fills the width adds nothing; with 10 columns, 25 characters add two
	// lines.
	for(int b = int(row.size()) - ncols; b > 0; b -= ncols) {
		++lines;
	}
	return lines;
}
} // namespace

// Advances the top row by nearly a page, keeping a line of the old view: 10 lines of short rows
// scroll by 9. It stops at the last row but one.
void text_editor_widget::page_down()
{
	int budget = nrows_ - 1;
	int i = scroll_pos_;
	// The cast to int matters: for a single row the unsigned difference would wrap to a huge
	// number.
	while(i < int(rows_.size()) - 2 && budget > 0) {
		scroll_pos_ = ++i;
		budget -= 1 + extra_lines(rows_[i], ncols_);
	}
	refresh_scrollbar();
}

// Goes back by the same budget, charging each row for its wrapped lines, and stops at row 0.
void text_editor_widget::page_up()
{
	int budget = nrows_ - 1;
	int i = scroll_pos_;
	while(budget > 0 && i > 0) {
		scroll_pos_ = --i;
		budget -= 1 + extra_lines(rows_[i], ncols_);
	}
	refresh_scrollbar();
}
} // namespace gui
