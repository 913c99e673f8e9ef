/*
 * Turns clicks, list rows and typed text into a directory or file path and lays the dialog out
 * again from the result. Actions change current_path_, chosen_file_ or filter_index_; build_layout
 * then lists the directory and gives the new widgets callbacks that lead back into those actions.
 * Relative input for current_path_ goes through get_absolute_path first, because a curdir must
 * itself be absolute. applied_text_ links the editor with confirm: it tells text already handled
 * from text still to be applied.
 */
#include "editing_widgets/file_chooser_dialog.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <memory>
#include <type_traits>

#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/reference_counted_object.hpp"
#include "core/test_registry.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"

namespace
{
const SDL_Color WHITE = {255, 255, 255, 255};
const SDL_Color GREEN = {0, 255, 0, 255};

// The separators cleaned; a path of separators only stays the root.
std::string clean_keeping_root(const std::string &path)
{
	const std::string cleaned = sys::clean_path_separators(path);
	// Cleaning can leave a path such as "//" empty, which would lose the root. An empty path stays
	// empty, because build_layout takes it to mean that there is nothing to list.
	if(cleaned.empty() && !path.empty() && path.find_first_not_of("/\\") == std::string::npos) {
		return "/";
	}
	return cleaned;
}

std::string working_directory()
{
	// getcwd gives null when path and terminator do not fit, so a working directory longer than
	// 1023 characters fails the assertion.
	char buf[1024] = {};
	ASSERT_MSG(::getcwd(buf, sizeof(buf)) != nullptr, "getcwd failed");
	return buf;
}

gui::widget_ptr white_label(const std::string &text, int size)
{
	return gui::widget_ptr(new gui::label(text, WHITE, size));
}

gui::widget_ptr text_button(const std::string &text, boost::function<void()> on_click)
{
	return gui::widget_ptr(new gui::button(white_label(text, 14), on_click));
}

// A list of one column for the rows of a directory.
gui::grid_ptr entry_list(const std::vector<std::string> &names, int w, int h)
{
	gui::grid_ptr list(new gui::grid(1));
	list->set_dim(w, h);
	list->set_show_background(true);
	list->allow_selection(true);
	list->set_max_height(h);
	for(const std::string &name : names) {
		list->add_col(white_label(name, 14));
	}
	return list;
}
} // namespace

// Treats result as a stack of components: a name is pushed, ".." pops the last one and "." does
// nothing. With curdir "/a/b" and path "../c", "/a/b" becomes "/a" and then "/a/c".
std::string get_absolute_path(const std::string &path, const std::string &curdir)
{
	if(sys::is_path_absolute(path)) {
		return clean_keeping_root(path);
	}
	std::string result;
	if(!curdir.empty()) {
		ASSERT_MSG(sys::is_path_absolute(curdir), "get_absolute_path: curdir was specified but isn't absolute! ",
		           curdir);
		result = clean_keeping_root(curdir);
	} else {
		result = clean_keeping_root(working_directory());
	}
	std::string::size_type start = 0;
	for(;;) {
		const std::string::size_type slash = path.find('/', start);
		const std::string component =
		    path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
		if(component == "..") {
			const std::string::size_type last = result.rfind('/');
			// The size test keeps ".." from going above "/". In "/home" the slash is at 0, so the
			// erase leaves an empty string, and a following "x" makes "/x".
			if(result.size() > 1 && last != std::string::npos) {
				result.erase(last);
			}
		} else if(component != ".") {
			// An empty path has one empty component, which adds just a "/" that the final cleaning
			// removes; the result is then curdir itself.
			result += "/" + component;
		}
		if(slash == std::string::npos) {
			break;
		}
		start = slash + 1;
	}
	return clean_keeping_root(result);
}

namespace gui
{
// build_layout reads current_path_ and filters_ and places path_editor_, so all three must be
// ready before it runs.
file_chooser_dialog::file_chooser_dialog(int x, int y, int w, int h, const filter_list &filters, bool dir_only,
                                         const std::string &default_path)
    : dialog(x, y, w, h), filters_(filters), dir_only_(dir_only)
{
	if(filters_.empty()) {
		filters_.push_back(std::make_pair("All files", ".*"));
	}
	base_path_ = get_absolute_path("", "");
	set_start_directory(default_path);
	path_editor_.reset(new text_editor_widget(400, 32));
	path_editor_->set_font_size(16);
	path_editor_->set_on_enter_handler([this] { on_path_typed(path_editor_.get()); });
	path_editor_->set_on_tab_handler([this] { on_path_typed(path_editor_.get()); });
	build_layout();
}

void file_chooser_dialog::set_start_directory(const std::string &path)
{
	start_path_ = get_absolute_path(path, "");
	current_path_ = start_path_;
}

// The base is replaced even when on is false, so "Home" changes too.
void file_chooser_dialog::use_relative_paths(bool on, const std::string &base_path)
{
	relative_paths_ = on;
	base_path_ = get_absolute_path(base_path, "");
	if(path_editor_) {
		set_editor_text(get_file_name());
	}
}

std::string file_chooser_dialog::get_file_name() const
{
	return relative_paths_ ? sys::compute_relative_path(base_path_, current_path_) : current_path_;
}

// Keeps applied_text_ equal to what the program writes, so that confirm takes only the user's
// edits for typed input. Otherwise a name put here by on_file_row would go through on_path_typed,
// which does not add current_path_ in file mode.
void file_chooser_dialog::set_editor_text(const std::string &text)
{
	path_editor_->set_text(text);
	applied_text_ = text;
}

void file_chooser_dialog::reset_editor()
{
	set_editor_text(dir_only_ ? get_file_name() : "");
}

// Positions come from the y and height of the widget above, so each widget must be added before
// the next position is worked out.
void file_chooser_dialog::build_layout()
{
	clear();
	const int W = width(), H = height(), X = 30;
	std::vector<std::string> files, dirs;
	if(!current_path_.empty()) {
		sys::list_directory(current_path_, &files, &dirs, 1);
	}

	const widget_ptr title = white_label(dir_only_ ? "Choose Directory" : "Choose File To Open", 20);
	add_widget(title, X, 30);
	const widget_ptr path_label(new label("Current Path: " + current_path_, GREEN, 16));
	add_widget(path_label, X, title->height() + 40);

	grid_ptr buttons(new grid(3));
	buttons->set_hpad(50);
	buttons->add_col(text_button("Up", [this] { go_up(); }));
	buttons->add_col(text_button("Home", [this] { go_home(); }));
	buttons->add_col(text_button("Add", [this] { open_new_directory_editor(); }));
	add_widget(buttons, X, path_label->y() + path_label->height() + 10);

	grid_ptr lists(new grid(dir_only_ ? 1 : 2));
	lists->set_hpad(30);
	lists->allow_selection(false);
	lists->set_show_background(false);
	if(dir_only_) {
		lists->set_col_width(0, W * 2);
	} else {
		lists->set_col_width(0, W / 3);
		lists->set_col_width(1, W / 3);
	}
	const grid_ptr dir_list = entry_list(dirs, dir_only_ ? W / 2 : W / 3, H / 3);
	// The callback keeps its own copy of the names: dirs ends with this call, and a row must index
	// the list as it was shown.
	dir_list->register_selection_callback([this, dirs](int row) { on_directory_row(dirs, row); });
	lists->add_col(dir_list);
	if(!dir_only_) {
		const boost::regex filter(filters_[filter_index_].second, boost::regex::perl | boost::regex::icase);
		std::vector<std::string> shown;
		for(const std::string &file : files) {
			// The whole name has to match: ".*png" takes "A.PNG", as case is ignored, while "png"
			// alone does not.
			if(boost::regex_match(file, filter)) {
				shown.push_back(file);
			}
		}
		const grid_ptr file_list = entry_list(shown, W / 3, H / 3);
		file_list->register_selection_callback([this, shown](int row) { on_file_row(shown, row); });
		lists->add_col(file_list);
	}
	add_widget(lists, X, buttons->y() + buttons->height() + 10);

	add_widget(path_editor_, X, lists->y() + lists->height() + 10);
	int next_y = path_editor_->y() + path_editor_->height() + 10;

	if(!dir_only_) {
		std::vector<std::string> descriptions;
		for(const auto &f : filters_) {
			descriptions.push_back(f.first);
		}
		filter_dropdown_.reset(new dropdown_widget(descriptions, W / 2, 20, dropdown_widget::DROPDOWN_LIST));
		// The drop-down has just been made anew, so its selection comes back from filter_index_.
		// The handler is attached afterwards, so that restoring the selection cannot call
		// on_filter_selected and start another rebuild.
		filter_dropdown_->set_selection(filter_index_);
		filter_dropdown_->set_on_select_handler(
		    [this](int index, const std::string &text) { on_filter_selected(index, text); });
		add_widget(filter_dropdown_, X, next_y);
		next_y += filter_dropdown_->get_max_height() + 10;
	}

	grid_ptr closing(new grid(2));
	closing->set_hpad(20);
	closing->add_col(text_button("OK", [this] { confirm(); }));
	closing->add_col(text_button("Cancel", [this] { cancel(); }));
	add_widget(closing, X, next_y);

	// A popup shown before the rebuild stays where it was.
	if(popup_) {
		add_widget(popup_, popup_->x(), popup_->y());
	}
}

// Cuts the last component: "/home/quorin" becomes "/home", and "/home" becomes empty. At "/" or an
// empty path nothing is cut and the editor keeps its text, but the directory is still listed
// again.
void file_chooser_dialog::go_up()
{
	const std::string::size_type slash = current_path_.rfind('/');
	if(current_path_.size() > 1 && slash != std::string::npos) {
		current_path_.erase(slash);
		reset_editor();
	}
	build_layout();
}

void file_chooser_dialog::go_home()
{
	current_path_ = base_path_;
	reset_editor();
	build_layout();
}

void file_chooser_dialog::on_directory_row(const std::vector<std::string> &dirs, int row)
{
	if(row < 0 || row >= int(dirs.size())) {
		return;
	}
	// dirs belongs to the callback of a list that the rebuild discards, so it must not be used
	// after build_layout.
	current_path_ = clean_keeping_root(current_path_ + "/" + dirs[row]);
	reset_editor();
	build_layout();
}

void file_chooser_dialog::on_file_row(const std::vector<std::string> &files, int row)
{
	if(row < 0 || row >= int(files.size())) {
		return;
	}
	chosen_file_ = clean_keeping_root(current_path_ + "/" + files[row]);
	set_editor_text(files[row]);
	build_layout();
}

void file_chooser_dialog::on_filter_selected(int index, const std::string &)
{
	if(index >= 0) {
		filter_index_ = index;
	}
	build_layout();
}

void file_chooser_dialog::on_path_typed(const text_editor_widget *editor)
{
	const std::string typed = editor->text();
	if(dir_only_) {
		// Tries the current directory first, then the base. With current "/a/b", base "/a" and the
		// text "images", "/a/b/images" is tested before "/a/images". The second try accepts names
		// relative to the base, as get_file_name can write them.
		std::string path = get_absolute_path(typed, current_path_);
		if(!sys::is_directory(path)) {
			path = get_absolute_path(typed, base_path_);
		}
		if(sys::is_directory(path)) {
			current_path_ = path;
			set_editor_text(get_file_name());
		} else {
			std::cerr << "Invalid Path: " << path << std::endl;
		}
	} else if(sys::is_directory(typed)) {
		// Stored absolute: a relative current path would reach
		// get_absolute_path as its curdir later.
		current_path_ = get_absolute_path(typed, "");
		set_editor_text("");
	} else if(sys::file_exists(typed)) {
		chosen_file_ = typed;
	}
	applied_text_ = path_editor_->text();
	build_layout();
}

void file_chooser_dialog::confirm()
{
	// Unapplied text is handled first, because it can set chosen_file_ or current_path_. A
	// directory typed in file mode only moves the dialog there; with no file chosen yet, it stays
	// open.
	if(path_editor_->text() != applied_text_) {
		on_path_typed(path_editor_.get());
	}
	if(dir_only_ || !chosen_file_.empty()) {
		close();
	}
}

bool file_chooser_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	const bool enter =
	    event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER);
	if(!enter || claimed) {
		return dialog::handle_event(event, claimed);
	}
	// The children get the key first, so an editor's own Enter handler can take it. One of them
	// may close the dialog while doing so, hence the test of opened.
	if(!handle_event_children(event, false) && opened()) {
		confirm();
	}
	return true;
}

void file_chooser_dialog::open_new_directory_editor()
{
	grid_ptr popup(new grid(1));
	popup->set_show_background(true);
	popup->allow_selection(true);
	popup->swallow_clicks(false);
	popup->allow_draw_highlight(false);
	const text_editor_widget_ptr editor(new text_editor_widget(200, 28));
	editor->set_font_size(14);
	// The handlers hold a plain pointer: a counted one stored inside the editor would keep the
	// editor alive for good.
	text_editor_widget *const e = editor.get();
	editor->set_on_enter_handler([this, e] { create_directory_from_editor(e); });
	editor->set_on_tab_handler([this, e] { create_directory_from_editor(e); });
	popup->add_col(editor);
	editor->set_focus(true);
	popup->register_selection_callback([this](int row) { on_popup_row(row); });
	// Must run before popup_ is assigned, since it removes whatever popup_ holds; a second "Add"
	// thus replaces the first popup.
	remove_popup();
	popup_ = popup;
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	// From window to dialog coordinates: mouse x 300 over a dialog at x 100 gives 200.
	add_widget(popup_, mx - x(), my - y());
}

void file_chooser_dialog::remove_popup()
{
	if(popup_) {
		remove_widget(popup_);
		popup_.reset();
	}
}

void file_chooser_dialog::on_popup_row(int row)
{
	if(row == -1) {
		remove_popup();
	}
}

void file_chooser_dialog::create_directory_from_editor(const text_editor_widget *editor)
{
	// The popup holds the last reference to the editor.
	const std::string name = editor->text();
	remove_popup();
	if(!name.empty()) {
		// The empty path lists nothing, so nothing is made there either.
		const std::string dir =
		    current_path_.empty() ? std::string() : sys::get_dir(get_absolute_path(name, current_path_));
		// An empty result counts as failure and leaves the current path alone; on success the
		// dialog moves into the new directory.
		if(!dir.empty()) {
			current_path_ = dir;
			reset_editor();
		} else {
			std::cerr << "Failed to create directory " << name << " in " << current_path_ << std::endl;
		}
	}
	build_layout();
}
} // namespace gui

// Pins down what get_file_name relies on: one ".." for each base component past the common prefix,
// then the rest of the target.
UNIT_TEST(compute_relative_paths_test)
{
	CHECK_EQ(sys::compute_relative_path("/home/quorin/tarnwick/images", "/home/quorin/tarnwick/data"),
	         std::string("../data"));
	CHECK_EQ(sys::compute_relative_path("/", "/"), std::string());
	CHECK_EQ(sys::compute_relative_path("/home/quorin", "/"), std::string("../.."));
	CHECK_EQ(sys::compute_relative_path("/", "/home"), std::string("home"));
	CHECK_EQ(sys::compute_relative_path("C:/Projects/tarnwick", "C:/Projects"), std::string(".."));
	CHECK_EQ(sys::compute_relative_path("C:/Projects/tarnwick/images/experimental", "C:/Projects/xyzzy/test1/test2"),
	         std::string("../../../xyzzy/test1/test2"));
	CHECK_EQ(sys::compute_relative_path("C:/Projects/tarnwick/", "C:/Projects/tarnwick/modules/zub/images"),
	         std::string("modules/zub/images"));
	CHECK_EQ(sys::compute_relative_path("C:/Projects/tarnwick-build/Tarnwick/Win32/Release",
	                                    "C:/Projects/tarnwick-build/Tarnwick/Win32/Release/modules/zub/images"),
	         std::string("modules/zub/images"));
	// The common prefix is compared ignoring letter case.
	CHECK_EQ(sys::compute_relative_path("C:/Projects/tarnwick-build/Tarnwick/Win32/Release", "c:/windows"),
	         std::string("../../../../../windows"));
}
