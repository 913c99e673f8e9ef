/*
 * Turns a map value into placed labels and connector lines, and mouse and key input into row
 * numbers. A rebuild in init makes two passes over the tree: gen_traverse measures the columns,
 * then traverse places the widgets and records a key and value per row, after which
 * recalculate_dimensions sets the scroll range and visibility. Both passes need the character
 * sizes from init_metrics, so the constructors call that first. Events go to the scrollable base,
 * then to row selection and the arrow keys, then to the row widgets. nrows_ is the next row's
 * number during layout and the row count afterwards.
 */
#include "editing_widgets/tree_view_widget.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/poly_line_widget.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "gui/label.hpp"
#include "values/variant_map_type.hpp"

namespace gui
{
namespace
{
// One wheel step moves the scroll offset and the selected row by this same number of rows.
const int WHEEL_ROWS = 3;
const SDL_Color RED = {255, 0, 0, 255};

// "allow_selection" and "must_select": a boolean, or an integer that is not 0.
bool document_flag(const variant &v)
{
	return v.is_bool() ? v.as_bool() : v.is_int() && v.as_int() != 0;
}

// The first n - 3 characters and "...", when n is below the length and
// above 3.
std::string shortened(const std::string &text, int n)
{
	// The result is n characters long: with n = 8, a text of 10 keeps 5 and gains the three dots.
	// At n of 3 or less the text comes back whole, however long.
	if(n < int(text.size()) && n > 3) {
		return text.substr(0, n - 3) + "...";
	}
	return text;
}

std::string value_text(const variant &v)
{
	switch(v.type()) {
	case variant::VARIANT_TYPE_NULL:
		return "<null>";
	case variant::VARIANT_TYPE_BOOL:
		return v.as_bool() ? "true" : "false";
	case variant::VARIANT_TYPE_INT:
		return std::to_string(v.as_int());
	case variant::VARIANT_TYPE_DECIMAL: {
		char buf[32];
		return std::string(buf, write_decimal(buf, v.as_decimal()));
	}
	default: {
		std::string text;
		for(const char c : v.as_string()) {
			// A line break is spelled out as a backslash and an n, so that a string stays on its
			// single row.
			text += c == '\n' ? std::string("\\n") : std::string(1, c);
		}
		return text;
	}
	}
}

// The values that take one label and have no children; both passes over the tree ask this first.
bool is_plain(const variant &v)
{
	return v.is_null() || v.is_bool() || v.is_numeric() || v.is_string();
}

int even_floor(int n)
{
	// Clearing the lowest bit rounds down to an even number, below zero too: 7 gives 6 and -3
	// gives -4.
	return n & ~1;
}
} // namespace

tree_view_widget::tree_view_widget(int w, int h, const variant &tree) : highlight_color_(color_blue()), tree_(tree)
{
	widget::set_dim(w, h);
	init_metrics();
	recalc_loc();
	// During construction the virtual call reaches this class's init and on_traverse_element, not
	// a derived class's overrides; a derived class that records more per row has to rebuild in its
	// own constructor.
	init();
}

tree_view_widget::tree_view_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), scrollable_widget(v, e), highlight_color_(color_blue()), tree_(v["child"]),
      hpad_(v["horizontal_padding"].as_int(10)), col_size_(v["column_size"].as_int(80)),
      font_size_(v["font_size"].as_int(12)), max_height_(v["max_height"].as_int(-1))
{
	allow_selection_ = document_flag(v["allow_selection"]);
	must_select_ = document_flag(v["must_select"]);
	init_metrics();
	init();
}

tree_view_widget::~tree_view_widget() {}

void tree_view_widget::init_metrics()
{
	char_height_ = font::char_height(font_size_);
	char_width_ = font::char_width(font_size_);
	row_height_ = char_height_;
}

variant tree_view_widget::get_value(const std::string &key) const
{
	return widget::get_value(key);
}

void tree_view_widget::set_value(const std::string &key, const variant &value)
{
	widget::set_value(key, value);
}

widget_ptr tree_view_widget::get_widget_by_id(const std::string &id)
{
	for(const widget_ptr &w : widgets_) {
		if(widget_ptr found = w->get_widget_by_id(id)) {
			return found;
		}
	}
	return widget::get_widget_by_id(id);
}

void tree_view_widget::init()
{
	ASSERT_MSG(tree_.is_map(), "Tree passed to the tree_view_widget must be a map object.");
	col_widths_.assign(1, col_size_ / 2);
	// The widths must be complete before traverse runs, since it places each value to the right of
	// its key's column.
	gen_traverse(
	    0, [this](int column, const variant &key, variant *value) { calc_column_widths(column, key, value); },
	    variant(), &tree_);
	std::cerr << "Column widths: ";
	for(const int w : col_widths_) {
		std::cerr << w << ", ";
	}
	std::cerr << std::endl;

	// Everything recorded per row is dropped, and nrows_ must be back at 0 before the layout
	// numbers the rows. selected_row_ and highlighted_row_ keep their numbers across a rebuild.
	selection_map_.clear();
	widgets_.clear();
	last_coords_.clear();
	nrows_ = 0;
	// The top-level map is passed with a null key, so it gets neither a label nor a row; its
	// entries start at row 0.
	traverse(0, col_size_ / 2, 0, &tree_, variant(), &tree_);
	recalculate_dimensions();
}

void tree_view_widget::gen_traverse(int depth, const element_function &f, const variant &key, variant *value)
{
	if(is_plain(*value)) {
		f(depth, key, value);
	} else if(value->is_list()) {
		for(int i = 0; i < value->num_elements(); ++i) {
			gen_traverse(depth + 1, f, variant(), value->get_list_element_mutable(i));
		}
		f(depth, key, value);
	} else if(value->is_map()) {
		const variant keys = value->get_keys();
		// The key list is held in a named variant so that it outlives the loop over it.
		for(const variant &k : keys.as_list()) {
			gen_traverse(depth + 1, f, k, value->get_attr_mutable(k));
		}
		f(depth, key, value);
	} else {
		std::cerr << "gen_traverse(): Ignored variant element: " << value->to_debug_string() << std::endl;
	}
}

void tree_view_widget::calc_column_widths(int column, const variant &key, variant *value)
{
	// Children are visited before their container, so the first call may come from a deep level
	// and add several columns at once.
	while(int(col_widths_.size()) <= column) {
		col_widths_.push_back(min_col_size_);
	}
	// Lists and maps keep this count, which asks for far more than the cap and so brings their
	// column to max_col_size_. The 6 and 5 below are the lengths of "<null>" and "false".
	int chars = 999;
	if(value->is_string()) {
		chars = int(value->as_string().size());
	} else if(value->is_numeric()) {
		chars = int(value->write_json().size());
	} else if(value->is_null()) {
		chars = 6;
	} else if(value->is_bool()) {
		chars = 5;
	}
	// Widths grow to the widest text but stay within the limits of 20 and 80: at 8 pixels a
	// character, 5 characters ask for 40, while 20 ask for 160 and get 80.
	const auto widen = [this](int &entry, int w) {
		if(w > entry) {
			entry = std::min(w, max_col_size_);
		}
		entry = std::max(entry, min_col_size_);
	};
	if(!key.is_null() && column > 0) {
		widen(col_widths_[column - 1], char_width_ * int(key.as_string().size()));
	}
	widen(col_widths_[column], chars * char_width_);
}

int tree_view_widget::col_width(int depth) const
{
	// A key over a value the width pass skipped may stand deeper than its
	// columns reach.
	return depth < int(col_widths_.size()) ? col_widths_[depth] : min_col_size_;
}

int tree_view_widget::add_label(const std::string &text, const SDL_Color &colour, int x, int y, int depth)
{
	const label_ptr l = label::untranslated(text, colour, font_size_);
	l->set_loc(x, y);
	l->set_dim(col_width(depth), l->height());
	widgets_.push_back(l);
	return l->height();
}

// A key is placed at x and its value one column further right; the children of a container start
// at that moved x, on the rows below. A container without a key, such as a list inside a list,
// gets no row of its own, and its elements follow directly.
int tree_view_widget::traverse(int depth, int x, int y, variant *parent, const variant &key, variant *value)
{
	const int middle = y + char_height_ / 2;
	// The line starts at the middle of the previous sibling at this x, or at the row's own top for
	// the first one. With 12-pixel characters and siblings at y 0 and 12, the second line runs
	// from 6 down to 18, then across to the label.
	const auto last = last_coords_.find(x);
	const int start = last != last_coords_.end() ? last->second : y;
	widget_ptr connector(
	    new poly_line_widget({point(x / 2, start), point(x / 2, middle), point(x, middle)}, color_grey(), 1));
	widgets_.push_back(connector);
	last_coords_[x] = middle;

	int key_height = -1;
	if(!key.is_null()) {
		std::string text = key.as_string();
		// The key of a list or map has no value beside it, so it is not cut to its column.
		if(!value->is_list() && !value->is_map()) {
			text = shortened(text, col_width(depth) / char_width_);
		}
		key_height = add_label(text, color_white(), x, y, depth);
		x += col_width(depth) + hpad_;
	}

	if(is_plain(*value)) {
		std::string text = value_text(*value);
		if(value->is_string()) {
			// Strings are cut to the room left in the widget: width 300, x 130 and 8-pixel
			// characters leave 21 characters, 18 of the text and the dots.
			text = shortened(text, (width() - x) / char_width_);
		}
		y += add_label(text, color_yellow(), x, y, depth);
		on_traverse_element(key, parent, value, nrows_);
	} else if(value->is_list() || value->is_map()) {
		if(key_height >= 0) {
			on_traverse_element(key, parent, value, nrows_);
			y += key_height;
		}
		if(value->is_list()) {
			for(int i = 0; i < value->num_elements(); ++i) {
				variant *element = value->get_list_element_mutable(i);
				// The "<map>" key gives a map in a list a row of its own, which sets its entries
				// apart from those of the next map.
				y = traverse(depth + 1, x, y, value, element->is_map() ? variant("<map>") : variant(), element);
			}
		} else {
			const variant keys = value->get_keys();
			for(const variant &k : keys.as_list()) {
				y = traverse(depth + 1, x, y, value, k, value->get_attr_mutable(k));
			}
		}
		// This level is finished. Without the erase, the next container whose children start at
		// the same x would draw its first line up to this one's last child.
		last_coords_.erase(x);
	} else {
		on_traverse_element(key, parent, value, nrows_);
	}
	return y;
}

// The only place that advances nrows_, which is private, so an override has to call this version
// for its row to count. The value is recorded as a separate variant beside its key.
void tree_view_widget::on_traverse_element(const variant &key, variant *, variant *value, int)
{
	selection_map_[nrows_] = std::make_pair(key, *value);
	++nrows_;
}

void tree_view_widget::recalculate_dimensions()
{
	set_virtual_height(row_height_ * nrows_);
	set_scroll_step(row_height_);
	for(const widget_ptr &w : widgets_) {
		// Only widgets wholly inside the view are shown, with one pixel to spare at the bottom: at
		// height 100 and no scroll, a 12-pixel label at y 84 shows and one at 96 does not.
		w->set_visible(w->y() - yscroll_ >= 0 && w->y() + w->height() - yscroll_ <= height() + 1);
	}
	update_scrollbar();
}

void tree_view_widget::on_set_yscroll(int, int)
{
	// Visibility depends on the scroll offset, so it is worked out again after a change.
	recalculate_dimensions();
}

int tree_view_widget::row_at(int px, int py) const
{
	if(row_height_ == 0 || !(x() + 1 < px && px < x() + width() - 1 && y() + 1 < py && py < y() + height() - 1)) {
		return -1;
	}
	// With the widget at y 50, scrolled by 24, and 12-pixel rows, a point at y 75 gives (75 + 24 -
	// 50 - 1) / 12, row 4.
	return (py + yscroll_ - y() - 1) / row_height_;
}

variant tree_view_widget::get_selection_key(int row) const
{
	const auto it = selection_map_.find(row);
	if(it == selection_map_.end()) {
		std::cerr << "Key not found for selection. " << row << std::endl;
		return variant("");
	}
	return it->second.first;
}

bool tree_view_widget::handle_selection_event(const SDL_Event &event, bool claimed)
{
	const rect area(x(), y(), width(), height());
	if(event.type == SDL_MOUSEMOTION) {
		// The event's coordinates are unsigned 16-bit numbers; the cast turns a wrapped 65535 back
		// into -1.
		const point p(Sint16(event.motion.x), Sint16(event.motion.y));
		if(point_in_rect(p, area)) {
			selected_row_ = row_at(p.x, p.y);
		}
		return claimed;
	}
	if(event.type != SDL_MOUSEBUTTONDOWN) {
		return claimed;
	}
	const point p(Sint16(event.button.x), Sint16(event.button.y));
	const bool inside = point_in_rect(p, area);
	bool handled = false;
	if(event.button.button == SDL_BUTTON_WHEELUP && inside) {
		set_yscroll(std::max(0, yscroll_ - WHEEL_ROWS * row_height_));
		selected_row_ = std::max(0, selected_row_ - WHEEL_ROWS);
		handled = true;
	} else if(event.button.button == SDL_BUTTON_WHEELDOWN && inside) {
		// The offset stops where the last row meets the bottom: 20 rows of 12 in a height of 100
		// allow 140, so 120 + 36 becomes 140. The outer max keeps it at 0 when the rows are
		// shorter than the view.
		set_yscroll(std::max(0, std::min(yscroll_ + WHEEL_ROWS * row_height_, virtual_height_ - height())));
		selected_row_ += WHEEL_ROWS;
		if(selected_row_ >= nrows_) {
			selected_row_ = nrows_ - 1;
		}
		handled = true;
	} else {
		// Presses outside the widget come here too, with row -1.
		on_select(event.button.button, row_at(p.x, p.y));
	}
	return swallow_clicks_ || handled;
}

bool tree_view_widget::handle_event(const SDL_Event &event, bool claimed)
{
	claimed = scrollable_widget::handle_event(event, claimed);
	if(!claimed && allow_selection_) {
		claimed = handle_selection_event(event, claimed);
	}
	if(!claimed && must_select_ && event.type == SDL_KEYDOWN) {
		if(event.key.keysym.sym == SDLK_UP) {
			// The selection wraps round: with 5 rows, Up from row 0 goes to 4 and Down from row 4
			// goes to 0.
			selected_row_ = selected_row_ == 0 ? nrows_ - 1 : selected_row_ - 1;
			claimed = true;
		} else if(event.key.keysym.sym == SDLK_DOWN) {
			if(++selected_row_ == nrows_) {
				selected_row_ = 0;
			}
			claimed = true;
		}
	}
	// Row widgets get a normalised copy, while the code above needs the event in the container's
	// coordinates. They are asked last-made first, even if the event is already claimed.
	SDL_Event local = event;
	normalize_event(&local);
	// A handler may rebuild the rows while they are being asked.
	const std::vector<widget_ptr> rows = widgets_;
	for(auto it = rows.rbegin(); it != rows.rend(); ++it) {
		if((*it)->process_event(local, claimed)) {
			return true;
		}
	}
	return claimed;
}

void tree_view_widget::on_select(int button, int row)
{
	if(persistent_highlight_) {
		highlighted_row_ = row;
	}
	if(button == SDL_BUTTON_LEFT) {
		std::cerr << "TREEVIEW SELECT ROW(edit): " << row << std::endl;
		if(on_select_) {
			// A row without a record, such as -1 or one below the last, gets a default-made pair
			// here, so the handler is still called. The pointer it receives is valid until init
			// clears the map.
			std::pair<variant, variant> &entry = selection_map_[row];
			on_select_(entry.first, &entry.second);
		}
	} else if(button == SDL_BUTTON_RIGHT) {
		std::cerr << "TREEVIEW SELECT ROW(context): " << row << std::endl;
	}
}

void tree_view_widget::handle_draw() const
{
	const SDL_Rect outline = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
	graphics::draw_hollow_rect(outline, color_grey());
	glPushMatrix();
	glTranslatef(GLfloat(even_floor(x() + 2)), GLfloat(even_floor(y() + 2)), 0);
	const auto fill_row = [this](int row, const SDL_Color &colour) {
		// The bars subtract the scroll offset themselves, so they must be drawn before the
		// translation below that scrolls the labels; that order also puts them under the text.
		const SDL_Rect r = {0, Sint16(row * row_height_ - yscroll_), Uint16(width()), Uint16(row_height_)};
		graphics::draw_rect(r, colour, 128);
	};
	if(selected_row_ >= 0 && selected_row_ < nrows_) {
		fill_row(selected_row_, RED);
	}
	// A tree of a single row is not highlighted, and row -1 from a press outside draws nothing.
	if(persistent_highlight_ && highlighted_row_ >= 0 && nrows_ > 1) {
		fill_row(highlighted_row_, highlight_color_);
	}
	glTranslatef(0, GLfloat(-even_floor(yscroll_)), 0);
	for(const widget_ptr &w : widgets_) {
		w->draw();
	}
	glPopMatrix();
	scrollable_widget::handle_draw();
}
} // namespace gui
