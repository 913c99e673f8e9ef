/*
 * Lets the user change a displayed tree of variants in place through popups. During init() the
 * traversal records for each row a pointer to its value and to the container holding it. A right
 * click on a row opens a menu, whose command either alters the tree at once or opens a second
 * popup with an editor, which writes through those pointers when confirmed. Storing an edit,
 * adding and deleting end in init(), which closes both popups and builds the row map again,
 * because the old pointers may no longer lead into the tree. An editor registered for a type gets
 * a path instead of a pointer to keep, resolved again when it reports its result.
 */
#include "editing_widgets/tree_editor_widget.hpp"

#include <cctype>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <type_traits>

#include "core/decimal.hpp"
#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/scrollable_widget.hpp"
#include "values/variant_map_type.hpp"

namespace gui
{
namespace
{
// The leading '-' matters: context_menu_handler recognises a separator by it and ignores the
// choice, so no command may begin with one.
const char *const SEPARATOR = "----------------";
const int MENU_FONT_SIZE = 14;

bool starts_with(const std::string &text, const char *prefix)
{
	// A text shorter than the prefix compares unequal, so no length check is needed.
	return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The number at the start of the text, as a stream reads it (blanks
// skipped, reading stops where the number cannot go on); false when the
// text does not begin with one.
bool read_int(const std::string &text, int *out)
{
	// "12abc" gives 12 and "3.7" gives 3, while a number too large for an int fails like text
	// without one.
	std::istringstream s(text);
	return bool(s >> *out);
}

// The same for a decimal, read exactly by the decimal reader: "1.15" is
// 1.150000, not the nearest double.
bool read_decimal(const std::string &text, decimal *out)
{
	std::string::size_type i = 0;
	while(i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
		++i;
	}
	std::string number;
	if(i < text.size() && (text[i] == '-' || text[i] == '+')) {
		// A minus is passed on to the decimal reader and a plus is dropped, so " +1.5x" reaches it
		// as "1.5".
		if(text[i] == '-') {
			number += '-';
		}
		++i;
	}
	bool digits = false, point = false;
	for(; i < text.size(); ++i) {
		const char c = text[i];
		if(std::isdigit(static_cast<unsigned char>(c))) {
			digits = true;
		} else if(c == '.' && !point) {
			point = true;
		} else {
			break;
		}
		number += c;
	}
	// Without this check a lone "-" or "." would go to the decimal reader; "5." and ".5" have a
	// digit and pass.
	if(!digits) {
		return false;
	}
	*out = decimal::from_string(number);
	return true;
}

variant one_element_list(const variant &v)
{
	std::vector<variant> list(1, v);
	return variant(&list);
}

// The value an "Add ..." command adds, and the key it gets in a map.
variant new_value(const std::string &command, bool into_map, std::string *key)
{
	if(command == "Add Integer") {
		*key = "a_new_integer";
		return variant(0);
	}
	if(command == "Add Decimal") {
		*key = "a_new_decimal";
		return variant(decimal());
	}
	if(command == "Add Boolean") {
		*key = "a_new_boolean";
		return variant(false);
	}
	if(command == "Add String") {
		*key = "a_new_string";
		return variant(into_map ? "" : "a string");
	}
	if(command == "Add List") {
		*key = "a_new_list";
		return one_element_list(variant("a string"));
	}
	*key = "a_new_map";
	// Reached by "Add Map", but also by any command not matched above.
	variant_map_type map;
	map[variant("a_key")] = variant("a string");
	return variant(std::move(map));
}
} // namespace

tree_editor_widget::tree_editor_widget(int w, int h, const variant &tree) : tree_view_widget(w, h, tree)
{
	// Overrides of this class cannot be reached by virtual calls while the base constructor runs,
	// so the row map has to be filled from here.
	init();
}

tree_editor_widget::tree_editor_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), scrollable_widget(v, e), tree_view_widget(v, e)
{
	init();
}

tree_editor_widget::~tree_editor_widget() {}

variant tree_editor_widget::get_value(const std::string &key) const
{
	return tree_view_widget::get_value(key);
}

void tree_editor_widget::set_value(const std::string &key, const variant &value)
{
	tree_view_widget::set_value(key, value);
}

void tree_editor_widget::init()
{
	// The map is emptied before the base rebuilds its rows, since on_traverse_element fills it
	// again and entries of a longer, earlier tree would otherwise stay behind with old pointers.
	row_map_.clear();
	context_menu_.reset();
	edit_menu_.reset();
	tree_view_widget::init();
	// An empty map has no element to give a row, so row 0 stands for the tree itself. Its null
	// parent makes on_select offer the "Add ..." commands alone.
	if(tree_.is_map() && tree_.num_elements() == 0) {
		row_map_[0] = std::make_pair(nullptr, &tree_);
	}
}

void tree_editor_widget::on_traverse_element(const variant &key, variant *parent, variant *value, int row)
{
	// The pointers are kept, not copies of the values, so that an edit can write straight into the
	// tree. They hold only until the tree's containers change.
	row_map_[row] = std::make_pair(parent, value);
	tree_view_widget::on_traverse_element(key, parent, value, row);
}

// A row without an entry is given one for the whole tree, with a null parent. The result refers
// into row_map_, so it must not be used after init() has cleared the map.
std::pair<variant *, variant *> &tree_editor_widget::row_entry(int row)
{
	const auto it = row_map_.find(row);
	return it != row_map_.end() ? it->second : (row_map_[row] = std::make_pair(nullptr, &tree_));
}

point tree_editor_widget::popup_position(int row) const
{
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	// Across, the popup follows the mouse; down, it follows the row. With the widget at 100, rows
	// 20 high and a scroll of 10, row 3 gives 100 + 60 - 10 = 150.
	return point(mx - x(), y() + row * row_height() - yscroll());
}

grid_ptr tree_editor_widget::make_popup(bool swallow_clicks)
{
	grid_ptr g(new grid(1));
	g->allow_selection();
	g->set_swallow_clicks(swallow_clicks);
	g->allow_draw_highlight(swallow_clicks);
	g->set_show_background();
	return g;
}

void tree_editor_widget::on_select(int button, int row)
{
	if(button == SDL_BUTTON_RIGHT && row != -1) {
		// A click outside the mapped rows is taken as one on the whole tree. With rows 0 to 4
		// mapped, row becomes 5, the place just below the last one, and row_entry ties it to the
		// tree.
		if(row_map_.count(row) == 0) {
			row = int(row_map_.size());
			row_entry(row);
		}
		// A null parent means the whole tree, which has no key and no container to be deleted
		// from, so the editing commands and "Delete" are left out.
		const bool in_container = row_map_[row].first != nullptr;
		const bool in_map = in_container && row_map_[row].first->is_map();
		std::vector<std::string> texts;
		if(in_container) {
			texts.push_back("Edit");
			if(in_map) {
				texts.push_back("Edit Key");
			}
			for(const char *t :
			    {SEPARATOR, "Edit As: Integer", "Edit As: Decimal", "Edit As: Boolean", "Edit As: String", SEPARATOR}) {
				texts.push_back(t);
			}
		}
		for(const char *t : {"Add Integer", "Add Decimal", "Add Boolean", "Add String", "Add List", "Add Map"}) {
			texts.push_back(t);
		}
		if(in_container) {
			texts.push_back(SEPARATOR);
			texts.push_back("Delete");
		}
		grid_ptr menu = make_popup(true);
		// One label is added per entry and in the same order, so the index the grid reports is
		// also the index into texts. The callback keeps its own copy of texts for that lookup.
		for(const std::string &t : texts) {
			menu->add_col(widget_ptr(new label(t, MENU_FONT_SIZE)));
		}
		menu->register_selection_callback(
		    [this, row, texts](int selection) { context_menu_handler(row, texts, selection); });
		// With the widget at 50 and 300 high, a menu 120 high at 320 would end at 440, past 350,
		// so it moves up to 200.
		point p = popup_position(row);
		// A menu that would pass the bottom edge opens above its row.
		if(p.y + menu->height() > y() + height()) {
			p.y -= menu->height();
		}
		menu->set_loc(p.x, p.y);
		context_menu_ = menu;
	}
	tree_view_widget::on_select(button, row);
}

void tree_editor_widget::context_menu_handler(int row, const std::vector<std::string> &texts, int selection)
{
	// An index outside the list closes the menu, whereas choosing a separator further down leaves
	// it open.
	if(selection < 0 || selection >= int(texts.size())) {
		context_menu_.reset();
		return;
	}
	std::cerr << "Tree selection: " << row << std::endl;
	const std::string &command = texts[selection];
	if(starts_with(command, "-")) {
		return;
	}
	// The pair is copied because the commands below run init(), which clears the map that
	// row_entry's reference points into.
	const std::pair<variant *, variant *> entry = row_entry(row);
	variant *const parent = entry.first, *const value = entry.second;
	if(parent == nullptr && !starts_with(command, "Add ")) {
		// The top-level map has no menu of these: it can only be added to.
		return;
	}
	// "Edit Key" has to be tested before the "Edit" prefix, which it would match too.
	if(command == "Delete") {
		delete_value(row, parent, value);
	} else if(command == "Edit Key") {
		edit_key(row, parent, value);
	} else if(starts_with(command, "Edit")) {
		// A conversion stores the default of the new type at once, before the editor opens, so
		// leaving the editor with Escape does not bring the old value back. Plain "Edit" matches
		// none of these and keeps the value.
		if(command == "Edit As: Integer") {
			*value = variant(0);
		} else if(command == "Edit As: Decimal") {
			*value = variant(decimal());
		} else if(command == "Edit As: Boolean") {
			*value = variant(false);
		} else if(command == "Edit As: String") {
			*value = variant("");
		}
		edit_field(row, value);
	} else if(starts_with(command, "Add ")) {
		add_value(command, parent, value);
	}
}

// Needs a parent that is not null, which context_menu_handler ensures. For a map the key is looked
// up by row, so this must happen before init() renumbers the rows.
void tree_editor_widget::delete_value(int row, variant *parent, variant *value)
{
	if(parent->is_map()) {
		parent->remove_attr(get_selection_key(row));
	} else if(parent->is_list()) {
		// The chosen element only, found by its place: equal elements stay.
		const auto elements = parent->element_range();
		const variant *const chosen = value;
		// The value is removed only if it lies in the list's present storage. Choosing index 1 of
		// [a, b, b] copies the part before it and the part after it, giving [a, b].
		if(chosen >= elements.first && chosen < elements.second) {
			std::vector<variant> rest(elements.first, chosen);
			rest.insert(rest.end(), chosen + 1, elements.second);
			*parent = variant(&rest);
		}
	}
	init();
}

void tree_editor_widget::add_value(const std::string &command, variant *parent, variant *value)
{
	// A list or map receives the new element itself; for any other value the element goes into the
	// container around it, as a sibling.
	variant *const target = value->is_list() || value->is_map() ? value : parent;
	if(target == nullptr) {
		return;
	}
	std::string key;
	if(target->is_map()) {
		const variant v = new_value(command, true, &key);
		target->add_attr(variant(key), v);
	} else if(target->is_list()) {
		*target = *target + one_element_list(new_value(command, false, &key));
	}
	init();
}

void tree_editor_widget::edit_key(int row, variant *parent, variant *value)
{
	// The old key is captured by value, since execute_key_edit_enter needs it later to find the
	// entry and to remove it.
	const variant old_key = get_selection_key(row);
	open_edit_popup(row, make_text_editor(old_key.as_string(), [this, parent, old_key, value](text_editor_widget *e) {
		                execute_key_edit_enter(e, parent, old_key, value);
	                }));
}

void tree_editor_widget::edit_field(int row, variant *value)
{
	context_menu_.reset();
	edit_menu_.reset();
	// A type with a registered editor never reaches the built-in popup.
	const auto registered = ex_editor_map_.find(value->type());
	if(registered != ex_editor_map_.end()) {
		tree_path path;
		// The editor may report back after the tree has changed, so the callback holds a path from
		// the root and on_editor_done looks the value up anew.
		if(editor_handler_ && find_path(&tree_, value, &path)) {
			editor_handler_(value, [this, path](const variant &new_value) { on_editor_done(path, new_value); });
		}
		edit_menu_ = registered->second;
		return;
	}
	// These types have no built-in editor; the method ends with both popups closed.
	if(value->is_null() || value->is_callable() || value->is_list() || value->is_map() || value->is_function()) {
		return;
	}
	widget_ptr content;
	if(value->is_numeric() || value->is_string()) {
		std::string text;
		if(value->is_int()) {
			text = std::to_string(value->as_int());
		} else if(value->is_decimal()) {
			char buf[32];
			text.assign(buf, write_decimal(buf, value->as_decimal()));
		} else {
			text = value->as_string();
		}
		content = make_text_editor(text, [this, value](text_editor_widget *e) { execute_edit_enter(e, value); });
	} else if(value->is_bool()) {
		// "false" comes before "true" so that the index equals the value: 0 is false and 1 is
		// true, as execute_edit_select expects.
		dropdown_widget_ptr choice(new dropdown_widget({"false", "true"}, 100, 30, dropdown_widget::DROPDOWN_LIST));
		choice->set_selection(value->as_bool() ? 1 : 0);
		choice->set_on_select_handler(
		    [this, value](int index, const std::string &text) { execute_edit_select(value, index, text); });
		content = choice;
	}
	open_edit_popup(row, content);
}

widget_ptr tree_editor_widget::make_text_editor(const std::string &text,
                                                const boost::function<void(text_editor_widget *)> &on_enter)
{
	text_editor_widget_ptr editor(new text_editor_widget(200, 28));
	editor->set_font_size(MENU_FONT_SIZE);
	editor->set_text(text);
	editor->set_focus(true);
	// The handlers are owned by the editor, so they hold a plain pointer to it; a counted one
	// would form a cycle and the editor would never be freed.
	text_editor_widget *const e = editor.get();
	editor->set_on_enter_handler([on_enter, e] { on_enter(e); });
	editor->set_on_tab_handler([on_enter, e] { on_enter(e); });
	// Escape stores nothing: init() closes the popup and shows the tree as it stands.
	editor->set_on_escape_handler([this] { init(); });
	return editor;
}

void tree_editor_widget::open_edit_popup(int row, const widget_ptr &content)
{
	const grid_ptr popup = make_popup(false);
	if(content) {
		popup->add_col(content);
	}
	// A selection of -1 closes the popup; any other index leaves the editor open.
	popup->register_selection_callback([this](int selection) {
		if(selection == -1) {
			edit_menu_.reset();
		}
	});
	const point p = popup_position(row);
	popup->set_loc(p.x, p.y);
	edit_menu_ = popup;
}

void tree_editor_widget::execute_edit_enter(text_editor_widget *editor, variant *value)
{
	// The text is copied first, as the editor goes away with its popup. Empty text skips the
	// storing but still closes the popup, so a string keeps its former content.
	const std::string text = editor->text();
	if(!text.empty()) {
		// Text that is no number leaves the value and the popup as they are.
		int n = 0;
		decimal d;
		// Both numbers are parsed before anything is written. For an int, "12abc" stores 12 and
		// "abc" is refused; a string value passes this test with any text.
		if(value->is_int() ? !read_int(text, &n) : value->is_decimal() && !read_decimal(text, &d)) {
			return;
		}
		if(value->is_int()) {
			*value = variant(n);
		} else if(value->is_decimal()) {
			*value = variant(d);
		} else if(value->is_string()) {
			*value = variant(text);
		}
	}
	edit_menu_.reset();
	init();
}

void tree_editor_widget::execute_key_edit_enter(text_editor_widget *editor, variant *parent, const variant &old_key,
                                                variant *)
{
	const std::string text = editor->text();
	// Unlike an empty value, an empty key leaves the popup open.
	if(text.empty()) {
		return;
	}
	// This drops the popup whose handler is running and holds old_key. The reference stays good
	// because handle_event keeps its own pointer to the popup until the event is done.
	edit_menu_.reset();
	const variant new_key(text);
	// With equal keys, adding and then removing would delete the entry, so an unchanged key skips
	// the move.
	if(new_key != old_key) {
		const variant moved = (*parent)[old_key];
		parent->add_attr(new_key, moved);
		parent->remove_attr(old_key);
	}
	init();
}

void tree_editor_widget::execute_edit_select(variant *value, int index, const std::string &)
{
	edit_menu_.reset();
	// Any other index closes the popup and leaves the value alone.
	if(index == 0 || index == 1) {
		*value = variant(index == 1);
		init();
	}
}

// Searches depth first and compares addresses, not contents, so equal values are told apart. On
// success path holds the steps from node down to target; on failure each step tried has been
// popped again. In {"a": [5, 7]}, the path to 7 is key "a", then index 1 of a list of length 2.
bool tree_editor_widget::find_path(variant *node, const variant *target, tree_path *path)
{
	if(node == target) {
		return true;
	}
	if(node->is_list()) {
		for(int i = 0; i < node->num_elements(); ++i) {
			// Storage and length are noted with the index so that resolve_path can tell whether it
			// is still the same list. A map step leaves the storage null, which is how the two
			// kinds are distinguished.
			path->push_back(tree_step{node->element_range().first, node->num_elements(), i, variant()});
			if(find_path(node->get_list_element_mutable(i), target, path)) {
				return true;
			}
			path->pop_back();
		}
	} else if(node->is_map()) {
		const variant keys = node->get_keys();
		for(const variant &k : keys.as_list()) {
			path->push_back(tree_step{nullptr, 0, 0, k});
			if(find_path(node->get_attr_mutable(k), target, path)) {
				return true;
			}
			path->pop_back();
		}
	}
	return false;
}

// Follows the steps from the root and gives null as soon as one no longer fits; an empty path
// gives the tree itself. If a list of 2 on the way has since grown to 3, the path fails instead of
// leading to a wrong element.
variant *tree_editor_widget::resolve_path(const tree_path &path)
{
	variant *v = &tree_;
	for(const tree_step &step : path) {
		if(step.list_storage) {
			// A list whose length changed holds other elements at the index.
			if(!v->is_list() || v->element_range().first != step.list_storage ||
			   v->num_elements() != step.list_length) {
				return nullptr;
			}
			v = v->get_list_element_mutable(step.index);
		} else {
			if(!v->is_map() || !v->has_key(step.key)) {
				return nullptr;
			}
			v = v->get_attr_mutable(step.key);
		}
		if(v == nullptr) {
			return nullptr;
		}
	}
	return v;
}

void tree_editor_widget::on_editor_done(const tree_path &path, const variant &new_value)
{
	// When the path fails, the new value is dropped and edit_menu_ is left as it is.
	variant *const value = resolve_path(path);
	if(value == nullptr) {
		std::cerr << "Tree edit not stored: the edited entry is no longer in the tree." << std::endl;
		return;
	}
	edit_menu_.reset();
	*value = new_value;
	init();
}

bool tree_editor_widget::handle_event(const SDL_Event &event, bool claimed)
{
	// A popup's command may close it (or rebuild the rows) while it handles
	// the event: both stay alive until it returns.
	const widget_ptr edit = edit_menu_, menu = context_menu_;
	// The edit popup is asked first, then the menu, then the tree. An event already claimed is
	// still shown to the popups but not to the tree.
	if(edit && edit->process_event(event, claimed)) {
		return true;
	}
	if(menu && menu->process_event(event, claimed)) {
		return true;
	}
	if(claimed) {
		return true;
	}
	return tree_view_widget::handle_event(event, false);
}

void tree_editor_widget::handle_draw() const
{
	// Later drawing covers earlier drawing, so the edit popup ends up on top, matching its first
	// turn at events.
	tree_view_widget::handle_draw();
	if(context_menu_) {
		context_menu_->draw();
	}
	if(edit_menu_) {
		edit_menu_->draw();
	}
}
} // namespace gui
