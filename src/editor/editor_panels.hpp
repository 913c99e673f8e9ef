#pragma once
// The side panels the level editor shows beside the level: the object
// palette, the tileset palette, the property panel, the segment and layer
// panels, the hex tile panel and the code panel. The editor knows them by
// these interfaces only; the editor dialogs fill the factories with their
// own panels (editor_dialogs::install_panels(), once at start-up, before the
// first editor opens). A factory they did not fill fails an assertion that
// names its panel.

#include <functional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/dialog.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

class editor;

namespace editor_panels
{
// The object palette: shows the palette by category.
class character_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	// Rebuilds the panel (its previews follow the editor's facing).
	virtual void init() = 0;
	virtual void select_category(const std::string &category) = 0;
	// Selects a palette index in the editor and rebuilds.
	virtual void set_character(int index) = 0;
};

class tileset_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	virtual void select_category(const std::string &category) = 0;
	// Selects a tileset in the editor and rebuilds.
	virtual void set_tileset(int index) = 0;
};

// The properties of the selected objects.
class property_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	virtual void init() = 0;
	virtual void set_entity(const entity_ptr &e) = 0;
	virtual void set_entity_group(const std::vector<entity_ptr> &group) = 0;
	// The edited objects in order; the first one's variables are shown.
	virtual const std::vector<entity_ptr> &get_entity_list() const = 0;
};

class segment_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	// -1 for no segment.
	virtual void set_segment(int segment) = 0;
};

class layers_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	virtual void init() = 0;
	virtual void process() = 0;
};

class hex_tileset_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
};

// The code editor panel.
class code_panel : public gui::dialog
{
public:
	using gui::dialog::dialog;
	// Shows that document (nothing when it is already shown).
	virtual void load_file(const std::string &path, bool focus) = 0;
	virtual bool has_keyboard_focus() const = 0;
	virtual void process() = 0;
};

// The modal dialogs of the menu actions; each does its work while it is
// shown modally.
class level_properties_dialog : public gui::dialog
{
public:
	using gui::dialog::dialog;
};

class stats_dialog : public gui::dialog
{
public:
	using gui::dialog::dialog;
};

// The properties of a module: a new one, or an existing one.
class module_properties_dialog : public gui::dialog
{
public:
	using gui::dialog::dialog;
	// Writes "module.cfg" (making the module when it is new) and reloads the
	// modules; the module-qualified name of the module's title screen level,
	// "" when nothing was written.
	virtual std::string on_exit() = 0;
};

// A new object type; its file is written when the dialog is confirmed.
class custom_object_dialog : public gui::dialog
{
public:
	using gui::dialog::dialog;
	// The new type's document; its "id" names the type.
	virtual variant get_object() const = 0;
};

typedef boost::intrusive_ptr<character_panel> character_panel_ptr;
typedef boost::intrusive_ptr<tileset_panel> tileset_panel_ptr;
typedef boost::intrusive_ptr<property_panel> property_panel_ptr;
typedef boost::intrusive_ptr<segment_panel> segment_panel_ptr;
typedef boost::intrusive_ptr<layers_panel> layers_panel_ptr;
typedef boost::intrusive_ptr<hex_tileset_panel> hex_tileset_panel_ptr;
typedef boost::intrusive_ptr<code_panel> code_panel_ptr;
typedef boost::intrusive_ptr<level_properties_dialog> level_properties_dialog_ptr;
typedef boost::intrusive_ptr<stats_dialog> stats_dialog_ptr;
typedef boost::intrusive_ptr<module_properties_dialog> module_properties_dialog_ptr;
typedef boost::intrusive_ptr<custom_object_dialog> custom_object_dialog_ptr;

// Fails an assertion: the editor asked for the panel, and the editor
// dialogs were not installed.
[[noreturn]] void not_installed(const char *panel);

// A maker that fails, naming its panel: what a factory holds until the
// editor dialogs fill it.
template <typename Result, typename... Args> std::function<Result(Args...)> unfilled(const char *panel)
{
	return [panel](Args...) -> Result { not_installed(panel); };
}

// The makers of the panels and of the actions' dialogs; a default-made set
// holds none (each fails, naming its panel).
struct factories {
	std::function<character_panel_ptr(editor &)> character = unfilled<character_panel_ptr, editor &>("object palette");
	std::function<tileset_panel_ptr(editor &)> tileset = unfilled<tileset_panel_ptr, editor &>("tile palette");
	std::function<property_panel_ptr(editor &)> property = unfilled<property_panel_ptr, editor &>("property panel");
	std::function<segment_panel_ptr(editor &)> segment = unfilled<segment_panel_ptr, editor &>("segment panel");
	std::function<layers_panel_ptr(editor &)> layers = unfilled<layers_panel_ptr, editor &>("layers panel");
	std::function<hex_tileset_panel_ptr(editor &)> hex_tileset =
	    unfilled<hex_tileset_panel_ptr, editor &>("hex tile panel");
	std::function<code_panel_ptr(editor &, const rect &)> code =
	    unfilled<code_panel_ptr, editor &, const rect &>("code panel");
	std::function<level_properties_dialog_ptr(editor &)> level_properties =
	    unfilled<level_properties_dialog_ptr, editor &>("level properties dialog");
	std::function<stats_dialog_ptr(editor &)> stats = unfilled<stats_dialog_ptr, editor &>("statistics dialog");
	// The module's name, or "" for a new module.
	std::function<module_properties_dialog_ptr(editor &, const std::string &)> module_properties =
	    unfilled<module_properties_dialog_ptr, editor &, const std::string &>("module properties dialog");
	std::function<custom_object_dialog_ptr(editor &, const rect &)> custom_object =
	    unfilled<custom_object_dialog_ptr, editor &, const rect &>("new object dialog");
	// A full-screen modal list of levels under the title; the chosen level
	// file name, "" when none was chosen.
	std::function<std::string(const std::string &)> choose_level =
	    unfilled<std::string, const std::string &>("level chooser");
};
factories &get_factories();
} // namespace editor_panels
