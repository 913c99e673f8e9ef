// What the menu items, the code button and a few keys do that no other part
// of the editor owns: the facing of new objects, pausing, the code panel,
// new object types and modules, the properties and statistics dialogs, and
// the menu's own actions (new, open, save as, switch to a listed level, the
// module, level and statistics dialogs).

#include <sys/stat.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/geometry.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_panels.hpp"
#include "editor/editor_services.hpp"
#include "editor/external_text_editor.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/gui_services.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "net/stats.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
const SDL_Color white = {255, 255, 255, 255};

void report(const std::string &text)
{
	std::cerr << text << "\n";
	debug_console::add_message(text);
}

// True for a directory as well, and false whenever stat fails for whatever reason. new_level
// relies on it only to decide whether to ask before overwriting.
bool file_exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// Called again after a module is created or edited, since either may change the name. SDL takes a
// window title and an icon title, and both get the same text.
void set_window_titles()
{
	const std::string title = module::get_module_pretty_name();
	SDL_WM_SetCaption(title.c_str(), title.c_str());
}

// The full-screen dialog asking for a name: a title, a prompt and an entry
// field. Enter takes the name when check finds nothing wrong with it (else
// the fault is shown and the dialog stays); Escape gives "".
std::string ask_name(const std::string &title, const std::string &prompt,
                     const std::function<std::string(const std::string &)> &check)
{
	const boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()));
	d->add_widget(gui::widget_ptr(new gui::label(title, white, 48)));
	d->add_widget(gui::widget_ptr(new gui::label(prompt, white, 14)));
	const gui::text_editor_widget_ptr field(new gui::text_editor_widget(200, 0));
	const boost::intrusive_ptr<gui::label> fault(new gui::label("", white, 14));
	// The handlers capture raw pointers because they are stored in field, which the dialog holds:
	// counted pointers there would form a cycle that keeps the dialog alive. The locals above
	// outlive show_modal, so the pointers stay valid while the handlers can run.
	gui::dialog *dp = d.get();
	gui::text_editor_widget *fp = field.get();
	gui::label *lp = fault.get();
	field->set_on_enter_handler([dp, fp, lp, check] {
		// With no check, every text is accepted, even an empty one. Callers read "" as a cancel,
		// so Enter on an empty field then has the same effect as Escape.
		const std::string wrong = check ? check(fp->text()) : std::string();
		lp->set_text(wrong);
		if(wrong.empty()) {
			dp->close();
		}
	});
	// The field holds the keyboard: Escape through it cancels.
	field->set_on_escape_handler([dp] { dp->cancel(); });
	field->set_focus(true);
	d->add_widget(field);
	d->add_widget(fault);
	d->show_modal();
	return d->cancelled() ? std::string() : field->text();
}

bool is_level_file_name(const std::string &file)
{
	const std::string suffix = ".cfg";
	// The strict size comparison refuses a bare ".cfg", so the part before the suffix has at least
	// one character: "a.cfg" passes the first two tests and "a" goes on to the id check. The
	// suffix must be lower case.
	return file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
	       module::is_valid_module_id(file.substr(0, file.size() - suffix.size()));
}

bool is_loaded_module(const std::string &name)
{
	for(const module::module_record &m : module::loaded_modules()) {
		if(m.name == name || m.abbreviation == name) {
			return true;
		}
	}
	return false;
}
} // namespace

// Returns the message to show, or "" when the name is acceptable, which is the form ask_name
// expects of its check. A name may carry a module prefix: "mod:cave.cfg" splits at the first colon
// into "mod", which must be loaded, and "cave.cfg". Without a colon the whole name is the file.
std::string editor::new_level_name_fault(const std::string &name)
{
	const std::string::size_type colon = name.find(':');
	const std::string file = colon == std::string::npos ? name : name.substr(colon + 1);
	if(colon != std::string::npos && !is_loaded_module(name.substr(0, colon))) {
		return "No module " + name.substr(0, colon) + " is loaded";
	}
	if(!is_level_file_name(file)) {
		return "A level name is letters, digits, '_' and '-' followed by .cfg";
	}
	return "";
}

void editor::toggle_pause() const
{
	// The hook may be unset, in which case the call does nothing.
	if(const std::function<void()> &pause = editor_services::instance().pause_game) {
		pause();
	}
}

// Works on the object selected last. Returns "" when there is nothing to open, which toggle_code
// takes as a reason to leave the external editor alone.
std::string editor::selected_type_document() const
{
	std::string name;
	if(!lvl_->editor_selection().empty()) {
		name = lvl_->editor_selection().back()->get_value("type").as_string();
	}
	if(name.empty()) {
		std::cerr << "no object selected to open code for" << std::endl;
		return "";
	}
	// Cuts a dotted type back to the part that names its file: "chest.lid" becomes "chest" and is
	// looked up as "chest.cfg". A name without a dot stays whole.
	name = name.substr(0, name.find('.'));
	const std::string *path = custom_object_type::get_object_path(name + ".cfg");
	if(!path) {
		// A type made in this run, or one whose file went: the editor goes on.
		report("Could not find path for object " + name);
		return "";
	}
	std::cerr << "Loading file in external editor: " << *path << std::endl;
	return *path;
}

void editor::toggle_code()
{
	// An external editor that replaces the built-in one ends the call here, even when no file is
	// found, so the panel below is neither opened nor closed.
	if(external_code_editor_ && external_code_editor_->replace_in_game_editor()) {
		const std::string path = selected_type_document();
		if(!path.empty()) {
			external_code_editor_->open_file(path);
		}
		return;
	}
	if(code_dialog_) {
		set_code_panel(nullptr);
		return;
	}
	const int w = graphics::screen_width(), h = graphics::screen_height();
	// A strip 620 wide along the right edge, starting 30 below the top: on a 1024x768 screen it is
	// at x 404 and 738 high. The panel has to be in place before set_code_file is called.
	set_code_panel(editor_panels::get_factories().code(*this, rect(w - 620, 30, 620, h - 30)));
	set_code_file();
}

void editor::create_new_object()
{
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	// Leaves a margin of a twentieth on each side: a 1000x600 virtual screen gives a dialog at
	// 50,30 that measures 900x540.
	const editor_panels::custom_object_dialog_ptr d = editor_panels::get_factories().custom_object(
	    *this, rect(int(vw * 0.05), int(vh * 0.05), int(vw * 0.9), int(vh * 0.9)));
	d->set_background_frame("empty_window");
	d->set_draw_background_fn(gui_services::draw_last_scene_if_filled);
	d->show_modal();
	if(d->cancelled()) {
		return;
	}
	// The file paths are read again before the type is fetched by id below, as the dialog may have
	// added a file that the old list lacks.
	custom_object_type::reload_file_paths();
	lvl_->editor_clear_selection();
	change_tool(TOOL_ADD_OBJECT);

	const std::string id = d->get_object()["id"].as_string();
	const_custom_object_type_ptr type;
	try {
		// While this scope lives, a failed assertion in loading the type is thrown and reaches the
		// catch below, so a faulty new type is reported and the editor keeps running.
		const assert_recover_scope recover;
		type = custom_object_type::get(id);
	} catch(const validation_failure_exception &e) {
		report("The new object type " + id + " could not be loaded: " + readable_failure(e.msg));
		return;
	}
	// The palette entry takes its category from the editor info, so a type without one is not
	// listed. The selection is already cleared and the add tool chosen by this point.
	if(!type || !type->editor_info()) {
		return;
	}
	std::vector<object_palette_entry> &palette = all_characters();
	palette.emplace_back(id, type->editor_info()->category(), variant());
	current_dialog_ = character_dialog_.get();
	// The loop does not stop at the first match: if the id was listed before, the entry just
	// appended comes last and is the one left selected.
	for(size_t i = 0; i != palette.size(); ++i) {
		if(palette[i].node["type"].as_string() == id) {
			character_dialog_->select_category(palette[i].category);
			character_dialog_->set_character(int(i));
		}
	}
}

void editor::refresh_stats()
{
	// One download at a time: a request made while another is pending is dropped.
	// finish_stats_download clears the pointer, which allows the next.
	if(!stats_download_) {
		stats_download_.reset(new stats_download(lvl_->id()));
	}
}

void editor::finish_stats_download()
{
	if(!stats_download_ || !stats_download_->finished()) {
		return;
	}
	// The outcome is read before reset, which destroys the download object.
	const bool ok = stats_download_->succeeded();
	stats_download_.reset();
	debug_console::add_message(ok ? "Got latest stats from the server" : "Download of stats failed");
}

void editor_menu_dialog::create_new_module()
{
	const editor_panels::module_properties_dialog_ptr d = editor_panels::get_factories().module_properties(editor_, "");
	d->show_modal();
	if(d->cancelled()) {
		return;
	}
	// The dialog hands back the level to open for the new module. An empty result leaves the
	// current level and the window titles as they are.
	const std::string title_screen = d->on_exit();
	if(title_screen.empty()) {
		return;
	}
	editor_.request_level(title_screen);
	set_window_titles();
}

void editor_menu_dialog::edit_module_properties()
{
	const editor_panels::module_properties_dialog_ptr d =
	    editor_panels::get_factories().module_properties(editor_, module::get_module_name());
	d->show_modal();
	if(!d->cancelled()) {
		// The returned level is ignored here, since editing the properties does not switch levels.
		d->on_exit();
		set_window_titles();
	}
}

void editor_menu_dialog::edit_level_properties()
{
	editor_panels::get_factories().level_properties(editor_)->show_modal();
}

void editor_menu_dialog::show_stats_dialog()
{
	editor_panels::get_factories().stats(editor_)->show_modal();
}

void editor_menu_dialog::new_level()
{
	const std::string name = ask_name("New Level", "Filename:", editor::new_level_name_fault);
	if(name.empty()) {
		return;
	}
	const std::string id = module::make_module_id(name);
	const std::string path = editor::new_level_save_path(id);
	// The answer is the index of the chosen button, so only 0, "Yes", goes on to overwrite. Any
	// other result leaves the existing file alone.
	if(file_exists(path) &&
	   editor::ask("The level " + id + " exists. Replace it with a new level?", {"Yes", "No"}) != 0) {
		return;
	}
	std::string text;
	try {
		// The new level is the template with its id replaced. The whole text is built before
		// anything is written, so an unreadable template cannot damage a level that is about to be
		// replaced.
		variant doc = json::parse_from_file("data/level/empty.cfg");
		doc.add_attr_in_place(variant("id"), variant(module::get_id(id)));
		text = doc.write_json(true);
	} catch(const json::parse_error &e) {
		report("The level template could not be read: " + e.error_message());
		return;
	}
	if(!sys::write_file(path, text)) {
		report("The new level could not be written to " + path);
		return;
	}
	// The list of level paths is refreshed before the level is requested, so that the file just
	// written can be found by its id.
	load_level_paths();
	close_context_menu();
	editor_.request_level(id);
}

void editor_menu_dialog::open_level()
{
	const std::string name = editor_panels::get_factories().choose_level("Open Level");
	switch_to_level(name);
}

void editor_menu_dialog::switch_to_level(const std::string &level)
{
	// An empty name is what a cancelled choice looks like, and asking for the level already being
	// edited changes nothing, so it is not loaded again.
	if(level.empty() || level == editor::last_edited_level()) {
		return;
	}
	close_context_menu();
	editor_.request_level(level);
}

void editor_menu_dialog::save_level_as()
{
	const std::string name = ask_name("Save As", "Name:", nullptr);
	if(!name.empty()) {
		editor_.save_level_as(name);
	}
}
