#pragma once
// The side panels the level editor shows beside the level: the object
// palette, the tileset palette, the property panel, the segment and layer
// panels, the hex tile panel and the code panel. The editor knows them by
// these interfaces only; the editor dialogs fill the factories with their
// own panels. Until they do, each factory makes a plain dialog of its kind
// that records what it is told, so the editor opens and runs without them.

#include <functional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/geometry.hpp"
#include "gui/dialog.hpp"
#include "objects/entity.hpp"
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

// The makers of the panels; each makes the recording panel, or the plain
// stand-in dialog of an action, at start.
struct factories {
	std::function<character_panel_ptr(editor &)> character;
	std::function<tileset_panel_ptr(editor &)> tileset;
	std::function<property_panel_ptr(editor &)> property;
	std::function<segment_panel_ptr(editor &)> segment;
	std::function<layers_panel_ptr(editor &)> layers;
	std::function<hex_tileset_panel_ptr(editor &)> hex_tileset;
	std::function<code_panel_ptr(editor &, const rect &)> code;
	std::function<level_properties_dialog_ptr(editor &)> level_properties;
	std::function<stats_dialog_ptr(editor &)> stats;
	// The module's name, or "" for a new module.
	std::function<module_properties_dialog_ptr(editor &, const std::string &)> module_properties;
	std::function<custom_object_dialog_ptr(editor &, const rect &)> custom_object;
	// A full-screen modal list of levels under the title; the chosen level
	// file name, "" when none was chosen.
	std::function<std::string(const std::string &)> choose_level;
};
factories &get_factories();

// What a recording panel was told, one line a call ("set_character 3").
const std::vector<std::string> &recorded_calls(const gui::dialog &panel);
} // namespace editor_panels
