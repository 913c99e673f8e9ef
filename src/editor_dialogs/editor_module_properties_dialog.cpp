/*
 * Edits a module's identifier, name, prefix and included modules in memory, and writes them to
 * disk only in on_exit. The boxes and menus change module_ alone, and init rebuilds the whole
 * panel from it. confirm closes the dialog once refusal has no objection; on_exit asks refusal
 * again, then either makes a new module folder or updates the existing module.cfg, loads the
 * module and returns the address of its title screen. Problems go through show_message, which
 * stores the text for the rebuilt panel and prints it on standard error.
 */
#include "editor_dialogs/editor_module_properties_dialog.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "level/level_files.hpp"
#include "objects/custom_object_type.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};
const SDL_Color RED{255, 64, 64, 255};

gui::widget_ptr text_label(const std::string &text, int size)
{
	return gui::widget_ptr(new gui::label(text, WHITE, size));
}

// The start-up documents of a module that includes no other, exactly.
const std::pair<const char *, const char *> STARTUP_DOCUMENTS[] = {
    {"data/fonts.cfg", "{font:[\"@flatten\",\"@include data/dialog_font.cfg\",\"@include data/label_font.cfg\"]}"},
    {"data/functions.cfg", "{\n}"},
    {"data/music.cfg", "{\n}"},
    {"data/tiles.cfg", "{\n}"},
    {"data/gui/null.cfg", "{\n}"},
    {"data/preload.cfg", "{\npreload: [\n],\n}"},
    {"data/gui.cfg", "{\nsection:[\n\t\"@flatten\",\n\t\"@include data/editor-tools.cfg\",\n\t\"@include "
                     "data/gui-elements.cfg\"\n],framed_gui_element: [\n\t\"@flatten\",\n\t\"@include "
                     "data/framed-gui-elements.cfg\"\n]\n}"},
};

const char *const MODULE_DIRS[] = {"data",     "data/level", "data/objects", "data/object_prototypes",
                                   "data/gui", "images",     "sounds",       "music"};

// The level directory inside a module: the level path when it is a plain
// relative one, else "data/level/".
std::string module_level_dir()
{
	// "data/level/" comes back as it is and "levels" as "levels/", while an absolute path or one
	// with a ".." part, such as "../shared/", gives "data/level/" and a line on standard error. An
	// empty path takes the default silently. Past the plain test the path is not empty, which
	// back() needs.
	const std::string &path = preferences::level_path();
	const std::filesystem::path p(path);
	bool plain = !path.empty() && p.is_relative();
	for(const std::filesystem::path &part : p) {
		plain = plain && part != "..";
	}
	if(!plain) {
		if(!path.empty() && path != "data/level/") {
			std::cerr << "The level path " << path
			          << " lies outside the module: the title screen goes to data/level/\n";
		}
		return "data/level/";
	}
	return path.back() == '/' ? path : path + "/";
}

// Writes a file below root, refusing a path that leaves it.
bool write_below(const std::string &root, const std::string &relative, const std::string &text)
{
	// Both paths are normalised before the prefix is compared, so ".." is resolved first: below
	// "./modules/abc/", "../x.cfg" becomes "modules/x.cfg", which does not begin with
	// "modules/abc/" and is refused. The root has to end in '/', as the callers' do; without it
	// "modules/abcd" would match as well.
	const std::string base = std::filesystem::path(root).lexically_normal().string();
	const std::string normal = (std::filesystem::path(root) / relative).lexically_normal().string();
	if(normal.compare(0, base.size(), base) != 0) {
		std::cerr << "Refused to write " << normal << ": it lies outside " << root << "\n";
		return false;
	}
	return sys::write_file(normal, text);
}
} // namespace

editor_module_properties_dialog::editor_module_properties_dialog(editor &e)
    : editor_panels::module_properties_dialog(0, 0, graphics::screen_width(), graphics::screen_height()),
      new_module_(true), editor_(e)
{
	set_clear_bg_amount(255);
	init();
}

// For a module that exists already: its stored properties fill module_ before init shows them. An
// empty id loads nothing, and refusal then asks for an identifier.
editor_module_properties_dialog::editor_module_properties_dialog(editor &e, const std::string &id)
    : editor_panels::module_properties_dialog(0, 0, graphics::screen_width(), graphics::screen_height()),
      new_module_(false), editor_(e)
{
	set_clear_bg_amount(255);
	if(!id.empty()) {
		module::load_module_info(id, &module_);
		std::cerr << "MOD: " << id << ":" << module_.name << "\n";
	}
	init();
}

editor_module_properties_dialog::~editor_module_properties_dialog() = default;

void editor_module_properties_dialog::init()
{
	// Read again at each rebuild; refusal and the "Add" menu both work from this list.
	installed_modules_.clear();
	module::get_module_list(installed_modules_);
	clear();
	boxes_.clear();
	add_widget(text_label("Module Properties", 48), 10, 10);

	const auto text_box = [this](const std::string &text,
	                             void (editor_module_properties_dialog::*change)(const gui::text_editor_widget_ptr &)) {
		const gui::text_editor_widget_ptr box(new gui::text_editor_widget(200, 30));
		box->set_text(text);
		box->set_on_enter_handler([this] { confirm(); });
		// The box holds its handler, so the handler holds the box by address.
		gui::text_editor_widget *const raw = box.get();
		box->set_on_change_handler([this, raw, change] { (this->*change)(gui::text_editor_widget_ptr(raw)); });
		// The order of the boxes depends only on new_module_ (identifier if new, name, prefix), so
		// an index into boxes_ means the same box after a rebuild. show_message relies on this.
		boxes_.push_back(box);
		return box;
	};
	const gui::grid_ptr id_row(new gui::grid(2));
	if(new_module_) {
		id_row->add_col(text_label("Identifier:  ", 36));
		// Shows what is stored, so the box and the identifier agree.
		id_row->add_col(text_box(module_.name, &editor_module_properties_dialog::change_id));
	} else {
		// A label, not a box: the identifier of an existing module names the folder that is
		// written to, so it cannot be changed here.
		id_row->add_col(text_label("Identifier: ", 36));
		id_row->add_col(text_label(module_.name, 36));
	}
	add_widget(id_row);

	const gui::grid_ptr name_row(new gui::grid(2));
	name_row->add_col(text_label("Name:", 36));
	name_row->add_col(text_box(module_.pretty_name, &editor_module_properties_dialog::change_name));
	add_widget(name_row);

	const gui::grid_ptr prefix_row(new gui::grid(2));
	prefix_row->add_col(text_label("Prefix:", 36));
	prefix_row->add_col(text_box(module_.abbreviation, &editor_module_properties_dialog::change_prefix));
	add_widget(prefix_row);

	const gui::grid_ptr modules_row(new gui::grid(2));
	modules_row->add_col(text_label("Modules  ", 36));
	modules_row->add_col(gui::widget_ptr(new gui::button(text_label("Add", 14), [this] { change_module_includes(); })));
	add_widget(modules_row);

	for(const std::string &name : module_.included_modules) {
		const gui::grid_ptr row(new gui::grid(2));
		row->add_col(text_label(name, 36));
		row->add_col(
		    gui::widget_ptr(new gui::button(text_label("Remove", 14), [this, name] { remove_module_include(name); })));
		add_widget(row);
	}
	// Kept in a member because the label itself is lost with each rebuild.
	if(!message_.empty()) {
		add_widget(gui::widget_ptr(new gui::label(message_, RED, 14)));
	}
}

void editor_module_properties_dialog::change_id(const gui::text_editor_widget_ptr &editor)
{
	module_.name = editor->text();
}

void editor_module_properties_dialog::change_name(const gui::text_editor_widget_ptr &editor)
{
	module_.pretty_name = editor->text();
}

void editor_module_properties_dialog::change_prefix(const gui::text_editor_widget_ptr &editor)
{
	module_.abbreviation = editor->text();
}

void editor_module_properties_dialog::change_module_includes()
{
	if(installed_modules_.empty()) {
		return;
	}
	std::sort(installed_modules_.begin(), installed_modules_.end());
	std::vector<std::string> choices;
	const std::vector<std::string> &deps = module_.included_modules;
	for(const std::string &name : installed_modules_) {
		// Neither the module itself nor one it already includes is offered, which keeps
		// included_modules free of self-references and duplicates.
		if(name != module_.name && std::find(deps.begin(), deps.end(), name) == deps.end()) {
			choices.push_back(name);
		}
	}
	const gui::grid_ptr list = make_choice_list(choices, 40, true);
	list->register_selection_callback([this, choices](int row) { execute_change_module_includes(choices, row); });
	show_context_menu(*this, context_menu_, list);
}

void editor_module_properties_dialog::execute_change_module_includes(const std::vector<std::string> &choices, int index)
{
	close_context_menu(*this, context_menu_);
	// An index outside the list adds nothing; the menu is closed by then.
	if(index < 0 || index >= int(choices.size())) {
		return;
	}
	module_.included_modules.push_back(choices[size_t(index)]);
	init();
}

// Erases the first match; a name not in the list changes nothing. init stays last: name refers to
// the copy held by the "Remove" button's handler, and init replaces that button.
void editor_module_properties_dialog::remove_module_include(const std::string &name)
{
	std::vector<std::string> &deps = module_.included_modules;
	const auto found = std::find(deps.begin(), deps.end(), name);
	if(found != deps.end()) {
		deps.erase(found);
	}
	init();
}

// Gives the first reason against writing the module, or an empty string when there is none. The
// identifier is checked before it becomes part of a path. The remaining checks concern new modules
// only, since an existing one is of course installed and has its folder.
std::string editor_module_properties_dialog::refusal() const
{
	const std::string &id = module_.name;
	if(id.empty()) {
		return "Give the module an identifier.";
	}
	if(!module::is_valid_module_id(id)) {
		return "An identifier holds only letters, digits, '_' and '-'.";
	}
	if(new_module_) {
		if(std::find(installed_modules_.begin(), installed_modules_.end(), id) != installed_modules_.end()) {
			return "A module named " + id + " is installed already.";
		}
		// A folder can be there without being in the module list, so the disk is asked too.
		if(sys::file_exists("./modules/" + id)) {
			return "The folder modules/" + id + " exists already.";
		}
		// write_skeleton makes the new module's title screen from this level.
		if(!sys::file_exists("data/level/empty.cfg")) {
			return "The empty level data/level/empty.cfg is missing: no module can be made.";
		}
	}
	return "";
}

void editor_module_properties_dialog::show_message(const std::string &text)
{
	message_ = text;
	std::cerr << text << "\n";
	// The rebuilt dialog keeps the keyboard in the box that had it, with its
	// cursor where it was, so that the refused text can be mended at once.
	size_t focused = boxes_.size();
	int row = 0, col = 0;
	for(size_t n = 0; n != boxes_.size(); ++n) {
		if(boxes_[n]->has_focus()) {
			focused = n;
			row = boxes_[n]->cursor_row();
			col = boxes_[n]->cursor_col();
		}
	}
	init();
	// If no box had the focus, focused still equals the number of boxes and nothing is restored.
	// Otherwise the index finds the new box in the old one's place, filled from module_ with the
	// same text.
	if(focused < boxes_.size()) {
		boxes_[focused]->set_focus(true);
		boxes_[focused]->set_cursor(row, col);
	}
}

// Only closes the dialog; the writing is left to on_exit. A refusal keeps it open with the reason
// shown.
void editor_module_properties_dialog::confirm()
{
	const std::string reason = refusal();
	if(!reason.empty()) {
		show_message(reason);
		return;
	}
	close();
}

bool editor_module_properties_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	// Only an Enter no widget has claimed is taken here; in a text box the box's own enter handler
	// calls confirm.
	if(!claimed && event.type == SDL_KEYDOWN &&
	   (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
		confirm();
		return true;
	}
	return gui::dialog::handle_event(event, claimed);
}

bool editor_module_properties_dialog::save_module_properties()
{
	const std::string &id = module_.name;
	if(id.empty() || !module::is_valid_module_id(id)) {
		return false;
	}
	return write_module_cfg("./modules/" + id + "/");
}

// Merges the dialog's values into the module.cfg below root, or starts from an empty map when
// there is no such file or it holds no map. root must end in '/', because file names are appended
// to it directly. Returns false after showing a message when reading or writing fails.
bool editor_module_properties_dialog::write_module_cfg(const std::string &root)
{
	const std::string &id = module_.name;
	// The keys the dialog does not show stay as they were.
	variant doc;
	if(sys::file_exists(root + "module.cfg")) {
		try {
			doc = json::parse_from_file(root + "module.cfg");
		} catch(const json::parse_error &e) {
			// Stopping here leaves the unreadable file as it is; going on would replace it with
			// the dialog's keys alone.
			show_message("Could not read " + root + "module.cfg: " + e.error_message());
			return false;
		}
	}
	variant_map_type keys;
	if(doc.is_map()) {
		keys = doc.as_map();
	}
	// An emptied box removes its key instead of storing an empty string, so clearing the prefix
	// drops "abbreviation" from the document.
	const auto set_or_drop = [&keys](const char *key, const std::string &value) {
		if(value.empty()) {
			keys.erase(variant(key));
		} else {
			keys[variant(key)] = variant(value);
		}
	};
	keys[variant("id")] = variant(id);
	set_or_drop("name", module_.pretty_name);
	set_or_drop("abbreviation", module_.abbreviation);
	if(module_.included_modules.empty()) {
		keys.erase(variant("dependencies"));
	} else {
		std::vector<variant> deps;
		for(const std::string &d : module_.included_modules) {
			deps.push_back(variant(d));
		}
		keys[variant("dependencies")] = variant(&deps);
	}
	// Overwritten at each save with the version of the running engine, whatever the document said
	// before.
	keys[variant("min_engine_version")] = variant(decimal::from_string(preferences::version()));
	if(!write_below(root, "module.cfg", variant(std::move(keys)).write_json(true))) {
		show_message("Could not write " + root + "module.cfg.");
		return false;
	}
	return true;
}

bool editor_module_properties_dialog::create_module()
{
	const std::string &id = module_.name;
	if(id.empty() || !module::is_valid_module_id(id)) {
		return false;
	}
	// Made whole beside its place, then moved there in one step.
	const std::string target = "./modules/" + id;
	// In the same parent folder as the target, so that the rename stays within one file system.
	// For "abc" it is "./modules/.abc.new"; identifiers hold no dot, so it cannot be another
	// module's folder.
	const std::string building = "./modules/." + id + ".new";
	std::error_code failed;
	// Remains of an interrupted attempt must go first: write_module_cfg would merge an old
	// module.cfg, and write_skeleton would keep the old files it finds.
	std::filesystem::remove_all(building, failed);
	const bool made = write_module_cfg(building + "/") && write_skeleton(building + "/");
	if(made) {
		// A successful rename clears the error code, so trouble in the first remove_all does not
		// count as a failure below.
		std::filesystem::rename(building, target, failed);
	}
	if(!made || failed) {
		std::filesystem::remove_all(building, failed);
		show_message("Could not make the module " + id + ".");
		return false;
	}
	return true;
}

bool editor_module_properties_dialog::write_skeleton(const std::string &root)
{
	variant level;
	try {
		level = json::parse_from_file("data/level/empty.cfg");
	} catch(const json::parse_error &e) {
		show_message("Could not read data/level/empty.cfg: " + e.error_message());
		return false;
	}
	// The copied level must carry the name of the file it is written to.
	level.add_attr_in_place(variant("id"), variant("titlescreen.cfg"));
	for(const char *dir : MODULE_DIRS) {
		std::error_code ignored;
		std::filesystem::create_directories(root + dir, ignored);
		sys::get_dir(root + dir);
	}
	const auto write_new = [&root](const std::string &relative, const std::string &text) {
		// An existing file is the author's: never replaced.
		return sys::file_exists(root + relative) || write_below(root, relative, text);
	};
	bool ok = write_new(module_level_dir() + "titlescreen.cfg", level.write_json(true));
	if(module_.included_modules.empty()) {
		for(const auto &doc : STARTUP_DOCUMENTS) {
			// The call stands before "&& ok" so that the remaining documents are still written
			// after one has failed; ok stays false from then on.
			ok = write_new(doc.first, doc.second) && ok;
		}
	}
	return ok;
}

// Does its work once. applied_ is set before anything can fail, so a second call neither writes
// nor loads again but returns result_, which is filled only after the module was written and
// loaded.
std::string editor_module_properties_dialog::on_exit()
{
	if(applied_) {
		return result_;
	}
	applied_ = true;
	// Checked again here, so the writing does not depend on confirm having run.
	const std::string reason = refusal();
	if(!reason.empty()) {
		show_message(reason);
		return result_;
	}
	const std::string &id = module_.name;
	if(new_module_ ? !create_module() : !save_module_properties()) {
		return result_;
	}
	try {
		// A module it includes may be broken: that is the author's to mend,
		// not the editor's end.
		const assert_recover_scope recover;
		module::reload(id);
	} catch(const validation_failure_exception &e) {
		// The files written before stay on disk; only the result is withheld.
		show_message("Could not load the module " + id + ": " + readable_failure(e.msg));
		return result_;
	}
	// These follow the module's reload and are skipped when it fails.
	reload_level_paths();
	custom_object_type::reload_file_paths();
	// The prefix is preferred to the identifier: module "frogs" with prefix "fr" gives
	// "fr:titlescreen.cfg", without one "frogs:titlescreen.cfg".
	result_ = (module_.abbreviation.empty() ? id : module_.abbreviation) + ":titlescreen.cfg";
	return result_;
}
} // namespace editor_dialogs
