#pragma once
// The level editor of one level file. It is opened by the level runner over
// the running game and keeps its own copy of the level beside the playing
// one; every edit goes to both. One editor exists per level file, kept in a
// registry for the whole run, so its tool, camera and choices survive
// closing and reopening.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_panels.hpp"
#include "input/key_state.hpp"
#include "level/level.hpp"
#include "objects/frame.hpp"
#include "values/variant.hpp"

class tile_map;
class editor_menu_dialog;
class editor_mode_dialog;

class editor
{
public:
	enum EDIT_TOOL {
		TOOL_ADD_RECT,
		TOOL_SELECT_RECT,
		TOOL_MAGIC_WAND,
		TOOL_PENCIL,
		TOOL_PICKER,
		TOOL_ADD_OBJECT,
		TOOL_SELECT_OBJECT,
		TOOL_EDIT_SEGMENTS,
		TOOL_EDIT_HEXES,
		NUM_TOOLS
	};
	// The icon (a GUI frame name) and the tooltip of each tool.
	static const char *const tool_icons[NUM_TOOLS];
	static const char *const tool_strings[NUM_TOOLS];

	// The editor of a level file, made on first use; its done flag cleared.
	// Opening fails (an assertion, a type error or the document reader's
	// error) when "data/editor.cfg" is malformed or names no tileset; the
	// registry then keeps nothing for the file and the next call tries again.
	static editor *get_editor(const char *level_cfg);
	static std::string last_edited_level();
	// The width of the side panel: the code panel's while open, else 180.
	static int sidebar_width();
	static int codebar_height();

	// Empties the object palette when `main` ends.
	class manager
	{
	public:
		manager() = default;
		~manager();
		manager(const manager &) = delete;
		manager &operator=(const manager &) = delete;
	};

	// One tileset of "data/editor.cfg": what the tile tools paint.
	struct tileset {
		// Appends one tileset per element of the document's "tileset".
		static void init(const variant &doc);
		explicit tileset(const variant &node);
		std::string category;
		std::string type;
		int zorder;
		int x_speed;
		int y_speed;
		bool sloped;
		variant node;
		// The picture: the element's "preview" tile layer, built on first
		// use; an empty tile layer when the element has none.
		std::shared_ptr<tile_map> preview() const;

	private:
		mutable std::shared_ptr<tile_map> preview_;
	};
	static std::vector<tileset> &all_tilesets();

	// One object of the palette.
	struct object_palette_entry {
		object_palette_entry(const std::string &type_id, const std::string &category, const variant &animation);
		variant node;
		std::string category;
		std::string help;
		entity_ptr &preview_object();
		std::shared_ptr<const frame> &preview_frame();
		variant animation;

	private:
		entity_ptr preview_object_;
		std::shared_ptr<const frame> preview_frame_;
	};
	// Built on the first call from the object types' editor information.
	static std::vector<object_palette_entry> &all_characters();

	~editor();
	editor(const editor &) = delete;
	editor &operator=(const editor &) = delete;

	// Prepares the levels and the side dialogs each time the editor opens.
	void setup_for_editing();
	void set_playing_level(level_ptr lvl);
	void toggle_active_level();
	// Restarts the playing level from the editor's copy; only while the
	// playing level is active.
	void reset_playing_level(bool keep_player = true);
	bool playing_level_active() const;

	void change_tool(EDIT_TOOL tool);
	// The tool in effect: Alt turns the tile tools and the object-adding
	// tool into the picker.
	EDIT_TOOL tool() const;
	// Places the side dialogs against the right edge of the screen.
	void position_dialogs();

	// Wraps once at each end; sets the layer's speeds in every level.
	void set_tileset(int index);
	// Wraps once at each end; stays 0 while the palette is empty.
	void set_object(int index);
	// Shows the document behind the current choice in the code panel.
	void set_code_file();

	// Thin reads for the dialogs.
	const level &get_level() const { return *lvl_; }
	level &get_level() { return *lvl_; }
	const std::vector<level_ptr> &get_level_list() const { return levels_; }
	int get_tileset() const { return cur_tileset_; }
	int get_object() const { return cur_object_; }
	bool face_right() const { return face_right_; }
	const std::string &adding_points() const { return adding_points_; }
	const std::string &filename() const { return filename_; }
	const gui::dialog *current_dialog() const { return current_dialog_; }
	const editor_mode_dialog &mode_dialog() const { return *editor_mode_dialog_; }
	const editor_menu_dialog &menu_dialog() const { return *editor_menu_dialog_; }
	const editor_panels::character_panel *character_dialog() const { return character_dialog_.get(); }
	const editor_panels::tileset_panel *tileset_dialog() const { return tileset_dialog_.get(); }
	const editor_panels::property_panel *property_dialog() const { return property_dialog_.get(); }
	const editor_panels::layers_panel *layers_dialog() const { return layers_dialog_.get(); }
	const editor_panels::segment_panel *segment_dialog() const { return segment_dialog_.get(); }
	const editor_panels::hex_tileset_panel *hex_tileset_dialog() const { return hex_tileset_dialog_.get(); }
	// Opens or closes the code panel at the right edge.
	void set_code_panel(editor_panels::code_panel_ptr panel);

	// The state the level runner reads and the other editor parts share.
	key_state key_;
	level_ptr lvl_;
	std::vector<level_ptr> levels_;
	int zoom_;
	int xpos_, ypos_;
	int anchorx_, anchory_;
	int xres_, yres_;
	int selected_entity_startx_, selected_entity_starty_;
	std::string filename_;
	std::string adding_points_;
	int tool_;
	bool done_;
	bool face_right_;
	bool upside_down_;
	int cur_tileset_;
	int cur_hex_tileset_;
	int cur_object_;
	std::vector<point> tile_selection_;
	int level_changed_;
	int selected_segment_;
	int prev_mousex_, prev_mousey_;

private:
	explicit editor(const char *level_cfg);

	boost::intrusive_ptr<editor_menu_dialog> editor_menu_dialog_;
	boost::intrusive_ptr<editor_mode_dialog> editor_mode_dialog_;
	editor_panels::character_panel_ptr character_dialog_;
	editor_panels::layers_panel_ptr layers_dialog_;
	editor_panels::property_panel_ptr property_dialog_;
	editor_panels::tileset_panel_ptr tileset_dialog_;
	editor_panels::hex_tileset_panel_ptr hex_tileset_dialog_;
	editor_panels::segment_panel_ptr segment_dialog_;
	editor_panels::code_panel_ptr code_dialog_;
	gui::dialog *current_dialog_;
};
