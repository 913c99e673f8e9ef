/*
 * Lays out a row of menu buttons and turns lists of items into pop-up menus. Each show function
 * builds its list from the editor's present state and hands it to show_menu, which makes a
 * two-column grid of it. A chosen row comes back through the grid's selection callback to
 * execute_menu_item, which runs the item's action and takes the menu down. context_menu_ holds the
 * one menu shown, so it has to be closed before another takes its place. The hotkey texts are only
 * displayed; nothing here binds them to keys.
 */
#include "editor/editor_menu_dialog.hpp"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "core/preferences.hpp"
#include "editor/editor.hpp"
#include "editor/editor_script.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level.hpp"

namespace
{
const SDL_Color white = {255, 255, 255, 255};

gui::widget_ptr white_label(const std::string &text)
{
	return gui::widget_ptr(new gui::label(text, white, 14));
}

// "Hide <what>" while it is shown, else "Show <what>".
std::string show_hide(bool shown, const std::string &what)
{
	return (shown ? "Hide " : "Show ") + what;
}
} // namespace

// The base is built before editor_ is set, so the width is worked out from e here instead of
// through bar_width(). The two must follow the same rule, or the code button would be placed for
// another width than the dialog has.
editor_menu_dialog::editor_menu_dialog(editor &e) : gui::dialog(0, 0, e.xres() != 0 ? e.xres() : 1200, 40), editor_(e)
{
	set_clear_bg_amount(255);
	init();
}

int editor_menu_dialog::bar_width() const
{
	return editor_.xres() != 0 ? editor_.xres() : 1200;
}

// Can run again to rebuild the bar, since it first clears the widgets of the previous build.
void editor_menu_dialog::init()
{
	clear();
	const boost::intrusive_ptr<gui::grid> bar(new gui::grid(6));
	typedef void (editor_menu_dialog::*show_fn)();
	const std::vector<std::pair<const char *, show_fn>> menus = {
	    {"File", &editor_menu_dialog::show_file_menu},        {"Edit", &editor_menu_dialog::show_edit_menu},
	    {"View", &editor_menu_dialog::show_view_menu},        {"Window", &editor_menu_dialog::show_window_menu},
	    {"Statistics", &editor_menu_dialog::show_stats_menu}, {"Scripts", &editor_menu_dialog::show_scripts_menu},
	};
	for(const auto &menu : menus) {
		// The closure needs its own copy of the member pointer: the menus table is gone when this
		// function returns, long before a button is pressed.
		const show_fn show = menu.second;
		bar->add_col(gui::widget_ptr(new gui::button(white_label(menu.first), [this, show] { (this->*show)(); })));
	}
	add_widget(bar, 0, 10);
	menus_ = bar;
	// Forgetting the text forces the next call to make a button. Otherwise a rebuild that already
	// had "Code ->" would return early there, and the cleared bar would stay without one.
	code_button_text_.clear();
	set_code_button_text("Code ->");
}

void editor_menu_dialog::show_menu(const std::vector<menu_item> &items)
{
	const boost::intrusive_ptr<gui::grid> menu(new gui::grid(2));
	menu->set_hpad(40);
	menu->set_show_background(true);
	menu->allow_selection();
	menu->swallow_clicks();
	// The items are copied into the callback because the caller's list is usually a temporary that
	// ends with the call.
	menu->register_selection_callback([this, items](int row) { execute_menu_item(items, row); });
	for(const menu_item &item : items) {
		menu->add_col(white_label(item.description)).add_col(white_label(item.hotkey));
	}

	int mousex = 0, mousey = 0;
	// A mouse reader, when one is set, replaces SDL as the source of the pointer position.
	if(editor::mouse_reader()) {
		editor::mouse_reader()(&mousex, &mousey);
	} else {
		SDL_GetMouseState(&mousex, &mousey);
	}
	// From window coordinates to the dialog's own, which add_widget takes. A pointer at 300 in a
	// dialog whose x() is 20 gives 280.
	mousex -= x();
	mousey -= y();

	// The old menu must go before context_menu_ is overwritten, since close_context_menu removes
	// whatever that member names. In the other order the old grid would stay on the bar with
	// nothing to remove it by.
	close_context_menu();
	context_menu_ = menu;
	add_widget(context_menu_, mousex, mousey);
}

// A row number outside the list, such as -1, runs nothing and only closes the menu. The action
// runs while the menu is still up, so a menu that an action opens would be closed again here.
void editor_menu_dialog::execute_menu_item(const std::vector<menu_item> &items, int n)
{
	if(n >= 0 && n < int(items.size())) {
		items[size_t(n)].action();
	}
	close_context_menu();
}

int editor_menu_dialog::items_right() const
{
	int right = menus_ ? menus_->x() + menus_->width() : 0;
	// The text is tested as well as the pointer, because code_button_ keeps the last button after
	// it was taken off the bar; an empty text means it is not shown.
	if(code_button_ && !code_button_text_.empty()) {
		right = std::max(right, code_button_->x() + code_button_->width());
	}
	return x() + right;
}

// Escape is taken only when unclaimed and a menu is up. In other cases it goes to the base dialog
// like the rest of the events.
bool editor_menu_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(!claimed && context_menu_ && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
		close_context_menu();
		return true;
	}
	return gui::dialog::handle_event(event, claimed);
}

void editor_menu_dialog::close_context_menu()
{
	if(context_menu_) {
		remove_widget(context_menu_);
		context_menu_.reset();
	}
}

void editor_menu_dialog::set_code_button_text(const std::string &text)
{
	// The same text again keeps the present button, so callers may repeat the call freely.
	if(text == code_button_text_) {
		return;
	}
	code_button_text_ = text;
	if(code_button_) {
		remove_widget(code_button_);
	}
	if(!text.empty()) {
		editor *e = &editor_;
		code_button_.reset(new gui::button(white_label(text), [e] { e->toggle_code(); }));
		// Placed from the right end: a bar 1200 wide puts the button at 588.
		add_widget(code_button_, bar_width() - 612, 4);
	}
}

void editor_menu_dialog::show_file_menu()
{
	editor *e = &editor_;
	show_menu({
	    {"New...", "", [this] { new_level(); }},
	    {"Open...", "ctrl+o", [this] { open_level(); }},
	    {"Save", "ctrl+s", [e] { e->save_level(); }},
	    {"Save As...", "", [this] { save_level_as(); }},
	    {"Create New Module...", "", [this] { create_new_module(); }},
	    {"Edit Module Properties...", "", [this] { edit_module_properties(); }},
	    {"Create New Object...", "", [e] { e->create_new_object(); }},
	    {"Exit", "<esc>", [e] { e->quit(); }},
	});
}

void editor_menu_dialog::show_edit_menu()
{
	editor *e = &editor_;
	std::vector<menu_item> items = {
	    {"Level Properties", "", [this] { edit_level_properties(); }},
	    {"Undo", "u", [e] { e->undo_command(); }},
	    {"Redo", "r", [e] { e->redo_command(); }},
	    {"Restart Level", "ctrl+r", [e] { e->reset_playing_level(true); }},
	    {"Restart Level (including player)", "ctrl+alt+r", [e] { e->reset_playing_level(false); }},
	    {"Pause Game", "ctrl+p", [e] { e->toggle_pause(); }},
	    {"Code", "", [e] { e->toggle_code(); }},
	};
	// Offered only while something is selected, as judged when the menu opens.
	if(!editor_.get_level().editor_selection().empty()) {
		items.push_back({"Duplicate Object(s)", "ctrl+1", [e] { e->duplicate_selected_objects(); }});
	}
	show_menu(items);
}

void editor_menu_dialog::show_view_menu()
{
	editor *e = &editor_;
	// Bound now: the level shown and the flags' values of this moment.
	const level_ptr lvl(&editor_.get_level());
	const bool foreground = lvl->show_foreground(), background = lvl->show_background();
	// The level's two flags are set to the opposite of what the row's text was built from: "Hide
	// Foreground" sets false even if the flag changed while the menu was up. The other rows flip
	// whatever value holds when they are chosen.
	show_menu({
	    {"Zoom Out", "x", [e] { e->zoom_out(); }},
	    {"Zoom In", "z", [e] { e->zoom_in(); }},
	    {show_hide(foreground, "Foreground"), "f", [lvl, foreground] { lvl->set_show_foreground(!foreground); }},
	    {show_hide(background, "Background"), "b", [lvl, background] { lvl->set_show_background(!background); }},
	    {show_hide(editor::show_stats(), "Stats"), "", [] { editor::show_stats() = !editor::show_stats(); }},
	    {show_hide(editor::show_grid(), "Grid"), "", [] { editor::show_grid() = !editor::show_grid(); }},
	    {show_hide(preferences::show_debug_hitboxes(), "Hit Boxes"), "h", [] { preferences::toggle_debug_hitboxes(); }},
	});
}

// Lists the edited levels and marks the last edited with " *". The mark is in the text only; the
// action gets the plain name.
void editor_menu_dialog::show_window_menu()
{
	std::vector<menu_item> items;
	const std::string last = editor::last_edited_level();
	for(const std::string &name : editor::edited_levels()) {
		items.push_back({name + (name == last ? " *" : ""), "", [this, name] { switch_to_level(name); }});
	}
	show_menu(items);
}

void editor_menu_dialog::show_stats_menu()
{
	editor *e = &editor_;
	show_menu({
	    {"Details...", "", [this] { show_stats_dialog(); }},
	    {"Refresh stats", "", [e] { e->refresh_stats(); }},
	});
}

void editor_menu_dialog::show_scripts_menu()
{
	editor *e = &editor_;
	std::vector<menu_item> items;
	for(const std::string &id : editor_script::list_scripts()) {
		// The id is captured by value, since list_scripts() returns names that do not outlive the
		// loop.
		items.push_back({id, "", [e, id] { editor_script::run(id, *e); }});
	}
	show_menu(items);
}
