#pragma once
// The editor's menu bar along the top of the window: six buttons that pop
// up their menus at the mouse, and the code button near its right end.
// Each menu is built when it opens, so its texts show the state of that
// moment; a press anywhere while a menu is shown closes it, a press on a row
// first runs the row's item, and Escape closes it.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "core/reference_counted_object.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "input/input.hpp"

class editor;

class editor_menu_dialog : public gui::dialog
{
public:
	struct menu_item {
		std::string description;
		std::string hotkey;
		boost::function<void()> action;
	};

	explicit editor_menu_dialog(editor &e);

	// Builds the bar: the six menu buttons and the code button.
	void init();
	// Pops a menu of the items up at the mouse, replacing any shown one.
	void show_menu(const std::vector<menu_item> &items);
	// Runs item n when there is one, then closes the menu.
	void execute_menu_item(const std::vector<menu_item> &items, int n);
	// Replaces the code button by one showing the text; "" takes it off.
	void set_code_button_text(const std::string &text);

	void show_file_menu();
	void show_edit_menu();
	void show_view_menu();
	void show_window_menu();
	void show_stats_menu();
	void show_scripts_menu();

	// The actions of the menu's own dialogs (editor_actions.cpp).
	void new_level();
	void open_level();
	void save_level_as();
	void switch_to_level(const std::string &level);

	// The right end of what the bar shows (the six menu buttons and the
	// code button), in screen pixels: what is placed on the bar beside them
	// starts after it.
	int items_right() const;
	// The menu shown now; null when none.
	const boost::intrusive_ptr<gui::grid> &context_menu() const { return context_menu_; }
	// The last code button made (also after it left the bar).
	const boost::intrusive_ptr<gui::button> &code_button() const { return code_button_; }
	const std::string &code_button_text() const { return code_button_text_; }

protected:
	// Escape while a menu is shown closes the menu, and goes no further.
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	// The modal dialogs of the File, Edit and Statistics menus
	// (editor_actions.cpp).
	void create_new_module();
	void edit_module_properties();
	void edit_level_properties();
	void show_stats_dialog();
	// Takes the shown menu off the bar.
	void close_context_menu();
	// The width the bar is laid out for: the editor's, else 1200.
	int bar_width() const;

	editor &editor_;
	boost::intrusive_ptr<gui::grid> menus_, context_menu_;
	boost::intrusive_ptr<gui::button> code_button_;
	std::string code_button_text_;
};
