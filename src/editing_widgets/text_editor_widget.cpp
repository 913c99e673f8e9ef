// The text editor's construction and settings, its text, cursor and
// selection as a whole, focus, the undo history, the document handlers and
// the dispatch of events. Layout, drawing, keys, edits, the mouse and search
// are in the text_editor_*.cpp units beside this one.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <cstddef>
#include <iostream>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "editing_widgets/text_editor_rows.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "formula/formula.hpp"
#include "graphics/font.hpp"
#include "gui/widget_factory.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// Its construction at program start registers the widget under this type name.
const widget_factory::registration factory_row("text_editor", widget_factory::construct<text_editor_widget>);

// Room right of the text for the scroll bar, and the font sizes allowed.
const int SCROLLBAR_ROOM = 20;
const int MIN_FONT_SIZE = 6;
const int MAX_FONT_SIZE = 28;
} // namespace

using namespace text_editor_rows;

// Returns a reference to a shared function, so a caller can put in its own clock; while it is
// empty, ticks uses SDL's.
std::function<unsigned()> &text_editor_widget::ticks_source()
{
	static std::function<unsigned()> source;
	return source;
}

// The same kind of hook for the modifier keys, which shift_held reads through modifiers.
std::function<int()> &text_editor_widget::modifier_source()
{
	static std::function<int()> source;
	return source;
}

unsigned text_editor_widget::ticks()
{
	return ticks_source() ? ticks_source()() : SDL_GetTicks();
}

int text_editor_widget::modifiers()
{
	return modifier_source() ? modifier_source()() : int(SDL_GetModState());
}

bool text_editor_widget::shift_held()
{
	return (modifiers() & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0;
}

// Starts with one empty row. The code indexes rows_[cursor_row_] without a check, so rows_ must
// never become empty.
text_editor_widget::text_editor_widget(int width, int height) : rows_(1)
{
	init_geometry(width, height);
	init_clipboard();
}

// Builds the editor from a document's settings. The font size must be read before init_geometry,
// which measures the cells, and the text set after it, since refresh_scrollbar divides by ncols_.
text_editor_widget::text_editor_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), scrollable_widget(v, e), rows_(1)
{
	ASSERT_MSG(environment(), "You must specify a callable environment");
	// A missing height counts as 0, which makes a one-row field.
	const int width = v.has_key("width") ? v["width"].as_int() : 0;
	const int height = v.has_key("height") ? v["height"].as_int() : 0;
	if(v.has_key("font_size")) {
		// Larger sizes stay as given; below 6 the cell would be empty.
		font_size_ = std::max(MIN_FONT_SIZE, v["font_size"].as_int());
	}
	if(v.has_key("color")) {
		text_color_ = graphics::color(v["color"]);
	} else if(v.has_key("colour")) {
		text_color_ = graphics::color(v["colour"]);
	}
	// Each handler the document names is bound to its delegate, in this order.
	const auto bind = [&](const char *key, game_logic::formula_ptr &formula,
	                      const std::function<void()> &bind_handler) {
		// A handler the document does not name stays empty, and the callers test for that before
		// calling it.
		if(v.has_key(key)) {
			bind_handler();
			formula = e->create_formula(v[key]);
		}
	};
	bind("on_change", on_change_formula_, [this]() { on_change_ = [this]() { change_delegate(); }; });
	bind("on_move_cursor", on_move_cursor_formula_,
	     [this]() { on_move_cursor_ = [this]() { move_cursor_delegate(); }; });
	bind("on_enter", on_enter_formula_, [this]() { on_enter_ = [this]() { enter_delegate(); }; });
	bind("on_tab", on_tab_formula_, [this]() { on_tab_ = [this]() { tab_delegate(); }; });
	bind("on_escape", on_escape_formula_, [this]() { on_escape_ = [this]() { escape_delegate(); }; });
	bind("on_begin_enter", on_begin_enter_formula_,
	     [this]() { on_begin_enter_ = [this]() { return begin_enter_delegate(); }; });
	bind("on_change_focus", on_change_focus_formula_,
	     [this]() { on_change_focus_ = [this](bool focus) { change_focus_delegate(focus); }; });
	init_geometry(width, height);
	if(v.has_key("text") && v["text"].is_string()) {
		// The handlers are bound by now, so a document's on_change already runs for this first
		// text.
		set_text(v["text"].as_string(), true);
	}
	init_clipboard();
}

// Used by clone for undo snapshots. Handlers bound in the constructor above captured the
// original's this, so the copies in a snapshot still act on the original.
text_editor_widget::text_editor_widget(const text_editor_widget &other) = default;

text_editor_widget::~text_editor_widget() {}

// Height 0 makes a one-row field, one cell high plus the margins. Otherwise the given width
// includes the scroll bar's room, which is taken off here.
void text_editor_widget::init_geometry(int width, int height)
{
	set_metrics();
	if(height == 0) {
		nrows_ = 1;
		widget::set_dim(width, char_height_ + 2 * MARGIN);
		// At least one column, so that wrapping always moves on.
		ncols_ = std::max(1, width / char_width_);
	} else {
		widget::set_dim(width - SCROLLBAR_ROOM, height);
		fit_to_size();
	}
}

void text_editor_widget::set_metrics()
{
	// At least 1 in each direction, because the layout divides by both.
	char_width_ = std::max(1, font::char_width(font_size_));
	char_height_ = std::max(1, font::char_height(font_size_));
}

// Works out how many whole cells fit: a height of 400 with cells of 20 gives 394 / 20 = 19 lines.
// A very small height gives none, which the layout functions check for.
void text_editor_widget::fit_to_size()
{
	nrows_ = (height() - 2 * MARGIN) / char_height_;
	ncols_ = std::max(1, (width() - 2 * MARGIN) / char_width_);
}

variant text_editor_widget::get_value(const std::string &key) const
{
	if(key == "text") {
		return variant(text());
	}
	return scrollable_widget::get_value(key);
}

void text_editor_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "text") {
		set_text(value.as_string(), true);
	} else if(key == "begin_enter") {
		// How the document's on_begin_enter answers: its formula sets this value, and
		// begin_enter_delegate then returns it.
		begin_enter_ = value.as_bool();
	} else if(key == "color" || key == "colour") {
		text_color_ = graphics::color(value);
	}
	scrollable_widget::set_value(key, value);
}

// Takes the outer width including the scroll bar's room, so width() afterwards reports 20 less
// than w.
void text_editor_widget::set_dim(int w, int h)
{
	widget::set_dim(w - SCROLLBAR_ROOM, h);
	fit_to_size();
	refresh_scrollbar();
}

// Puts a line break between rows but none after the last, so a single empty row gives an empty
// string.
std::string text_editor_widget::text() const
{
	std::string result;
	for(std::size_t i = 0; i != rows_.size(); ++i) {
		if(i) {
			result += '\n';
		}
		result += rows_[i];
	}
	return result;
}

// Replaces the whole text without recording an undo step, then reports the change. Carriage
// returns are dropped, so text() may differ from the value given.
void text_editor_widget::set_text(const std::string &value, bool reset_cursor)
{
	std::string s = value;
	s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
	rows_ = split(s, '\n', 0);
	// Keeps the rule that there is at least one row.
	if(rows_.empty()) {
		rows_.push_back(std::string());
	}
	const int last = int(rows_.size()) - 1;
	if(reset_cursor) {
		cursor_row_ = cursor_col_ = select_row_ = select_col_ = 0;
		scroll_pos_ = 0;
	} else {
		// Just the rows are clamped; the columns may now exceed their rows until
		// truncate_col_position or an edit cuts them.
		cursor_row_ = std::min(cursor_row_, last);
		select_row_ = std::min(select_row_, last);
	}
	refresh_scrollbar();
	on_change();
}

// Replaces one existing row without an undo step. The contents are stored as they come, so a line
// break in them would not start a new row.
void text_editor_widget::set_row_contents(int row, const std::string &contents)
{
	ASSERT_MSG(row >= 0 && row < int(rows_.size()), "ILLEGAL ROW SET: ", row, " / ", rows_.size());
	rows_[row] = contents;
	refresh_scrollbar();
	on_change();
}

void text_editor_widget::set_cursor(int row, int col)
{
	// The row is settled first, because the limit of the column depends on it.
	row = std::min(std::max(row, 0), int(rows_.size()) - 1);
	col = std::min(std::max(col, 0), int(rows_[row].size()));
	place_cursor(position(row, col));
	on_move_cursor(false);
}

// Gives the offset in text(), counting one for each line break: in "ab", "cde" the position (1,2)
// is 3 + 2 = 5. The row must exist.
int text_editor_widget::row_col_to_text_pos(int row, int col) const
{
	int pos = 0;
	for(int i = 0; i < row; ++i) {
		pos += int(rows_[i].size()) + 1;
	}
	return pos + std::min(col, int(rows_[row].size()));
}

// The inverse: 5 in "ab", "cde" passes the first row, leaving 5 - 3 = 2, so (1,2). An offset equal
// to a row's length stays at its end, and one past the text gives a column beyond the last row's
// end.
text_editor_widget::position text_editor_widget::text_pos_to_row_col(int pos) const
{
	int row = 0;
	while(row + 1 < int(rows_.size()) && pos > int(rows_[row].size())) {
		pos -= int(rows_[row].size()) + 1;
		++row;
	}
	return position(row, pos);
}

// Cuts both ends of the selection to their rows; edits call this before using the columns as
// string indexes.
void text_editor_widget::truncate_col_position()
{
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
	select_col_ = std::min(select_col_, int(rows_[select_row_].size()));
}

void text_editor_widget::highlight_lines(int begin, int end)
{
	begin_highlight_line_ = begin;
	end_highlight_line_ = end;
}

void text_editor_widget::clear_highlight_lines()
{
	highlight_lines(-1, -1);
}

// Keeps the size between 6 and 28, then measures the cells again before recounting lines and
// columns, as these depend on the cell size.
void text_editor_widget::set_font_size(int size)
{
	font_size_ = std::min(std::max(size, MIN_FONT_SIZE), MAX_FONT_SIZE);
	set_metrics();
	fit_to_size();
	refresh_scrollbar();
}

void text_editor_widget::change_font_size(int delta)
{
	set_font_size(font_size_ + delta);
}

graphics::color text_editor_widget::get_character_color(int, int) const
{
	return text_color_;
}

// To be called after every change of rows_: the search matches hold rows and columns, which an
// edit makes stale.
void text_editor_widget::on_change()
{
	if(on_change_) {
		on_change_();
	}
	calculate_search_matches();
}

// The cursor may be at either end of the selection. Positions compare by row, then column, so with
// the cursor at (2,0) and the anchor at (1,5) it begins at (1,5).
text_editor_widget::position text_editor_widget::selection_begin() const
{
	return std::min(position(cursor_row_, cursor_col_), position(select_row_, select_col_));
}

text_editor_widget::position text_editor_widget::selection_end() const
{
	return std::max(position(cursor_row_, cursor_col_), position(select_row_, select_col_));
}

// Makes a snapshot that carries the undo stack as it stood. The last edit kind is cleared, so the
// first edit after a restore starts a new undo step.
text_editor_widget_ptr text_editor_widget::clone() const
{
	text_editor_widget_ptr result(new text_editor_widget(*this));
	result->last_op_ = nullptr;
	return result;
}

// The state must be kept alive by the caller, as assigning undo_ and redo_ may release the stacks'
// last references to it.
void text_editor_widget::restore(const text_editor_widget *state)
{
	// The editing state only: the widget keeps its place, size, metrics,
	// focus, handlers and environment, which belong to its owner.
	rows_ = state->rows_;
	cursor_row_ = state->cursor_row_;
	cursor_col_ = state->cursor_col_;
	select_row_ = state->select_row_;
	select_col_ = state->select_col_;
	scroll_pos_ = std::min(state->scroll_pos_, int(rows_.size()) - 1);
	search_ = state->search_;
	search_matches_ = state->search_matches_;
	last_op_ = state->last_op_;
	// The snapshot's own stack holds just what preceded it, so this also steps back in the
	// history.
	undo_ = state->undo_;
	redo_ = state->redo_;
	truncate_col_position();
	refresh_scrollbar();
}

// Must run before the edit it protects. A new edit makes the undone states unreachable, hence the
// clearing, which comes first so that the snapshot carries no redo stack.
void text_editor_widget::save_undo_state()
{
	redo_.clear();
	undo_.push_back(clone());
}

// Says whether an edit starts a new run and so needs a snapshot: typing "abc" answers true, false,
// false. Setting last_op_ to null elsewhere ends the run.
bool text_editor_widget::record_op(const char *op)
{
	if(op && op == last_op_) {
		return false;
	}
	last_op_ = op;
	return true;
}

// Moves the present state to the redo stack and restores the latest snapshot. With A saved and B
// present, undo_ becomes A, B; B moves to the redo stack, and restoring A leaves undo_ as it was
// before A.
void text_editor_widget::undo()
{
	if(undo_.empty()) {
		return;
	}
	// Copied first, because save_undo_state clears redo_.
	std::vector<text_editor_widget_ptr> redo = redo_;
	save_undo_state();
	redo.push_back(undo_.back());
	undo_.pop_back();
	// Holds the snapshot while restore replaces the stack that owns it.
	const text_editor_widget_ptr state = undo_.back();
	restore(state.get());
	// restore has just overwritten redo_ with the snapshot's, so the real stack is put back.
	redo_ = redo;
	on_change();
}

// Restores the state undone last. Nothing is pushed on undo_, because that state was cloned with
// its undo stack, which already holds the step before it.
void text_editor_widget::redo()
{
	if(redo_.empty()) {
		return;
	}
	std::vector<text_editor_widget_ptr> redo(redo_.begin(), redo_.end() - 1);
	const text_editor_widget_ptr state = redo_.back();
	restore(state.get());
	redo_ = redo;
	on_change();
}

void text_editor_widget::change_delegate()
{
	run_document_handler(on_change_formula_, "text_editor_widget::change_delegate", "text", variant(text()));
}

// Runs a formula without extra arguments and executes the command it yields; without an
// environment it logs the caller's name and does nothing.
void text_editor_widget::run_in_environment(const game_logic::formula_ptr &f, const char *who)
{
	if(!environment()) {
		std::cerr << who << "() called without environment!" << std::endl;
		return;
	}
	environment()->execute_command(f->execute(*environment()));
}

void text_editor_widget::move_cursor_delegate()
{
	run_in_environment(on_move_cursor_formula_, "text_editor_widget::move_cursor_delegate");
}

void text_editor_widget::enter_delegate()
{
	run_document_handler(on_enter_formula_, "text_editor_widget::enter_delegate", "text", variant(text()));
}

void text_editor_widget::tab_delegate()
{
	run_document_handler(on_tab_formula_, "text_editor_widget::tab_delegate", "text", variant(text()));
}

void text_editor_widget::escape_delegate()
{
	run_document_handler(on_escape_formula_, "text_editor_widget::escape_delegate", "text", variant(text()));
}

// If the formula does not set begin_enter, the value from before still decides.
bool text_editor_widget::begin_enter_delegate()
{
	run_in_environment(on_begin_enter_formula_, "text_editor_widget::begin_enter_delegate");
	return begin_enter_;
}

void text_editor_widget::change_focus_delegate(bool focus)
{
	run_document_handler(on_change_focus_formula_, "text_editor_widget::change_focus_delegate",
	                     {{"focus", variant::from_bool(focus)}, {"text", variant(text())}});
}

// Clipboard requests and the scroll bar come first, but a claimed event still reaches the key and
// mouse handlers, so a press claimed elsewhere can still take the focus away.
bool text_editor_widget::handle_event(const SDL_Event &event, bool claimed)
{
	if(!claimed) {
		claimed = handle_system_event(event);
	}
	if(scrollable_widget::handle_event(event, claimed)) {
		claimed = true;
	}
	switch(event.type) {
	case SDL_KEYDOWN:
		// The handler stands left of the || so that it runs even when the event is already
		// claimed.
		return handle_key_press(event.key) || claimed;
	case SDL_MOUSEMOTION:
		handle_mouse_motion(event.motion);
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		return handle_mouse_button_down(event.button) || claimed;
	case SDL_MOUSEBUTTONUP:
		handle_mouse_button_up();
		return claimed;
	default:
		// A clipboard request answered above, or an event an earlier
		// listener claimed, stays claimed.
		return claimed;
	}
}

void text_editor_widget::set_focus(bool focus)
{
	if(focus != has_focus_ && on_change_focus_) {
		// Called just on a real change, and before has_focus_ takes the new value.
		on_change_focus_(focus);
	}
	has_focus_ = focus;
	if(focus) {
		// Typing depends on this: handle_typed_char reads keysym.unicode, which SDL fills in when
		// the translation is enabled.
		SDL_EnableUNICODE(1);
		SDL_EnableKeyRepeat(500, 30);
		if(nrows_ == 1) {
			select_row_ = select_col_ = 0;
			cursor_row_ = 0;
			cursor_col_ = int(rows_[0].size());
			on_move_cursor(false);
		}
	}
}

// To be called after the cursor moves: scrolls it into view, settles the anchor and tells the
// handler last, when both are up to date. With auto_shift the anchor stays, as if Shift were held.
void text_editor_widget::on_move_cursor(bool auto_shift)
{
	if(scroll_pos_ > cursor_row_) {
		scroll_pos_ = cursor_row_;
		refresh_scrollbar();
	} else if(scroll_pos_ < cursor_row_) {
		const int old = scroll_pos_;
		// Tests the real layout instead of counting rows, since wrapped rows take several lines.
		// The loop ends at the cursor's row at the latest.
		while(scroll_pos_ < cursor_row_ && char_position_on_screen(cursor_row_, cursor_col_).first == -1) {
			++scroll_pos_;
		}
		if(scroll_pos_ != old) {
			refresh_scrollbar();
		}
	}
	if(!auto_shift && !shift_held()) {
		set_anchor_to_cursor();
	}
	set_yscroll(scroll_pos_ * char_height_);
	if(!selection_empty()) {
		// Offers each new selection as the mouse selection, which a middle click pastes.
		copy_selection(true);
	}
	if(on_move_cursor_) {
		on_move_cursor_();
	}
}
} // namespace gui
