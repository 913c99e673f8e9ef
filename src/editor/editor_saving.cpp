// Writing the edited level back: the editor's own copy as a level document,
// the back-links of its neighbouring levels, saving under a new name, and
// the question before unsaved changes are lost.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "core/termination.hpp"
#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "objects/level_view.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace
{
bool file_exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

std::string join(const std::string &dir, const std::string &file)
{
	if(dir.empty() || dir.back() == '/') {
		return dir + file;
	}
	return dir + "/" + file;
}

// The module directory a level name belongs to: its module part, else the
// top module.
std::string module_dir(const std::string &name, int base)
{
	return module::get_module_path(module::get_module_id(name), base);
}

// The module a file lies in: the one with the longest base path (its own
// or its user data's) that begins the path.
std::string module_of_path(const std::string &path)
{
	std::string name;
	int longest = -1;
	for(const module::module_record &m : module::loaded_modules()) {
		for(const std::string &base : m.base_path) {
			if(path.compare(0, base.size(), base) == 0 && int(base.size()) > longest) {
				name = m.name;
				longest = int(base.size());
			}
		}
	}
	return name;
}

// Where a level not yet in the level index is made.
std::string new_level_path(const std::string &name)
{
	const int base = preferences::editor_save_to_user_preferences() ? 1 : 0;
	return join(module_dir(name, base), join(preferences::level_path(), module::get_id(name)));
}

void report_failure(const std::string &text)
{
	std::cerr << text << "\n";
	debug_console::add_message(text);
}

void select_dialog_choice(gui::dialog *d, int *result, int value)
{
	*result = value;
	d->close();
}

// Takes a request to close the window that a modal loop put back; true
// when there was one.
bool take_queued_quit()
{
	SDL_Event event;
	bool found = false;
	while(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
		found = true;
	}
	return found;
}

// A file that exists and that its owner may not write (as root, access()
// would let it through): overwriting it is for the author to decide.
bool read_only_file(const std::string &path, std::string *why)
{
	struct stat st;
	if(stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
		return false;
	}
	if(::access(path.c_str(), W_OK) != 0) {
		*why = std::strerror(errno);
		return true;
	}
	if(!(st.st_mode & S_IWUSR)) {
		*why = "its permissions allow no writing";
		return true;
	}
	return false;
}

bool quit_queued()
{
	SDL_Event event;
	return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

// Sets the neighbour's link back to the level and writes it; only a level
// of the edited module that the level index knows is touched.
void link_neighbour(const std::string &neighbour, const std::string &id, const std::string &edited_module,
                    bool previous)
{
	if(!level_file_exists(neighbour)) {
		std::cerr << "NEIGHBOUR LEVEL " << neighbour << " IS NOT IN THE LEVEL INDEX: LEFT ALONE\n";
		return;
	}
	const std::string found = get_level_path(neighbour);
	if(!preferences::level_path_set() && module_of_path(found) != edited_module) {
		std::cerr << "NEIGHBOUR LEVEL " << neighbour << " (" << found
		          << ") IS NOT A FILE OF THE EDITED MODULE: LEFT ALONE\n";
		return;
	}
	std::string failure;
	try {
		const assert_recover_scope recover;
		level n(neighbour, variant());
		n.finish_loading();
		if((previous ? n.next_level() : n.previous_level()) == id) {
			return;
		}
		if(previous) {
			n.set_next_level(id);
		} else {
			n.set_previous_level(id);
		}
		const std::string path = editor::level_save_path(neighbour);
		std::cerr << "WRITE_NEIGHBOUR_LEVEL: " << path << "\n";
		if(sys::write_file(path, n.write().write_json(true))) {
			return;
		}
		failure = "the file could not be written";
	} catch(const validation_failure_exception &e) {
		failure = readable_failure(e.msg);
	} catch(const json::parse_error &e) {
		failure = e.error_message();
	} catch(const type_error &e) {
		failure = e.message;
	}
	report_failure("Could not link the neighbouring level " + neighbour + " to " + id + ": " + failure);
}
} // namespace

// A modal question with a button per answer; the index of the answer, or
// -1 when the dialog was cancelled (Escape, or the window asked to close:
// that request is then queued again).
int editor::ask(const std::string &question, const std::vector<std::string> &answers)
{
	const SDL_Color white = {255, 255, 255, 255};
	const int w = 280, h = 200;
	boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(graphics::screen_width() / 2 - w / 2, graphics::screen_height() / 2 - h / 2, w, h));
	d->add_widget(gui::widget_ptr(new gui::label(question, white, 14)));
	int result = 0;
	boost::intrusive_ptr<gui::grid> buttons(new gui::grid(int(answers.size())));
	for(size_t n = 0; n != answers.size(); ++n) {
		gui::dialog *dp = d.get();
		int *rp = &result;
		const int value = int(n);
		buttons->add_col(gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label(answers[n], white, 14)),
		                                                 [dp, rp, value] { select_dialog_choice(dp, rp, value); })));
	}
	d->add_widget(buttons);
	d->show_modal();
	if(take_queued_quit()) {
		// Put back once: the request still ends the run once the question
		// is answered for it.
		SDL_Event quit = {};
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
		return -1;
	}
	return d->cancelled() ? -1 : result;
}

std::string editor::level_save_path(const std::string &name)
{
	const std::string file = module::get_id(name);
	if(preferences::level_path_set()) {
		return join(preferences::level_path(), file);
	}
	if(preferences::editor_save_to_user_preferences()) {
		return join(module::get_module_path(module::get_module_name(), 1), join("data/level", file));
	}
	if(level_file_exists(name)) {
		return get_level_path(name);
	}
	return new_level_path(name);
}

std::string editor::new_level_save_path(const std::string &name)
{
	if(!preferences::level_path_set() && preferences::editor_save_to_user_preferences()) {
		return new_level_path(name);
	}
	return level_save_path(name);
}

variant editor::document_to_save()
{
	// The editor's own copy holds the level as edited, whichever is shown.
	const level_ptr edited = levels_.front();
	if(edited == lvl_) {
		remove_ghost_objects();
		ghost_objects_.clear();
	}
	edited->set_id(filename_);
	variant doc = edited->write();
	doc.remove_attr_in_place(variant("cycle"));
	return doc;
}

bool editor::save_level()
{
	const controls::control_backup_scope controls_kept;
	const level_ptr edited = levels_.front();
	const variant doc = document_to_save();
	std::cerr << "GET LEVEL FILENAME: " << filename_ << "\n";
	const std::string path = level_save_path(filename_);
	std::string why;
	if(read_only_file(path, &why)) {
		std::cerr << "LEVEL FILE IS READ-ONLY: " << path << " (" << why << ")\n";
		if(ask("The level file is read-only. Save over it?", {"Yes", "No"}) != 0) {
			report_failure("The level was not saved: " + path + " is read-only (" + why + ")");
			return false;
		}
	}
	std::cerr << "WRITE_LEVEL: " << path << "\n";
	if(!sys::write_file(path, doc.write_json(true))) {
		report_failure("The level could not be saved to " + path);
		return false;
	}
	level_changed_ = 0;
	saved_position_ = history_position();

	const std::string base = module_of_path(path);
	if(!edited->previous_level().empty()) {
		link_neighbour(edited->previous_level(), edited->id(), base, true);
	}
	if(!edited->next_level().empty()) {
		link_neighbour(edited->next_level(), edited->id(), base, false);
	}
	lvl_->set_as_current_level();
	return true;
}

bool editor::save_level_as(const std::string &fname)
{
	const std::string id = module::make_module_id(fname);
	const std::string path = level_save_path(id);
	const bool other_level = id != filename_ && file_exists(path);
	if(other_level && editor::ask("Overwrite the level " + id + "?", {"Yes", "No"}) != 0) {
		return false;
	}
	if(!file_exists(path) && !sys::write_file(path, "")) {
		report_failure("The level could not be saved to " + path);
		return false;
	}
	load_level_paths();
	register_as(id);
	filename_ = id;
	return save_level();
}

bool editor::confirm_quit(bool allow_cancel)
{
	if(!has_unsaved_changes()) {
		return true;
	}
	std::vector<std::string> answers{"Yes", "No"};
	if(allow_cancel) {
		answers.push_back("Cancel");
	}
	for(;;) {
		// The system, not the author, asks to end: nobody will answer.
		if(termination::requested()) {
			save_recovery_copy();
			return true;
		}
		const int result = ask("Do you want to save the level?", answers);
		if(result < 0 && quit_queued()) {
			// Asked again to close while asking: the request is the answer, and
			// it goes on to end the run.
			std::cerr << "QUIT REQUESTED WHILE ASKING TO SAVE: LEAVING WITHOUT SAVING\n";
			return true;
		}
		if(result == 2) {
			return false;
		}
		if(result == 1 || result < 0) {
			// "No", or Escape, which goes on as "No" does: nothing is written,
			// and the edits stay in this editor, still unsaved, for the rest
			// of the run.
			return true;
		}
		if(save_level()) {
			return true;
		}
		// The save failed (shown, the edits still unsaved): asked again.
	}
}

bool editor::save_recovery_copy()
{
	const variant doc = document_to_save();
	const std::string level_path = level_save_path(filename_);
	std::string path = level_path + ".recovery";
	for(int n = 2; file_exists(path); ++n) {
		path = level_path + ".recovery-" + std::to_string(n);
	}
	if(!sys::write_file(path, doc.write_json(true))) {
		report_failure("The unsaved edits of " + filename_ + " could not be kept: writing " + path + " failed");
		return false;
	}
	std::cerr << "UNSAVED EDITS OF " << filename_ << " KEPT IN " << path << " (the level file " << level_path
	          << " is unchanged)\n";
	return true;
}

void editor::quit()
{
	if(confirm_quit(true)) {
		done_ = true;
	}
}
