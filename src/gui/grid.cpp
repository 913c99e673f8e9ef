/*
 * Lays out a table of child widgets, scrolls it and turns mouse and key events into row selection.
 * Cells arrive through add_col, which collects a row and hands it to add_row; that widens columns,
 * raises the shared row height and calls recalculate_dimensions. There the size and scrollbar are
 * settled at once, while the cells' positions are only marked stale. place_cells does the
 * positioning later, so code that uses visible_cells_ or a cell's position has to call it first.
 * Cells lie row by row in one flat vector: cell (row, col) is at row * ncols_ + col.
 */
#include "gui/grid.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <numeric>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/raster.hpp"
#include "gui/widget_factory.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// Rows a wheel notch moves.
const int WHEEL_ROWS = 3;

// Takes both spellings of the centre; a name that is neither of these nor "left" must be "right",
// or the assertion fails.
grid::COLUMN_ALIGN align_named(const std::string &name)
{
	if(name == "left") {
		return grid::ALIGN_LEFT;
	}
	if(name == "center" || name == "centre") {
		return grid::ALIGN_CENTER;
	}
	ASSERT_MSG(name == "right", "grid: column_alignments must be \"left\", \"right\" or \"center\"");
	return grid::ALIGN_RIGHT;
}

bool present(const variant &v, const char *key)
{
	return v.has_key(key);
}
} // namespace

grid::grid(int ncols) : ncols_(ncols), col_widths_(ncols, 0), col_aligns_(ncols, ALIGN_LEFT)
{
	ASSERT_MSG(ncols_ >= 1, "grid: columns must be at least 1");
}

grid::grid(const variant &v, game_logic::formula_callable *e) : widget(v, e), scrollable_widget(v, e), ncols_(1)
{
	// Checked first, because the handlers and the children are created against the environment.
	ASSERT_MSG(environment(), "You must specify a callable environment");
	if(present(v, "on_select")) {
		on_select_formula_ = environment()->create_formula(v["on_select"]);
		// The handler uses the same slot that register_selection_callback fills, so a later
		// registration replaces the document's handler.
		on_select_ = [this](int row) { select_delegate(row); };
	}
	if(present(v, "on_mouseover")) {
		on_mouseover_formula_ = environment()->create_formula(v["on_mouseover"]);
		on_mouseover_ = [this](int row) { mouseover_delegate(row); };
	}
	ncols_ = v["columns"].as_int(1);
	ASSERT_MSG(ncols_ >= 1, "grid: columns must be at least 1");

	const variant widths = v["column_widths"];
	if(widths.is_list()) {
		col_widths_ = widths.as_list_int();
		// Every column has a width; entries past the columns only add to
		// the natural width.
		if(int(col_widths_.size()) < ncols_) {
			col_widths_.resize(ncols_, 0);
		}
	} else if(widths.is_int()) {
		// A single int is the starting width of every column: 40 with three columns gives 40, 40,
		// 40.
		col_widths_.assign(ncols_, widths.as_int());
	} else {
		ASSERT_MSG(widths.is_null(), "grid: column_widths must be an int or list of ints");
		col_widths_.assign(ncols_, 0);
	}

	// Filled before the list is read, so that set_align finds an entry to change and columns past
	// the end of a short list stay left aligned.
	col_aligns_.assign(ncols_, ALIGN_LEFT);
	const variant aligns = v["column_alignments"];
	if(aligns.is_list()) {
		const std::vector<variant> entries = aligns.as_list();
		ASSERT_MSG(int(entries.size()) <= ncols_, "grid: column_alignments has more entries than columns");
		for(int col = 0; col != int(entries.size()); ++col) {
			const variant &a = entries[col];
			if(a.is_int()) {
				set_align(col, COLUMN_ALIGN(a.as_int()));
			} else {
				ASSERT_MSG(a.is_string(), "grid: column alignment members must be an integer or a string.");
				set_align(col, align_named(a.as_string()));
			}
		}
	} else if(aligns.is_int()) {
		col_aligns_.assign(ncols_, COLUMN_ALIGN(aligns.as_int()));
	} else if(aligns.is_string()) {
		col_aligns_.assign(ncols_, align_named(aligns.as_string()));
	} else {
		ASSERT_MSG(aligns.is_null(), "grid: column_alignments must be an int or list of ints");
	}

	allow_selection_ = v["allow_selection"].as_bool(false);
	if(present(v, "must_select")) {
		must_select_ = v["must_select"].as_bool();
		// The starting row is read only together with "must_select"; without it the selection
		// starts at -1, no row.
		if(present(v, "must_select_row")) {
			selected_row_ = v["must_select_row"].as_int();
		}
	}
	if(present(v, "swallow_clicks")) {
		swallow_clicks_ = v["swallow_clicks"].as_bool();
	}
	if(present(v, "max_height")) {
		max_height_ = v["max_height"].as_int();
	}
	if(present(v, "allow_draw_highlight")) {
		allow_draw_highlight_ = v["allow_draw_highlight"].as_bool();
	}
	if(present(v, "header_rows")) {
		const variant rows = v["header_rows"];
		if(rows.is_int()) {
			header_rows_.push_back(rows.as_int());
		} else {
			ASSERT_MSG(rows.is_list(), "grid: header_rows must be an int or list of ints");
			header_rows_ = rows.as_list_int();
		}
	}
	if(present(v, "horizontal_padding")) {
		hpad_ = v["horizontal_padding"].as_int();
	}
	if(present(v, "show_background")) {
		show_background_ = v["show_background"].as_bool();
	}
	// Comes after the other keys, because add_row already uses the column count, the padding and
	// the maximum height.
	if(present(v, "children")) {
		add_children(v["children"]);
	}
	// From here on later layouts use these numbers in place of the natural size, so rows added
	// afterwards scroll instead of enlarging the grid. A dimension that is still 0 stays free and
	// goes on following the content.
	set_h_ = height();
	set_w_ = width();
}

grid::~grid() {}

// A nested list is closed as a row, while a lone widget just takes the next free cell. With three
// columns, a list of two widgets gives two cells and an empty one. Lone widgets that do not fill a
// row wait in new_row_ until a later cell or finish_row completes it.
void grid::add_children(const variant &children)
{
	for(const variant &child : children.as_list()) {
		if(child.is_list()) {
			for(const variant &cell : child.as_list()) {
				add_col(widget_factory::create(cell, environment()));
			}
			finish_row();
		} else {
			add_col(widget_factory::create(child, environment()));
		}
	}
}

grid &grid::add_col(const widget_ptr &w)
{
	new_row_.push_back(w);
	if(int(new_row_.size()) == ncols_) {
		std::vector<widget_ptr> row;
		// Swapped out before add_row runs, so new_row_ is already empty and the next cell starts a
		// fresh row.
		row.swap(new_row_);
		add_row(row);
	}
	return *this;
}

grid &grid::finish_row()
{
	// The loop ends because add_col empties new_row_ when the last column is filled. With no row
	// begun, nothing is added.
	while(!new_row_.empty()) {
		add_col();
	}
	return *this;
}

void grid::add_row(const std::vector<widget_ptr> &widgets)
{
	ASSERT_MSG(int(widgets.size()) == ncols_, "widgets.size() == ncols_");
	for(int j = 0; j != ncols_; ++j) {
		const widget_ptr &w = widgets[j];
		cells_.push_back(w);
		if(w) {
			// Widths and the row height only grow here. With a padding of 4, a cell 30 wide raises
			// a column of 20 to 34, while a cell 10 wide leaves it at 20. Empty cells change
			// neither.
			col_widths_[j] = std::max(col_widths_[j], w->width() + hpad_);
			row_height_ = std::max(row_height_, w->height());
		}
	}
	recalculate_dimensions();
}

grid &grid::set_col_width(int col, int width)
{
	ASSERT_MSG(col >= 0 && col < ncols_, "col >= 0 && col < ncols_");
	col_widths_[col] = width;
	recalculate_dimensions();
	return *this;
}

grid &grid::set_align(int col, COLUMN_ALIGN align)
{
	ASSERT_MSG(col >= 0 && col < ncols_, "col >= 0 && col < ncols_");
	col_aligns_[col] = align;
	recalculate_dimensions();
	return *this;
}

void grid::set_dim(int w, int h)
{
	widget::set_dim(w, h);
	// Remembered for recalculate_dimensions, which calls the base class's set_dim directly and so
	// never overwrites these two.
	set_w_ = w;
	set_h_ = h;
}

void grid::on_set_yscroll(int, int)
{
	// Cell positions include the scroll offset, so a new offset makes them stale.
	recalculate_dimensions();
}

void grid::recalculate_dimensions()
{
	visible_cells_.clear();
	const int total_width = std::accumulate(col_widths_.begin(), col_widths_.end(), 0);
	const int total_height = row_height_ * nrows();
	// The scrollbar is updated once, with the final size below: updating
	// it with the old size would make a scrollbar only to drop it again.
	virtual_height_ = total_height;
	set_scroll_step(row_height_);
	int natural_height = total_height;
	if(max_height_ > 0 && total_height > max_height_ && row_height_ > 0) {
		// Cut down to whole rows: a maximum of 100 with rows of 30 gives 100 - 10 = 90, three full
		// rows.
		natural_height = max_height_ - max_height_ % row_height_;
	}
	// A fixed dimension wins over the natural one, each on its own.
	widget::set_dim(set_w_ ? set_w_ : total_width, set_h_ ? set_h_ : natural_height);
	// The cells are placed once, before the grid is next read, drawn or
	// sent an event: filling a grid row by row stays linear.
	placement_pending_ = true;
	update_scrollbar();
}

// Can be const because it writes only mutable members and the cells' own positions. It returns at
// once when nothing is stale, so calling it before each use is cheap.
void grid::place_cells() const
{
	if(!placement_pending_) {
		return;
	}
	placement_pending_ = false;
	visible_cells_.clear();
	for(int i = 0; i != nrows(); ++i) {
		const int row_top = i * row_height_;
		int col_left = 0;
		for(int j = 0; j != ncols_; ++j) {
			const widget_ptr &cell = cells_[i * ncols_ + j];
			if(cell) {
				int offset = 0;
				// In a column of 50, a cell 30 wide is moved right by 10 when centred and by 20
				// when right aligned.
				if(col_aligns_[j] == ALIGN_CENTER) {
					offset = (col_widths_[j] - cell->width()) / 2;
				} else if(col_aligns_[j] == ALIGN_RIGHT) {
					offset = col_widths_[j] - cell->width();
				}
				// Centres the cell vertically in its row, relative to the grid's corner. For row 2
				// with rows of 30, a cell 20 high and a scroll offset of 15, the top is 15 + 60 -
				// 10 - 15 = 50.
				cell->set_loc(col_left + offset, row_height_ / 2 + row_top - cell->height() / 2 - yscroll_);
				// Only the top edge counts: a cell cut off at the top is neither drawn nor sent
				// events, while one cut off at the bottom still is.
				if(cell->y() >= 0 && cell->y() < height()) {
					visible_cells_.push_back(cell);
				}
			}
			// Advances past empty cells too, so the columns after them keep their place.
			col_left += col_widths_[j];
		}
	}
	// A stable sort keeps cells of equal z-order in row order. Drawing walks this list forwards
	// and events walk it backwards, so the cell drawn last is asked first.
	std::stable_sort(visible_cells_.begin(), visible_cells_.end(),
	                 [](const widget_ptr &a, const widget_ptr &b) { return a->zorder() < b->zorder(); });
}

const std::vector<widget_ptr> &grid::cells() const
{
	place_cells();
	return cells_;
}

const std::vector<widget_ptr> &grid::visible_cells() const
{
	place_cells();
	return visible_cells_;
}

int grid::row_at(int px, int py) const
{
	if(row_height_ == 0 || px <= x() || px >= x() + width() || py <= y() || py >= y() + height()) {
		return -1;
	}
	// Adding the scroll offset turns the position into one within the content. With y() at 100, an
	// offset of 60 and rows of 30, a py of 115 gives 75 / 30, row 2.
	return (py + yscroll_ - y()) / row_height_;
}

void grid::handle_draw() const
{
	place_cells();
	glPushMatrix();
	// Moves the origin to the grid's corner, which the cells' positions are relative to. Clearing
	// the lowest bit makes an odd coordinate even: 101 becomes 100.
	glTranslatef(GLfloat(x() & ~1), GLfloat(y() & ~1), 0);
	if(show_background_) {
		const SDL_Rect area = {0, 0, Uint16(width()), Uint16(height())};
		graphics::draw_rect(area, SDL_Color{50, 50, 50, 255}, 255);
	}
	// The selection can be -1 or, since row_at does not stop at the last row, past the end; both
	// are left without a bar. The bar is drawn before the cells so that it lies under them.
	if(allow_draw_highlight_ && selected_row_ >= 0 && selected_row_ < nrows() &&
	   std::find(header_rows_.begin(), header_rows_.end(), selected_row_) == header_rows_.end()) {
		const SDL_Rect bar = {0, Sint16(row_height_ * selected_row_ - yscroll_), Uint16(width()), Uint16(row_height_)};
		graphics::draw_rect(bar, SDL_Color{255, 0, 0, 255}, 128);
	}
	for(const widget_ptr &cell : visible_cells_) {
		cell->draw();
	}
	glPopMatrix();
	// Runs after the matrix is restored, so the base class does not draw with the grid's
	// translation.
	scrollable_widget::handle_draw();
}

bool grid::handle_event(const SDL_Event &event, bool claimed)
{
	// The order is the base class, then the cells, then the grid's own selection, which is reached
	// only when none of them claimed the event.
	claimed = scrollable_widget::handle_event(event, claimed);
	// Scrolling during the call above makes the positions stale, so they are settled before the
	// cells see the event.
	place_cells();
	// The cells get an adjusted copy; the grid's own tests below keep using the event as it came.
	SDL_Event local = event;
	normalize_event(&local);
	// Iterates over a copy, because a cell's handler may change the grid and with it
	// visible_cells_. A cell is sent the event even after another has claimed it, with the claimed
	// flag telling it so.
	const std::vector<widget_ptr> cells = visible_cells_;
	for(auto it = cells.rbegin(); it != cells.rend(); ++it) {
		claimed = (*it)->process_event(local, claimed);
	}
	if(claimed) {
		return true;
	}
	if(allow_selection_) {
		if(event.type == SDL_MOUSEMOTION) {
			const int row = row_at(Sint16(event.motion.x), Sint16(event.motion.y));
			// The callback runs only when the row changes, not on every motion. Moving off the
			// grid gives -1, which clears the selection and is reported as well.
			if(row != selected_row_) {
				selected_row_ = row;
				if(on_mouseover_) {
					on_mouseover_(row);
				}
			}
		} else if(event.type == SDL_MOUSEBUTTONDOWN) {
			const int mx = Sint16(event.button.x);
			const int my = Sint16(event.button.y);
			const bool inside = point_in_rect(point(mx, my), rect(x(), y(), width(), height()));
			bool handled = false;
			if(event.button.button == SDL_BUTTON_WHEELUP && inside) {
				set_yscroll(std::max(0, yscroll_ - WHEEL_ROWS * row_height_));
				// The selection moves by as many rows as the wheel scrolls, stopping at the first
				// row here and at the last one below.
				selected_row_ = std::max(0, selected_row_ - WHEEL_ROWS);
				handled = true;
			} else if(event.button.button == SDL_BUTTON_WHEELDOWN && inside) {
				int end = yscroll_ + WHEEL_ROWS * row_height_;
				// Stops where the last rows fill the grid. With content of 300, a height of 90,
				// rows of 30 and an offset of 180, end is 270; only 30 would remain, so it becomes
				// 210.
				if(virtual_height_ - end < height()) {
					end = virtual_height_ - height();
				}
				set_yscroll(end);
				selected_row_ = std::min(nrows() - 1, selected_row_ + WHEEL_ROWS);
				handled = true;
			} else {
				const int row = row_at(mx, my);
				std::cerr << "SELECT ROW: " << row << std::endl;
				// Row callbacks belong to rows by order of registration, the first to row 0. A
				// click outside the grid has row -1 and runs none of them, but on_select_ still
				// receives that -1.
				if(row >= 0 && row < int(row_callbacks_.size()) && row_callbacks_[row]) {
					std::cerr << "ROW CB: " << row << std::endl;
					row_callbacks_[row]();
				}
				if(on_select_) {
					on_select_(row);
				}
			}
			// A wheel notch inside the grid is always claimed. An ordinary click is claimed only
			// with swallow_clicks_, even if callbacks have run for it.
			if(swallow_clicks_ || handled) {
				return true;
			}
		}
	}
	// Does not depend on allow_selection_. The keys wrap at both ends: with five rows, up from row
	// 0 goes to 4 and down from row 4 goes to 0.
	if(must_select_ && event.type == SDL_KEYDOWN) {
		if(event.key.keysym.sym == SDLK_UP) {
			selected_row_ = selected_row_ == 0 ? nrows() - 1 : selected_row_ - 1;
			return true;
		}
		if(event.key.keysym.sym == SDLK_DOWN) {
			if(++selected_row_ == nrows()) {
				selected_row_ = 0;
			}
			return true;
		}
	}
	return claimed;
}

bool grid::has_focus() const
{
	place_cells();
	return std::any_of(cells_.begin(), cells_.end(), [](const widget_ptr &w) { return w && w->has_focus(); });
}

widget_ptr grid::get_widget_by_id(const std::string &id)
{
	place_cells();
	for(const widget_ptr &w : cells_) {
		if(w) {
			if(const widget_ptr found = w->get_widget_by_id(id)) {
				return found;
			}
		}
	}
	return widget::get_widget_by_id(id);
}

void grid::handle_process()
{
	widget::handle_process();
	place_cells();
	for(const widget_ptr &w : cells_) {
		if(w) {
			w->process();
		}
	}
}

variant grid::get_value(const std::string &key) const
{
	place_cells();
	if(key == "children") {
		std::vector<variant> children;
		for(const widget_ptr &w : cells_) {
			// Empty cells stay in the list as null, so an index still tells the row and column.
			children.push_back(w ? variant(w.get()) : variant());
		}
		return variant(&children);
	}
	if(key == "selected_row") {
		return variant(selected_row_);
	}
	return widget::get_value(key);
}

void grid::set_value(const std::string &key, const variant &value)
{
	if(key == "children") {
		// Only the cells go; column widths and the row height keep their values, so new children
		// can enlarge them but not shrink them.
		cells_.clear();
		add_children(value);
		finish_row();
		// Needed when the new list adds no row: add_row has then not run, and the size would still
		// be that of the old cells.
		recalculate_dimensions();
	} else if(key == "child") {
		add_col(widget_factory::create(value, environment()));
		// Fills up the row so that the child is placed without waiting for more: in an empty grid
		// of three columns, two empty cells follow it.
		finish_row();
		recalculate_dimensions();
	}
	widget::set_value(key, value);
}

void grid::select_delegate(int row)
{
	run_document_handler(on_select_formula_, "grid::select_delegate", "selection", variant(row));
}

void grid::mouseover_delegate(int row)
{
	run_document_handler(on_mouseover_formula_, "grid::mouseover_delegate", "selection", variant(row));
}

} // namespace gui
