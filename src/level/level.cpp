#include "level/level.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/string_expression.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "input/controls.hpp"
#include "level/level_files.hpp"
#include "level/rect_cells.hpp"
#include "net/stats.hpp"
#include "object_functions/debug_functions.hpp"
#include "object_functions/scenery_functions.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"
#include "objects/user_collision.hpp"
#include "tiles/compiled_tiles.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant_utils.hpp"

namespace
{
level *current_level_ptr = nullptr;

// Optional text keys: absent is empty, any other kind is a type error.
std::string optional_string(const variant &node, const char *key)
{
	return node[key].as_string_or_default("");
}

variant rect_list(const rect &r)
{
	std::vector<variant> v{variant(r.x()), variant(r.y()), variant(r.x2() - 1), variant(r.y2() - 1)};
	return variant(&v);
}

variant point_list(const point &p)
{
	std::vector<variant> v{variant(p.x), variant(p.y)};
	return variant(&v);
}

level::portal read_portal(const variant &node)
{
	level::portal p;
	p.area = rect(node["rect"].as_list_int());
	p.level_dest = node["level"].as_string();
	p.dest = point(node["dest"].as_string());
	p.dest_starting_pos = node["dest_starting_pos"].as_bool(false);
	p.automatic = node["automatic"].as_bool(true);
	p.transition = node["transition"].as_string();
	return p;
}

level::portal edge_portal(const std::string &dest, const char *side)
{
	level::portal p;
	p.level_dest = dest;
	p.dest_str = side;
	p.automatic = true;
	return p;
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

std::set<level *> &get_all_levels_set()
{
	static std::set<level *> levels;
	return levels;
}

namespace
{
// What object scripts reach of the level through hooks: its water, made on
// demand, and its movement scripts. Views that are no level have neither.
[[maybe_unused]] const bool script_hooks_installed = [] {
	scenery_hooks::level_water() = [](level_view &view, bool create) -> water * {
		level *lvl = dynamic_cast<level *>(&view);
		if(!lvl) {
			return nullptr;
		}
		return create ? &lvl->get_or_create_water() : lvl->get_water();
	};
	debug_function_hooks::begin_movement_script() = [](level_view &view, const std::string &id, entity &obj) {
		if(level *lvl = dynamic_cast<level *>(&view)) {
			lvl->begin_movement_script(id, obj);
		}
	};
	debug_function_hooks::end_movement_script() = [](level_view &view) {
		if(level *lvl = dynamic_cast<level *>(&view)) {
			lvl->end_movement_script();
		}
	};
	return true;
}();
} // namespace

level::level(const std::string &name, variant node)
try : id_(name), dark_color_(0, 0, 0, 0) {
	labels_changed();
	live_ = true;
	get_all_levels_set().insert(this);
	layers_.insert(0);
	std::cerr << "in level constructor...\n";
	const Uint32 start_time = SDL_GetTicks();
	const construction_scope constructing(name);
	variant saved_player;
	node = level_document(name, node, &saved_player);
	id_ = node["id"].as_string_or_default(name.c_str());

	music_ = optional_string(node, "music");
	replay_data_ = optional_string(node, "replay_data");
	cycle_ = node["cycle"].as_int(0);
	for(const variant &c : variant_as_node_list(node["character"])) {
		// A saved player carried over from an older saved game stands in
		// for the level's own players.
		if(saved_player.is_null() || !c["is_human"].as_bool(false)) {
			vod_chars_.push_back(c);
		}
	}
	if(!saved_player.is_null()) {
		vod_chars_.push_back(saved_player);
	}
	serialized_objects_ = node["serialized_objects"];
	dark_ = node["dark"].as_bool(false);
	if(!node["dark_color"].is_null()) {
		dark_color_ = graphics::color_transform(node["dark_color"]);
	}
	vars_ = node["vars"];
	if(!vars_.is_map()) {
		vars_ = variant(variant_map_type());
	}
	segment_width_ = node["segment_width"].as_int(0);
	ASSERT_MSG(segment_width_ % 32 == 0, "segment_width in ", id_, " is not divisible by 32");
	segment_height_ = node["segment_height"].as_int(0);
	ASSERT_MSG(segment_height_ % 32 == 0, "segment_height in ", id_, " is not divisible by 32");
	x_resolution_ = node["x_resolution"].as_int(0);
	y_resolution_ = node["y_resolution"].as_int(0);
	title_ = optional_string(node, "title");
	if(node.has_key("dimensions")) {
		boundaries_ = rect(node["dimensions"].as_list_int());
	} else {
		boundaries_ = rect(0, 0, node["width"].as_int(799), node["height"].as_int(599));
	}
	if(node.has_key("lock_screen")) {
		lock_screen_.reset(new point(node["lock_screen"].as_string()));
	}
	for(const std::string &r : split(optional_string(node, "opaque_rects"), ':')) {
		opaque_rects_.push_back(rect(r));
		std::cerr << "OPAQUE RECT: " << r << "\n";
	}
	xscale_ = node["xscale"].as_int(100);
	yscale_ = node["yscale"].as_int(100);
	auto_move_camera_ = point(node["auto_move_camera"].as_list_int());
	air_resistance_ = node["air_resistance"].as_int(20);
	water_resistance_ = node["water_resistance"].as_int(100);
	camera_rotation_text_ = optional_string(node, "camera_rotation");
	if(!camera_rotation_text_.empty()) {
		camera_rotation_.reset(new game_logic::formula(variant(camera_rotation_text_)));
	}
	preloads_ = split(node["preloads"].as_string());

	for(const variant &r : variant_as_node_list(node["solid_rect"])) {
		solid_rect s;
		s.area = rect(r["rect"].as_list_int());
		s.friction = r["friction"].as_int(100);
		s.traction = r["traction"].as_int(100);
		s.damage = r["damage"].as_int(0);
		solid_rects_.push_back(s);
	}

	palettes_used_ = 0;
	for(const std::string &name : string_list_from_variant(node["palettes"])) {
		palettes_used_ |= 1u << (get_palette_id(name) & 31);
	}
	if(node.has_key("background_palette")) {
		background_palette_ = get_palette_id(node["background_palette"].as_string());
	}

	std::cerr << "building..." << SDL_GetTicks() << "\n";
	read_tiles(node);

	for(const variant &h : variant_as_node_list(node["hex_tile_map"])) {
		const hex_layer_ptr layer = make_hex_layer(&h);
		hex_maps_[layer->zorder()] = layer;
		std::cerr << "LAYER " << layer->zorder() << " BUILT " << layer->width() * layer->height() << " tiles\n";
		layer->build();
	}
	std::cerr << "done building hex_tile_map..." << SDL_GetTicks() << "\n";

	for(const variant &p : variant_as_node_list(node["portal"])) {
		portals_.push_back(read_portal(p));
	}
	if(node.has_key("next_level")) {
		right_portal_ = edge_portal(node["next_level"].as_string(), "left");
	}
	if(node.has_key("previous_level")) {
		left_portal_ = edge_portal(node["previous_level"].as_string(), "right");
	}

	const variant &background = node["background"];
	if(background.is_string()) {
		background_ = background;
		background_offset_ = point(node["background_offset"].as_list_int());
	} else if(background.is_map()) {
		background_ = background;
	}
	if(node.has_key("water")) {
		water_.reset(new water(node["water"]));
	}

	for(const variant &s : variant_as_node_list(node["script"])) {
		movement_scripts_[s["id"].as_string()] = movement_script(s);
	}

	const variant &gui = node["gui"];
	if(gui.is_null()) {
		gui_algorithm_names_.push_back("default");
	} else if(gui.is_string()) {
		gui_algorithm_names_.push_back(gui.as_string());
	} else if(gui.is_list()) {
		gui_algorithm_names_ = gui.as_list_string();
	} else {
		ASSERT_MSG(false, "Unexpected type error for gui node ", name);
	}
	// The displays are shared by every level that names them; each new
	// level starts them afresh. A display whose document the game lacks is
	// left out (the name is kept for writing back), so the level still
	// plays; a level that names none shows "default" when the game has it.
	for(const std::string &gui_name : gui_algorithm_names_) {
		if(gui_algorithm::document_missing(gui_name)) {
			if(!gui.is_null()) {
				std::cerr << "level " << name << ": no heads-up display '" << gui_name << "'\n";
			}
			continue;
		}
		const gui_algorithm_ptr display = gui_algorithm::get(gui_name);
		add_gui_algorithm(display);
		display->new_level();
	}

	sub_levels_text_ = optional_string(node, "sub_levels");
	load_sub_levels();
	allow_touch_controls_ = node["touch_controls"].as_bool(true);
	std::cerr << "done level constructor: " << (SDL_GetTicks() - start_time) << "\n";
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
	add_extra_solids();
}

level::level(const level &o)
    : pathfinding::level_view(o), ::level_view(o), id_(o.id_), music_(o.music_), replay_data_(o.replay_data_),
      cycle_(o.cycle_), time_freeze_(o.time_freeze_), in_dialog_(o.in_dialog_), x_resolution_(o.x_resolution_),
      y_resolution_(o.y_resolution_), vars_(o.vars_), title_(o.title_), boundaries_(o.boundaries_),
      solid_rects_(o.solid_rects_), solid_areas_(o.solid_areas_), tiles_(o.tiles_),
      tiles_by_position_(o.tiles_by_position_), layers_(o.layers_), hidden_layers_(o.hidden_layers_),
      highlight_layer_(o.highlight_layer_), opaque_rects_(o.opaque_rects_), chars_(o.chars_),
      active_chars_(o.active_chars_), new_chars_(o.new_chars_), chars_by_label_(o.chars_by_label_), player_(o.player_),
      script_player_(o.script_player_), players_(o.players_), vod_chars_(o.vod_chars_),
      serialized_objects_(o.serialized_objects_), compiled_tiles_(o.compiled_tiles_),
      num_compiled_tiles_(o.num_compiled_tiles_), groups_(o.groups_), active_area_(o.active_area_),
      left_portal_(o.left_portal_), right_portal_(o.right_portal_), portals_(o.portals_),
      entered_portal_active_(o.entered_portal_active_), entered_portal_(o.entered_portal_), background_(o.background_),
      background_offset_(o.background_offset_), water_(o.water_ ? new water(*o.water_) : nullptr),
      widest_tile_(o.widest_tile_), highest_tile_(o.highest_tile_), tile_maps_(o.tile_maps_), xscale_(o.xscale_),
      yscale_(o.yscale_), hex_maps_(o.hex_maps_), editor_(o.editor_), editor_highlight_(o.editor_highlight_),
      editor_selection_(o.editor_selection_), show_foreground_(o.show_foreground_),
      show_background_(o.show_background_), dark_(o.dark_), dark_color_(o.dark_color_),
      auto_move_camera_(o.auto_move_camera_), air_resistance_(o.air_resistance_),
      water_resistance_(o.water_resistance_), camera_rotation_(o.camera_rotation_),
      camera_rotation_text_(o.camera_rotation_text_), end_game_(o.end_game_), preloads_(o.preloads_),
      movement_scripts_(o.movement_scripts_), lock_screen_(o.lock_screen_), tiles_freeze_count_(0),
      gui_algorithm_names_(o.gui_algorithm_names_), hidden_object_classifications_(o.hidden_object_classifications_),
      palettes_used_(o.palettes_used_), background_palette_(o.background_palette_), segment_width_(o.segment_width_),
      segment_height_(o.segment_height_), sub_levels_text_(o.sub_levels_text_), sub_levels_(o.sub_levels_),
      allow_touch_controls_(o.allow_touch_controls_)
{
	labels_changed();
}

level::~level()
{
	// The snapshots' copies refer to each other; nothing else frees them.
	for(const backup_snapshot_ptr &s : backups_) {
		discard_snapshot(*s);
	}
	for(const entity_ptr &e : chars_) {
		e->set_position_listener(nullptr);
	}
	if(live_) {
		get_all_levels_set().erase(this);
	}
	if(current_level_ptr == this) {
		clear_current_level();
	}
}

variant level::write() const
{
	// Objects referred to from the written objects and variables but not
	// written among them are added under "serialized_objects" at the end.
	game_logic::pml_formula_callable_serialization_scope serialization;
	variant_map_builder res;
	res.add("id", variant(id_));
	res.add("version", variant(preferences::version()));
	// Object nodes not yet made into objects are written as they were read,
	// so that writing a level before it finished loading loses none.
	for(const variant &node : vod_chars_) {
		res.add("character", node);
	}
	for(const entity_ptr &e : chars_) {
		if(e->serializable()) {
			res.add("character", e->write());
			game_logic::register_serialized_object(e);
		}
	}
	if(dark_) {
		res.add("dark", variant(1));
	}
	if(dark_color_.to_string() != graphics::color_transform(0, 0, 0, 0).to_string()) {
		res.add("dark_color", dark_color_.write());
	}
	res.add("vars", vars_);
	res.add("segment_width", variant(segment_width_));
	res.add("segment_height", variant(segment_height_));
	res.add("music", variant(music_));
	if(cycle_) {
		res.add("cycle", variant(cycle_));
	}
	if(x_resolution_ || y_resolution_) {
		res.add("x_resolution", variant(x_resolution_));
		res.add("y_resolution", variant(y_resolution_));
	}
	res.add("title", variant(title_));
	res.add("dimensions", rect_list(boundaries_));
	if(lock_screen_) {
		res.add("lock_screen", variant(lock_screen_->to_string()));
	}
	res.add("xscale", variant(xscale_));
	res.add("yscale", variant(yscale_));
	res.add("auto_move_camera", point_list(auto_move_camera_));
	res.add("air_resistance", variant(air_resistance_));
	res.add("water_resistance", variant(water_resistance_));
	if(camera_rotation_) {
		res.add("camera_rotation", variant(camera_rotation_text_));
	}
	std::string preloads;
	for(const std::string &p : preloads_) {
		preloads += (preloads.empty() ? "" : ",") + p;
	}
	res.add("preloads", variant(preloads));
	for(const solid_rect &r : solid_rects_) {
		variant_map_builder node;
		node.set("rect", rect_list(r.area));
		node.set("friction", variant(r.friction));
		node.set("traction", variant(r.traction));
		node.set("damage", variant(r.damage));
		res.add("solid_rect", node.build());
	}
	for(const auto &layer : tile_maps_) {
		variant node = layer.second.write();
		if(compiling_tiles()) {
			// The compiled tile grid carries the tiles.
			node = node.add_attr(variant("tiles"), variant("")).add_attr(variant("unique_tiles"), variant(""));
		}
		res.add("tile_map", node);
	}
	if(compiling_tiles() && !tiles_.empty()) {
		write_compiled(res);
	}
	if(num_compiled_tiles_ > 0) {
		res.add("num_compiled_tiles", variant(num_compiled_tiles_));
		for(const variant &c : compiled_tiles_) {
			res.add("compiled_tiles", c);
		}
	}
	for(const auto &h : hex_maps_) {
		res.add("hex_tile_map", h.second->write());
	}
	if(palettes_used_) {
		std::vector<variant> names;
		for(int id = 0; id != 32; ++id) {
			if(palettes_used_ & (1u << id)) {
				names.push_back(variant(get_palette_name(id)));
			}
		}
		res.add("palettes", variant(&names));
	}
	if(background_palette_ != -1) {
		res.add("background_palette", variant(get_palette_name(background_palette_)));
	}
	for(const portal &p : portals_) {
		variant_map_builder node;
		node.set("rect", rect_list(p.area));
		node.set("level", variant(p.level_dest));
		node.set("dest", variant(p.dest.to_string()));
		node.set("dest_starting_pos", variant(p.dest_starting_pos ? 1 : 0));
		node.set("automatic", variant(p.automatic ? 1 : 0));
		node.set("transition", variant(p.transition));
		res.add("portal", node.build());
	}
	if(!right_portal_.level_dest.empty()) {
		res.add("next_level", variant(right_portal_.level_dest));
	}
	std::cerr << "PREVIOUS LEVEL: " << left_portal_.level_dest << "\n";
	if(!left_portal_.level_dest.empty()) {
		res.add("previous_level", variant(left_portal_.level_dest));
	}
	if(!background_.is_null()) {
		res.add("background", background_);
		if(background_.is_string()) {
			res.add("background_offset", point_list(background_offset_));
		}
	}
	if(water_) {
		res.add("water", water_->write());
	}
	for(const auto &s : movement_scripts_) {
		res.add("script", s.second.write());
	}
	if(!gui_algorithm_names_.empty() &&
	   !(gui_algorithm_names_.size() == 1 && gui_algorithm_names_.front() == "default")) {
		for(const std::string &name : gui_algorithm_names_) {
			res.add("gui", variant(name));
		}
	}
	if(!sub_levels_text_.empty()) {
		res.add("sub_levels", variant(sub_levels_text_));
	}
	res.add("touch_controls", variant(allow_touch_controls_ ? 1 : 0));
	variant doc = res.build();
	// Before finish_loading the referenced objects are still the nodes read.
	const variant serialized = serialized_objects_.is_map()
	                               ? serialized_objects_
	                               : game_logic::pml_formula_callable_serialization_scope::write_objects(doc);
	return doc.add_attr(variant("serialized_objects"), serialized);
}

level *level::current()
{
	return current_level_ptr;
}

void level::set_as_current_level()
{
	current_level_ptr = this;
	::current_level_hook() = [] { return static_cast<::level_view *>(current_level_ptr); };
	pathfinding::current_level_hook() = [] { return static_cast<const pathfinding::level_view *>(current_level_ptr); };
	assert_hooks::current_level_id() = [] { return current_level_ptr ? current_level_ptr->id() : std::string(); };
	stats_hooks::player_midpoint() = [](int *x, int *y) {
		const entity_ptr player = current_level_ptr ? current_level_ptr->player() : entity_ptr();
		if(!player) {
			return false;
		}
		const point mid = player->midpoint();
		*x = mid.x;
		*y = mid.y;
		return true;
	};
}

void level::clear_current_level()
{
	current_level_ptr = nullptr;
	::current_level_hook() = nullptr;
	pathfinding::current_level_hook() = nullptr;
	assert_hooks::current_level_id() = nullptr;
	stats_hooks::player_midpoint() = nullptr;
}

// --- Objects, players and groups. ---

void level::add_character(const entity_ptr &e)
{
	if(solid_chars_known_ && (e->solid() || e->platform())) {
		solid_chars_.push_back(e);
		solid_index_.add(*e, int(solid_chars_.size()) - 1);
	}
	e->set_position_listener(this);
	ASSERT_MSG(!e->label().empty(), "Entity has no label");
	while(chars_by_label_.count(e->label())) {
		e->set_label(e->label() + std::to_string(std::rand()));
	}
	chars_by_label_[e->label()] = e;
	labels_changed();
	if(e->is_human()) {
		add_player(e);
	} else {
		chars_.push_back(e);
	}
	e->reset_transient_state();
	layers_.insert(e->zorder());
	if(!active_chars_.empty() && (e->is_active(active_area_) || e->use_absolute_screen_coordinates())) {
		new_chars_.push_back(e);
	}
}

void level::add_player(const entity_ptr &e)
{
	// A player record is needed whether or not one exists yet: a non-player
	// would leave the level with a player that cannot be controlled.
	::player_info *const info = e->is_human();
	ASSERT_MSG(info != nullptr, "level::add_player(): Tried to add player to the level that isn't human.");
	if(player_) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), player_), chars_.end());
	}
	// The old player and what is dropped below leave the list of objects.
	forget_solid_chars();
	player_ = script_player_ = e;
	info->set_player_slot(0);
	if(players_.empty()) {
		players_.push_back(e);
	} else {
		players_.front() = e;
	}
	e->reset_transient_state();
	e->set_position_listener(this);
	chars_.push_back(e);

	// What this player destroyed here before stays destroyed.
	const std::vector<int> &destroyed = info->objects_destroyed(id_);
	const bool filter_difficulty = !editor_;
	const int difficulty = filter_difficulty ? current_difficulty() : 0;
	std::vector<entity_ptr> kept;
	kept.reserve(chars_.size());
	for(const entity_ptr &c : chars_) {
		const bool was_destroyed =
		    !c->respawn() && c->get_id() != -1 && std::binary_search(destroyed.begin(), destroyed.end(), c->get_id());
		if(was_destroyed || (filter_difficulty && !c->exists_at_difficulty(difficulty))) {
			drop_label_and_group(c);
		} else {
			kept.push_back(c);
		}
	}
	chars_.swap(kept);
}

void level::add_multi_player(const entity_ptr &e)
{
	ASSERT_MSG(e->is_human() != nullptr, "level::add_multi_player(): the object is not a player");
	script_player_ = e;
	players_.push_back(e);
	chars_.push_back(e);
	e->set_position_listener(this);
	forget_solid_chars();
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
		labels_changed();
	}
	layers_.insert(e->zorder());
}

void level::set_multiplayer_slot(int slot)
{
	ASSERT_INDEX_INTO_VECTOR(slot, players_);
	player_ = script_player_ = players_[size_t(slot)];
	controls::new_level(cycle_, std::max<int>(1, int(players_.size())), slot);
}

void level::drop_label_and_group(const entity_ptr &e)
{
	if(!e->label().empty()) {
		const auto found = chars_by_label_.find(e->label());
		if(found != chars_by_label_.end() && found->second == e) {
			chars_by_label_.erase(found);
			labels_changed();
		}
	}
	if(e->group() >= 0) {
		ASSERT_MSG(size_t(e->group()) < groups_.size(), "c->group() < groups_.size()");
		std::vector<entity_ptr> &group = groups_[size_t(e->group())];
		group.erase(std::remove(group.begin(), group.end(), e), group.end());
	}
}

void level::erase_char(entity_ptr e)
{
	drop_label_and_group(e);
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	e->set_position_listener(nullptr);
	forget_solid_chars();
}

void level::remove_character(entity_ptr e)
{
	if(!e->label().empty()) {
		chars_by_label_.erase(e->label());
		labels_changed();
	}
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	e->set_position_listener(nullptr);
	// A removed object must not stay solid for the others until the next
	// cycle empties the cache.
	forget_solid_chars();
}

bool level::has_character(const entity &e) const
{
	return std::any_of(chars_.begin(), chars_.end(), [&e](const entity_ptr &c) { return c.get() == &e; });
}

entity_ptr level::get_entity_by_label(const std::string &label) const
{
	const auto found = chars_by_label_.find(label);
	return found == chars_by_label_.end() ? entity_ptr() : found->second;
}

void level::get_all_labels(std::vector<std::string> &labels) const
{
	for(const auto &entry : chars_by_label_) {
		labels.push_back(entry.first);
	}
}

void level::set_active_chars(const std::vector<entity_ptr> &chars, const rect &screen_area)
{
	active_chars_ = chars;
	active_area_ = screen_area;
}

int level::add_group()
{
	groups_.emplace_back();
	return int(groups_.size()) - 1;
}

void level::set_character_group(entity_ptr e, int group_num)
{
	ASSERT_MSG(group_num < static_cast<int>(groups_.size()), "group_num < static_cast<int>(groups_.size())");
	if(e->group() >= 0) {
		ASSERT_MSG(size_t(e->group()) < groups_.size(), "c->group() < groups_.size()");
		std::vector<entity_ptr> &group = groups_[size_t(e->group())];
		group.erase(std::remove(group.begin(), group.end(), e), group.end());
	}
	e->set_group(group_num);
	if(group_num >= 0) {
		groups_[size_t(group_num)].push_back(e);
	}
}

int level::num_active_chars_in_group(int group) const
{
	return int(std::count_if(active_chars_.begin(), active_chars_.end(),
	                         [group](const entity_ptr &e) { return e->group() == group; }));
}

const std::vector<entity_ptr> &level::get_solid_chars() const
{
	if(!solid_chars_known_) {
		solid_chars_known_ = true;
		for(const entity_ptr &e : chars_) {
			if(e->solid() || e->platform()) {
				solid_chars_.push_back(e);
			}
		}
		solid_index_.rebuild(solid_chars_, boundaries_);
	}
	return solid_chars_;
}

void level::solid_chars_near(const rect &r, std::vector<entity *> &out) const
{
	const std::vector<entity_ptr> &all = get_solid_chars();
	if(use_index_) {
		solid_index_.near(r, all, out);
		return;
	}
	out.clear();
	for(const entity_ptr &e : all) {
		out.push_back(e.get());
	}
}

void level::platform_chars_near(const rect &r, std::vector<entity *> &out) const
{
	// Asked for every foot of every standing test of an object that meets
	// no solid dimension, in levels that mostly have no platform objects.
	if(use_index_ && solid_chars_known_ && !solid_index_.has_platforms()) {
		out.clear();
		return;
	}
	platform_chars_in_index(r, out);
}

void level::platform_chars_in_index(const rect &r, std::vector<entity *> &out) const
{
	const std::vector<entity_ptr> &all = get_solid_chars();
	if(use_index_) {
		solid_index_.platforms_near(r, all, out);
		return;
	}
	out.clear();
	for(const entity_ptr &e : all) {
		out.push_back(e.get());
	}
}

void level::solid_char_moved(const entity &e)
{
	if(!solid_chars_known_ || solid_index_.moved(e)) {
		return;
	}
	// It may have gained a shape: the cache is rebuilt when next asked for.
	if(e.solid_shape() || e.platform_shape()) {
		forget_solid_chars();
	}
}

bool level::hidden_in_editor(const entity &) const
{
	// Objects are hidden by the classification of their editor information;
	// until object types carry that information no object is hidden.
	return false;
}

std::vector<entity_ptr> level::get_characters_in_rect(const rect &r, int screen_xpos, int screen_ypos) const
{
	std::vector<entity_ptr> res;
	for(const entity_ptr &e : chars_) {
		if(hidden_in_editor(*e)) {
			continue;
		}
		const bool screen = e->use_absolute_screen_coordinates();
		point p = e->midpoint();
		p.x += screen_xpos * (e->parallax_scale_millis_x() - 1000) / 1000 + (screen ? screen_xpos : 0);
		p.y += screen_ypos * (e->parallax_scale_millis_y() - 1000) / 1000 + (screen ? screen_ypos : 0);
		if(point_in_rect(p, r)) {
			res.push_back(e);
		}
	}
	return res;
}

std::vector<entity_ptr> level::get_characters_at_point(int x, int y, int screen_xpos, int screen_ypos) const
{
	std::vector<entity_ptr> res;
	for(const entity_ptr &e : chars_) {
		if(hidden_in_editor(*e)) {
			continue;
		}
		const bool screen = e->use_absolute_screen_coordinates();
		const int px = x + (1000 - e->parallax_scale_millis_x()) * screen_xpos / 1000 - (screen ? screen_xpos : 0);
		const int py = y + (1000 - e->parallax_scale_millis_y()) * screen_ypos / 1000 - (screen ? screen_ypos : 0);
		if(!e->is_alpha(px, py)) {
			res.push_back(e);
		}
	}
	return res;
}

entity_ptr level::get_next_character_at_point(int x, int y, int screen_xpos, int screen_ypos) const
{
	std::vector<entity_ptr> found = get_characters_at_point(x, y, screen_xpos, screen_ypos);
	if(found.empty()) {
		return entity_ptr();
	}
	std::stable_sort(found.begin(), found.end(), [](const entity_ptr &a, const entity_ptr &b) {
		return a->spawned_by().size() < b->spawned_by().size();
	});
	if(editor_selection_.empty()) {
		return found.front();
	}
	const auto last = std::find(found.begin(), found.end(), editor_selection_.back());
	if(last == found.end() || last + 1 == found.end()) {
		return found.front();
	}
	return *(last + 1);
}

void level::editor_select_object(entity_ptr e)
{
	if(e) {
		editor_selection_.push_back(e);
	}
}

void level::editor_deselect_object(entity_ptr e)
{
	editor_selection_.erase(std::remove(editor_selection_.begin(), editor_selection_.end(), e),
	                        editor_selection_.end());
}

void level::editor_clear_selection()
{
	editor_selection_.clear();
}

bool level::editor_selected(const entity &e) const
{
	return std::any_of(editor_selection_.begin(), editor_selection_.end(),
	                   [&e](const entity_ptr &s) { return s.get() == &e; });
}

void level::hide_object_classification(const std::string &classification, bool hidden)
{
	if(hidden) {
		hidden_object_classifications_.insert(classification);
	} else {
		hidden_object_classifications_.erase(classification);
	}
}

int level::current_difficulty()
{
	const int forced = preferences::force_difficulty();
	return forced == INT_MIN ? 0 : forced;
}

// --- Tiles and solidity. ---

bool level::standable(int x, int y, const surface_info **info) const
{
	return solid_.pixel(x, y, info) || standable_.pixel(x, y, info);
}

bool level::solid(const rect &r, const surface_info **info) const
{
	for(int y = r.y(); y < r.y2(); ++y) {
		for(int x = r.x(); x < r.x2(); ++x) {
			if(solid_.pixel(x, y, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::standable(const rect &r, const surface_info **info) const
{
	for(int y = r.y(); y < r.y2(); ++y) {
		for(int x = r.x(); x < r.x2(); ++x) {
			if(standable(x, y, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::solid(int x, int y, int w, int h, const surface_info **info) const
{
	for(int yy = 0; yy < h; ++yy) {
		for(int xx = 0; xx < w; ++xx) {
			if(solid_.pixel(x + xx, y + yy, info)) {
				return true;
			}
		}
	}
	return false;
}

bool level::solid(const entity &e, const std::vector<point> &points, const surface_info **info) const
{
	const bool right = e.face_right();
	const int width = e.current_frame().width();
	const int ex = e.x(), ey = e.y();
	// The last cell visited and the offset of the previous point in it;
	// neighbouring points mostly share a cell.
	const tile_solid_info *cell = nullptr;
	int prev_x = INT_MIN, prev_y = 0, ox = 0, oy = 0;
	for(const point &p : points) {
		const int px = right ? p.x : width - p.x - 1;
		if(prev_x != INT_MIN) {
			ox += px - prev_x;
			oy += p.y - prev_y;
		}
		if(prev_x == INT_MIN || ox < 0 || ox > 31 || oy < 0 || oy > 31) {
			const int lx = ex + px, ly = ey + p.y;
			cell = solid_.cell_at_pixel(lx, ly);
			ox = lx & 31;
			oy = ly & 31;
		}
		prev_x = px;
		prev_y = p.y;
		if(cell && (cell->all_solid || (cell->bits[oy] >> ox & 1u))) {
			if(info) {
				*info = &cell->info;
			}
			return true;
		}
	}
	return false;
}

bool level::may_be_solid_in_rect(const rect &r) const
{
	return solid_.any_cell_in_span(r);
}

bool level::may_be_ground_in_rect(const rect &r) const
{
	return solid_.any_pixel_in(r) || standable_.any_pixel_in(r);
}

bool level::solid_row(int x1, int x2, int y) const
{
	if(x2 <= x1) {
		return false;
	}
	const int cy = level_solid_map::floor_div(y);
	const int cx1 = level_solid_map::floor_div(x1), cx2 = level_solid_map::floor_div(x2 - 1);
	for(int cx = cx1; cx <= cx2; ++cx) {
		const tile_solid_info *cell = solid_.get(point(cx, cy));
		if(!cell) {
			return false;
		}
		if(cell->all_solid) {
			continue;
		}
		const int left = std::max(x1, cx * 32) - cx * 32, right = std::min(x2, cx * 32 + 32) - cx * 32;
		const uint32_t columns = right - left == 32 ? ~0u : ((1u << (right - left)) - 1u) << left;
		if((cell->bits[y - cy * 32] & columns) != columns) {
			return false;
		}
	}
	return true;
}

void level::set_solid_pixel(level_solid_map &grid, int x, int y, int friction, int traction, int damage,
                            const std::string &info, bool solid)
{
	tile_solid_info &cell = grid.get_or_create(point(level_solid_map::floor_div(x), level_solid_map::floor_div(y)));
	cell.info.damage = cell.info.damage < 0 ? damage : std::min(cell.info.damage, damage);
	const uint32_t bit = 1u << (x & 31);
	if(solid) {
		cell.info.friction = friction;
		cell.info.traction = traction;
		cell.bits[y & 31] |= bit;
	} else {
		if(cell.all_solid) {
			std::fill(std::begin(cell.bits), std::end(cell.bits), ~0u);
			cell.all_solid = false;
		}
		cell.bits[y & 31] &= ~bit;
	}
	if(!info.empty()) {
		cell.info.info = intern_surface_text(info);
	}
}

void level::add_solid(int x, int y, int friction, int traction, int damage, const std::string &info)
{
	set_solid_pixel(solid_, x, y, friction, traction, damage, info, true);
}

void level::add_standable(int x, int y, int friction, int traction, int damage, const std::string &info)
{
	set_solid_pixel(standable_, x, y, friction, traction, damage, info, true);
}

void level::add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage,
                           const std::string &info)
{
	if((x1 | y1 | x2 | y2) % 32 == 0) {
		for(int y = y1; y < y2; y += 32) {
			for(int x = x1; x < x2; x += 32) {
				tile_solid_info &cell =
				    solid_.get_or_create(point(level_solid_map::floor_div(x), level_solid_map::floor_div(y)));
				cell.all_solid = true;
				cell.info.friction = friction;
				cell.info.traction = traction;
				cell.info.damage = cell.info.damage < 0 ? damage : std::min(cell.info.damage, damage);
				if(!info.empty()) {
					cell.info.info = intern_surface_text(info);
				}
			}
		}
		return;
	}
	for(int y = y1; y < y2; ++y) {
		for(int x = x1; x < x2; ++x) {
			add_solid(x, y, friction, traction, damage, info);
		}
	}
}

void level::set_solid_area(const rect &r, bool solid)
{
	solid_areas_.emplace_back(r, solid);
	for(int y = r.y(); y < r.y2(); ++y) {
		for(int x = r.x(); x < r.x2(); ++x) {
			set_solid_pixel(solid_, x, y, 0, 0, 0, std::string(), solid);
		}
	}
}

void level::add_tile_solid(const level_tile &t)
{
	if(t.zorder > 999 || t.object == nullptr) {
		return;
	}
	const level_object &def = *t.object;
	widest_tile_ = std::max(widest_tile_, def.width());
	highest_tile_ = std::max(highest_tile_, def.height());
	if(def.all_solid()) {
		add_solid_rect(t.x, t.y, t.x + def.width(), t.y + def.height(), def.friction(), def.traction(), def.damage(),
		               def.info());
		return;
	}
	level_solid_map &grid = def.passthrough() ? standable_ : solid_;
	const int cell_x = level_solid_map::floor_div(t.x), offset = t.x & 31;
	const std::string *info = def.info().empty() ? nullptr : intern_surface_text(def.info());
	// A cell's surface is that of its last solid pixel, and its damage the
	// smallest seen; one update per cell touched gives the same.
	const auto mark = [&](tile_solid_info &cell, int row, uint32_t word) {
		cell.bits[row] |= word;
		cell.info.friction = def.friction();
		cell.info.traction = def.traction();
		cell.info.damage = cell.info.damage < 0 ? def.damage() : std::min(cell.info.damage, def.damage());
		if(info) {
			cell.info.info = info;
		}
	};
	// The cells of the current cell row, fetched once each.
	int row_of_cells = INT_MIN;
	tile_solid_info *left = nullptr, *right = nullptr;
	for(int r = 0; r != def.height(); ++r) {
		const uint32_t word = def.solid_row(r, !t.face_right);
		if(!word) {
			continue;
		}
		const int y = t.y + r, cell_y = level_solid_map::floor_div(y);
		if(cell_y != row_of_cells) {
			row_of_cells = cell_y;
			left = right = nullptr;
		}
		const uint32_t low = word << offset;
		if(low) {
			if(!left) {
				left = &grid.get_or_create(point(cell_x, cell_y));
			}
			mark(*left, y & 31, low);
		}
		if(offset) {
			const uint32_t high = word >> (32 - offset);
			if(high) {
				if(!right) {
					right = &grid.get_or_create(point(cell_x + 1, cell_y));
				}
				mark(*right, y & 31, high);
			}
		}
	}
}

void level::add_extra_solids()
{
	for(const solid_rect &r : solid_rects_) {
		add_solid_rect(r.area.x(), r.area.y(), r.area.x2(), r.area.y2(), r.friction, r.traction, r.damage,
		               std::string());
	}
	for(const auto &area : solid_areas_) {
		for(int y = area.first.y(); y < area.first.y2(); ++y) {
			for(int x = area.first.x(); x < area.first.x2(); ++x) {
				set_solid_pixel(solid_, x, y, 0, 0, 0, std::string(), area.second);
			}
		}
	}
}

std::vector<point> level::solid_tile_region_at(int x, int y) const
{
	std::vector<point> res;
	const auto has_solid = [this](const point &p) {
		const tile_solid_info *c = solid_.get(p);
		return c && (c->all_solid || std::any_of(std::begin(c->bits), std::end(c->bits), [](uint32_t w) { return w; }));
	};
	const point start(level_solid_map::floor_div(x), level_solid_map::floor_div(y));
	if(!has_solid(start)) {
		return res;
	}
	std::set<point> region{start};
	std::vector<point> frontier{start};
	while(!frontier.empty()) {
		std::vector<point> next;
		for(const point &p : frontier) {
			const point around[] = {point(p.x - 1, p.y), point(p.x + 1, p.y), point(p.x, p.y - 1), point(p.x, p.y + 1)};
			for(const point &n : around) {
				if(!region.count(n) && has_solid(n)) {
					region.insert(n);
					next.push_back(n);
				}
			}
		}
		frontier.swap(next);
	}
	res.assign(region.begin(), region.end());
	return res;
}

std::pair<level::tile_iterator, level::tile_iterator> level::tiles_at(int x, int y) const
{
	if(tiles_by_position_.size() != tiles_.size()) {
		tiles_by_position_ = tiles_;
		std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	}
	level_tile key;
	key.x = level_solid_map::round_down_to_cell(x);
	key.y = level_solid_map::round_down_to_cell(y);
	return std::equal_range(tiles_by_position_.cbegin(), tiles_by_position_.cend(), key, tile_position_order);
}

void level::get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const
{
	const auto layer = tile_maps_.find(zorder);
	if(layer == tile_maps_.end()) {
		tiles.push_back(std::string());
		return;
	}
	rect_cells::for_each(rect_cells::square_tiles(x1, y1, x2, y2), [&](int x, int y) {
		const char *id = layer->second.get_tile_from_pixel_pos(x, y);
		tiles.push_back(id ? id : "");
	});
}

void level::get_hex_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const
{
	const auto layer = hex_maps_.find(zorder);
	if(layer == hex_maps_.end()) {
		tiles.push_back(std::string());
		return;
	}
	rect_cells::for_each(rect_cells::hex_cells(x1, y1, x2, y2),
	                     [&](int x, int y) { tiles.push_back(layer->second->get_tile_code_from_pixel_pos(x, y)); });
}

void level::get_all_hex_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const
{
	// Only hex layers can give codes, whether or not tiles use their zorder.
	for(const auto &layer : hex_maps_) {
		if(hidden_layers_.count(layer.first)) {
			continue;
		}
		std::vector<std::string> codes;
		get_hex_tile_rect(layer.first, x1, y1, x2, y2, codes);
		if(std::any_of(codes.begin(), codes.end(), [](const std::string &code) { return !code.empty(); })) {
			tiles[layer.first].swap(codes);
		}
	}
}

void level::get_all_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const
{
	for(int zorder : layers_) {
		if(hidden_layers_.count(zorder)) {
			continue;
		}
		std::vector<std::string> ids;
		get_tile_rect(zorder, x1, y1, x2, y2, ids);
		if(std::any_of(ids.begin(), ids.end(), [](const std::string &id) { return !id.empty(); })) {
			tiles[zorder].swap(ids);
		}
	}
}

void level::rebuild_tiles()
{
	if(tiles_freeze_count_ > 0) {
		return;
	}
	tiles_.clear();
	for(const auto &layer : tile_maps_) {
		layer.second.build_tiles(&tiles_, nullptr);
	}
	refresh_tiles();
}

void level::freeze_rebuild_tiles(bool freeze)
{
	if(freeze) {
		++tiles_freeze_count_;
		return;
	}
	ASSERT_MSG(tiles_freeze_count_ > 0, "freeze_rebuild_tiles(false) without a freeze in level ", id_);
	if(--tiles_freeze_count_ == 0) {
		rebuild_tiles();
	}
}

void level::sort_tiles()
{
	if(!std::is_sorted(tiles_.begin(), tiles_.end(), tile_draw_order)) {
		std::sort(tiles_.begin(), tiles_.end(), tile_draw_order);
	}
}

void level::refresh_tiles()
{
	const Uint32 start = SDL_GetTicks();
	std::cerr << "adding solids..." << (SDL_GetTicks() - start) << "\n";
	solid_.clear();
	standable_.clear();
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(), [](const level_tile &t) { return !t.object; }),
	             tiles_.end());
	for(const level_tile &t : tiles_) {
		add_tile_solid(t);
		layers_.insert(t.zorder);
	}
	// Objects must not fall through ground that did not come from tiles.
	add_extra_solids();
	add_sub_level_solidity();
	std::cerr << "sorting..." << (SDL_GetTicks() - start) << "\n";
	sort_tiles();
	tile_draw_layers_stale_ = true;
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	std::cerr << "done..." << (SDL_GetTicks() - start) << "\n";
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->handle_event("level_tiles_refreshed");
	}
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

void level::load_sub_levels()
{
	for(const std::string &name : split(sub_levels_text_)) {
		const std::string file = name + ".cfg";
		const std::vector<std::string> &chain = levels_under_construction();
		if(std::find(chain.begin(), chain.end(), file) != chain.end()) {
			std::string path;
			for(const std::string &outer : chain) {
				path += outer + " -> ";
			}
			ASSERT_MSG(false, "sub_levels of ", id_, " lead back to a level being loaded: ", path + file);
		}
		sub_level_data &data = sub_levels_[name];
		data.lvl.reset(new level(file, variant()));
		layers_.insert(data.lvl->layers_.begin(), data.lvl->layers_.end());
		data.xbase = data.ybase = data.xoffset = data.yoffset = 0;
		data.active = false;
	}
}

std::vector<rect> level::cut_segments()
{
	const int w = segment_width_ < 1 ? boundaries_.w() : segment_width_;
	const int h = segment_height_ < 1 ? boundaries_.h() : segment_height_;
	std::vector<rect> areas;
	std::vector<sub_level_data> segments;
	for(int y = boundaries_.y(); y < boundaries_.y2(); y += h) {
		for(int x = boundaries_.x(); x < boundaries_.x2(); x += w) {
			level_ptr segment(new level(*this));
			const rect area(x, y, w, h);
			segment->boundaries_ = area;
			// The objects reach the segments once made; the nodes stay here.
			segment->vod_chars_.clear();
			segment->serialized_objects_ = variant();
			std::vector<level_tile> &tiles = segment->tiles_;
			tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
			                           [&area](const level_tile &t) {
				                           return t.x < area.x() || t.y < area.y() || t.x >= area.x2() ||
				                                  t.y >= area.y2();
			                           }),
			            tiles.end());
			segment->tiles_by_position_.clear();
			segment->solid_.clear();
			segment->standable_.clear();
			for(const level_tile &t : tiles) {
				segment->add_tile_solid(t);
			}
			sub_level_data data;
			data.lvl = segment;
			data.xbase = x;
			data.ybase = y;
			segments.push_back(data);
			areas.push_back(area);
		}
	}
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		if(!e->is_human()) {
			remove_character(e);
		}
	}
	solid_.clear();
	standable_.clear();
	tiles_.clear();
	tiles_by_position_.clear();
	for(size_t n = 0; n != segments.size(); ++n) {
		sub_levels_[std::to_string(n)] = segments[n];
	}
	return areas;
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
		// Single player: the local player is the one in slot 0.
		if(players_.empty()) {
			player_ = script_player_ = e;
		}
		players_.push_back(e);
		e->is_human()->set_player_slot(int(players_.size()) - 1);
	}
	if(e->group() >= 0) {
		if(groups_.size() < size_t(e->group()) + 1) {
			groups_.resize(size_t(e->group()) + 1);
		}
		groups_[size_t(e->group())].push_back(e);
	}
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
		labels_changed();
	}
	forget_solid_chars();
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
} // namespace

void level::finish_loading()
{
	std::vector<rect> segments;
	if((segment_width_ > 0 || segment_height_ > 0) && !editor_ && !compiling_tiles()) {
		segments = cut_segments();
	}
	graphics::build_textures_from_worker_threads();

	verbatim_strings_scope verbatim(editor_ || compiling_tiles());
	game_logic::pml_formula_callable_read_scope read_scope;
	std::vector<entity_ptr> serialized;
	const variant serialized_nodes = serialized_objects_.is_map() ? serialized_objects_["character"] : variant();
	for(const variant &node : variant_as_node_list(serialized_nodes)) {
		const variant::serialized_address address = object_address(node);
		const entity_ptr e = entity::create_from_variant(node);
		serialized.push_back(e);
		game_logic::pml_formula_callable_read_scope::register_object(address, e);
	}
	for(const variant &node : vod_chars_) {
		load_character(node);
		const entity_ptr e = chars_.back();
		game_logic::pml_formula_callable_read_scope::register_object(object_address(node), e);
		if(!node.has_key("attached_objects")) {
			continue;
		}
		const std::string text = node["attached_objects"].as_string();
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
		e->set_attached_objects(attached);
	}
	verbatim.release();
	vod_chars_.clear();
	serialized_objects_ = variant();

	controls::new_level(cycle_, std::max<int>(1, int(players_.size())), 0);
	if(!left_portal_.level_dest.empty()) {
		preload_neighbour_level(left_portal_.level_dest);
	}
	if(!right_portal_.level_dest.empty()) {
		preload_neighbour_level(right_portal_.level_dest);
	}

	std::vector<level *> sub_levels;
	for(size_t n = 0; n != segments.size(); ++n) {
		sub_levels.push_back(sub_levels_[std::to_string(n)].lvl.get());
	}
	for(size_t segment_number = 0; segment_number != segments.size(); ++segment_number) {
		ASSERT_INDEX_INTO_VECTOR(segment_number, sub_levels);
		const rect &area = segments[segment_number];
		const std::vector<entity_ptr> chars = chars_;
		for(const entity_ptr &e : chars) {
			if(!e->is_human() && point_in_rect(e->midpoint(), area)) {
				sub_levels[segment_number]->add_character(e);
				remove_character(e);
			}
		}
	}
	read_scope.finish();

	if(preferences::force_difficulty() != INT_MIN && !editor_) {
		const int difficulty = current_difficulty();
		chars_.erase(std::remove_if(chars_.begin(), chars_.end(),
		                            [difficulty](const entity_ptr &e) { return !e->exists_at_difficulty(difficulty); }),
		             chars_.end());
		forget_solid_chars();
	}
	for(const entity_ptr &e : serialized) {
		e->finish_loading();
	}
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->finish_loading();
	}
}

// --- Writing for the level compiler: compiled tile grids, opaque areas. ---

namespace
{
bool has_solidity(const level_object &def)
{
	if(def.all_solid()) {
		return true;
	}
	for(int y = 0; y != 32; ++y) {
		for(int x = 0; x != 32; ++x) {
			if(def.is_solid(x, y)) {
				return true;
			}
		}
	}
	return false;
}

// The largest rectangle of whole cells of the set that has a corner at one
// of its points, at least two columns wide; the first found wins ties.
rect largest_rect(const std::set<std::pair<int, int>> &cells)
{
	rect best;
	int64_t best_area = 0;
	for(const auto &p : cells) {
		std::vector<int> columns{p.first};
		// Rows 1 .. full_rows - 1 of all but the newest column are known full.
		int full_rows = 0;
		for(;;) {
			const int next = columns.back() + 32;
			if(!cells.count(std::make_pair(next, p.second))) {
				break;
			}
			columns.push_back(next);
			int h = 1;
			for(;; ++h) {
				const int y = p.second + 32 * h;
				bool full = true;
				if(h < full_rows) {
					full = cells.count(std::make_pair(columns.back(), y)) != 0;
				} else {
					for(int x : columns) {
						if(!cells.count(std::make_pair(x, y))) {
							full = false;
							break;
						}
					}
				}
				if(!full) {
					break;
				}
			}
			const int64_t area = int64_t(32) * int64_t(columns.size()) * 32 * h;
			if(area > best_area) {
				best_area = area;
				best = rect(p.first, p.second, 32 * int(columns.size()), 32 * h);
			}
			full_rows = h;
		}
	}
	return best;
}
} // namespace

void level::write_compiled(variant_map_builder &res) const
{
	// The indexes written are those of the level's palettes.
	level_object::set_palette_for_all(palettes_used_);
	const size_t end = tiles_.size();
	std::string grid;
	int zorder = INT_MIN, block_x = 0, block_y = 0, last_x = 0, last_y = 0, count = 0;
	const auto add_block = [&]() {
		if(!grid.empty()) {
			variant_map_builder node;
			node.set("zorder", variant(zorder));
			node.set("x", variant(block_x));
			node.set("y", variant(block_y));
			node.set("tiles", variant(grid));
			res.add("compiled_tiles", node.build());
		}
	};
	for(size_t n = 0; n <= end;) {
		if(n < end && tiles_[n].draw_disabled && !has_solidity(*tiles_[n].object)) {
			++n;
			continue;
		}
		if(n == end || tiles_[n].zorder != zorder) {
			add_block();
			if(n == end) {
				break;
			}
			grid.clear();
			zorder = tiles_[n].zorder;
			block_x = block_y = INT_MAX;
			for(size_t k = n; k != end && tiles_[k].zorder == zorder; ++k) {
				block_x = std::min(block_x, tiles_[k].x);
				block_y = std::min(block_y, tiles_[k].y);
			}
			last_x = block_x;
			last_y = block_y;
		}
		bool new_row = false;
		while(last_y < tiles_[n].y) {
			grid += '\n';
			last_y += 32;
			new_row = true;
		}
		if(new_row) {
			last_x = block_x;
		}
		while(last_x < tiles_[n].x) {
			grid += ',';
			last_x += 32;
		}
		ASSERT_EQ(last_x, tiles_[n].x);
		ASSERT_EQ(last_y, tiles_[n].y);
		if(tiles_[n].face_right) {
			grid += '~';
		}
		const level_tile &first = tiles_[n];
		for(size_t k = n; k != end && tiles_[k].x == first.x && tiles_[k].y == first.y && tiles_[k].zorder == zorder;
		    ++k, ++n) {
			char index[4];
			tiles_[k].object->write_compiled_index(index);
			if(&tiles_[k] != &first) {
				grid += '|';
			}
			grid += index;
			++count;
		}
		grid += ',';
		last_x += 32;
	}
	res.add("num_compiled_tiles", variant(count));

	std::set<std::pair<int, int>> cells;
	for(const level_tile &t : tiles_) {
		if(!t.object->opaque()) {
			continue;
		}
		const auto layer = tile_maps_.find(t.zorder);
		ASSERT_MSG(layer != tile_maps_.end(), "COULD NOT FIND TILE LAYER IN MAP");
		if(layer->second.x_speed() == 100 && layer->second.y_speed() == 100) {
			cells.insert(std::make_pair(t.x, t.y));
		}
	}
	std::cerr << "BUILDING RECTS...\n";
	std::vector<rect> found;
	while(!cells.empty()) {
		const rect best = largest_rect(cells);
		std::cerr << "LARGEST_RECT: " << best.w() << " x " << best.h() << "\n";
		// Smaller areas save less drawing than the test costs.
		if(int64_t(best.w()) * best.h() < 32768) {
			break;
		}
		found.push_back(best);
		for(auto i = cells.begin(); i != cells.end();) {
			const bool inside =
			    i->first >= best.x() && i->first < best.x2() && i->second >= best.y() && i->second < best.y2();
			i = inside ? cells.erase(i) : std::next(i);
		}
	}
	std::cerr << "DONE BUILDING RECTS...\n";
	if(!found.empty()) {
		std::string text;
		for(const rect &r : found) {
			text += r.to_string() + ":";
		}
		res.add("opaque_rects", variant(text));
		std::cerr << "RECTS: " << id_ << ": " << found.size() << "\n";
	}
}

// --- The processing cycle. ---

// The processing order of an object, compared as a whole: objects not held
// by a player before those that are, parents before what hangs on them,
// objects on the ground before those standing on others, players last (two
// players by their information's identity). index is the object's place in
// the active list and takes no part in the comparison.
struct level_process_key {
	int rank;
	const player_info *player;
	uint32_t index;
	bool operator<(const level_process_key &o) const
	{
		return rank != o.rank ? rank < o.rank : std::less<const player_info *>()(player, o.player);
	}
	bool compares_as(const level_process_key &o) const { return rank == o.rank && player == o.player; }
};

namespace
{
level_process_key make_process_key(entity &e, size_t index)
{
	const player_info *player = e.is_human();
	return level_process_key{e.process_rank(player), player, uint32_t(index)};
}

// The two sequences compare alike element by element.
bool compare_alike(const std::vector<level_process_key> &a, const std::vector<level_process_key> &b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(),
	                  [](const level_process_key &x, const level_process_key &y) { return x.compares_as(y); });
}

int pixel_floor(int centi)
{
	return centi >= 0 ? centi / 100 : -((-centi + 99) / 100);
}
} // namespace

void level::preload(const std::string &name)
{
	preload_level(name);
}

void level::process()
{
	for(size_t i = 0; i < gui_algorithms_.size(); ++i) {
		const gui_algorithm_ptr display = gui_algorithms_[i];
		display->process(*this);
	}
	if(cycle_ % 500 == 0 && size_t(cycle_ / 500) < preloads_.size()) {
		preload(preloads_[size_t(cycle_ / 500)]);
	}
	controls::read_local_controls();
	do_processing();
	if(!speech_dialogs_.empty()) {
		const speech_dialog_ptr top = speech_dialogs_.back();
		ASSERT_MSG(top, "speech dialog stack holds a null dialog");
		if(top->process() && !speech_dialogs_.empty() && speech_dialogs_.back() == top) {
			speech_dialogs_.pop_back();
		}
	}
}

namespace
{
// Takes the next list of a nesting depth and gives it back emptied.
class cycle_list
{
public:
	cycle_list(std::deque<std::vector<entity_ptr>> &lists, size_t &depth) : depth_(depth)
	{
		if(lists.size() <= depth_) {
			lists.emplace_back();
		}
		list_ = &lists[depth_++];
	}
	~cycle_list()
	{
		list_->clear();
		--depth_;
	}
	cycle_list(const cycle_list &) = delete;
	cycle_list &operator=(const cycle_list &) = delete;
	std::vector<entity_ptr> &operator*() { return *list_; }

private:
	size_t &depth_;
	std::vector<entity_ptr> *list_;
};
} // namespace

void level::do_processing()
{
	if(cycle_ == 0 && !start_events_fired_) {
		start_events_fired_ = true;
		cycle_list starting(cycle_lists_, cycle_depth_);
		*starting = chars_;
		for(const entity_ptr &e : *starting) {
			e->handle_event(OBJECT_EVENT_START_LEVEL);
			e->create_object();
		}
	}
	++cycle_;
	if(!player_) {
		return;
	}
	int checksum = choose_active_chars();
	// Collision handlers may move objects: the positions are read again.
	if(detect_user_collisions(*this)) {
		// They may also change what the processing order is made of.
		active_keys_known_ = false;
		checksum = 0;
		for(size_t i = 0; i != chars_.size(); ++i) {
			checksum += pixel_floor(chars_[i]->centi_x()) + pixel_floor(chars_[i]->centi_y());
		}
	}
	controls::set_checksum(cycle_, checksum);

	cycle_list processing(cycle_lists_, cycle_depth_);
	std::vector<entity_ptr> &list = *processing;
	if(time_freeze_ >= 1000) {
		time_freeze_ -= 1000;
		list = chars_immune_from_freeze_;
	} else {
		if(!active_keys_known_ || !reuse_processing_order_) {
			process_keys_.clear();
			for(size_t i = 0; i != active_chars_.size(); ++i) {
				process_keys_.push_back(make_process_key(*active_chars_[i], i));
			}
		}
		active_keys_known_ = false;
		// The sort is not stable, but what it does follows only from how the
		// keys compare: keys that compare as last cycle's, place by place,
		// are put in the same order, equal ones included.
		if(!reuse_processing_order_ || !compare_alike(process_keys_, sorted_keys_)) {
			sorted_keys_ = process_keys_;
			std::sort(process_keys_.begin(), process_keys_.end());
			processing_order_.clear();
			for(const level_process_key &k : process_keys_) {
				processing_order_.push_back(k.index);
			}
		}
		list.reserve(processing_order_.size());
		for(size_t i = 0; i != processing_order_.size(); ++i) {
			if(i + 8 < processing_order_.size()) {
				// The reference count is on the record's first line.
				__builtin_prefetch(active_chars_[processing_order_[i + 8]].get(), 1);
			}
			list.push_back(active_chars_[processing_order_[i]]);
		}
	}

	while(!list.empty()) {
		new_chars_.clear();
		for(size_t i = 0; i != list.size(); ++i) {
			const entity_ptr &e = list[i];
			if(!e->destroyed() && (has_label(*e) || e->is_human())) {
				e->process(*this);
			}
			if(e->destroyed() && !e->is_human()) {
				if(player_ && !e->respawn() && e->get_id() != -1) {
					if(::player_info *info = player_->is_human()) {
						info->object_destroyed(id_, e->get_id());
					}
				}
				// A nested cycle may have erased it already; its label may
				// since belong to another object.
				if(has_character(*e)) {
					erase_char(e);
				}
			}
		}
		list = new_chars_;
		active_chars_.insert(active_chars_.end(), new_chars_.begin(), new_chars_.end());
	}
	process_water();
}

void level::labels_changed()
{
	// One count for every level, so that a note taken by one level never
	// matches another's, even one made later at the same address.
	static uint64_t changes = 0;
	labels_version_ = ++changes;
}

bool level::find_label(const entity &e) const
{
	const std::string &label = e.label();
	const int slot = e.label_slot();
	if(slot >= 0 && size_t(slot) < chars_by_label_.size() && chars_by_label_.nth(size_t(slot))->first == label) {
		e.set_label_found_at(labels_version_);
		return true;
	}
	const auto found = chars_by_label_.find(label);
	if(found == chars_by_label_.end()) {
		return false;
	}
	e.set_label_slot(int(found - chars_by_label_.begin()));
	e.set_label_found_at(labels_version_);
	return true;
}

void level::set_active_chars()
{
	choose_active_chars();
}

int level::choose_active_chars()
{
	const screen_position &pos = last_draw_position();
	const rect screen(pos.x / 100, pos.y / 100, graphics::screen_width(), graphics::screen_height());
	active_area_ = screen;
	// The list is left as it was until the new one is known, which is most
	// often the same: then no reference changes.
	bool removed = false;
	int checksum = 0;
	// The processing order of each object added, read while its record is
	// at hand; nothing before the processing changes it unless a collision
	// handler runs (see do_processing).
	added_keys_.clear();
	for(size_t i = 0; i != chars_.size(); ++i) {
		entity_ptr &c = chars_[i];
		if(c->is_active(screen) || c->use_absolute_screen_coordinates()) {
			if(c->group() < 0) {
				active_order_.add(c.get());
				added_keys_.push_back(make_process_key(*c, 0));
			} else {
				ASSERT_MSG(size_t(c->group()) < groups_.size(), "c->group() < groups_.size()");
				for(const entity_ptr &member : groups_[size_t(c->group())]) {
					active_order_.add(member.get());
					added_keys_.push_back(make_process_key(*member, 0));
				}
			}
		} else if(c->dies_on_inactive()) {
			if(!c->label().empty()) {
				c->die_silently();
				chars_by_label_.erase(c->label());
				labels_changed();
			}
			c->set_position_listener(nullptr);
			c.reset();
			removed = true;
			continue;
		}
		checksum += pixel_floor(c->centi_x()) + pixel_floor(c->centi_y());
	}
	if(removed) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), entity_ptr()), chars_.end());
		forget_solid_chars();
	}
	active_order_.finish(active_chars_, &added_order_);
	process_keys_.clear();
	for(size_t i = 0; i != added_order_.size(); ++i) {
		process_keys_.push_back(added_keys_[added_order_[i]]);
		process_keys_.back().index = uint32_t(i);
	}
	// Objects removed in the pass may have been destroyed part way through
	// it: the keys are then read again.
	active_keys_known_ = !removed;
	return checksum;
}

void level::fire_draw_event()
{
	const std::vector<entity_ptr> active = active_chars_;
	for(const entity_ptr &e : active) {
		e->handle_event(OBJECT_EVENT_DRAW);
	}
}

::player_info *level::player_info() const
{
	return player_ ? player_->is_human() : nullptr;
}

const level::portal *level::get_portal()
{
	if(entered_portal_active_) {
		entered_portal_active_ = false;
		return &entered_portal_;
	}
	if(!player_) {
		return nullptr;
	}
	const rect body = player_->body_rect();
	if(body.x() < boundaries_.x() && !left_portal_.level_dest.empty()) {
		return &left_portal_;
	}
	if(body.x2() > boundaries_.x2() && !right_portal_.level_dest.empty()) {
		return &right_portal_;
	}
	for(const portal &p : portals_) {
		if(rects_intersect(p.area, body) && (p.automatic || player_->requests_portal_entry())) {
			return &p;
		}
	}
	return nullptr;
}

void level::force_enter_portal(const portal &p)
{
	entered_portal_ = p;
	entered_portal_active_ = true;
}

point level::get_dest_from_str(const std::string &key) const
{
	const int y = player_ && player_->is_human() ? pixel_floor(player_->centi_y()) : 0;
	if(key == "left") {
		return point(boundaries_.x() + 32, y);
	}
	if(key == "right") {
		return point(boundaries_.x2() - 128, y);
	}
	return point();
}

void level::set_previous_level(const std::string &name)
{
	left_portal_ = edge_portal(name, "right");
	left_portal_.dest_starting_pos = false;
}

void level::set_next_level(const std::string &name)
{
	right_portal_ = edge_portal(name, "left");
	right_portal_.dest_starting_pos = false;
}

bool level::can_interact(const rect &r) const
{
	for(const portal &p : portals_) {
		if(!p.automatic && rects_intersect(p.area, r)) {
			return true;
		}
	}
	for(const entity_ptr &e : active_chars_) {
		if(!e->get_event_handler(OBJECT_EVENT_INTERACT)) {
			continue;
		}
		const rect body = e->body_rect();
		if(!rects_intersect(body, r)) {
			continue;
		}
		const int overlap = std::min(body.x2(), r.x2()) - std::max(body.x(), r.x());
		if(overlap * 2 >= std::min(body.w(), r.w())) {
			return true;
		}
	}
	return false;
}

void level::remove_speech_dialog()
{
	if(!speech_dialogs_.empty()) {
		speech_dialogs_.pop_back();
	}
}

speech_dialog_ptr level::current_speech_dialog() const
{
	return speech_dialogs_.empty() ? speech_dialog_ptr() : speech_dialogs_.back();
}

bool level::gui_event(const SDL_Event &event)
{
	for(size_t i = 0; i < gui_algorithms_.size(); ++i) {
		const gui_algorithm_ptr display = gui_algorithms_[i];
		if(display->gui_event(*this, event)) {
			return true;
		}
	}
	return false;
}

void level::get_current(const entity &e, int *velocity_x, int *velocity_y) const
{
	const int mass = e.mass();
	if(mass == 0) {
		return;
	}
	int dx = 0, dy = 0;
	if(water_ && is_underwater(e.body_rect())) {
		int vx = *velocity_x, vy = *velocity_y;
		water_->get_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	dx /= mass;
	dy /= mass;
	for(const entity_ptr &c : active_chars_) {
		if(c.get() == &e) {
			continue;
		}
		int vx = *velocity_x + dx, vy = *velocity_y + dy;
		c->generate_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	*velocity_x += dx;
	*velocity_y += dy;
}

bool level::is_underwater(const rect &r, rect *water_area, variant *water_object) const
{
	return water_ && water_->is_underwater(r, water_area, water_object);
}

void level::begin_movement_script(const std::string &key, entity &context)
{
	const auto script = movement_scripts_.find(key);
	if(script != movement_scripts_.end()) {
		active_movement_scripts_.push_back(script->second.begin_execution(context));
	}
}

void level::end_movement_script()
{
	if(!active_movement_scripts_.empty()) {
		active_movement_scripts_.pop_back();
	}
}

current_level_scope::current_level_scope(level *lvl) : previous_(level::current())
{
	lvl->set_as_current_level();
}

current_level_scope::~current_level_scope()
{
	if(previous_ && get_all_levels_set().count(previous_)) {
		previous_->set_as_current_level();
	} else {
		level::clear_current_level();
	}
}

// --- The script interface. ---

namespace
{
const std::string LEVEL_SLOT_NAMES[] = {"cycle",        "player", "in_dialog", "local_player", "num_active",
                                        "active_chars", "chars",  "players",   "in_editor",    "zoom",
                                        "focus",        "gui",    "id",        "dimensions",   "music_volume"};
const int NUM_LEVEL_SLOTS = int(sizeof(LEVEL_SLOT_NAMES) / sizeof(LEVEL_SLOT_NAMES[0]));

variant object_list(const std::vector<entity_ptr> &objects)
{
	std::vector<variant> v;
	v.reserve(objects.size());
	for(const entity_ptr &e : objects) {
		v.push_back(variant(e.get()));
	}
	return variant(&v);
}

variant object_or_null(const entity_ptr &e)
{
	return e ? variant(e.get()) : variant();
}

// The entities of a list value, in order; other elements are skipped.
std::vector<entity_ptr> entities_of(const variant &list)
{
	std::vector<entity_ptr> out;
	for(const variant &v : list.as_list()) {
		if(v.is_callable()) {
			if(entity *e = dynamic_cast<entity *>(const_cast<game_logic::formula_callable *>(v.as_callable()))) {
				out.push_back(entity_ptr(e));
			}
		}
	}
	return out;
}
} // namespace

const game_logic::formula_callable_definition &level::get_formula_definition()
{
	static const game_logic::formula_callable_definition_ptr def =
	    game_logic::create_callable_definition(LEVEL_SLOT_NAMES, LEVEL_SLOT_NAMES + NUM_LEVEL_SLOTS);
	return *def;
}

variant level::get_value_by_slot(int slot) const
{
	switch(slot) {
	case 0:
		return variant(cycle_);
	case 1:
		return object_or_null(script_player_);
	case 2:
		return variant(in_dialog_ ? 1 : 0);
	case 3:
		return object_or_null(player_);
	case 4:
		return variant(int(active_chars_.size()));
	case 5:
		return object_list(active_chars_);
	case 6:
		return object_list(chars_);
	case 7:
		return object_list(players_);
	case 8:
		return variant(editor_ ? 1 : 0);
	case 9:
		return variant(zoom_level_);
	case 10:
		return object_list(focus_override_);
	case 11: {
		if(gui_algorithms_.empty()) {
			return variant();
		}
		std::vector<variant> v;
		for(const gui_algorithm_ptr &d : gui_algorithms_) {
			v.push_back(d->get_value("object"));
		}
		return variant(&v);
	}
	case 12:
		return variant(id_);
	case 13: {
		std::vector<variant> v{variant(boundaries_.x()), variant(boundaries_.y()), variant(boundaries_.x2()),
		                       variant(boundaries_.y2())};
		return variant(&v);
	}
	case 14:
		return variant(decimal::from_raw_value(int64_t(double(sound::get_engine_music_volume()) * 1000000.0)));
	default:
		ASSERT_MSG(false, "BAD SLOT IN GET_VALUE FROM LEVEL ", slot);
		return variant();
	}
}

variant level::get_value(const std::string &key) const
{
	for(int slot = 0; slot != NUM_LEVEL_SLOTS; ++slot) {
		if(key == LEVEL_SLOT_NAMES[slot]) {
			return get_value_by_slot(slot);
		}
	}
	if(key == "time_freeze") {
		return variant(time_freeze_);
	}
	if(key == "chars_immune_from_freeze") {
		return object_list(chars_immune_from_freeze_);
	}
	if(key == "segment_width") {
		return variant(segment_width_);
	}
	if(key == "segment_height") {
		return variant(segment_height_);
	}
	if(key == "num_segments") {
		return variant(int(sub_levels_.size()));
	}
	if(key == "camera_position") {
		const screen_position &pos = last_draw_position();
		std::vector<variant> v{variant(pos.x / 100), variant(pos.y / 100), variant(graphics::screen_width()),
		                       variant(graphics::screen_height())};
		return variant(&v);
	}
	if(key == "debug_properties") {
		std::vector<variant> v;
		for(const std::string &p : debug_properties_) {
			v.push_back(variant(p));
		}
		return variant(&v);
	}
	if(key == "hexmap") {
		return hex_maps_.empty() ? variant() : variant(hex_maps_.rbegin()->second.get());
	}
	if(key == "hexmaps") {
		variant_map_type maps;
		for(const auto &h : hex_maps_) {
			maps[variant(h.first)] = variant(h.second.get());
		}
		return variant(std::move(maps));
	}
	if(key == "shader") {
		return variant();
	}
	if(entity_ptr e = get_entity_by_label(key)) {
		return variant(e.get());
	}
	return vars_[key];
}

void level::set_value(const std::string &key, const variant &value)
{
	if(key == "lock_screen") {
		if(value.is_list()) {
			lock_screen_.reset(new point(value[0].as_int(), value[1].as_int()));
		} else {
			lock_screen_.reset();
		}
	} else if(key == "zoom") {
		zoom_level_ = value.as_decimal();
	} else if(key == "focus") {
		focus_override_ = entities_of(value);
	} else if(key == "in_dialog") {
		in_dialog_ = value.as_bool();
	} else if(key == "time_freeze") {
		time_freeze_ = value.as_int();
	} else if(key == "chars_immune_from_freeze") {
		chars_immune_from_freeze_ = entities_of(value);
	} else if(key == "dimensions") {
		ASSERT_EQ(value.num_elements(), 4);
		const int x1 = value[0].as_int(), y1 = value[1].as_int();
		boundaries_ = rect(x1, y1, value[2].as_int() - x1, value[3].as_int() - y1);
	} else if(key == "music_volume") {
		sound::set_engine_music_volume(float(value.as_decimal().as_float()));
	} else if(key == "camera_position") {
		ASSERT_EQ(value.num_elements(), 2);
		last_draw_position().x = value[0].as_int();
		last_draw_position().y = value[1].as_int();
	} else if(key == "debug_properties") {
		if(value.is_null()) {
			debug_properties_.clear();
		} else if(value.is_string()) {
			debug_properties_.assign(1, value.as_string());
		} else {
			debug_properties_ = value.as_list_string();
		}
	} else {
		vars_.add_attr(variant(key), value);
	}
}

bool level::execute_command(const variant &command)
{
	if(command.is_list()) {
		bool result = true;
		const int n = int(command.num_elements());
		for(int i = 0; i != n; ++i) {
			const variant &element = command[size_t(i)];
			if(!element.is_null() && !execute_command(element)) {
				result = false;
			}
		}
		return result;
	}
	if(command.is_callable()) {
		if(const game_logic::command_callable *cmd =
		       dynamic_cast<const game_logic::command_callable *>(command.as_callable())) {
			cmd->execute(*this);
		}
	}
	return true;
}
