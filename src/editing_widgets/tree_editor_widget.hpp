#pragma once
// A tree view whose values are changed in place. A right press on a row
// opens a context menu of edit, retype, add and delete commands; editing
// opens a popup beside the row with a text editor (numbers, strings, keys)
// or a drop-down (booleans), or the owner's own editor widget for a kind of
// value. Every change is written straight into the tree and followed by a
// rebuild; there is no change event: the tree holds the changed values.
//
// The tree is a copy of the value given, so it shares its lists and maps
// with the giver: a value assigned through a row lands in the record that
// holds it, seen by every holder of that record, while an entry added,
// removed or renamed in a map copies a shared map record first (add_attr,
// remove_attr). The row pointers point into the tree and are valid until
// the next rebuild, which every change ends with. Main thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/tree_view_widget.hpp"
#include "gui/grid.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class text_editor_widget;

class tree_editor_widget : public tree_view_widget
{
public:
	typedef boost::function<void(const variant &)> done_function;
	typedef boost::function<void(variant *value, done_function done)> editor_handler;

	tree_editor_widget(int width, int height, const variant &tree);
	// The tree view's keys.
	tree_editor_widget(const variant &document, game_logic::formula_callable *environment);
	~tree_editor_widget() override;

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	// Values of the kind are edited in the widget; the handler is called
	// with the value and a function that stores a new one, closes the widget
	// and rebuilds. The function finds its entry again by its place in the
	// tree, so it may be called again after rebuilds; once the entry is gone
	// (its key removed or renamed, its list changed in length) it stores
	// nothing.
	void set_editor_widget(variant::TYPE kind, const widget_ptr &w) { ex_editor_map_[kind] = w; }
	void set_on_editor_select(editor_handler f) { editor_handler_ = f; }

	// A context menu command: the texts of the menu and the chosen index.
	void context_menu_handler(int row, const std::vector<std::string> &texts, int selection);

	const widget_ptr &context_menu() const { return context_menu_; }
	const widget_ptr &edit_menu() const { return edit_menu_; }

	// Settings of the owner.
	editor_handler editor_handler_;
	std::map<variant::TYPE, widget_ptr> ex_editor_map_;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void init() override;
	void on_select(int button, int row) override;
	void on_traverse_element(const variant &key, variant *parent, variant *value, int row) override;

private:
	// (parent, value) of a row, made (none, the top-level map) when the row
	// has none: the "Add" commands there add to the top-level map.
	std::pair<variant *, variant *> &row_entry(int row);
	// The popup position of a row: the mouse's x, the row's top.
	point popup_position(int row) const;
	// A one-column popup grid with its background and selection; the menu
	// swallows clicks and lights its rows, the editing popups do neither.
	grid_ptr make_popup(bool swallow_clicks);
	// The editing popup of a row holding the content (none for kinds
	// without an editor), closed by a press off it.
	void open_edit_popup(int row, const widget_ptr &content);
	// A focused line editor of the text: Enter and Tab call on_enter with
	// it, Escape rebuilds.
	widget_ptr make_text_editor(const std::string &text, const boost::function<void(text_editor_widget *)> &on_enter);
	void edit_field(int row, variant *value);
	void edit_key(int row, variant *parent, variant *value);
	void add_value(const std::string &command, variant *parent, variant *value);
	void delete_value(int row, variant *parent, variant *value);
	void execute_edit_enter(text_editor_widget *editor, variant *value);
	void execute_key_edit_enter(text_editor_widget *editor, variant *parent, const variant &old_key, variant *value);
	void execute_edit_select(variant *value, int index, const std::string &text);

	// Where a value sits in the tree: per level, the list element (with the
	// list's storage and length: a change of the length replaces the
	// storage) or the map key.
	struct tree_step {
		const variant *list_storage;
		int list_length;
		int index;
		variant key;
	};
	typedef std::vector<tree_step> tree_path;
	bool find_path(variant *node, const variant *target, tree_path *path);
	// The value at the path, or null when it is no longer there.
	variant *resolve_path(const tree_path &path);
	void on_editor_done(const tree_path &path, const variant &new_value);

	widget_ptr context_menu_;
	widget_ptr edit_menu_;
	std::map<int, std::pair<variant *, variant *>> row_map_;
};
typedef boost::intrusive_ptr<tree_editor_widget> tree_editor_widget_ptr;
} // namespace gui
