/*
 * Builds small dialogs from labels, entry fields and a grid, and does the file work behind two of
 * them. The functions at the end wrap a new dialog in a smart pointer for the caller to show,
 * except the level chooser, which shows its own and returns the chosen name. The module dialog
 * does its work in on_exit(), after its field has closed it, while the object dialog writes inside
 * confirm() and closes only on success. Refused input goes to the error stream, and in the object
 * dialog also to a label.
 */
#include "editor/editor_stand_in_dialogs.hpp"

#include <iostream>
#include <vector>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "level/level_files.hpp"
#include "objects/custom_object_type.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/variant_utils.hpp"

namespace editor_panels
{
namespace stand_in
{
namespace
{
const SDL_Color white = {255, 255, 255, 255};

gui::widget_ptr text(const std::string &s, int size = 14)
{
	return gui::widget_ptr(new gui::label(s, white, size));
}

// A single-row entry field of the dialog whose Enter runs the handler and
// whose Escape cancels the dialog.
gui::text_editor_widget_ptr entry_field(gui::dialog *d, const std::string &value, boost::function<void()> on_enter)
{
	// The field comes back focused, so a dialog with two of them has to take the focus off one.
	// Escape holds the dialog as a raw pointer: the dialog keeps the field, and an owning pointer
	// back would form a reference cycle.
	gui::text_editor_widget_ptr field(new gui::text_editor_widget(200, 0));
	field->set_text(value);
	field->set_on_enter_handler(on_enter);
	field->set_on_escape_handler([d] { d->cancel(); });
	field->set_focus(true);
	return field;
}

// The corner of a w by h dialog in the middle of the screen.
int centred(int screen, int size)
{
	// A 1024 wide screen and a 400 wide dialog give (1024 - 400) / 2 = 312. A dialog larger than
	// the screen gets a negative corner.
	return (screen - size) / 2;
}

// The texts are read from the level once, at construction, and do not follow later changes.
class plain_level_properties : public level_properties_dialog
{
public:
	explicit plain_level_properties(editor &e)
	    : level_properties_dialog(centred(graphics::screen_width(), 400), centred(graphics::screen_height(), 200), 400,
	                              200)
	{
		add_widget(text("Level Properties", 24));
		add_widget(text("Level: " + e.get_level().id()));
		add_widget(text("Title: " + e.get_level().title()));
	}
};

class plain_stats : public stats_dialog
{
public:
	explicit plain_stats(editor &e)
	    : stats_dialog(centred(graphics::screen_width(), 400), centred(graphics::screen_height(), 200), 400, 200)
	{
		add_widget(text("Statistics", 24));
		add_widget(text("Level: " + e.get_level().id()));
	}
};

// One dialog for two jobs, told apart by the module id: empty makes a new module, anything else
// renames that module.
class plain_module_properties : public module_properties_dialog
{
public:
	plain_module_properties(const std::string &module)
	    : module_properties_dialog(centred(graphics::screen_width(), 400), centred(graphics::screen_height(), 200), 400,
	                               200),
	      module_(module)
	{
		add_widget(text(module.empty() ? "New Module" : "Module Properties", 24));
		add_widget(text(module.empty() ? "Module id:" : "Name:"));
		// Enter only closes the dialog; the text is read later, in on_exit().
		field_ = entry_field(this, module.empty() ? "" : module::get_module_pretty_name(), [this] { close(); });
		add_widget(field_);
	}

	// The result names the level to go to as "module:level", or is empty when no module was made.
	std::string on_exit() override { return module_.empty() ? make_module() : rename_module(); }

private:
	// modules/<id>/ with its module.cfg over the top module and a title
	// screen made from the level template; then the stack is that module's.
	std::string make_module()
	{
		// The id becomes a directory name and the prefix of a level name, so it is checked before
		// any path is built from it. An id that already has a module directory is refused, which
		// keeps an existing module from being overwritten.
		const std::string id = field_->text();
		if(!module::is_valid_module_id(id) || !module::find_module_dir(id).empty()) {
			std::cerr << "NO MODULE MADE: \"" << id << "\" is not a free module id\n";
			return "";
		}
		variant_map_builder cfg;
		cfg.add("id", variant(id));
		cfg.add("name", variant(id));
		cfg.add("abbreviation", variant(id));
		cfg.add("version", json::parse("[1, 0, 0]", json::JSON_PARSE_PLAIN));
		std::vector<variant> dependencies;
		// The module current at this point becomes the new one's dependency, unless it is the core
		// module, which leaves the list empty. This has to be read before the reload below changes
		// the current module.
		if(module::get_module_name() != module::core_module().name) {
			dependencies.push_back(variant(module::get_module_name()));
		}
		cfg.add("dependencies", variant(&dependencies));
		variant title = json::parse_from_file("data/level/empty.cfg");
		title.add_attr_in_place(variant("id"), variant("titlescreen.cfg"));
		const std::string dir = "modules/" + id + "/";
		// For the id "caves" this writes modules/caves/module.cfg and then
		// modules/caves/data/level/titlescreen.cfg. The second write is tried only if the first
		// succeeded.
		if(!sys::write_file(dir + "module.cfg", cfg.build().write_json(true)) ||
		   !sys::write_file(dir + "data/level/titlescreen.cfg", title.write_json(true))) {
			std::cerr << "NO MODULE MADE: " << dir << " could not be written\n";
			return "";
		}
		// The module is switched first, so that the level paths are gathered with the new module
		// in place and the returned title screen can be found.
		module::reload(id);
		reload_level_paths();
		return id + ":titlescreen.cfg";
	}

	// The display name written into the module's module.cfg.
	std::string rename_module()
	{
		const std::string name = field_->text();
		const std::string dir = module::find_module_dir(module_);
		// The built-in module has no module.cfg of its own.
		if(!dir.empty() && !name.empty() && name != module::get_module_pretty_name()) {
			const std::string path = dir + "module.cfg";
			// The whole document is read and written back with one attribute replaced, so the
			// other settings of the module are kept.
			variant cfg = json::parse_from_file(path);
			cfg.add_attr_in_place(variant("name"), variant(name));
			if(!sys::write_file(path, cfg.write_json(true))) {
				std::cerr << "MODULE PROPERTIES NOT WRITTEN: " << path << "\n";
			}
			module::reload(module_);
			reload_level_paths();
		}
		// Returned whether or not the name changed, so an unchanged or empty name still leads to
		// the title screen.
		return module_ + ":titlescreen.cfg";
	}

	std::string module_;
	gui::text_editor_widget_ptr field_;
};

// The new type is a copy of the chosen type under a new id, written beside
// it.
class plain_custom_object : public custom_object_dialog
{
public:
	plain_custom_object(editor &e, const rect &area)
	    : custom_object_dialog(area.x(), area.y(), area.w(), area.h()), written_(false)
	{
		std::string base;
		const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
		// The index is checked at both ends before use: with 12 palette entries, 0 to 11 are
		// taken. Outside that the base field starts blank and the category stays empty.
		if(e.get_object() >= 0 && e.get_object() < int(palette.size())) {
			base = palette[size_t(e.get_object())].node["type"].as_string();
			category_ = palette[size_t(e.get_object())].category;
		}
		add_widget(text("New Object", 24));
		add_widget(text("Id:"));
		id_ = entry_field(this, "", [this] { confirm(); });
		add_widget(id_);
		add_widget(text("Based on:"));
		base_ = entry_field(this, base, [this] { confirm(); });
		// entry_field() focused this one too; typing should start in the id field.
		base_->set_focus(false);
		add_widget(base_);
		message_.reset(new gui::label("", white, 14));
		add_widget(message_);
	}

	// Null until confirm() has built the copy. It is also set when the write then fails, so
	// cancelled() is what tells whether a type was made.
	variant get_object() const override { return object_; }
	// Closed without a written type counts as cancelled.
	bool cancelled() const override { return custom_object_dialog::cancelled() || !written_; }

private:
	// Each failed check shows its reason and returns with the dialog still open, so the entries
	// can be corrected and confirmed again. Enter in either field comes here.
	void confirm()
	{
		const std::string id = id_->text(), base = base_->text();
		if(!module::is_valid_module_id(id)) {
			fault("The id takes letters, digits, '_' and '-'");
			return;
		}
		// The lookup gives a null pointer for an unknown type: here that means the id is free,
		// while for the base below it means there is nothing to copy.
		if(custom_object_type::get_object_path(id + ".cfg")) {
			fault("There is a type " + id + " already");
			return;
		}
		if(base.empty() || !custom_object_type::get_object_path(base + ".cfg")) {
			fault("No type " + base + " to base it on");
			return;
		}
		// A copy of the chosen type's document under the new id, beside it.
		const std::string base_path = *custom_object_type::get_object_path(base + ".cfg");
		variant doc;
		try {
			doc = json::parse_from_file(base_path);
		} catch(const json::parse_error &e) {
			fault("The type " + base + " could not be read: " + e.error_message());
			return;
		}
		doc.add_attr_in_place(variant("id"), variant(id));
		// A copied editor_info map is kept as it is, category included. Only a type without one
		// gets a new map, with the category of the palette entry selected when the dialog opened,
		// even if another base was typed since, or "custom" if there was none.
		if(!doc["editor_info"].is_map()) {
			variant_map_builder info;
			info.add("category", variant(category_.empty() ? std::string("custom") : category_));
			doc.add_attr_in_place(variant("editor_info"), info.build());
		}
		object_ = doc;
		// Keeps the directory with its slash: "a/b/ant.cfg" and the id "bee" give "a/b/bee.cfg".
		// Without a slash, rfind() returns npos, adding 1 wraps to 0, and the path is just the
		// file name.
		const std::string path = base_path.substr(0, base_path.rfind('/') + 1) + id + ".cfg";
		if(!sys::write_file(path, object_.write_json(true))) {
			fault("The type's file could not be written");
			return;
		}
		// Set before closing, because cancelled() reports true until then.
		written_ = true;
		close();
	}

	void fault(const std::string &text)
	{
		std::cerr << "NEW OBJECT: " << text << "\n";
		message_->set_text(text);
	}

	// Category of the palette entry selected at construction; empty if there was none.
	std::string category_;
	gui::text_editor_widget_ptr id_, base_;
	boost::intrusive_ptr<gui::label> message_;
	variant object_;
	bool written_;
};
} // namespace

level_properties_dialog_ptr level_properties(editor &e)
{
	return level_properties_dialog_ptr(new plain_level_properties(e));
}

stats_dialog_ptr stats(editor &e)
{
	return stats_dialog_ptr(new plain_stats(e));
}

// Needs only the module id; an empty one opens the dialog for a new module.
module_properties_dialog_ptr module_properties(editor &, const std::string &module)
{
	return module_properties_dialog_ptr(new plain_module_properties(module));
}

custom_object_dialog_ptr custom_object(editor &e, const rect &area)
{
	return custom_object_dialog_ptr(new plain_custom_object(e, area));
}

std::string choose_level(const std::string &title)
{
	const int w = graphics::screen_width(), h = graphics::screen_height();
	const boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, w, h));
	d->add_widget(text(title, 48), 10, 10);
	const std::vector<std::string> names = list_level_files();
	const boost::intrusive_ptr<gui::grid> list(new gui::grid(1));
	list->set_show_background(true);
	list->allow_selection();
	list->swallow_clicks();
	// The list starts at y = 80, so on a 600 high screen it may reach 80 + 500 = 580, which leaves
	// 20 pixels below it.
	list->set_max_height(h - 100);
	std::string chosen;
	gui::dialog *dp = d.get();
	// Captures the locals by reference, which holds because show_modal() returns before they go
	// out of scope. The grid has one column filled in the order of names, so a row number is also
	// an index into names; rows outside it are ignored.
	list->register_selection_callback([&chosen, &names, dp](int row) {
		if(row >= 0 && row < int(names.size())) {
			chosen = names[size_t(row)];
			dp->close();
		}
	});
	for(const std::string &name : names) {
		list->add_col(text(name));
	}
	d->add_widget(list, 10, 80);
	d->show_modal();
	// Empty when the dialog was cancelled or closed without a choice.
	return d->cancelled() ? std::string() : chosen;
}
} // namespace stand_in
} // namespace editor_panels
