#pragma once
// The multi-row plain-text editor of the GUI, and, built with a height of 0,
// the single-row entry field of dialogs. The text is a list of rows (never
// empty) shown in the fixed-width font, long rows wrapped onto further
// visual lines, a tab four columns wide. A cursor and an anchor make the
// selection; typing, deleting, clipboard, search and replace, and undo and
// redo work on it.
//
// Invariants: the rows of the cursor and of the anchor are valid row
// indices; their columns may lie past the end of the row (vertical movement
// keeps a column) and every edit clamps them before use. Columns count bytes.
//
// Undo and redo are snapshots of the editing state (text, cursor, anchor,
// scroll position, search and the history behind them). Putting one back
// never touches the widget's place, size, focus, handlers or environment,
// so an editor that a dialog moved or resized stays where it is.
//
// Built in code, or from a widget document of type "text_editor", whose
// handler keys ("on_change", "on_enter" and the rest) run formulas in the
// widget's environment. Main thread only; the glyph textures it draws with
// are shared by every editor and kept until exit.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "core/reference_counted_object.hpp"
#include "graphics/color_utils.hpp"
#include "gui/scrollable_widget.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class text_editor_widget;
typedef boost::intrusive_ptr<text_editor_widget> text_editor_widget_ptr;

class text_editor_widget : public scrollable_widget
{
public:
	// A (row, column) position.
	typedef std::pair<int, int> position;

	// What the editor reads instead of SDL_GetTicks and SDL_GetModState, when
	// set: tests make up the time and the modifiers here. The held mouse
	// buttons come through input::held_mouse_buttons.
	static std::function<unsigned()> &ticks_source();
	static std::function<int()> &modifier_source();
	// The modifier keys held now: the source's, else SDL's. The level
	// editor reads its modifiers here too.
	static int modifiers();

	// A height of 0 makes a single-row editor.
	text_editor_widget(int width, int height = 0);
	// Without an environment the assertion "You must specify a callable
	// environment" fails. "font_size" below 6 is raised to 6.
	text_editor_widget(const variant &document, game_logic::formula_callable *environment);
	text_editor_widget(const text_editor_widget &other);
	~text_editor_widget() override;

	variant get_value(const std::string &key) const override;
	// Keeps 20 pixels right of the widget for the scroll bar.
	void set_dim(int w, int h) override;
	// "text", "begin_enter", "color" and "colour"; every key, these too, then
	// goes on to the scrollable base.
	void set_value(const std::string &key, const variant &value) override;

	bool has_focus() const override { return has_focus_; }
	void set_focus(bool focus);

	// The rows joined by "\n".
	std::string text() const;
	// '\r' removed, split at '\n' keeping empty pieces.
	void set_text(const std::string &value, bool reset_cursor = true);
	// A row outside the text fails "ILLEGAL ROW SET: " row " / " count.
	void set_row_contents(int row, const std::string &contents);
	const std::vector<std::string> &get_data() const { return rows_; }
	const std::string &row_contents(int row) const { return rows_[row]; }
	int cursor_row() const { return cursor_row_; }
	int cursor_col() const { return cursor_col_; }
	int select_row() const { return select_row_; }
	int select_col() const { return select_col_; }
	int font_size() const { return font_size_; }
	int get_font_size() const { return font_size_; }
	int nrows() const { return nrows_; }
	int ncols() const { return ncols_; }
	int scroll_pos() const { return scroll_pos_; }
	int char_width() const { return char_width_; }
	int char_height() const { return char_height_; }
	const graphics::color &text_color() const { return text_color_; }

	// Clamped into the text; the anchor follows.
	void set_cursor(int row, int col);
	int row_col_to_text_pos(int row, int col) const;
	position text_pos_to_row_col(int pos) const;

	void highlight_lines(int begin, int end);
	void clear_highlight_lines();

	// Clamped to 6 .. 28.
	void set_font_size(int size);
	void change_font_size(int delta);

	// A case-insensitive regular expression searched row by row; moves the
	// cursor to the first match at or after it, wrapping. An invalid or too
	// complex pattern finds nothing.
	void set_search(const std::string &term);
	void next_search_match();
	bool has_search_matches() const { return !search_matches_.empty(); }
	const std::vector<std::pair<position, position>> &search_matches() const { return search_matches_; }
	// Every match on one row replaced, as one undo step.
	void replace(const std::string &replace_with);

	void set_on_change_handler(boost::function<void()> f) { on_change_ = f; }
	void set_on_move_cursor_handler(boost::function<void()> f) { on_move_cursor_ = f; }
	void set_on_enter_handler(boost::function<void()> f) { on_enter_ = f; }
	void set_on_tab_handler(boost::function<void()> f) { on_tab_ = f; }
	void set_on_escape_handler(boost::function<void()> f) { on_escape_ = f; }
	void set_on_change_focus_handler(boost::function<void(bool)> f) { on_change_focus_ = f; }
	void set_on_begin_enter_handler(boost::function<bool()> f) { on_begin_enter_ = f; }

	// Layout: the (y, x) offset from the widget's corner of a position's
	// cell, (-1, -1) when it is not shown.
	position char_position_on_screen(int row, int col) const;
	// The position under a point in the widget's container coordinates,
	// (-1, -1) on no shown line of a row.
	position mouse_position_to_row_col(int x, int y) const;
	// The column of to_row at the visual column of col in from_row.
	int find_equivalent_col(int col, int from_row, int to_row) const;

	void page_down();
	void page_up();

	void undo();
	void redo();
	bool can_undo() const { return !undo_.empty(); }
	bool can_redo() const { return !redo_.empty(); }

	// Derived editors colour by syntax.
	virtual graphics::color get_character_color(int row, int col) const;
	// A snapshot of the whole widget for the undo history.
	virtual text_editor_widget_ptr clone() const;
	// Puts back the editing state of a snapshot (see the top of the file).
	virtual void restore(const text_editor_widget *state);

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void on_set_yscroll(int old_value, int new_value) override;

	virtual void select_token(const std::string &row, int &begin_row, int &end_row, int &begin_col, int &end_col);
	virtual void on_change();
	virtual void on_move_cursor(bool auto_shift = false);

	bool handle_key_press(const SDL_KeyboardEvent &event);
	bool handle_mouse_button_down(const SDL_MouseButtonEvent &event);
	bool handle_mouse_motion(const SDL_MouseMotionEvent &event);
	void handle_mouse_button_up();

	void delete_selection();
	void copy_selection(bool mouse_selection);
	void handle_paste(std::string text);
	// False when op is the kind of the last edit step (by address).
	bool record_op(const char *op);
	void save_undo_state();

	void truncate_col_position();
	void refresh_scrollbar();
	void calculate_search_matches();

	// Whether the current modifier state holds either Shift.
	static bool shift_held();
	static unsigned ticks();

	const char *last_op_ = nullptr;
	std::vector<text_editor_widget_ptr> undo_, redo_;
	std::vector<std::string> rows_;
	int font_size_ = 14;
	int char_width_ = 0, char_height_ = 0;
	int select_row_ = 0, select_col_ = 0;
	int cursor_row_ = 0, cursor_col_ = 0;
	int nrows_ = 1, ncols_ = 1;
	int scroll_pos_ = 0;
	int begin_highlight_line_ = -1, end_highlight_line_ = -1;
	bool has_focus_ = false;
	bool is_dragging_ = false;
	int last_click_at_ = -1;
	int consecutive_clicks_ = 0;
	graphics::color text_color_{255, 255, 255, 255};
	std::string search_;
	std::vector<std::pair<position, position>> search_matches_;
	boost::function<void()> on_change_, on_move_cursor_, on_enter_, on_tab_, on_escape_;
	boost::function<void(bool)> on_change_focus_;
	boost::function<bool()> on_begin_enter_;
	game_logic::formula_ptr on_change_formula_, on_move_cursor_formula_, on_enter_formula_, on_tab_formula_,
	    on_escape_formula_, on_change_focus_formula_, on_begin_enter_formula_;
	bool begin_enter_ = true;

private:
	// The metrics, the size and the visible rows and columns of a new editor
	// of the outer width and height (0: a single row).
	void init_geometry(int width, int height);
	// nrows_ and ncols_ from the current size and metrics.
	void fit_to_size();
	void set_metrics();
	position selection_begin() const;
	position selection_end() const;
	bool selection_empty() const { return cursor_row_ == select_row_ && cursor_col_ == select_col_; }
	void place_cursor(const position &p)
	{
		cursor_row_ = select_row_ = p.first;
		cursor_col_ = select_col_ = p.second;
	}
	void set_anchor_to_cursor()
	{
		select_row_ = cursor_row_;
		select_col_ = cursor_col_;
	}
	bool handle_ctrl_key(const SDL_KeyboardEvent &event);
	bool handle_typed_char(const SDL_KeyboardEvent &event);
	bool handle_enter();
	bool handle_delete(bool backspace);
	void delete_word_before_cursor();
	void delete_to_row_end();
	void move_left();
	void move_right();
	void move_vertically(int delta);
	void page_cursor(bool up);
	// The cursor to the position under the point; false, moving nothing, off
	// the text.
	bool set_cursor_from_mouse(int x, int y);

	// The formula against the environment itself, its commands executed there.
	void run_in_environment(const game_logic::formula_ptr &f, const char *who);
	void change_delegate();
	void move_cursor_delegate();
	void enter_delegate();
	void tab_delegate();
	void escape_delegate();
	bool begin_enter_delegate();
	void change_focus_delegate(bool focus);
};
} // namespace gui
