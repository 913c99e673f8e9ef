#pragma once
// The level editor of one level file. It is opened by the level runner over
// the running game and keeps its own copy of the level beside the playing
// one; every edit goes to both. One editor exists per level file, kept in a
// registry for the whole run, so its tool, camera and choices survive
// closing and reopening.

#include <functional>
#include <memory>
#include <stack>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <boost/function.hpp>

#include "core/geometry.hpp"
#include "editor/editor_panels.hpp"
#include "gui/dialog.hpp"
#include "input/key_state.hpp"
#include "level/level.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "tiles/tile_map.hpp"
#include "values/variant.hpp"

class tile_map;
class editor_menu_dialog;
class editor_mode_dialog;
class external_text_editor;
class stats_download;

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
	// Closes every editor and forgets "data/editor.cfg", its tilesets, the
	// object palette, the editor scripts and the window size the first
	// editor chose: the next editor opened reads and chooses them again, as
	// the first of a run does.
	static void close_all();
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

	// Wraps once at each end; sets the layer's speeds in every level.
	void set_tileset(int index);
	// Wraps once at each end; stays 0 while the palette is empty.
	void set_object(int index);
	// Shows the document behind the current choice in the code panel.
	void set_code_file();

	// --- Frame processing and input (editor_frame.cpp). ---
	// The per-frame step, before the game logic.
	void process();
	// One input event; true when the editor claimed it. With swallowed set
	// only the code panel sees it.
	bool handle_event(const SDL_Event &event, bool swallowed);
	void set_pos(int x, int y);
	// The arrow keys move the camera while the game is paused.
	void handle_scrolling();
	// The zoom steps 1, 2, 4 and 8 (level pixels per drawing pixel).
	void zoom_in();
	void zoom_out();
	// Whether a text field of the editor holds the keyboard.
	bool has_keyboard_focus() const;
	// Takes the ghosts out of the active level; the list stays.
	void remove_ghost_objects();
	// Reads the window's mouse and button mask as SDL_GetMouseState does;
	// empty means SDL's. Tests put a mouse of their own here.
	static std::function<int(int *, int *)> &mouse_reader();

	// --- Mouse tools (editor_mouse.cpp). ---
	// The edges of the level boundaries being dragged: set by a press near
	// an edge, cleared by the next release.
	struct boundary_drag {
		bool left = false, right = false, top = false, bottom = false;
		bool any() const { return left || right || top || bottom; }
	};
	static boundary_drag &resizing_boundaries();
	// The edges of r that (x, y) lies within 6 x zoom level pixels of, each
	// edge's band reaching as far past its ends.
	static boundary_drag edges_near(const rect &r, int x, int y, int zoom);
	// bounds with the dragged edges moved to the snapped (x, y), grown to
	// whole segments of the active level.
	rect dragged_boundaries(const rect &bounds, int x, int y) const;
	// The cells under a rectangle of level pixels become the selection (Shift
	// adds to it); a click of at most 8 pixels adds none. One step.
	void select_tile_rect(int x1, int y1, int x2, int y2);

	// --- Tile commands (editor_tiles.cpp). Each is one step in every level.
	typedef std::vector<point> tile_selection;
	// Corners in level pixels, in any order; the level widens them to cells.
	void add_tile_rect(int zorder, const std::string &tile_id, int x1, int y1, int x2, int y2);
	// With the current tileset, shifted by its layer's parallax.
	void add_tile_rect(int x1, int y1, int x2, int y2);
	// Empties the rectangle in every visible layer, shifted by the current
	// tileset's parallax.
	void remove_tile_rect(int x1, int y1, int x2, int y2);
	// The current hex tile type over the hex layer; nothing while there is
	// no hex tile type.
	void add_hex_tile_rect(int x1, int y1, int x2, int y2);
	void remove_hex_tile_rect(int x1, int y1, int x2, int y2);
	// Shows the rectangle being dragged from the anchor to the mouse
	// (drawing pixels), outside the history.
	void preview_tile_rect(int mousex, int mousey);
	void set_selection(const tile_selection &selection);
	const tile_selection &get_selection() const { return tile_selection_; }
	// Wraps once at each end of the hex tile types the editor offers.
	void set_hex_tileset(int index);
	int get_hex_tileset() const { return cur_hex_tileset_; }

	// The facing of the objects placed from now on.
	void toggle_facing();

	// --- Menu actions (editor_actions.cpp). ---
	// Pauses or resumes the running game, when a game is running.
	void toggle_pause() const;
	// Opens or closes the code panel, or hands the selected object's
	// document to the external text editor.
	void toggle_code();
	// The document of the last selected object's type (its outer type's
	// for a nested one), reported on standard error; "" with the reason
	// reported when nothing is selected or the document is not found.
	std::string selected_type_document() const;
	// What is wrong with a name typed for a new level: an optional loaded
	// module, ':', then letters, digits, '_' and '-' followed by ".cfg".
	// "" for a good name.
	static std::string new_level_name_fault(const std::string &name);
	// The modal dialog of File's "Create New Object...".
	void create_new_object();
	// Starts downloading the level's published statistics on a worker;
	// the editor shows "Downloading..." until it ends and then says how it
	// went. One download at a time.
	void refresh_stats();
	// Leaves this editor for the level of that name: the level runner opens
	// it after the event.
	void request_level(const std::string &name);
	// The level files opened in the editor this run, sorted.
	static std::vector<std::string> edited_levels();
	editor_menu_dialog &menu_dialog() { return *editor_menu_dialog_; }
	editor_mode_dialog &mode_dialog() { return *editor_mode_dialog_; }

	// --- Undo and redo (editor_undo.cpp). ---
	enum { COMMAND_KIND_DRAG_OBJECT = 1 };
	struct executable_command {
		boost::function<void()> redo_action;
		boost::function<void()> undo_action;
		int kind;
		// Unique for the run: the history's position is its top command's.
		unsigned generation;
	};
	// Runs redo and records the pair; the redo stack empties.
	void execute_command(const boost::function<void()> &redo, const boost::function<void()> &undo, int kind = 0);
	// An edit made through one control of a side panel, recorded as
	// execute_command does. Edits through the same control one after
	// another, with nothing recorded between them (the keystrokes of one
	// text, the moves of one slider), stay one command: it redoes the last
	// of them and undoes to what the first found. `control` names the
	// control for as long as it is shown; an empty name never merges.
	void execute_panel_command(const std::string &control, const boost::function<void()> &redo,
	                           const boost::function<void()> &undo);
	void undo_command();
	void redo_command();
	// Groups nest; each end merges what its group recorded into one command
	// and must match one begin.
	void begin_command_group();
	void end_command_group();
	// The generation of the newest command on the undo stack; 0 for none.
	unsigned history_position() const;
	// Whether the level differs from what was last saved: edits outside the
	// history raised the change counter, or the history moved since.
	bool has_unsaved_changes() const;

	// Runs a list of actions in order.
	static void execute_functions(const std::vector<boost::function<void()>> &actions);

	// --- Editing commands (editor_commands.cpp). ---
	// The multiple of 32 at or below v: the grid objects snap to.
	static int snap32(int v);
	typedef std::vector<boost::function<void()>> action_list;
	// Sets a variable of e in lvl, making lvl current while it runs.
	// Outside a command (the property panel's road) the change counter rises.
	void mutate_object_value(level_ptr lvl, entity_ptr e, const std::string &key, variant value);
	// Actions setting obj's variable attr in every level.
	void generate_mutate_commands(entity_ptr obj, const std::string &attr, const variant &value, action_list &undo,
	                              action_list &redo);
	// Adds a copy of obj to every level as one step, when obj can be placed
	// in the active level; a player object replaces each level's player, or
	// with Shift joins the players.
	void add_object(entity_ptr obj);
	void delete_selected_objects();
	// The objects whose midpoint lies in the rectangle (corners inclusive,
	// level pixels), and the points of the shown object's "points"
	// variables inside it, go in one step.
	void remove_objects_in_rect(int x1, int y1, int x2, int y2);
	// One step of dragging the selection; the mouse in drawing pixels.
	void drag_selected_objects(int mousex, int mousey);
	// Starts a drag of the selection from the highlighted object.
	void begin_object_drag();
	void duplicate_selected_objects();
	void group_selection();

	// --- Object variable handles and the overlay (editor_handles.cpp,
	// editor_drawing.cpp). ---
	// The overlay over the drawn level: neighbours, the placing ghost, the
	// dragged rectangle, handles, grid, boundaries, segments, the tile
	// selection, the mouse position, then the dialogs.
	void draw_gui() const;
	// The display flags of the View menu, shared by every editor: whether
	// the overlay draws its 32-pixel grid (shown at start), and the stats
	// flag, which only the menu's own label reads (off at start).
	static bool &show_grid();
	static bool &show_stats();
	// Ctrl held, as every editor part reads it: from the text editor's
	// modifier source, SDL's state when that is empty. The tool palette
	// asks it too.
	static bool ctrl_held();
	// Milliseconds for the moving dashes of the selection outline; empty
	// means SDL's ticks. Tests put a clock of their own here.
	static std::function<unsigned()> &overlay_clock();

	// --- Saving (editor_saving.cpp). ---
	// Writes the editor's own copy; the change counter clears only when the
	// write succeeded. False, with the failure shown, when it did not.
	bool save_level();
	// Saves under a new, module-qualified name and moves the editor there;
	// false when the user declined to overwrite another level or the write
	// failed.
	bool save_level_as(const std::string &fname);
	// Asks whether to save when there are unsaved changes; true when the
	// caller may go on: after "Yes" (saved), "No" or Escape (not saved);
	// false after "Cancel". A request to close the window while it asks
	// leaves without saving (the request stays queued, to end the run).
	//
	// Asked to end by the system (SIGTERM) it asks nothing: unsaved changes
	// go to a recovery copy beside the level file, never over it, and the
	// caller may go on.
	bool confirm_quit(bool allow_cancel = true);
	void quit();
	// A modal question with a button per answer: the answer's index, or -1
	// when it was cancelled (Escape, or the window asked to close: that
	// request is queued again).
	static int ask(const std::string &question, const std::vector<std::string> &answers);
	// Where a level of that name is written.
	static std::string level_save_path(const std::string &name);
	// Where New Level makes a level of that name: as level_save_path, but
	// with the save-to-preferences option into the user data of the module
	// the name gives (the top module when it gives none).
	static std::string new_level_save_path(const std::string &name);

	// Thin reads for the dialogs.
	const level &get_level() const { return *lvl_; }
	level &get_level() { return *lvl_; }
	const std::vector<level_ptr> &get_level_list() const { return levels_; }
	int get_tileset() const { return cur_tileset_; }
	int get_object() const { return cur_object_; }
	bool face_right() const { return face_right_; }
	const std::string &adding_points() const { return adding_points_; }
	// Points added by clicking go to that variable of the shown object; ""
	// ends the mode. The property panel is rebuilt.
	void start_adding_points(const std::string &name);
	// A change made outside the undo history that still needs saving.
	void mark_level_changed() { ++level_changed_; }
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

	// The view: the level point at the top-left, the zoom, and the editor's
	// screen size from "data/editor.cfg" (0 when it gives none).
	int zoom() const { return zoom_; }
	int xpos() const { return xpos_; }
	int ypos() const { return ypos_; }
	int xres() const { return xres_; }
	int yres() const { return yres_; }
	// Set to leave the editor: the level runner closes it when it finds it.
	bool done() const { return done_; }
	// Counts the changes since the last save; the level runner redraws what
	// it keeps of the level when it moves.
	int level_changed() const { return level_changed_; }
	// The tool the user chose, whatever Alt makes of it.
	EDIT_TOOL chosen_tool() const { return EDIT_TOOL(tool_); }
	// The segment the segment tool chose; -1 for none.
	int selected_segment() const { return selected_segment_; }
	// Whether a rectangle is being dragged out with the mouse.
	bool drawing_rect() const { return drawing_rect_; }
	const std::vector<entity_ptr> &ghost_objects() const { return ghost_objects_; }
	const std::shared_ptr<external_text_editor> &external_code_editor() const { return external_code_editor_; }
	// The commands that undo and redo can run, and whether a command group
	// is open.
	size_t undo_depth() const { return undo_.size(); }
	size_t redo_depth() const { return redo_.size(); }
	bool command_group_open() const { return !undo_commands_groups_.empty(); }

private:
	explicit editor(const char *level_cfg);
	// Moves this editor in the registry to the id, which becomes the level
	// last edited.
	void register_as(const std::string &id);
	// Offers the event to the dialogs, then to the handlers.
	bool dispatch_event(const SDL_Event &event, bool swallowed);
	// Runs the newest command of one stack back or again and moves it to
	// the other.
	void move_command(std::vector<executable_command> &from, std::vector<executable_command> &to, bool undo);
	// Each level's object with obj's label; none for a null or spawned obj.
	std::vector<std::pair<level_ptr, entity_ptr>> command_targets(const entity_ptr &obj) const;
	// Places the side dialogs against the right edge of the screen.
	void position_dialogs();

	// Input (editor_frame.cpp, editor_keys.cpp).
	// The modifier keys held, as the text editor's modifier source gives
	// them (SDL's state when the source is empty): every editor part asks
	// these (Ctrl: see the public ctrl_held).
	static bool shift_held();
	static bool alt_held();
	// The mouse in drawing pixels; the low eight bits of the button mask.
	static int get_mouse_state(int *x, int *y);
	// The key and mouse handlers; they never claim an event.
	void handle_key_press(const SDL_KeyboardEvent &event);
	void handle_mouse_button_down(const SDL_MouseButtonEvent &event);
	void handle_mouse_button_up(const SDL_MouseButtonEvent &event);
	// The copies of the object under the mouse, run each frame.
	void process_ghost_objects();
	// The flip of the objects placed from now on.
	void toggle_upside_down();
	// The steps of keys (editor_keys.cpp): the selected objects moved by
	// some level pixels, as one step; the lowest of them lifted above the
	// rest ("=", raise) or the highest sunk below them ("-"), as one step;
	// the camera on the first object stuck in the level (C).
	void nudge_selected_objects(const point &by);
	void restack_selected_objects(bool raise);
	void centre_on_colliding_object();

	// Tile commands (editor_tiles.cpp), each one step in every level.
	// The solid region at the point becomes the selection (with Ctrl, joins it).
	void select_magic_wand(int x, int y);
	void delete_selected_tiles();
	// Moves the selected cells' tiles, and the selection, by whole cells.
	void move_selected_tiles(int dx, int dy);

	// Object commands (editor_commands.cpp).
	// The per-level primitives the commands are made of; each makes its
	// level current while it runs.
	void add_object_to_level(level_ptr lvl, entity_ptr e);
	void add_multi_object_to_level(level_ptr lvl, entity_ptr e);
	void remove_object_from_level(level_ptr lvl, entity_ptr e);
	void move_object(level_ptr lvl, entity_ptr e, int x, int y);
	// Actions removing obj and the objects it spawned from every level.
	void generate_remove_commands(entity_ptr obj, action_list &undo, action_list &redo);
	void move_object_by(entity_ptr e, int dx, int dy);
	// Appends the anchor to the list of the variable being given points.
	void add_point();

	// Saving (editor_saving.cpp).
	// Writes the level as edited to a new file beside the level's own
	// ("<file>.recovery", or with a number after it when that is taken) and
	// says where; the level file is left as it was. False when it could not.
	bool save_recovery_copy();
	// The level document save_level writes: the editor's own copy as edited
	// (without ghost objects and the cycle), under the editor's file name.
	variant document_to_save();

	// The object steps of the mouse handlers (editor_objects.cpp).
	// The press of the object tools; true when it ended there (a handle
	// took it).
	bool object_press(const SDL_MouseButtonEvent &e);
	// The end of every press that did not end earlier.
	void object_press_tail(const SDL_MouseButtonEvent &e);
	// The release of the object tools at (x, y), level pixels.
	void object_release(const SDL_MouseButtonEvent &e, int x, int y);
	// A press while a variable is given points; true when it ended there.
	bool points_adding_press(const SDL_MouseButtonEvent &e);
	bool variable_handle_dragged() const;
	void commit_variable_handle_drag();

	// The tool steps of the mouse handlers (editor_mouse.cpp).
	// The press of the tile tools; false when an object press ended it.
	bool tile_tools_press(const SDL_MouseButtonEvent &e);
	// The segment tool's press of the button.
	void segment_press(int button);
	// True when it found something to pick.
	bool picker_press();
	void finish_boundary_resize(int x, int y);
	void finish_tile_rect(int button, int x, int y);
	// The frame's part of a pencil or hex stroke while a button is held:
	// each new mouse position is painted as the press did. The mouse in
	// drawing pixels.
	void stroke_step(int mousex, int mousey, int buttons);
	// One point of a pencil or hex stroke, added (the left button) or
	// removed.
	void paint_stroke_point(bool hexes, bool add, const point &p);
	// Adds the link from one segment to another, or takes it away, in every
	// level as one step.
	void toggle_segment_link(int from, int to);

	// A new object of the palette's current type at the anchor.
	void place_object();
	// The object the property panel shows first, whose handles are drawn
	// and pressed; null for none.
	entity_ptr edited_object() const;
	// True when the anchor lies on a handle of the edited object: the press
	// starts its drag, or with the right button removes a point.
	bool variable_handle_press(const SDL_MouseButtonEvent &e);
	// The dragged handle's value follows the mouse (drawing pixels).
	void drag_variable_handle(int mousex, int mousey);
	// Parts of the overlay; the mouse at a level position.
	void draw_variable_handles(int mousex, int mousey) const;
	void draw_boundaries(int mousex, int mousey) const;
	// Outlines the tile selection moved by (xoffset, yoffset) level pixels.
	void draw_selection(int xoffset, int yoffset) const;
	// The overlay's other parts (editor_drawing.cpp). In level coordinates:
	// the names of the neighbouring levels beside the boundaries, and the
	// ghosts of the object or hex tile a click would place. In drawing
	// coordinates: the chosen segment and the segments after it, the
	// mouse's level position, and the dialogs.
	void draw_neighbour_levels() const;
	void draw_placing_ghosts(EDIT_TOOL current, int mousex, int mousey) const;
	void draw_selected_segment() const;
	void draw_mouse_position(EDIT_TOOL current, int mousex, int mousey) const;
	void draw_dialogs() const;

	// Tests set up states the editor's own operations cannot reach (an index
	// past the palette, a history emptied between cases) through this.
	friend struct editor_test_access;

	// The levels and the file: the active level, then the editor's own copy
	// and the playing level; the file name; the change counter; the exit flag.
	level_ptr lvl_;
	std::vector<level_ptr> levels_;
	std::string filename_;
	int level_changed_ = 0;
	bool done_ = false;

	// The view (editor_frame.cpp): the camera, the zoom, the keys that
	// scroll it, the mouse of the previous frame, the editor's screen size.
	key_state key_;
	int zoom_ = 1;
	int xpos_ = 0, ypos_ = 0;
	int prev_mousex_ = -1, prev_mousey_ = -1;
	int xres_ = 0, yres_ = 0;

	// The tools and their strokes (editor_mouse.cpp, editor_objects.cpp,
	// editor_tiles.cpp): the chosen tool and what it places, where the drag
	// began, what is selected, and what a stroke painted.
	int tool_ = TOOL_ADD_RECT;
	bool face_right_ = true;
	bool upside_down_ = false;
	int cur_tileset_ = 0;
	int cur_hex_tileset_ = 0;
	int cur_object_ = 0;
	std::string adding_points_;
	int anchorx_ = 0, anchory_ = 0;
	int selected_entity_startx_ = 0, selected_entity_starty_ = 0;
	std::vector<point> tile_selection_;
	int selected_segment_ = -1;
	bool drawing_rect_ = false;
	bool dragging_ = false;
	// A pencil or hex stroke is being painted; it adds tiles (its press was
	// the left button) or removes them.
	bool stroking_ = false;
	bool stroke_adds_ = true;
	// The level pixels painted in the current stroke of each tool.
	std::vector<point> pencil_stroke_points_, hex_stroke_points_;
	std::vector<entity_ptr> ghost_objects_;
	// The rectangle shown while it is dragged; never in the history.
	std::unique_ptr<executable_command> rect_preview_command_;
	// The cells of the last preview; emptied when a rectangle drag begins.
	rect last_preview_tile_rect_;
	// Set once the current drag of the selected objects recorded its first
	// step, which each later step of that drag replaces (editor_commands.cpp).
	bool object_drag_recorded_ = false;
	// The drag of a handle of the edited object (editor_handles.cpp): the
	// variable, null while no handle is dragged; its type's editor
	// information, which keeps the variable alive should the type be
	// reloaded during the drag; the value at the press, and the point of a
	// points list being dragged.
	struct handle_drag {
		const editor_variable_info *variable = nullptr;
		const_editor_entity_info_ptr owner;
		variant start_value;
		int point_index = -1;
	};
	handle_drag handle_drag_;

	// The history (editor_undo.cpp).
	std::vector<executable_command> undo_, redo_;
	// The control of the last panel command and that command's generation.
	std::string panel_command_control_;
	unsigned panel_command_generation_ = 0;
	std::stack<int> undo_commands_groups_;
	// The history position of the last successful save.
	unsigned saved_position_ = 0;

	// From the "code_editor" settings; null without them.
	std::shared_ptr<external_text_editor> external_code_editor_;

	boost::intrusive_ptr<editor_menu_dialog> editor_menu_dialog_;
	boost::intrusive_ptr<editor_mode_dialog> editor_mode_dialog_;
	editor_panels::character_panel_ptr character_dialog_;
	editor_panels::layers_panel_ptr layers_dialog_;
	editor_panels::property_panel_ptr property_dialog_;
	editor_panels::tileset_panel_ptr tileset_dialog_;
	editor_panels::hex_tileset_panel_ptr hex_tileset_dialog_;
	editor_panels::segment_panel_ptr segment_dialog_;
	editor_panels::code_panel_ptr code_dialog_;
	gui::dialog *current_dialog_ = nullptr;
	// While above 0, the actions of a command are running.
	int in_command_ = 0;
	// The statistics download running; null for none.
	std::unique_ptr<stats_download> stats_download_;
	// Says how the download went once it has ended.
	void finish_stats_download();
};
