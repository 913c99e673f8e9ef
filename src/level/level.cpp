#include "level/level.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "graphics/controls.hpp"
#include "graphics/surface_palette.hpp"
#include "objects/frame.hpp"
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

bool tile_order(const level_tile &a, const level_tile &b)
{
	if(a.zorder != b.zorder) {
		return a.zorder < b.zorder;
	}
	if(a.y != b.y) {
		return a.y < b.y;
	}
	return a.x < b.x;
}

bool position_order(const level_tile &a, const level_tile &b)
{
	return a.y != b.y ? a.y < b.y : a.x < b.x;
}

int round_down_to_tile(int v)
{
	return level_solid_map::floor_div(v) * 32;
}

// The length of a run of cells from offset within the first cell.
int cells_spanned(int start, int length)
{
	const int offset = start & 31;
	return (offset + length + 31) / 32;
}
} // namespace

std::set<level *> &get_all_levels_set()
{
	static std::set<level *> levels;
	return levels;
}

level::level(const std::string &name, variant node)
    : id_(node["id"].as_string_or_default(name.c_str())), dark_color_(0, 0, 0, 0)
{
	live_ = true;
	get_all_levels_set().insert(this);
	layers_.insert(0);

	music_ = optional_string(node, "music");
	replay_data_ = optional_string(node, "replay_data");
	cycle_ = node["cycle"].as_int(0);
	for(const variant &c : variant_as_node_list(node["character"])) {
		vod_chars_.push_back(c);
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
	segment_height_ = node["segment_height"].as_int(0);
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

	read_tiles(node);

	for(const variant &h : variant_as_node_list(node["hex_tile_map"])) {
		hex_maps_.push_back(h);
	}
	std::stable_sort(hex_maps_.begin(), hex_maps_.end(), [](const variant &a, const variant &b) {
		return a["zorder"].as_int(-1000) < b["zorder"].as_int(-1000);
	});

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
		movement_scripts_[s["id"].as_string()] = s;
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

	sub_levels_text_ = optional_string(node, "sub_levels");
	allow_touch_controls_ = node["touch_controls"].as_bool(true);
}

void level::read_tiles(const variant &node)
{
	for(const variant &t : variant_as_node_list(node["tile"])) {
		level_tile tile;
		if(level_object::read_level_tile(t, &tile)) {
			tiles_.push_back(tile);
		}
	}
	for(const variant &m : variant_as_node_list(node["tile_map"])) {
		tile_map layer(m);
		const int zorder = layer.zorder();
		tile_maps_[zorder] = layer;
	}
	for(const auto &layer : tile_maps_) {
		layer.second.build_tiles(&tiles_);
	}
	num_compiled_tiles_ = node["num_compiled_tiles"].as_int(0);
	for(const variant &c : variant_as_node_list(node["compiled_tiles"])) {
		compiled_tiles_.push_back(c);
	}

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
      active_chars_(o.active_chars_), new_chars_(o.new_chars_), solid_chars_(o.solid_chars_),
      chars_by_label_(o.chars_by_label_), player_(o.player_), script_player_(o.script_player_), players_(o.players_),
      vod_chars_(o.vod_chars_), serialized_objects_(o.serialized_objects_), compiled_tiles_(o.compiled_tiles_),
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
      segment_height_(o.segment_height_), sub_levels_text_(o.sub_levels_text_),
      allow_touch_controls_(o.allow_touch_controls_)
{
}

level::~level()
{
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
		}
	}
	if(serialized_objects_.is_map()) {
		res.add("serialized_objects", serialized_objects_);
	} else {
		std::vector<variant> none;
		variant_map_builder serialized;
		serialized.set("character", variant(&none));
		res.add("serialized_objects", serialized.build());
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
		res.add("tile_map", layer.second.write());
	}
	if(num_compiled_tiles_ > 0) {
		res.add("num_compiled_tiles", variant(num_compiled_tiles_));
		for(const variant &c : compiled_tiles_) {
			res.add("compiled_tiles", c);
		}
	}
	for(const variant &h : hex_maps_) {
		res.add("hex_tile_map", h);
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
		res.add("script", s.second);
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
	return res.build();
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
}

void level::clear_current_level()
{
	current_level_ptr = nullptr;
	::current_level_hook() = nullptr;
	pathfinding::current_level_hook() = nullptr;
	assert_hooks::current_level_id() = nullptr;
}

variant level::get_value(const std::string &key) const
{
	if(key == "id") {
		return variant(id_);
	}
	if(key == "cycle") {
		return variant(cycle_);
	}
	if(key == "dimensions") {
		return rect_list(boundaries_);
	}
	return variant();
}

// --- Objects, players and groups. ---

void level::add_character(const entity_ptr &e)
{
	if(!solid_chars_.empty() && e->solid()) {
		solid_chars_.push_back(e);
		solid_index_.add(*e, int(solid_chars_.size()) - 1);
	}
	e->set_position_listener(this);
	ASSERT_MSG(!e->label().empty(), "Entity has no label");
	while(chars_by_label_.count(e->label())) {
		e->set_label(e->label() + std::to_string(std::rand()));
	}
	chars_by_label_[e->label()] = e;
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
	ASSERT_MSG(e->is_human() != nullptr, "level::add_player(): Tried to add player to the level that isn't human.");
	if(player_) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), player_), chars_.end());
	}
	player_ = script_player_ = e;
	if(players_.empty()) {
		players_.push_back(e);
	} else {
		players_.front() = e;
	}
	e->reset_transient_state();
	e->set_position_listener(this);
	chars_.push_back(e);

	if(!editor_) {
		const int difficulty = current_difficulty();
		std::vector<entity_ptr> kept;
		kept.reserve(chars_.size());
		for(const entity_ptr &c : chars_) {
			if(c->exists_at_difficulty(difficulty)) {
				kept.push_back(c);
			} else {
				drop_label_and_group(c);
			}
		}
		chars_.swap(kept);
	}
}

void level::add_multi_player(const entity_ptr &e)
{
	ASSERT_MSG(e->is_human() != nullptr, "level::add_multi_player(): the object is not a player");
	script_player_ = e;
	players_.push_back(e);
	chars_.push_back(e);
	e->set_position_listener(this);
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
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
	solid_chars_.clear();
}

void level::remove_character(entity_ptr e)
{
	if(!e->label().empty()) {
		chars_by_label_.erase(e->label());
	}
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	e->set_position_listener(nullptr);
	// A removed object must not stay solid for the others until the next
	// cycle empties the cache.
	solid_chars_.clear();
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
	if(solid_chars_.empty()) {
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

void level::solid_char_moved(const entity &e)
{
	if(solid_chars_.empty() || solid_index_.moved(e)) {
		return;
	}
	// It may have gained a shape: the cache is rebuilt when next asked for.
	if(e.solid_shape() || e.platform_shape()) {
		solid_chars_.clear();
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
	const int x0 = level_solid_map::floor_div(r.x()), y0 = level_solid_map::floor_div(r.y());
	const int cols = cells_spanned(r.x(), r.w()), rows = cells_spanned(r.y(), r.h());
	for(int y = 0; y < rows; ++y) {
		for(int x = 0; x < cols; ++x) {
			if(solid_.get(point(x0 + x, y0 + y))) {
				return true;
			}
		}
	}
	return false;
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
		std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), position_order);
	}
	level_tile key;
	key.x = round_down_to_tile(x);
	key.y = round_down_to_tile(y);
	return std::equal_range(tiles_by_position_.cbegin(), tiles_by_position_.cend(), key, position_order);
}

void level::get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const
{
	if(x2 < x1) {
		std::swap(x1, x2);
	}
	if(y2 < y1) {
		std::swap(y1, y2);
	}
	const auto layer = tile_maps_.find(zorder);
	if(layer == tile_maps_.end()) {
		tiles.push_back(std::string());
		return;
	}
	x1 = round_down_to_tile(x1);
	y1 = round_down_to_tile(y1);
	x2 = round_down_to_tile(x2) + 32;
	y2 = round_down_to_tile(y2) + 32;
	for(int x = x1; x < x2; x += 32) {
		for(int y = y1; y < y2; y += 32) {
			const char *id = layer->second.get_tile_from_pixel_pos(x, y);
			tiles.push_back(id ? id : "");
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
	if(!std::is_sorted(tiles_.begin(), tiles_.end(), tile_order)) {
		std::sort(tiles_.begin(), tiles_.end(), tile_order);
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
	std::cerr << "sorting..." << (SDL_GetTicks() - start) << "\n";
	sort_tiles();
	tile_draw_layers_stale_ = true;
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), position_order);
	std::cerr << "done..." << (SDL_GetTicks() - start) << "\n";
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->handle_event("level_tiles_refreshed");
	}
}
