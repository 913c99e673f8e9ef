// Loading a level: the document of a name (an older saved game replaced by
// its level's document), the settings, tiles and solidity read from it, the
// sub-levels it names, and the second phase that cuts the segments and
// makes the objects.

#include "level/level.hpp"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/string_expression.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "input/controls.hpp"
#include "level/hex_layer.hpp"
#include "level/level_draw.hpp"
#include "level/level_files.hpp"
#include "level/level_load_progress.hpp"
#include "level/level_process_key.hpp"
#include "level/level_solid_map.hpp"
#include "level/level_speech_dialog.hpp"
#include "level/movement_script.hpp"
#include "net/stats.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/player_info.hpp"
#include "scenery/water.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/geometry_values.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace
{
// Optional text keys: absent is empty, any other kind is a type error.
std::string optional_string(const variant &node, const char *key)
{
	return node[key].as_string_or_default("");
}

} // namespace

// --- Loading: the document of a name and the chain of levels being built. ---
namespace
{
// The names of the levels under construction, outermost first: a level
// whose sub-levels lead back to it would otherwise recurse without end.
std::vector<std::string> &levels_under_construction()
{
	static std::vector<std::string> names;
	return names;
}

class construction_scope
{
public:
	explicit construction_scope(const std::string &name) { levels_under_construction().push_back(name); }
	~construction_scope() { levels_under_construction().pop_back(); }
	construction_scope(const construction_scope &) = delete;
	construction_scope &operator=(const construction_scope &) = delete;
};

// The document to build the level from: the one given, or the one its name
// reads. A saved game of another engine version is replaced by the document
// of the level it names, keeping only its first player (*saved_player) and
// its serialized objects, which win over the level's on equal keys.
variant level_document(const std::string &name, variant node, variant *saved_player)
{
	if(node.is_null()) {
		node = load_level_document(name);
	}
	ASSERT_MSG(!node.is_null(), "LOAD LEVEL VOD FOR ", name, " FAILED");
	if(!preferences::load_compiled() || (name != "save.cfg" && name != "autosave.cfg") ||
	   node["version"].as_string() == preferences::version()) {
		return node;
	}
	std::cerr << "DIFFERENT VERSION LEVEL\n";
	for(const variant &c : variant_as_node_list(node["character"])) {
		if(c["is_human"].as_bool(false)) {
			*saved_player = c;
			break;
		}
	}
	variant doc = node.has_key("id") ? load_level_document(node["id"].as_string()) : node;
	ASSERT_MSG(!doc.is_null(), "LOAD LEVEL VOD FOR ", node["id"].as_string(), " FAILED");
	return doc.add_attr(variant("serialized_objects"), doc["serialized_objects"] + node["serialized_objects"]);
}
} // namespace

// The steps of reading a level's document, in the order they read it.
struct level::reading_steps {
	// What the level plays with: its music, replay, cycle and the nodes of
	// its objects (a saved player carried over from an older saved game
	// stands in for the level's own players).
	static void read_state(level &l, const variant &node, const variant &saved_player)
	{
		l.music_ = optional_string(node, "music");
		l.replay_data_ = optional_string(node, "replay_data");
		l.cycle_ = node["cycle"].as_int(0);
		for(const variant &c : variant_as_node_list(node["character"])) {
			if(saved_player.is_null() || !c["is_human"].as_bool(false)) {
				l.vod_chars_.push_back(c);
			}
		}
		if(!saved_player.is_null()) {
			l.vod_chars_.push_back(saved_player);
		}
		l.serialized_objects_ = node["serialized_objects"];
	}

	// The settings: darkness, variables, segments, resolution, title,
	// dimensions, the camera's lock, scales and rotation, opaque areas,
	// resistances and preloads.
	static void read_settings(level &l, const variant &node)
	{
		l.dark_ = node["dark"].as_bool(false);
		if(!node["dark_color"].is_null()) {
			l.dark_color_ = graphics::color_transform(node["dark_color"]);
		}
		l.vars_ = node["vars"];
		if(!l.vars_.is_map()) {
			l.vars_ = variant(variant_map_type());
		}
		l.segment_width_ = node["segment_width"].as_int(0);
		ASSERT_MSG(l.segment_width_ % 32 == 0, "segment_width in ", l.id_, " is not divisible by 32");
		l.segment_height_ = node["segment_height"].as_int(0);
		ASSERT_MSG(l.segment_height_ % 32 == 0, "segment_height in ", l.id_, " is not divisible by 32");
		l.x_resolution_ = node["x_resolution"].as_int(0);
		l.y_resolution_ = node["y_resolution"].as_int(0);
		l.title_ = optional_string(node, "title");
		if(node.has_key("dimensions")) {
			l.boundaries_ = document_rect(node["dimensions"], "dimensions");
		} else {
			l.boundaries_ =
			    rect(0, 0, document_coordinate(node, "width", 799), document_coordinate(node, "height", 599));
		}
		if(node.has_key("lock_screen")) {
			l.lock_screen_.reset(new point(node["lock_screen"].as_string()));
		}
		for(const std::string &r : split(optional_string(node, "opaque_rects"), ':')) {
			l.opaque_rects_.push_back(rect(r));
			std::cerr << "OPAQUE RECT: " << r << "\n";
		}
		l.xscale_ = node["xscale"].as_int(100);
		l.yscale_ = node["yscale"].as_int(100);
		l.auto_move_camera_ = point(node["auto_move_camera"].as_list_int());
		l.air_resistance_ = node["air_resistance"].as_int(20);
		l.water_resistance_ = node["water_resistance"].as_int(100);
		l.camera_rotation_text_ = optional_string(node, "camera_rotation");
		if(!l.camera_rotation_text_.empty()) {
			l.camera_rotation_.reset(new game_logic::formula(variant(l.camera_rotation_text_)));
		}
		l.preloads_ = split(node["preloads"].as_string());
	}

	static void read_palettes(level &l, const variant &node)
	{
		l.palettes_used_ = 0;
		for(const std::string &name : string_list_from_variant(node["palettes"])) {
			l.palettes_used_ |= 1u << (get_palette_id(name) & 31);
		}
		if(node.has_key("background_palette")) {
			l.background_palette_ = get_palette_id(node["background_palette"].as_string());
		}
	}

	// The hex layers, sharing one bound on their cells, each built.
	static void read_hex_maps(level &l, const variant &node)
	{
		uint64_t hex_cells = 0;
		for(const variant &h : variant_as_node_list(node["hex_tile_map"])) {
			const hex_layer_ptr layer = make_hex_layer(&h, hex_cells);
			hex_cells += layer->cells();
			l.hex_maps_[layer->zorder()] = layer;
			std::cerr << "LAYER " << layer->zorder() << " BUILT " << layer->width() * layer->height() << " tiles\n";
			layer->build();
		}
		std::cerr << "done building hex_tile_map..." << SDL_GetTicks() << "\n";
	}

	// The background, the water and the movement scripts.
	static void read_scenery(level &l, const variant &node)
	{
		const variant &background = node["background"];
		if(background.is_string()) {
			l.background_ = background;
			l.background_offset_ = point(node["background_offset"].as_list_int());
		} else if(background.is_map()) {
			l.background_ = background;
		}
		if(node.has_key("water")) {
			l.water_.reset(new water(node["water"]));
		}
		for(const variant &s : variant_as_node_list(node["script"])) {
			l.movement_scripts_[s["id"].as_string()] = movement_script(s);
		}
	}

	// The heads-up displays the document names ("default" when it names
	// none).
	static void read_displays(level &l, const variant &node, const std::string &name)
	{
		const variant &gui = node["gui"];
		if(gui.is_null()) {
			l.gui_algorithm_names_.push_back("default");
		} else if(gui.is_string()) {
			l.gui_algorithm_names_.push_back(gui.as_string());
		} else if(gui.is_list()) {
			l.gui_algorithm_names_ = gui.as_list_string();
		} else {
			ASSERT_MSG(false, "Unexpected type error for gui node ", name);
		}
		// The displays are shared by every level that names them; each new
		// level starts them afresh. A display whose document the game lacks
		// is left out (the name is kept for writing back), so the level
		// still plays; a level that names none shows "default" when the
		// game has it.
		for(const std::string &gui_name : l.gui_algorithm_names_) {
			if(gui_algorithm::document_missing(gui_name)) {
				if(!gui.is_null()) {
					std::cerr << "level " << name << ": no heads-up display '" << gui_name << "'\n";
				}
				continue;
			}
			const gui_algorithm_ptr display = gui_algorithm::get(gui_name);
			l.add_gui_algorithm(display);
			display->new_level();
		}
	}
};

level::level(const std::string &name, variant node)
try : id_(name), dark_color_(0, 0, 0, 0) {
	keep_answers();
	live_ = true;
	get_all_levels_set().insert(this);
	layers_.insert(0);
	std::cerr << "in level constructor...\n";
	const Uint32 start_time = SDL_GetTicks();
	const construction_scope constructing(name);
	variant saved_player;
	node = level_document(name, node, &saved_player);
	id_ = node["id"].as_string_or_default(name.c_str());

	reading_steps::read_state(*this, node, saved_player);
	reading_steps::read_settings(*this, node);
	solidity_.read_rects(node);
	reading_steps::read_palettes(*this, node);
	std::cerr << "building..." << SDL_GetTicks() << "\n";
	read_tiles(node);
	reading_steps::read_hex_maps(*this, node);
	exits_.read(node);
	reading_steps::read_scenery(*this, node);
	reading_steps::read_displays(*this, node, name);
	load_sub_levels(node, levels_under_construction());
	allow_touch_controls_ = node["touch_controls"].as_bool(true);

	const int elapsed_ms = static_cast<int>(SDL_GetTicks() - start_time);
	stats_entry("load", id_).set("time", variant(elapsed_ms));
	std::cerr << "done level constructor: " << elapsed_ms << "\n";
} catch(...) {
	// The destructor does not run for a level that failed to construct.
	get_all_levels_set().erase(this);
}

void level::read_tiles(const variant &node)
{
	const std::vector<variant> tile_nodes = variant_as_node_list(node["tile"]);
	if(!tile_nodes.empty()) {
		// The writer keeps tiles only through their layers.
		std::cerr << "WARNING: " << id_ << ": " << tile_nodes.size()
		          << " \"tile\" nodes are placed but will not be written back\n";
	}
	for(const variant &t : tile_nodes) {
		level_tile tile;
		if(level_object::read_level_tile(t, &tile)) {
			tiles_.push_back(tile);
		}
	}
	std::cerr << "done building..." << SDL_GetTicks() << "\n";
	for(const variant &m : variant_as_node_list(node["tile_map"])) {
		tile_map layer(m);
		const int zorder = layer.zorder();
		// A second layer of one zorder replaces the first, whose tiles stay.
		tile_map &stored = tile_maps_[zorder];
		stored = layer;
		const size_t before = tiles_.size();
		stored.build_tiles(&tiles_);
		std::cerr << "LAYER " << zorder << " BUILT " << (tiles_.size() - before) << " tiles\n";
	}
	std::cerr << "done building tile_map..." << SDL_GetTicks() << "\n";
	num_compiled_tiles_ = node["num_compiled_tiles"].as_int(0);
	ASSERT_MSG(num_compiled_tiles_ >= 0, "num_compiled_tiles in ", id_, " is negative: ", num_compiled_tiles_);
	const size_t first_compiled = tiles_.size();
	tiles_.resize(first_compiled + size_t(num_compiled_tiles_));
	std::vector<level_tile>::iterator slot = tiles_.begin() + std::ptrdiff_t(first_compiled);
	for(const variant &c : variant_as_node_list(node["compiled_tiles"])) {
		read_compiled_tiles(c, slot);
		compiled_tiles_.push_back(c);
	}
	ASSERT_MSG(slot == tiles_.end(), "INCORRECT NUMBER OF COMPILED TILES");

	// Tiles without a definition never reach solidity or drawing.
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(), [](const level_tile &t) { return !t.object; }),
	             tiles_.end());
	sort_tiles();
	for(const level_tile &t : tiles_) {
		add_tile_solid(t);
		layers_.insert(t.zorder);
	}
	solidity_.add_extras();
}

// --- Loading: compiled tiles, sub-levels, segments and the objects. ---

void level::read_compiled_tiles(const variant &node, std::vector<level_tile>::iterator &slot)
{
	const int x = node["x"].as_int(0), y = node["y"].as_int(0), zorder = node["zorder"].as_int(0);
	const std::string tiles = node["tiles"].as_string();
	int cx = x, cy = y;
	for(size_t i = 0; i < tiles.size();) {
		const char c = tiles[i];
		if(c == '|') {
			++i;
			continue;
		}
		if(c == ',') {
			cx += 32;
			++i;
			continue;
		}
		if(c == '\n') {
			cy += 32;
			cx = x;
			++i;
			continue;
		}
		ASSERT_MSG(slot != tiles_.end(), "NOT ENOUGH COMPILED TILES REPORTED");
		level_tile &t = *slot;
		t = level_tile();
		t.x = cx;
		t.y = cy;
		t.zorder = t.layer_from = zorder;
		if(c == '~') {
			t.face_right = true;
			++i;
		}
		ASSERT_MSG(tiles.size() >= i + 3, "ILLEGAL TILE FOUND");
		// The compiled definitions live in their cache for the process.
		t.object = level_object::get_compiled(tiles.c_str() + i).get();
		i += 3;
		++slot;
	}
}

void level::load_character(const variant &node)
{
	const entity_ptr e = entity::create_from_variant(node);
	chars_.push_back(e);
	e->set_position_listener(this);
	layers_.insert(e->zorder());
	if(!e->is_human()) {
		e->set_id(int(chars_.size()));
	} else {
		player_slots_.take_loaded(e);
	}
	if(e->group() >= 0) {
		if(groups_.size() < size_t(e->group()) + 1) {
			groups_.resize(size_t(e->group()) + 1);
		}
		groups_[size_t(e->group())].push_back(e);
	}
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
	}
	solid_chars_.forget();
}

namespace
{
variant::serialized_address object_address(const variant &node)
{
	const std::string text = node["_addr"].as_string();
	variant::serialized_address address = 0;
	ASSERT_MSG(game_logic::parse_serialization_identity(text, &address),
	           "object node has an _addr that is no hexadecimal address: ", text);
	return address;
}

// Verbatim string expressions while it lives, for formulas that the editor
// or the level compiler writes back as they were given.
class verbatim_strings_scope
{
public:
	explicit verbatim_strings_scope(bool on) : on_(on)
	{
		if(on_) {
			game_logic::set_verbatim_string_expressions(true);
		}
	}
	~verbatim_strings_scope() { release(); }
	void release()
	{
		if(on_) {
			game_logic::set_verbatim_string_expressions(false);
			on_ = false;
		}
	}
	verbatim_strings_scope(const verbatim_strings_scope &) = delete;
	verbatim_strings_scope &operator=(const verbatim_strings_scope &) = delete;

private:
	bool on_;
};

// Attaches to e the objects of the text's serialized addresses that have
// been read.
void attach_objects(entity &e, const std::string &text)
{
	std::cerr << "LOADING ATTACHED: " << text << "\n";
	std::vector<entity_ptr> attached;
	for(const std::string &item : split(text)) {
		std::cerr << "ATTACHED: " << item << "\n";
		variant::serialized_address address = 0;
		variant obj;
		if(!game_logic::parse_serialization_identity(item, &address) ||
		   !game_logic::pml_formula_callable_read_scope::try_load_object(address, &obj) || !obj.is_callable()) {
			continue;
		}
		entity *found = dynamic_cast<entity *>(const_cast<game_logic::formula_callable *>(obj.as_callable()));
		if(found) {
			std::cerr << "GOT ATTACHED\n";
			attached.push_back(entity_ptr(found));
		}
	}
	e.set_attached_objects(attached);
}

// Counts the objects made for level_load_progress: 0 before the first, every
// REPORT_EVERY objects, the total at the end; nothing for a level without
// objects. With no one told (level_services' load_progress empty), counting
// is all it does.
class object_progress
{
public:
	explicit object_progress(size_t total) : total_(int(total)), made_(0), on_(level_load_progress::wanted())
	{
		if(on_ && total_ > 0) {
			level_load_progress::report(0, total_);
		}
	}
	void made_one()
	{
		++made_;
		if(on_ && (made_ % level_load_progress::REPORT_EVERY == 0 || made_ == total_)) {
			level_load_progress::report(made_, total_);
		}
	}
	object_progress(const object_progress &) = delete;
	object_progress &operator=(const object_progress &) = delete;

private:
	const int total_;
	int made_;
	const bool on_;
};
} // namespace

void level::finish_loading()
{
	std::vector<rect> segments;
	if((segment_width_ > 0 || segment_height_ > 0) && !editor_view_.active && !compiling_tiles()) {
		segments = cut_segments();
	}
	graphics::build_textures_from_worker_threads();

	verbatim_strings_scope verbatim(editor_view_.active || compiling_tiles());
	game_logic::pml_formula_callable_read_scope read_scope;
	std::vector<entity_ptr> serialized;
	const std::vector<variant> serialized_nodes =
	    variant_as_node_list(serialized_objects_.is_map() ? serialized_objects_["character"] : variant());
	object_progress progress(serialized_nodes.size() + vod_chars_.size());
	for(const variant &node : serialized_nodes) {
		const variant::serialized_address address = object_address(node);
		// Making an object may first evaluate its type's handlers: each
		// object gets a cycle's budget for it, as a cycle of play does.
		const game_logic::cycle_budget_scope budget;
		const entity_ptr e = entity::create_from_variant(node);
		serialized.push_back(e);
		game_logic::pml_formula_callable_read_scope::register_object(address, e);
		progress.made_one();
	}
	for(const variant &node : vod_chars_) {
		{
			const game_logic::cycle_budget_scope budget;
			load_character(node);
		}
		progress.made_one();
		const entity_ptr e = chars_.back();
		game_logic::pml_formula_callable_read_scope::register_object(object_address(node), e);
		if(node.has_key("attached_objects")) {
			attach_objects(*e, node["attached_objects"].as_string());
		}
	}
	verbatim.release();
	vod_chars_.clear();
	serialized_objects_ = variant();

	controls::new_level(cycle_, std::max<int>(1, int(player_slots_.players.size())), 0);
	if(!exits_.left.level_dest.empty()) {
		preload_neighbour_level(exits_.left.level_dest);
	}
	if(!exits_.right.level_dest.empty()) {
		preload_neighbour_level(exits_.right.level_dest);
	}

	read_scope.finish();

	// Each segment holds a copy of the objects whose middle lies in it, for
	// the scripts that add the segment elsewhere; the level keeps its own.
	std::vector<level *> sub_levels;
	for(size_t n = 0; n != segments.size(); ++n) {
		sub_levels.push_back(sub_levels_.levels.at(std::to_string(n)).lvl.get());
	}
	for(size_t segment_number = 0; segment_number != segments.size(); ++segment_number) {
		ASSERT_INDEX_INTO_VECTOR(segment_number, sub_levels);
		const rect &area = segments[segment_number];
		for(const entity_ptr &e : chars_) {
			if(!e->is_human() && point_in_rect(e->midpoint(), area)) {
				sub_levels[segment_number]->add_character(e->backup());
			}
		}
	}

	if(preferences::force_difficulty() != INT_MIN && !editor_view_.active) {
		const int difficulty = current_difficulty();
		chars_.erase(std::remove_if(chars_.begin(), chars_.end(),
		                            [difficulty](const entity_ptr &e) { return !e->exists_at_difficulty(difficulty); }),
		             chars_.end());
		solid_chars_.forget();
	}
	for(const entity_ptr &e : serialized) {
		e->finish_loading();
	}
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->finish_loading();
	}
}
