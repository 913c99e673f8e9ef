#pragma once
// A table of widgets: rows of a fixed number of columns, one row height for
// the whole table (its tallest cell), column widths that grow to fit their
// widest cell and an alignment per column. It scrolls when its rows are
// taller than it is, and can act as a list box: a selected row following the
// mouse, clicks, the wheel and the up and down keys, a highlight bar, header
// rows that are never highlighted, and callbacks or script handlers for
// selection and hovering. Cells are placed relative to the grid's corner.
// Main thread only.

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "gui/scrollable_widget.hpp"
#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class grid : public scrollable_widget
{
public:
	enum COLUMN_ALIGN { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

	explicit grid(int ncols);
	// The widget keys, the scrollable widget's, then "on_select",
	// "on_mouseover", "columns", "column_widths", "column_alignments",
	// "allow_selection", "must_select" (and "must_select_row"),
	// "swallow_clicks", "max_height", "allow_draw_highlight", "header_rows",
	// "horizontal_padding", "show_background" and "children". The size
	// reached at the end is fixed. Needs the environment.
	grid(const variant &document, game_logic::formula_callable *environment);
	~grid() override;

	variant get_value(const std::string &key) const override;
	// Fixes the size used by later layouts (0 frees a dimension); lays
	// nothing out.
	void set_dim(int w, int h) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

public:
	void set_value(const std::string &key, const variant &value) override;

protected:
	// Lays the cells out at the new offset.
	void on_set_yscroll(int old_value, int new_value) override;

public:
	bool has_focus() const override;
	// The first cell that answers, then the grid itself.
	widget_ptr get_widget_by_id(const std::string &id) override;

protected:
	// The grid's own, then every cell's.
	void handle_process() override;

public:
	// Completes a row of ncols cells (null is an empty cell).
	grid &add_col(const widget_ptr &w = widget_ptr());
	// Completes the row being filled with empty cells.
	grid &finish_row();
	// Exactly ncols widgets.
	void add_row(const std::vector<widget_ptr> &widgets);
	// A minimum: a wider cell added later still widens the column.
	grid &set_col_width(int col, int width);
	grid &set_align(int col, COLUMN_ALIGN align);
	// Counts for cells added afterwards.
	grid &set_hpad(int pad)
	{
		hpad_ = pad;
		return *this;
	}

	void allow_selection(bool value = true) { allow_selection_ = value; }
	void swallow_clicks(bool value = true) { swallow_clicks_ = value; }
	void set_swallow_clicks(bool value = true) { swallow_clicks_ = value; }
	void allow_draw_highlight(bool value = true) { allow_draw_highlight_ = value; }
	void set_show_background(bool value = true) { show_background_ = value; }
	void set_max_height(int height) { max_height_ = height; }
	void must_select(bool value = true, int row = 0)
	{
		must_select_ = value;
		selected_row_ = row;
	}
	void add_header_row(int row) { header_rows_.push_back(row); }
	int selected_row() const { return selected_row_; }

	void register_selection_callback(boost::function<void(int)> f) { on_select_ = f; }
	void register_mouseover_callback(boost::function<void(int)> f) { on_mouseover_ = f; }
	void register_row_selection_callback(boost::function<void()> f) { row_callbacks_.push_back(f); }

	int ncols() const { return ncols_; }
	int nrows() const { return int(cells_.size()) / ncols_; }
	int row_height() const { return row_height_; }
	const std::vector<int> &col_widths() const { return col_widths_; }
	// All cells, laid out; an empty cell is null.
	const std::vector<widget_ptr> &cells() const;
	// The cells whose top edge lies inside the grid, lowest z-order first.
	const std::vector<widget_ptr> &visible_cells() const;

	// The row under (px, py) in the coordinates the grid receives events
	// in; -1 outside it (its left and top edges included) or with rows of
	// no height. Not limited to the rows there are.
	int row_at(int px, int py) const;

	// The document's handlers: run "on_select" or "on_mouseover" with
	// "selection" set to the row, against the environment.
	void select_delegate(int row);
	void mouseover_delegate(int row);

private:
	// The size and scrollbar at once; the cells' places before the grid is
	// next read, drawn or sent an event.
	void recalculate_dimensions();
	void place_cells() const;
	void add_children(const variant &children);

	int ncols_;
	std::vector<widget_ptr> cells_;
	mutable std::vector<widget_ptr> visible_cells_;
	mutable bool placement_pending_ = false;
	std::vector<int> col_widths_;
	std::vector<COLUMN_ALIGN> col_aligns_;
	std::vector<int> header_rows_;
	int row_height_ = 0;
	int selected_row_ = -1;
	bool allow_selection_ = false;
	bool must_select_ = false;
	bool swallow_clicks_ = false;
	bool allow_draw_highlight_ = true;
	int set_w_ = 0, set_h_ = 0;
	std::vector<widget_ptr> new_row_;
	std::vector<boost::function<void()>> row_callbacks_;
	boost::function<void(int)> on_mouseover_;
	boost::function<void(int)> on_select_;
	int hpad_ = 0;
	bool show_background_ = false;
	int max_height_ = -1;
	game_logic::formula_ptr on_select_formula_, on_mouseover_formula_;
};

typedef boost::intrusive_ptr<grid> grid_ptr;
} // namespace gui
