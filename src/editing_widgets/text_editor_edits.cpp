// The text editor's edits of its rows: typing, Enter, deleting (a
// character, a word, the rest of the row, the selection), copying and
// pasting, each recorded in the undo history.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/string_utils.hpp"
#include "editing_widgets/text_editor_rows.hpp"
#include "editing_widgets/x11_clipboard.hpp"

namespace gui
{
namespace
{
// The three kinds of edit step, compared by address.
const char *const OP_CHARS = "chars";
const char *const OP_DELETE = "delete";
const char *const OP_ENTER = "enter";

} // namespace

using namespace text_editor_rows;

// Inserts one printable character or tab over the selection. A key that carries neither returns
// false, so handle_event does not claim it. A run of typed characters shares one undo snapshot,
// since record_op is true just for the first of them.
bool text_editor_widget::handle_typed_char(const SDL_KeyboardEvent &event)
{
	// Only ASCII: the low byte of a larger code point is another character.
	if(event.keysym.unicode > 0x7E) {
		return false;
	}
	const char c = char(event.keysym.unicode);
	if(!std::isprint(static_cast<unsigned char>(c)) && c != '\t') {
		return false;
	}
	// Taken before the selection goes, so that one undo brings back the replaced text as well.
	if(record_op(OP_CHARS)) {
		save_undo_state();
	}
	delete_selection();
	// A vertical move can leave the column past the row's end, where the insert iterator would be
	// invalid.
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
	rows_[cursor_row_].insert(rows_[cursor_row_].begin() + cursor_col_, c);
	++cursor_col_;
	set_anchor_to_cursor();
	refresh_scrollbar();
	on_change();
	return true;
}

// Splits the row at the cursor and repeats its leading blanks on the new row: "\tfoobar" split
// after "foo" gives "\tfoo" and "\tbar", with the cursor at column 1.
bool text_editor_widget::handle_enter()
{
	if(record_op(OP_ENTER)) {
		save_undo_state();
	}
	// A one-row field never splits; Enter just calls the handler there.
	if(nrows_ == 1) {
		if(on_enter_) {
			on_enter_();
		}
		return true;
	}
	// A false answer vetoes the split before the text changes, yet the key still counts as
	// handled.
	if(on_begin_enter_ && !on_begin_enter_()) {
		return true;
	}
	delete_selection();
	truncate_col_position();
	std::string &row = rows_[cursor_row_];
	const std::string tail = row.substr(cursor_col_);
	row.erase(cursor_col_);
	// With nothing but blanks before the cursor the search gives npos, and substr then copies that
	// whole part.
	const std::string indent = row.substr(0, row.find_first_not_of(" \t"));
	// The insert can invalidate the reference row, so nothing below uses it; indent and tail are
	// copies.
	rows_.insert(rows_.begin() + cursor_row_ + 1, indent + tail);
	++cursor_row_;
	cursor_col_ = int(indent.size());
	set_anchor_to_cursor();
	refresh_scrollbar();
	on_change();
	on_move_cursor(false);
	if(on_enter_) {
		on_enter_();
	}
	return true;
}

// Backspace is a step to the left followed by the same forward delete that Delete does. With a
// selection both keys remove just the selection.
bool text_editor_widget::handle_delete(bool backspace)
{
	if(record_op(OP_DELETE)) {
		save_undo_state();
	}
	if(!selection_empty()) {
		delete_selection();
	} else {
		if(backspace) {
			cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
			if(cursor_row_ == 0 && cursor_col_ == 0) {
				return true;
			}
			if(cursor_col_ > 0) {
				--cursor_col_;
			} else {
				// At column 0 the cursor goes to the end of the row above, and the join below then
				// removes the line break: "ab" and "cd" become "abcd" with the cursor at column 2.
				--cursor_row_;
				cursor_col_ = int(rows_[cursor_row_].size());
			}
			on_move_cursor(false);
		}
		std::string &row = rows_[cursor_row_];
		if(cursor_col_ < int(row.size())) {
			row.erase(cursor_col_, 1);
		} else if(cursor_row_ + 1 < int(rows_.size())) {
			// Pins a column that was past the end to the seam, before the next row's text makes
			// the row longer.
			cursor_col_ = int(row.size());
			row += rows_[cursor_row_ + 1];
			rows_.erase(rows_.begin() + cursor_row_ + 1);
		}
		set_anchor_to_cursor();
	}
	refresh_scrollbar();
	on_change();
	return true;
}

// Skips back over non-word characters, then over the word, and deletes that stretch as a
// selection: "foo bar, " with the cursor at its end becomes "foo ". It never crosses into the row
// above.
void text_editor_widget::delete_word_before_cursor()
{
	truncate_col_position();
	// At column 0 nothing is removed, so no snapshot is stored for undo to step through.
	if(cursor_col_ > 0) {
		save_undo_state();
	}
	const std::string &row = rows_[cursor_row_];
	int p = cursor_col_;
	while(p > 0 && !is_word_char(row[p - 1])) {
		--p;
	}
	while(p > 0 && is_word_char(row[p - 1])) {
		--p;
	}
	select_row_ = cursor_row_;
	select_col_ = p;
	delete_selection();
	// Ends the run of edits, so the next deletion takes its own snapshot.
	last_op_ = nullptr;
	on_change();
}

// Deletes from the cursor to the row's end by moving the anchor there. The line break stays, so at
// the end of a row the text does not change.
void text_editor_widget::delete_to_row_end()
{
	truncate_col_position();
	if(cursor_col_ < int(rows_[cursor_row_].size())) {
		save_undo_state();
	}
	select_row_ = cursor_row_;
	select_col_ = int(rows_[cursor_row_].size());
	delete_selection();
	last_op_ = nullptr;
	on_change();
}

// Takes no snapshot itself: a caller that wants the deletion undoable saves the state first.
void text_editor_widget::delete_selection()
{
	if(selection_empty()) {
		return;
	}
	// Both columns may lie past their rows' ends, and erase and substr throw for such a start.
	truncate_col_position();
	const position begin = selection_begin(), end = selection_end();
	std::string &first = rows_[begin.first];
	if(begin.first == end.first) {
		first.erase(begin.second, end.second - begin.second);
	} else {
		// Joins what precedes the selection with what follows it. From (0,1) to (2,1) over "abc",
		// "de", "fgh" the first row becomes "agh", and rows 1 and 2 are erased.
		first = first.substr(0, begin.second) + rows_[end.first].substr(end.second);
		rows_.erase(rows_.begin() + begin.first + 1, rows_.begin() + end.first + 1);
	}
	place_cursor(begin);
}

void text_editor_widget::copy_selection(bool mouse_selection)
{
	if(mouse_selection && !clipboard_has_mouse_area()) {
		return;
	}
	position begin = selection_begin(), end = selection_end();
	// Clamps the copies, not the members, so copying leaves the cursor's column as it was.
	begin.second = std::min(begin.second, int(rows_[begin.first].size()));
	end.second = std::min(end.second, int(rows_[end.first].size()));
	std::string text;
	if(begin.first == end.first) {
		text = rows_[begin.first].substr(begin.second, std::max(0, end.second - begin.second));
	} else {
		text = rows_[begin.first].substr(begin.second);
		for(int row = begin.first + 1; row < end.first; ++row) {
			text += "\n" + rows_[row];
		}
		text += "\n" + rows_[end.first].substr(0, end.second);
	}
	copy_to_clipboard(text, mouse_selection);
}

// Replaces the selection with the text as an undo step of its own, whatever edits came before.
void text_editor_widget::handle_paste(std::string text)
{
	last_op_ = nullptr;
	save_undo_state();
	delete_selection();
	text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
	const std::vector<std::string> lines = split(text, '\n', 0);
	// Needed even after delete_selection, which returns before clamping when the selection is
	// empty.
	truncate_col_position();
	std::string &row = rows_[cursor_row_];
	if(lines.size() <= 1) {
		const std::string line = lines.empty() ? std::string() : lines.front();
		row.insert(cursor_col_, line);
		cursor_col_ += int(line.size());
		refresh_scrollbar();
	} else {
		const std::string tail = row.substr(cursor_col_);
		// Pasting "x\ny" between "ab" and "cd" gives "abx" and "ycd": the first line ends the
		// current row, and the old tail follows the last line.
		row = row.substr(0, cursor_col_) + lines.front();
		std::vector<std::string> inserted(lines.begin() + 1, lines.end());
		inserted.back() += tail;
		rows_.insert(rows_.begin() + cursor_row_ + 1, inserted.begin(), inserted.end());
		cursor_row_ += int(lines.size()) - 1;
		// Measured on the pasted line without the tail, so the cursor stands right after the
		// pasted text.
		cursor_col_ = int(lines.back().size());
		refresh_scrollbar();
	}
	set_anchor_to_cursor();
	on_change();
}
} // namespace gui
