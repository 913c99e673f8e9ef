#pragma once
// level: the running level. It holds what the level document says (tile
// layers, solid rectangles, portals, scripts, settings), every object with
// its label index, the players and the groups, and the level's solid and
// standable ground built from its tiles.
//
// Objects see the level through level_view and the path functions through
// pathfinding::level_view; the level that is current fills the current-level
// members of core_services and functions_services, so that the path
// functions find it and crash reports name it. Main thread only.

#include <boost/intrusive_ptr.hpp>

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/huge_pages.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_callable_definition.hpp"
#include "functions/path_level_view.hpp"
#include "graphics/color_utils.hpp"
#include "level/hex_layer.hpp"
#include "level/kept_object.hpp"
#include "level/level_active_choice.hpp"
#include "level/level_cycle_lists.hpp"
#include "level/level_draw.hpp"
#include "level/level_editor_view.hpp"
#include "level/level_exits.hpp"
#include "level/level_player_slots.hpp"
#include "level/level_process_key.hpp"
#include "level/level_processing_order.hpp"
#include "level/level_solid_chars.hpp"
#include "level/level_solid_map.hpp"
#include "level/level_solidity.hpp"
#include "level/level_speech_dialog.hpp"
#include "level/level_sub_levels.hpp"
#include "level/level_tile_rebuild.hpp"
#include "level/movement_script.hpp"
#include "level/screen_position.hpp"
#include "level/solid_char_index.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "object_functions/level_commands.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "scenery/background.hpp"
#include "scenery/water.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

class variant_map_builder;
class player_info;
// The processing order of one object.
struct level_process_key;
namespace game_logic
{
class formula_callable_definition;
}

class level;
typedef boost::intrusive_ptr<level> level_ptr;

class level : public pathfinding::level_view, public ::level_view, public level_commands
{
public:
	typedef level_portal portal;
	typedef level_solid_rect solid_rect;
	typedef level_sub_level sub_level_data;

	// A level from its document; the name is its id when the document names
	// none. Objects stay in their nodes until finish_loading.
	level(const std::string &name, variant node);
	// A member-wise copy with empty solid grids, not counted as live.
	level(const level &other);
	~level() override;
	level &operator=(const level &) = delete;

	// The document that reads back as this level (level/level_writing.cpp).
	variant write() const;

	// --- Loading (level/level_loading.cpp). ---
	// The second phase of loading, once after construction: cuts the
	// segments, makes the objects and resolves their references.
	void finish_loading();
	const std::map<std::string, sub_level_data> &sub_levels() const { return sub_levels_.levels; }
	const std::vector<variant> &compiled_tiles() const { return compiled_tiles_; }
	// While compiling (level_compile_utilities.cpp): records each placed
	// tile's zorder with its definition, moving tiles onto the definition's
	// copy for a second zorder, before write() gives the compiled grid.
	void record_compiled_zorders();
	int num_compiled_tiles() const { return num_compiled_tiles_; }

	// The level that is current; asking with none is a failed assertion.
	// While one is current it is the objects' current level slot and the
	// path functions' current level, and it gives the crash reports' level
	// id. The current level is held by a reference of its own, so it lives
	// while it is current: only a level owned through level_ptr may become
	// current.
	static level &current();
	// The current level, or null.
	static level *current_ptr();
	// Makes this level current: its palettes go to every animation frame
	// and, outside the editor and its video mode (level_services'
	// editor_video_mode_active), the window takes the level's x_resolution
	// and y_resolution (an unscaled window only); a later level without
	// them gives the window back the sizes it had before.
	void set_as_current_level();
	// Drops the current level's reference; the level goes when nothing else
	// holds it.
	static void clear_current_level();
	// The width of the view the level is seen in: the screen's, less the
	// editor's side panel while the level is open in the editor
	// (level_services' editor_sidebar_width).
	int view_width() const;
	// The height of that view: the screen's, less the editor's code bar
	// while the level is open in the editor (editor_codebar_height).
	int view_height() const;

	const std::string &id() const { return id_; }
	void set_id(const std::string &id) { id_ = id; }
	const std::string &title() const { return title_; }
	void set_title(const std::string &title) { title_ = title; }
	const std::string &music() const { return music_; }
	const std::vector<std::string> &preloads() const { return preloads_; }
	const std::vector<std::string> &gui_algorithm_names() const { return gui_algorithm_names_; }
	const std::vector<portal> &portals() const { return exits_.portals; }
	const portal &left_portal() const { return exits_.left; }
	const portal &right_portal() const { return exits_.right; }
	const std::vector<solid_rect> &solid_rects() const { return solidity_.rects; }
	const point &auto_move_camera() const { return auto_move_camera_; }
	const point *lock_screen() const { return lock_screen_.get(); }
	// The camera eases toward this zoom; 1 unless a script changes it.
	decimal zoom_level() const { return zoom_level_; }
	void set_zoom_level(decimal zoom) { zoom_level_ = zoom; }
	// Objects the camera keeps framed together (the script value "focus");
	// empty means follow one.
	const std::vector<entity_ptr> &focus() const { return focus_override_; }
	void set_focus(const std::vector<entity_ptr> &objects) { focus_override_ = objects; }
	bool dark() const { return dark_; }
	const graphics::color_transform &dark_color() const { return dark_color_; }
	unsigned palettes_used() const { return palettes_used_; }
	int background_palette() const { return background_palette_; }
	bool allow_touch_controls() const { return allow_touch_controls_; }
	const variant &vars() const { return vars_; }
	void set_vars(const variant &vars) { vars_ = vars; }
	const std::set<int> &layers() const { return layers_; }
	const std::vector<level_tile> &tiles() const { return tiles_; }
	const game_logic::const_formula_ptr camera_rotation() const { return camera_rotation_; }
	int xscale() const { return xscale_; }
	int yscale() const { return yscale_; }
	int x_resolution() const { return x_resolution_; }
	int y_resolution() const { return y_resolution_; }
	int segment_width() const { return segment_width_; }
	int segment_height() const { return segment_height_; }
	void set_segment_width(int width) { segment_width_ = width; }
	void set_segment_height(int height) { segment_height_ = height; }
	const std::vector<rect> &opaque_rects() const { return opaque_rects_; }

	void set_editor(bool editor = true);
	// While edited: whether the layers above zorder 999, and the background,
	// are drawn.
	bool show_foreground() const { return editor_view_.show_foreground; }
	void set_show_foreground(bool show);
	bool show_background() const { return editor_view_.show_background; }
	void set_show_background(bool show);
	// While edited: whether the editor's marks (objects stuck in the ground,
	// the highlight, the selection) and each object's label and group are
	// drawn over the level. The level renderer turns them off.
	bool show_editor_marks() const { return editor_view_.show_marks; }
	void set_show_editor_marks(bool show);
	bool editor() const { return editor_view_.active; }

	// --- Objects, players and groups (level/level.cpp; the players in
	// level/level_players.cpp, the editor's view in level/level_editor_view.cpp). ---
	void add_character(const entity_ptr &e) override;
	void add_player(const entity_ptr &e) override;
	void add_multi_player(const entity_ptr &e);
	void reset_script_player() final;
	void set_multiplayer_slot(int slot);
	void erase_char(entity_ptr e);
	// Drops the label entry and every place in the object list and empties
	// the solid cache; groups and players stay as they are.
	void remove_character(entity_ptr e) override;

	const std::vector<entity_ptr> &get_chars() const { return chars_; }
	const std::vector<entity_ptr> &chars() const override { return chars_; }
	entity_ptr get_entity_by_label(const std::string &label) const override;
	// Appends every label, in order.
	void get_all_labels(std::vector<std::string> &labels) const;
	const std::vector<entity_ptr> &new_chars() const { return new_chars_; }
	// What the processing cycle chose, and the screen area it chose by;
	// objects added while it is not empty are checked against that area.
	void set_active_chars(const std::vector<entity_ptr> &chars, const rect &screen_area);

	int add_group();
	void set_character_group(entity_ptr e, int group);
	int num_active_chars_in_group(int group) const;
	const std::vector<std::vector<entity_ptr>> &groups() const { return groups_; }

	std::vector<entity_ptr> get_characters_in_rect(const rect &r, int screen_xpos, int screen_ypos) const;
	std::vector<entity_ptr> get_characters_at_point(int x, int y, int screen_xpos, int screen_ypos) const;
	entity_ptr get_next_character_at_point(int x, int y, int screen_xpos, int screen_ypos) const;

	void editor_select_object(entity_ptr e);
	void editor_deselect_object(entity_ptr e);
	void editor_clear_selection();
	const std::vector<entity_ptr> &editor_selection() const { return editor_view_.selection; }
	// The object under the editor's mouse; null for none.
	const entity_ptr &editor_highlight() const { return editor_view_.highlight; }
	void set_editor_highlight(const entity_ptr &e);
	// Set while the editor drags the selection; each processing cycle
	// clears it at its end.
	void set_editor_dragging_objects();
	bool editor_dragging_objects() const override { return editor_view_.dragging_objects; }
	// Exchanges the object list with the given one, dropping the solid
	// cache: the editor runs its ghost objects alone this way.
	void swap_chars(std::vector<entity_ptr> &chars);
	// Takes e out of the player objects; the first one left becomes the
	// player (none when none is left).
	void remove_player(const entity_ptr &e);
	void hide_object_classification(const std::string &classification, bool hidden);
	const std::set<std::string> &hidden_object_classifications() const { return editor_view_.hidden_classifications; }

	// The difficulty objects are filtered by when a player arrives or a
	// sub-level is added: outside the editor the forced one when set, else
	// the difficulty of the player scripts see, else 0.
	int current_difficulty() const;

	// --- Tiles and solidity (level/level_solidity.cpp, level/level_tiles.cpp). ---
	bool solid(int x, int y, const surface_info **info = nullptr) const override
	{
		return solidity_.solid.pixel(x, y, info);
	}
	bool standable(int x, int y, const surface_info **info = nullptr) const override;
	bool solid(const rect &r, const surface_info **info = nullptr) const;
	bool standable(const rect &r, const surface_info **info = nullptr) const;
	bool solid(int x, int y, int w, int h, const surface_info **info) const;
	bool solid(int x, int y, int w, int h) const override { return solid(x, y, w, h, nullptr); }
	// The points are in the object's frame, mirrored when it faces left.
	bool solid(const entity &e, const std::vector<point> &points, const surface_info **info = nullptr) const override;
	bool may_be_solid_in_rect(const rect &r) const override;
	// Exact, to the pixel.
	bool may_be_ground_in_rect(const rect &r) const override;
	bool empty_area_around(const rect &r, rect *area) const override;
	// Exact, to the pixel.
	bool solid_row(int x1, int x2, int y) const override;
	// The answers of every solid() above come from the solid grid alone.
	// Every pixel of r made solid or cleared, with a plain surface. Kept
	// across tile refreshes.
	void set_solid_area(const rect &r, bool solid);
	// The tile cells of the solid region holding pixel (x, y), edge
	// neighbours only; empty when that cell has no solid pixel.
	std::vector<point> solid_tile_region_at(int x, int y) const;

	// The placed tiles at the tile grid position of pixel (x, y).
	typedef std::vector<level_tile>::const_iterator tile_iterator;
	std::pair<tile_iterator, tile_iterator> tiles_at(int x, int y) const;
	// Appends the ids of layer zorder's cells over the rectangle (corners in
	// any order), column by column; one empty id when there is no such
	// layer.
	void get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const;
	// Each visible layer's ids over the rectangle, for the layers where some
	// id is not empty.
	void get_all_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const;
	const std::map<int, tile_map> &tile_maps() const { return tile_maps_; }
	// The codes of hex layer zorder's cells at the pixels from the smaller
	// corner to the larger one inclusive, stepping 72 pixels, column by
	// column: the positions add_hex_tile_rect_vector writes, so that writing
	// the list back restores the cells. An empty code where the layer has no
	// cell; one empty code when there is no such layer.
	void get_hex_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const;
	// Each visible hex layer's codes over the rectangle, for the layers where
	// some code is not empty.
	void get_all_hex_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const;
	const std::map<int, hex_layer_ptr> &hex_maps() const { return hex_maps_; }
	const std::set<int> &hidden_layers() const { return editor_view_.hidden_layers; }

	// Rebuilds the placed tiles from the layers and refreshes; nothing while
	// frozen.
	void rebuild_tiles();
	// Calls nest; the last unfreeze rebuilds.
	void freeze_rebuild_tiles(bool freeze);
	// Rebuilds both grids from the placed tiles, the document's solid
	// rectangles and set_solid_area, re-sorts the tiles and tells every
	// object "level_tiles_refreshed".
	void refresh_tiles();

	// Solidity writers; x2 and y2 are exclusive.
	void add_solid(int x, int y, int friction, int traction, int damage, const std::string &info);
	void add_standable(int x, int y, int friction, int traction, int damage, const std::string &info);
	void add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage,
	                    const std::string &info);
	void add_tile_solid(const level_tile &t);
	int widest_tile() const { return solidity_.widest_tile; }
	int highest_tile() const { return solidity_.highest_tile; }

	// --- The views. ---
	rect dimensions() const override { return boundaries_; }
	const rect &boundaries() const final { return boundaries_; }
	void set_boundaries(const rect &r) { boundaries_ = r; }
	int cycle() const final { return cycle_; }
	const std::vector<entity_ptr> &players() const override { return player_slots_.players; }
	entity_ptr player() const override { return player_slots_.player; }
	const std::vector<entity_ptr> &get_solid_chars() const override;
	void solid_chars_near(const rect &r, std::vector<entity *> &out) const override;
	void platform_chars_near(const rect &r, std::vector<entity *> &out) const override;
	void solid_chars_meeting(const rect &r, const entity &e, std::vector<entity *> &out) const override;
	void solid_char_moved(const entity &e) override;
	// Switches the column index of solid objects off (every collision test
	// visits every solid object) or on again.
	void set_use_spatial_index(bool use);
	// Switches off (every cycle reads and sorts the processing order afresh)
	// or on again the reuse of the processing order between cycles.
	void set_reuse_processing_order(bool reuse) { order_.set_reuse(reuse); }
	const std::vector<entity_ptr> &active_chars() const override { return active_chars_; }
	bool has_character(const entity &e) const override;
	int air_resistance() const override { return air_resistance_; }
	int water_resistance() const override { return water_resistance_; }
	bool in_editor() const final { return editor_view_.active; }
	point last_draw_pixel() const override;
	const std::vector<std::string> &debug_properties() const override { return debug_properties_; }
	void set_debug_properties(const std::vector<std::string> &texts) { debug_properties_ = texts; }
	bool editor_selected(const entity &e) const override;
	const game_logic::formula_callable *script_object() const override { return this; }

	variant get_value(const std::string &key) const override;

	// --- The processing cycle (level/level_processing.cpp; the exits in
	// level/level_exits.cpp). ---
	// One frame: the displays, preloads, controls, the objects and the top
	// speech dialog, with the objects near the camera active. Dialog
	// commands run it again from inside a handler; every loop works on its
	// own copy of the lists it walks.
	void process(const screen_position &camera);
	// Chooses the objects near the camera (whole groups, once each), in
	// zorder order; objects that die when inactive leave.
	void set_active_chars(const screen_position &camera);
	void add_to_active_chars(const entity_ptr &e) { active_chars_.push_back(e); }
	// The "draw" event for every active object, in order.
	void fire_draw_event();
	void apply_controls_cycle_marker(int /*cycle*/) {}
	// The local player's information; null without a local player object.
	::player_info *player_info() const;
	int time_freeze() const { return time_freeze_; }
	void set_time_freeze(int thousandths) { time_freeze_ = thousandths; }

	// The portal to take now: a forced one first (once), then the edge
	// exits the player's body has passed, then automatic portals it meets.
	const portal *get_portal();
	void force_enter_portal(const portal &p);
	// Where a player arriving by an edge exit ("left" or "right") appears.
	point get_dest_from_str(const std::string &key) const;
	const std::string &previous_level() const { return exits_.left.level_dest; }
	const std::string &next_level() const { return exits_.right.level_dest; }
	void set_previous_level(const std::string &name);
	void set_next_level(const std::string &name);
	// A manual portal, or an active object that handles "interact" and
	// overlaps r by half the narrower width, meets r.
	bool can_interact(const rect &r) const;

	void add_speech_dialog(const speech_dialog_ptr &d) { speech_dialogs_.push_back(d); }
	void remove_speech_dialog();
	speech_dialog_ptr current_speech_dialog() const;
	// Set by the end_game command; the game loop ends the play of the level.
	bool end_game() const { return end_game_; }
	void set_end_game() { end_game_ = true; }
	bool in_dialog() const { return in_dialog_; }
	void set_in_dialog(bool value) { in_dialog_ = value; }
	void add_gui_algorithm(const gui_algorithm_ptr &d) { gui_algorithms_.push_back(d); }
	const std::vector<gui_algorithm_ptr> &gui_algorithms() const { return gui_algorithms_; }
	bool gui_event(const SDL_Event &event);
	void get_current(const entity &e, int *velocity_x, int *velocity_y) const override;
	// False without water; otherwise the water's answer.
	bool is_underwater(const rect &r, rect *water_area = nullptr, variant *water_object = nullptr) const override;

	// Begins the script of that id with the object as the targets' context;
	// an unknown id does nothing.
	void begin_movement_script(const std::string &key, entity &context) override;
	// Ends the newest running script; its objects get their handlers back.
	void end_movement_script() override;
	size_t num_active_movement_scripts() const { return active_movement_scripts_.size(); }

	// --- The script interface (level/level_script_interface.cpp). ---
	variant get_value_by_slot(int slot) const override;
	void set_value(const std::string &key, const variant &value) override;
	// Runs command objects against the level, lists element by element.
	bool execute_command(const variant &command) override;
	static const game_logic::formula_callable_definition &get_formula_definition();

	// --- Rewind backups and prediction (level/level_backup.cpp). ---
	// The level's objects at one cycle: copies that refer to each other, not
	// to the live objects.
	struct backup_snapshot {
		uint32_t rng_seed = 0;
		int cycle = 0;
		std::vector<entity_ptr> chars;
		std::vector<entity_ptr> players;
		std::vector<std::vector<entity_ptr>> groups;
		entity_ptr player;
		entity_ptr script_player;
	};
	typedef std::shared_ptr<backup_snapshot> backup_snapshot_ptr;
	// At most this many snapshots are kept; the oldest goes first.
	static const size_t MAX_BACKUPS = 250;
	// Appends a snapshot of this cycle, unless the newest already is one.
	void backup();
	// Restores the newest snapshot and drops it; nothing without one.
	void revert_to_backup();
	// Rewinds to the newest snapshot not after the cycle; never past the
	// oldest.
	void reverse_to_cycle(int cycle);
	// The oldest snapshot's cycle, or this cycle without snapshots.
	int earliest_backup_cycle() const;
	// Makes the other level continue from this level's present state.
	void transfer_state_to(level &other);
	// Runs the level ahead to the last recorded control cycle and gives the
	// object's copies through time, newest first; the level, its history and
	// the random seed are then as they were.
	std::vector<entity_ptr> predict_future(entity_ptr obj);
	// The object's copies in the snapshots (this cycle's included), newest
	// first, one per cycle, down to the lowest cycle (-1: all).
	std::vector<entity_ptr> trace_past(entity_ptr obj, int lowest_cycle);
	const std::deque<backup_snapshot_ptr> &backups() const { return backups_; }
	entity_ptr script_player() const { return player_slots_.script_player; }

	// --- Drawing (level/level_draw.cpp). ---
	// The background pass: the background over the drawing space, skipping
	// what opaque rectangles cover; without one the frame is cleared to
	// transparent black.
	void draw_background(int x, int y, int rotation) const;
	// Tile layers with objects and water interleaved by zorder, editor
	// highlights, debug overlays, foreground layers and darkness, for the
	// view (x, y, w, h).
	void draw(int x, int y, int w, int h) const;
	// Rebuilds the tile draw layers from the placed tiles; draw() does it
	// itself after a tile refresh.
	void rebuild_tile_draw_layers();
	const std::map<int, layer_blit_info> &blit_cache() const { return draw_cache_.blit; }
	const std::vector<solid_color_rect> &solid_color_rects() const { return draw_cache_.solid_color_rects; }
	std::string get_background_id() const;
	void set_background_by_id(const std::string &id);
	// Incremented by each draw(); drives the editor's pulsing.
	static int draw_count();

	// The level's water, null when it has none.
	water *get_water() const { return water_.get(); }
	water &get_or_create_water();
	water *script_water(bool create) override { return create ? &get_or_create_water() : get_water(); }
	// One cycle of the water against this level's ground.
	void process_water();

	// --- Background tile rebuild (level/level_tile_rebuild.cpp). ---
	// Requests a rebuild of the placed tiles of the layers of these zorders
	// (empty: every layer) on a worker thread; while one runs or rebuilds are
	// paused, requests are merged into one further rebuild.
	void start_rebuild_tiles_in_background(const std::vector<int> &layers);
	// Polled once per frame: when the worker has finished, swaps its tiles in
	// for those the requested layers made and refreshes.
	void complete_rebuild_tiles_in_background();
	void pause_background_tile_rebuilds();
	// Starts what is pending (everything when nothing specific is); with a
	// worker running, asks for one more rebuild after it.
	void resume_background_tile_rebuilds();
	// Counts completed background rebuilds in the process.
	static int tile_rebuild_state_id();
	const level_tile_rebuild_info &tile_rebuild_state() const { return tile_rebuild_.info(); }

	// --- Editing the tile layers (level/level_editing.cpp). ---
	// These change only the layers; the placed tiles follow with a rebuild.
	// Cells are walked column by column, as get_tile_rect reads them, and a
	// short list repeats its last id; true when a cell changed.
	bool add_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2, const std::vector<std::string> &tiles);
	void add_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string &tile);
	// Empties the rectangle on every visible layer.
	void clear_tile_rect(int x1, int y1, int x2, int y2);
	// The hex forms: one cell per 72 pixels in both directions, the larger
	// corner included; a missing hex layer is created. The cells are not
	// built until rebuild_hex_tile_layer.
	bool add_hex_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2, const std::vector<std::string> &tiles);
	void add_hex_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string &tile);
	// Empties the rectangle on every visible hex layer.
	void clear_hex_tile_rect(int x1, int y1, int x2, int y2);
	// Builds the hex layer of the first zorder listed, if there is one.
	void rebuild_hex_tile_layer(const std::vector<int> &zorders);
	// Speeds in percent of the view's movement; creates the layer if needed.
	void set_tile_layer_speed(int zorder, int x_speed, int y_speed);
	void hide_tile_layer(int zorder, bool hidden);
	// The layer the editor's drawing pulses, shown even while hidden;
	// INT_MIN for none.
	void highlight_tile_layer(int zorder);
	int highlighted_tile_layer() const { return editor_view_.highlight_layer; }
	// Adds the zorder of every placed tile to *all_layers; replaces
	// *hidden_layers by the hidden ones.
	void get_tile_layers(std::set<int> *all_layers, std::set<int> *hidden_layers = nullptr) const;
	// Rebuilds the placed tiles and solidity inside r only; nothing while
	// frozen, and no "level_tiles_refreshed".
	void rebuild_tiles_rect(const rect &r);
	void rebuild_tiles_around(int x1, int y1, int x2, int y2);
	void flip_tile_variations(int xtile, int ytile, int delta);
	// Placed tiles changed directly, without the layers.
	void add_tile(const level_tile &t);
	void remove_tiles_at(int x, int y);
	const level_tile *get_tile_at(int x, int y) const;
	// The first pattern variation count above 1 at the tile cell, else 1.
	int variations(int xtile, int ytile) const;

	// --- Sub-levels and shifting (level/sub_level.cpp). ---
	// Brings the named sub-level in at (x, y): its offset from its base
	// becomes (x, y) minus the base, and with add_objects copies of its
	// objects, with new labels, join this level and hear "start_level". An
	// active sub-level activated with add_objects is deactivated first.
	void add_sub_level(const std::string &name, int x, int y, bool add_objects) override;
	// Takes back its copies that are not active now and rebuilds the solid
	// grids from the sub-levels still active.
	void remove_sub_level(const std::string &name) override;
	// Moves every object, the boundaries, the active sub-levels and the
	// camera by the offset; each object hears "cosmic_shift".
	void shift_level_position(int xoffset, int yoffset);
	// Puts e at pixel (x, y), settled out of solid ground, and moves its
	// position-valued editor variables along; false, leaving e at its old
	// whole-pixel position, when it cannot be settled there.
	bool relocate_object(const entity_ptr &e, int x, int y);
	// The solid and standable grids become the union of the active
	// sub-levels' grids at their offsets.
	void merge_sub_level_solidity();
	// Adds the active sub-levels' grids to the level's (a tile refresh keeps
	// their ground this way).
	void add_sub_level_solidity();

	// What the object functions do to the level.
	void add_object_to_level(const entity_ptr &e) override;
	void remove_object_from_level(const entity_ptr &e) override;
	entity_ptr object_with_label(const std::string &label) const override;
	int create_group() override;
	void move_to_group(const entity_ptr &e, int group) override;
	int active_objects_in_group(int group) const override;
	bool rect_is_solid(const rect &r) const override;
	bool rect_is_standable(const rect &r) const override;
	void set_area_solidity(const rect &r, bool solid) override;
	void tile_definitions_at(int x, int y, std::vector<const level_object *> &out) const override;
	void request_teleport(const teleport_request &request) override;
	void shift_whole_level(int dx, int dy) override;
	void enter_title_screen_of_new_modules() override;

protected:
	// For levels that stand in a processing cycle of their own.
	void set_cycle(int cycle) { cycle_ = cycle; }
	// Asks for a level to be made ready ahead of need.
	virtual void preload(const std::string &name);

private:
	// The named steps of the level's longer operations, each defined in the
	// file of its operation: one choice of active objects
	// (level_active_choice.cpp), one cycle's pass over its objects
	// (level_processing.cpp), reading the document (level_loading.cpp),
	// writing it (level_writing.cpp).
	struct choice_pass;
	struct cycle_steps;
	struct reading_steps;
	struct writing_steps;

	// Points the objects' kept answers at this level's members, and starts
	// a count of its labels of its own.
	void keep_answers();
	// The window sizes for this level as the current one.
	void apply_window_resolution() const;
	// set_active_chars, giving the sum of the whole-pixel positions of the
	// objects that stay, read in the same pass.
	int choose_active_chars(const screen_position &camera);
	void read_tiles(const variant &node);
	// Fills the reserved slots from *slot on with the node's tiles.
	void read_compiled_tiles(const variant &node, std::vector<level_tile>::iterator &slot);
	void load_character(const variant &node);
	// The levels the document names in "sub_levels" (sub_level.cpp);
	// loading are the names of the levels being built, outermost first,
	// which none may name again.
	void load_sub_levels(const variant &node, const std::vector<std::string> &loading);
	// Cuts the level into segments that become its sub-levels
	// (sub_level.cpp); their areas in creation order.
	std::vector<rect> cut_segments();
	// The compiled tile nodes and opaque rectangles of the level compiler.
	void write_compiled(variant_map_builder &res) const;

	// platform_chars_near past its answer for a level without platform
	// objects, which stays short without this.
	void platform_chars_in_index(const rect &r, std::vector<entity *> &out) const;
	// Takes an object out of the label index (only when the entry is that
	// object) and out of its group.
	void drop_label_and_group(const entity_ptr &e);
	void sort_tiles();

	// --- The player slots (level/level_players.cpp). ---
	level_player_slots player_slots_;

	// --- The editor's view of the level (level/level_editor_view.cpp). ---
	level_editor_view editor_view_;

	std::string id_;
	std::string music_;
	std::string replay_data_;
	int cycle_ = 0;
	int time_freeze_ = 0;
	bool in_dialog_ = false;
	int x_resolution_ = 0, y_resolution_ = 0;
	variant vars_;
	std::string title_;
	rect boundaries_;

	level_solidity solidity_;

	std::vector<level_tile> tiles_;
	mutable std::vector<level_tile> tiles_by_position_;
	std::set<int> layers_;
	std::vector<rect> opaque_rects_;

	std::vector<entity_ptr> chars_;
	std::vector<entity_ptr> active_chars_, new_chars_;
	// What the choice of active objects keeps of each object of chars_
	// between choices (see level_active_choice.hpp).
	level_active_choice choice_;
	void object_changed(const entity &e) override;
	// The objects of chars_ with a body or platform shape.
	mutable level_solid_chars solid_chars_;
	// A hash table: loading and spawning add to it in constant time, and
	// the cycle asks it only after a label has gone (see has_label).
	std::unordered_map<std::string, entity_ptr> chars_by_label_;
	// Changed whenever an entry of chars_by_label_ may have gone (an added
	// entry leaves a label found still found; see has_label); a level and a
	// copy of it each start with a count of their own.
	uint64_t labels_version_ = 0;
	void labels_changed();
	std::vector<variant> vod_chars_;
	variant serialized_objects_;
	std::vector<variant> compiled_tiles_;
	int num_compiled_tiles_ = 0;
	std::vector<std::vector<entity_ptr>> groups_;
	rect active_area_;

	// --- The exits (level/level_exits.cpp). ---
	level_exits exits_;

	// The background as its document value (an id text or a node); the
	// background itself is loaded on first drawing.
	variant background_;
	mutable background_ptr background_obj_;
	point background_offset_;
	water_ptr water_;
	// Formula texts whose values objects draw beside themselves.
	std::vector<std::string> debug_properties_;
	std::map<int, tile_map> tile_maps_;
	int xscale_ = 100, yscale_ = 100;
	// The hex layers by zorder; copies of the level share them.
	std::map<int, hex_layer_ptr> hex_maps_;

	bool dark_ = false;
	graphics::color_transform dark_color_;
	point auto_move_camera_;
	int air_resistance_ = 20, water_resistance_ = 100;
	game_logic::const_formula_ptr camera_rotation_;
	std::string camera_rotation_text_;
	bool end_game_ = false;
	std::vector<std::string> preloads_;
	std::map<std::string, movement_script> movement_scripts_;
	std::shared_ptr<point> lock_screen_;
	decimal zoom_level_ = decimal::from_int(1);
	int tiles_freeze_count_ = 0;
	std::vector<std::string> gui_algorithm_names_;
	unsigned palettes_used_ = 0;
	int background_palette_ = -1;
	int segment_width_ = 0, segment_height_ = 0;

	// --- The sub-levels (level/sub_level.cpp). ---
	level_sub_levels sub_levels_;
	bool allow_touch_controls_ = true;

	// --- The processing cycle (level/level_processing.cpp). ---
	void do_processing(const screen_position &camera);
	// Whether some object of the level has e's label; as chars_by_label_'s
	// count, but mostly one comparison, made here, also in cycles that add
	// objects.
	bool has_label(const entity &e) const { return e.label_found_at(labels_version_) || find_label(e); }
	// has_label when the object holds no note for the current labels.
	bool find_label(const entity &e) const;
	// The start events have been fired (set before firing them, so that a
	// nested cycle run from one of their handlers does not fire them again).
	bool start_events_fired_ = false;
	// The handlers the last cycle past its budget skipped, as reported, and
	// the cycles since that skipped the same ones (reported as a count once
	// that changes).
	std::string skipped_reported_;
	int skipped_repeats_ = 0;
	std::vector<entity_ptr> chars_immune_from_freeze_;
	std::vector<entity_ptr> focus_override_;
	std::deque<speech_dialog_ptr> speech_dialogs_;
	std::vector<gui_algorithm_ptr> gui_algorithms_;
	std::vector<active_movement_script_ptr> active_movement_scripts_;
	level_cycle_lists cycle_lists_;
	// The order the cycle processes the active objects in.
	level_processing_order order_;

	// --- Drawing (level/level_draw.cpp). ---
	void draw_layer(int zorder, int x, int y, int w, int h) const;
	// The active sub-levels' own tiles of the layer, each at its offset.
	void draw_sub_level_layers(int zorder, int x, int y, int w, int h) const;
	void draw_object(const entity &e, int x, int y) const;
	// The editor's marks over the drawn objects of the view: objects stuck
	// in the ground, the highlighted object and the selection.
	void draw_editor_highlights(int x, int y, const rect &view) const;
	void draw_debug_solid(int x, int y, int w, int h) const;
	void draw_darkness(int x, int y, int w, int h) const;
	tile_draw_cache draw_cache_;

	// --- Rewind backups. ---
	// Into the given snapshot's storage when nothing else holds it.
	backup_snapshot_ptr make_snapshot(backup_snapshot_ptr reuse = backup_snapshot_ptr()) const;
	void restore_from_backup(const backup_snapshot &snapshot);
	// Releases the references among a dropped snapshot's copies, except
	// those of the objects kept.
	static void discard_snapshot(const backup_snapshot &snapshot, const std::vector<entity_ptr> &kept = {});
	// Oldest first, one per cycle at the end.
	std::deque<backup_snapshot_ptr> backups_;

	// Copies are not live levels.
	bool live_ = false;
	// The background tile rebuild; joins a running worker on destruction.
	level_tile_rebuild_slot tile_rebuild_;
};

// Makes a level current for its lifetime and then the one that was current
// before, which it keeps alive meanwhile; with none before, no level is
// current afterwards.
class current_level_scope
{
public:
	explicit current_level_scope(level *lvl);
	~current_level_scope();
	current_level_scope(const current_level_scope &) = delete;
	current_level_scope &operator=(const current_level_scope &) = delete;

private:
	level_ptr previous_;
};

// Every level built from a document and still alive.
std::set<level *> &get_all_levels_set();
