// The command-line utilities that show the drop-downs and the file chooser
// on their own, in the game's window, and print what the user did on
// standard output: for trying the widgets, and for scripts that drive them.
//
//   --utility=file_chooser [--dir] [path]   a file (or, with --dir, a
//       directory) chosen from path (default: the working directory)
//   --utility=dropdowns                     a list box and a combo box

#include <iostream>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/file_chooser_dialog.hpp"
#include "gui/dialog.hpp"
#include "gui/label.hpp"

namespace
{
// The handler calls of a drop-down, one line each, as they happen.
void report_calls(gui::dropdown_widget &d, const std::string &name)
{
	d.set_on_change_handler([name](const std::string &text) { std::cout << name << " change " << text << std::endl; });
	d.set_on_select_handler([name](int index, const std::string &text) {
		std::cout << name << " select " << index << " " << text << std::endl;
	});
}
} // namespace

VIDEO_UTILITY(file_chooser)
{
	bool dir_only = false;
	std::string path;
	for(const std::string &arg : args) {
		if(arg == "--dir") {
			dir_only = true;
		} else {
			path = arg;
		}
	}
	const int w = preferences::virtual_screen_width(), h = preferences::virtual_screen_height();
	const boost::intrusive_ptr<gui::file_chooser_dialog> d(
	    new gui::file_chooser_dialog(w / 10, h / 10, w * 8 / 10, h * 8 / 10, {}, dir_only, path));
	d->show_modal();
	std::cout << "cancelled: " << (d->cancelled() ? "true" : "false") << "\n"
	          << "chosen_file: " << d->chosen_file() << "\n"
	          << "file_name: " << d->get_file_name() << std::endl;
}

VIDEO_UTILITY(dropdowns)
{
	const boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(0, 0, preferences::virtual_screen_width(), preferences::virtual_screen_height()));
	d->add_widget(gui::widget_ptr(new gui::label("List box and combo box; Escape ends", 14)), 50, 20);
	const gui::dropdown_widget_ptr list(
	    new gui::dropdown_widget({"red", "green", "blue"}, 200, 30, gui::dropdown_widget::DROPDOWN_LIST));
	report_calls(*list, "list");
	const gui::dropdown_widget_ptr combo(
	    new gui::dropdown_widget({"a", "b", "c"}, 150, 28, gui::dropdown_widget::DROPDOWN_COMBOBOX));
	report_calls(*combo, "combo");
	d->add_widget(list, 50, 60);
	d->add_widget(combo, 350, 60);
	d->show_modal();
	std::cout << "list selection: " << list->selection() << "\n"
	          << "combo selection: " << combo->selection() << " " << combo->get_editor()->text() << std::endl;
}
