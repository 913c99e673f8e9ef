// The text editor's mouse: a press that places the cursor, takes the focus,
// scrolls with the wheel and selects a token or a row on repeated clicks,
// the drag that extends the selection, and the middle button's paste.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <string>

#include <SDL.h>

#include "editing_widgets/text_editor_rows.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "input/input.hpp"

namespace gui
{
namespace
{
bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

} // namespace

using namespace text_editor_rows;

// Leaves the cursor alone and returns false when the point is on no text line.
bool text_editor_widget::set_cursor_from_mouse(int mx, int my)
{
	const position p = mouse_position_to_row_col(mx, my);
	if(p.first == -1) {
		return false;
	}
	cursor_row_ = p.first;
	cursor_col_ = p.second;
	return true;
}

// A press outside drops the focus and is left unclaimed; the wheel moves the view and the cursor
// without taking the focus. Other presses focus the editor, place the cursor and start a drag.
bool text_editor_widget::handle_mouse_button_down(const SDL_MouseButtonEvent &event)
{
	last_op_ = nullptr;
	const int mx = event.x, my = event.y;
	if(mx < x() || mx >= x() + width() || my < y() || my >= y() + height()) {
		if(has_focus_ && on_change_focus_) {
			on_change_focus_(false);
		}
		is_dragging_ = false;
		has_focus_ = false;
		return false;
	}
	if(event.button == SDL_BUTTON_WHEELUP || event.button == SDL_BUTTON_WHEELDOWN) {
		const bool up = event.button == SDL_BUTTON_WHEELUP;
		const int rows = int(rows_.size());
		// Needs three rows to go: with 10 rows the wheel moves down from row 6 to 9, but not from
		// row 7.
		if(up ? cursor_row_ >= 3 : rows >= 3 && cursor_row_ < rows - 3) {
			const int row = cursor_row_ + (up ? -3 : 3);
			scroll_pos_ = up ? std::max(0, scroll_pos_ - 3) : std::min(scroll_pos_ + 3, rows);
			cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
			cursor_row_ = row;
			// Also pulls scroll_pos_ back to the cursor's row if the three-row scroll went past
			// it.
			on_move_cursor(false);
		}
		return true;
	}
	// Must precede the placing of the cursor, because focusing a one-row field moves the cursor to
	// its end.
	set_focus(true);
	if(set_cursor_from_mouse(mx, my)) {
		on_move_cursor(false);
	}
	const unsigned now = ticks();
	// The value -1 skips the comparison; otherwise a press within 499 ms of the last one continues
	// the series.
	if(last_click_at_ != -1 && now - unsigned(last_click_at_) <= 499) {
		++consecutive_clicks_;
		// The second press selects a token, the third the row, the fourth just places the cursor,
		// and the fifth selects a token again.
		switch(consecutive_clicks_ % 3) {
		case 1:
			// With Shift held the anchor may be elsewhere, while select_token expects it at the
			// pressed column.
			set_anchor_to_cursor();
			select_token(rows_[cursor_row_], select_row_, cursor_row_, select_col_, cursor_col_);
			break;
		case 2:
			select_row_ = cursor_row_;
			select_col_ = 0;
			cursor_col_ = int(rows_[cursor_row_].size());
			break;
		default:
			break;
		}
		if(!selection_empty()) {
			copy_selection(true);
		}
	} else {
		consecutive_clicks_ = 0;
		if(event.button == SDL_BUTTON_MIDDLE && clipboard_has_mouse_area()) {
			// The press has already moved the cursor, so the text goes in at the pointer.
			handle_paste(paste_from_clipboard(true));
		}
	}
	last_click_at_ = int(now);
	is_dragging_ = true;
	return true;
}

bool text_editor_widget::handle_mouse_motion(const SDL_MouseMotionEvent &event)
{
	if(!is_dragging_ || !has_focus_ || !input::held_mouse_buttons()) {
		return false;
	}
	if(set_cursor_from_mouse(event.x, event.y)) {
		// Passing true keeps the anchor where the press left it, so the selection stretches to the
		// pointer.
		on_move_cursor(true);
	}
	return false;
}

void text_editor_widget::handle_mouse_button_up()
{
	last_op_ = nullptr;
	is_dragging_ = false;
}

// Finds the number, word or single character at begin_col and writes its bounds, end_col being one
// past it. At or past the row's end both stay unchanged. The row arguments are ignored.
void text_editor_widget::select_token(const std::string &row, int &, int &, int &begin_col, int &end_col)
{
	const int c = begin_col, length = int(row.size());
	if(c >= length) {
		return;
	}
	const auto numeric = [&](int i) { return is_digit(row[i]) || row[i] == '.'; };
	if(is_digit(row[c]) || (row[c] == '.' && c + 1 < length && is_digit(row[c + 1]))) {
		int b = c;
		while(b >= 0 && numeric(b)) {
			--b;
		}
		// Takes in a minus sign directly before the number: in "x=-1.5;" a click on the 5 selects
		// "-1.5", columns 2 to 6.
		begin_col = b >= 0 && row[b] == '-' ? b : b + 1;
		int e = c;
		while(e < length && numeric(e)) {
			++e;
		}
		end_col = e;
	} else if(is_word_char(row[c])) {
		int b = c, e = c;
		while(b > 0 && is_word_char(row[b - 1])) {
			--b;
		}
		while(e < length && is_word_char(row[e])) {
			++e;
		}
		begin_col = b;
		end_col = e;
	} else {
		end_col = c + 1;
	}
}
} // namespace gui
