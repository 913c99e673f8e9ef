#pragma once
// The modal dialog in which the content tools let the user pick a file to
// open or a directory. It lists the sub-directories and the plain files of
// one directory (hidden entries never), filters the files by the active one
// of a list of regular expressions (the whole name, case ignored), and
// navigates: "Up", "Home" (the base directory), a click on a directory, a
// path typed into its editor and confirmed with Enter or Tab (or "OK"). The
// "Add" button asks for the name of a new directory, made in the one shown.
//
// Every user action changes the members and then rebuilds the whole child
// tree from them; only the path editor, the new-directory popup and the
// filter drop-down live through a rebuild.
//
// The current path is absolute with '/' separators and no trailing '/', or
// empty ("Up" from a directory right under the root); a directory typed in
// file mode is stored as its absolute path. Callers run show_modal, test
// cancelled(), then read get_file_name (directory mode) or chosen_file
// (file mode). Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "gui/dialog.hpp"
#include "gui/widget.hpp"

// The path made absolute against curdir (absolute itself, or empty for the
// working directory) with "." and ".." resolved and the separators cleaned;
// an absolute path is only cleaned. The root stays "/". A relative curdir
// fails an assertion.
std::string get_absolute_path(const std::string &path, const std::string &curdir);

namespace gui
{
class file_chooser_dialog : public dialog
{
public:
	// (description shown in the drop-down, regular expression)
	typedef std::vector<std::pair<std::string, std::string>> filter_list;

	// An empty filter list becomes the one entry ("All files", ".*"). The
	// default path is taken against the working directory.
	file_chooser_dialog(int x, int y, int w, int h, const filter_list &filters, bool dir_only,
	                    const std::string &default_path);

	// Results of get_file_name relative to the base (made absolute against
	// the working directory), which "Home" also goes to.
	void use_relative_paths(bool on, const std::string &base_path = "");
	// The directory shown, relative to the base when relative paths are on.
	std::string get_file_name() const;
	// File mode: the file picked (absolute from the list, as typed when
	// typed); empty while none is.
	const std::string &chosen_file() const { return chosen_file_; }

	const std::string &current_path() const { return current_path_; }
	const std::string &base_path() const { return base_path_; }
	const text_editor_widget_ptr &path_editor() const { return path_editor_; }
	const widget_ptr &popup() const { return popup_; }
	const dropdown_widget_ptr &filter_dropdown() const { return filter_dropdown_; }
	int filter_index() const { return filter_index_; }

	// The actions of the dialog's buttons and lists, also for callers that
	// drive it without the mouse.
	void go_up();
	void go_home();
	void open_new_directory_editor();
	void on_directory_row(const std::vector<std::string> &dirs, int row);
	void on_file_row(const std::vector<std::string> &files, int row);
	void on_filter_selected(int index, const std::string &text);
	void on_path_typed(const text_editor_widget *editor);
	void create_directory_from_editor(const text_editor_widget *editor);
	void on_popup_row(int row);
	// "OK": a typed path counts as Enter would make it; in file mode the
	// dialog stays open until a file is chosen.
	void confirm();

protected:
	// An Enter that no child claims acts as "OK" does.
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void set_start_directory(const std::string &path);
	void build_layout();
	// The path editor shows get_file_name in directory mode, else nothing.
	void reset_editor();
	void set_editor_text(const std::string &text);
	void remove_popup();

	std::string start_path_;
	std::string current_path_;
	std::string base_path_;
	std::string chosen_file_;
	filter_list filters_;
	int filter_index_ = 0;
	text_editor_widget_ptr path_editor_;
	widget_ptr popup_;
	dropdown_widget_ptr filter_dropdown_;
	bool dir_only_;
	bool relative_paths_ = false;
	// The editor text that on_path_typed last applied, so that "OK" applies
	// only a text the user has not confirmed yet.
	std::string applied_text_;
};
} // namespace gui
