// The text editor's keys: what each key does with the focus, and the
// cursor's movements by character, row and page.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <string>

#include <SDL.h>

#include "editing_widgets/x11_clipboard.hpp"

namespace gui
{
// Handles keys just while focused, and sends Ctrl combinations away first so that they are never
// typed as characters. The result says whether the key was used.
bool text_editor_widget::handle_key_press(const SDL_KeyboardEvent &event)
{
	if(!has_focus_) {
		return false;
	}
	if(event.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL)) {
		return handle_ctrl_key(event);
	}
	switch(event.keysym.sym) {
	case SDLK_ESCAPE:
		if(on_escape_) {
			on_escape_();
			return true;
		}
		// Escape is not printable, so without a handler this returns false and the key stays
		// unclaimed.
		return handle_typed_char(event);
	case SDLK_TAB:
		if(on_tab_) {
			on_tab_();
		}
		// A one-row field claims Tab but inserts nothing; a larger editor types the tab, even
		// after on_tab_ has run.
		return nrows_ == 1 ? true : (handle_typed_char(event), true);
	case SDLK_RETURN:
		return handle_enter();
	case SDLK_BACKSPACE:
	case SDLK_DELETE:
		return handle_delete(event.keysym.sym == SDLK_BACKSPACE);
	case SDLK_UP:
	case SDLK_DOWN:
		// Moving the cursor ends a run of edits, so typing at the new place gets a separate undo
		// step.
		last_op_ = nullptr;
		move_vertically(event.keysym.sym == SDLK_UP ? -1 : 1);
		return true;
	case SDLK_LEFT:
	case SDLK_RIGHT:
		last_op_ = nullptr;
		event.keysym.sym == SDLK_LEFT ? move_left() : move_right();
		on_move_cursor(false);
		return true;
	case SDLK_HOME:
	case SDLK_END:
		last_op_ = nullptr;
		// End also brings back a column that a vertical move left past the row's end.
		cursor_col_ = event.keysym.sym == SDLK_HOME ? 0 : int(rows_[cursor_row_].size());
		on_move_cursor(false);
		return true;
	case SDLK_PAGEUP:
	case SDLK_PAGEDOWN:
		last_op_ = nullptr;
		// page_cursor reports the move and settles the anchor itself, unlike move_left and
		// move_right, whose caller does that.
		page_cursor(event.keysym.sym == SDLK_PAGEUP);
		return true;
	default:
		return handle_typed_char(event);
	}
}

// Handles the Ctrl shortcuts. Any other combination ends the current run of edits and returns
// false.
bool text_editor_widget::handle_ctrl_key(const SDL_KeyboardEvent &event)
{
	switch(event.keysym.sym) {
	case SDLK_z:
		last_op_ = nullptr;
		undo();
		return true;
	case SDLK_y:
		last_op_ = nullptr;
		redo();
		return true;
	case SDLK_c:
		last_op_ = nullptr;
		copy_selection(false);
		return true;
	case SDLK_x:
		last_op_ = nullptr;
		// The copy must come first, while the selection still exists; the snapshot follows so that
		// undo restores the text cut.
		copy_selection(false);
		save_undo_state();
		delete_selection();
		on_change();
		return true;
	case SDLK_v:
		handle_paste(paste_from_clipboard(false));
		return true;
	case SDLK_BACKSPACE:
	case SDLK_DELETE:
		if(!selection_empty()) {
			return handle_delete(event.keysym.sym == SDLK_BACKSPACE);
		}
		// Without a selection, Ctrl with Backspace deletes the word to the left and Ctrl with
		// Delete the rest of the row.
		event.keysym.sym == SDLK_BACKSPACE ? delete_word_before_cursor() : delete_to_row_end();
		return true;
	default:
		last_op_ = nullptr;
		return false;
	}
}

// Without Shift, a selection collapses to its beginning instead of moving a further character.
// With Shift the anchor stays, so the selection grows or shrinks.
void text_editor_widget::move_left()
{
	if(!selection_empty() && !shift_held()) {
		place_cursor(selection_begin());
		return;
	}
	// Clamps before stepping: from column 10 in a row of 4 characters the cursor goes to 3, not 9.
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size())) - 1;
	if(cursor_col_ < 0) {
		if(cursor_row_ > 0) {
			--cursor_row_;
			cursor_col_ = int(rows_[cursor_row_].size());
		} else {
			cursor_col_ = 0;
		}
	}
}

// Mirrors move_left: a selection collapses to its end, and a step from the row's end goes to the
// start of the next row. On the last row the cursor stays there.
void text_editor_widget::move_right()
{
	if(!selection_empty() && !shift_held()) {
		place_cursor(selection_end());
		return;
	}
	if(cursor_col_ + 1 > int(rows_[cursor_row_].size())) {
		if(cursor_row_ + 1 < int(rows_.size())) {
			++cursor_row_;
			cursor_col_ = 0;
		}
	} else {
		++cursor_col_;
	}
}

// Moves by delta rows, or does nothing if that leaves the text. The new column is not cut to the
// row's length, which is why the edits clamp it first.
void text_editor_widget::move_vertically(int delta)
{
	const int row = cursor_row_ + delta;
	if(row < 0 || row >= int(rows_.size())) {
		return;
	}
	cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
	cursor_row_ = row;
	on_move_cursor(false);
}

// Scrolls first, then brings the cursor after the view, row by row, until it is visible or on the
// top row. A cursor still visible after the scroll keeps its place.
void text_editor_widget::page_cursor(bool up)
{
	const position before(cursor_row_, cursor_col_);
	up ? page_up() : page_down();
	while(up ? cursor_row_ > scroll_pos_ : scroll_pos_ > cursor_row_) {
		if(char_position_on_screen(cursor_row_, cursor_col_).first != -1) {
			break;
		}
		const int row = cursor_row_ + (up ? -1 : 1);
		// Converts the column at every row passed, so the tabs of each are taken into account.
		cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
		cursor_row_ = row;
	}
	if(position(cursor_row_, cursor_col_) != before) {
		on_move_cursor(false);
	}
	// Done even when the cursor did not move, so paging without Shift always drops the selection.
	if(!shift_held()) {
		set_anchor_to_cursor();
	}
}
} // namespace gui
