#pragma once
// A map value shown as rows of text: every map entry, list element and
// plain value under the top-level map is one row, laid out in columns by
// depth (white keys, yellow values) with grey connector lines joining the
// rows of one level. The view scrolls vertically, can follow the hovered or
// keyboard-selected row, keep the last reported row highlighted, and
// reports presses on rows through on_select, which the tree editor
// overrides. It changes nothing in the tree.
//
// The rows, column widths and connectors exist between rebuilds only: init
// discards and remakes them all, and the row numbers are the order in which
// it lays them out, top to bottom. Tree texts are data and bypass the
// translation catalogue. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "gui/scrollable_widget.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class tree_view_widget : public virtual scrollable_widget
{
public:
	typedef boost::function<void(const variant &key, variant *value)> select_handler;

	// At (0, 0) with no environment; the tree must be a map.
	tree_view_widget(int width, int height, const variant &tree);
	// The widget and scrollable keys, then "child" (the tree),
	// "horizontal_padding" (10), "column_size" (80), "font_size" (12),
	// "max_height" (-1), "allow_selection" and "must_select".
	tree_view_widget(const variant &document, game_logic::formula_callable *environment);
	~tree_view_widget() override;

	// The generic widget's values only.
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;
	// The first row widget that answers, then this widget.
	widget_ptr get_widget_by_id(const std::string &id) override;

	// The tree shown, with the edits made in it.
	const variant &get_tree() const { return tree_; }
	void allow_selection(bool value = true) { allow_selection_ = value; }
	void set_persistent_highlight(bool value, const SDL_Color &colour)
	{
		persistent_highlight_ = value;
		highlight_color_ = colour;
	}

	// The row under a point of the container's coordinates, -1 outside the
	// widget's inner area; not compared with the number of rows.
	int row_at(int x, int y) const;
	// The key recorded for a row; the empty string, with a line on standard
	// error, for a row without one.
	variant get_selection_key(int row) const;

	int nrows() const { return nrows_; }
	int row_height() const { return row_height_; }
	int selected_row() const { return selected_row_; }
	int highlighted_row() const { return highlighted_row_; }
	int max_height() const { return max_height_; }
	const std::vector<int> &col_widths() const { return col_widths_; }
	// Connector lines and labels, in creation order.
	const std::vector<widget_ptr> &row_widgets() const { return widgets_; }

	// Settings the owner may change at any time.
	bool allow_selection_ = false;
	bool swallow_clicks_ = false;
	bool must_select_ = false;
	bool persistent_highlight_ = false;
	SDL_Color highlight_color_;
	// Left presses on a row: its key and the row's copy of its value.
	select_handler on_select_;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void on_set_yscroll(int old_value, int new_value) override;

	// Rebuilds the rows from the tree; a tree that is not a map fails.
	virtual void init();
	// A press on a row (or below the rows) that the input turned into a
	// report.
	virtual void on_select(int button, int row);
	// Records one row: the row number is nrows_ at the time.
	virtual void on_traverse_element(const variant &key, variant *parent, variant *value, int row);
	// Lays one element and everything under it out at (x, y); returns the y
	// below it.
	virtual int traverse(int depth, int x, int y, variant *parent, const variant &key, variant *value);

	typedef std::function<void(int depth, const variant &key, variant *value)> element_function;
	// Visits the children of lists and maps before the containers; values of
	// other kinds (objects, functions) are skipped with a line on standard
	// error.
	void gen_traverse(int depth, const element_function &f, const variant &key, variant *value);
	void calc_column_widths(int column, const variant &key, variant *value);
	// Virtual height, scroll step and which row widgets are visible.
	void recalculate_dimensions();

	variant tree_;

private:
	void init_metrics();
	int col_width(int depth) const;
	// A label of data text at (x, y), as wide as its column, kept as a row
	// widget; returns its height.
	int add_label(const std::string &text, const SDL_Color &colour, int x, int y, int depth);
	bool handle_selection_event(const SDL_Event &event, bool claimed);

	int row_height_ = 0;
	int hpad_ = 10;
	int col_size_ = 80;
	int font_size_ = 12;
	int char_height_ = 0;
	int char_width_ = 0;
	int min_col_size_ = 20;
	int max_col_size_ = 80;
	int selected_row_ = -1;
	int nrows_ = 0;
	// Stored from the document and not applied: the widget keeps its height.
	int max_height_ = -1;
	int highlighted_row_ = -1;
	std::vector<widget_ptr> widgets_;
	std::map<int, int> last_coords_;
	std::vector<int> col_widths_;
	std::map<int, std::pair<variant, variant>> selection_map_;
};
typedef boost::intrusive_ptr<tree_view_widget> tree_view_widget_ptr;
} // namespace gui
