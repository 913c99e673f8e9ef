// The level's lifetime and the current level, and its objects: the object
// list with its label index, the players, the groups, the solid objects'
// cache and the editor's selection.

#include "level/level.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "input/controls.hpp"
#include "level/level_process_key.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/frame.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"
#include "tiles/solid_map.hpp"

namespace
{
// Never destroyed: a level left current at exit would otherwise go after
// the caches its objects and textures live in.
level_ptr &current_level_ref()
{
	static level_ptr *const current = new level_ptr;
	return *current;
}

level *current_level_ptr()
{
	return current_level_ref().get();
}

// The window and virtual screen sizes in force before a level switched the
// window to its own resolution; kept until a level without one restores
// them.
struct window_sizes {
	int window_w, window_h, virtual_w, virtual_h;
};

std::optional<window_sizes> &sizes_before_level_resolution()
{
	static std::optional<window_sizes> sizes;
	return sizes;
}

window_sizes present_window_sizes()
{
	return {preferences::actual_screen_width(), preferences::actual_screen_height(),
	        preferences::virtual_screen_width(), preferences::virtual_screen_height()};
}

// Switches the window to w x h; the preferences follow only when the mode
// could be set.
bool reset_video_mode(int w, int h, int virtual_w, int virtual_h)
{
	std::cerr << "RESETTING VIDEO MODE: " << w << ", " << h << "\n";
	if(!graphics::set_video_mode(w, h)) {
		return false;
	}
	preferences::set_actual_screen_width(w);
	preferences::set_actual_screen_height(h);
	preferences::set_virtual_screen_width(virtual_w);
	preferences::set_virtual_screen_height(virtual_h);
	return true;
}
} // namespace

std::set<level *> &get_all_levels_set()
{
	static std::set<level *> levels;
	return levels;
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
      show_background_(o.show_background_), show_editor_marks_(o.show_editor_marks_), dark_(o.dark_),
      dark_color_(o.dark_color_), auto_move_camera_(o.auto_move_camera_), air_resistance_(o.air_resistance_),
      water_resistance_(o.water_resistance_), camera_rotation_(o.camera_rotation_),
      camera_rotation_text_(o.camera_rotation_text_), end_game_(o.end_game_), preloads_(o.preloads_),
      movement_scripts_(o.movement_scripts_), lock_screen_(o.lock_screen_), tiles_freeze_count_(0),
      gui_algorithm_names_(o.gui_algorithm_names_), hidden_object_classifications_(o.hidden_object_classifications_),
      palettes_used_(o.palettes_used_), background_palette_(o.background_palette_), segment_width_(o.segment_width_),
      segment_height_(o.segment_height_), sub_levels_text_(o.sub_levels_text_), sub_levels_(o.sub_levels_),
      allow_touch_controls_(o.allow_touch_controls_)
{
	keep_answers_at(&cycle_, &boundaries_, &editor_, &players_, &script_player_, solid_.stamp_source(),
	                standable_.stamp_source());
	keep_platform_answer_at(&use_index_, &solid_chars_known_, &solid_index_.platform_count());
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
}

level &level::current()
{
	level *const current = current_level_ptr();
	ASSERT_MSG(current, "Tried to query current level when there is none");
	return *current;
}

level *level::current_ptr()
{
	return current_level_ptr();
}

void level::set_as_current_level()
{
	// The new reference is taken before the old one goes, so that a level
	// made current again is never freed on the way; while the old one goes,
	// this one is already the current level.
	::current_level_slot() = this;
	current_level_ref() = level_ptr(this);
	pathfinding::current_level_hook() = [] {
		return static_cast<const pathfinding::level_view *>(current_level_ptr());
	};
	assert_hooks::current_level_id() = [] {
		const level *current = current_level_ptr();
		return current ? current->id() : std::string();
	};
	controls::set_level_touch_controls(allow_touch_controls_);
	frame::set_palette_for_all(palettes_used_);
	const std::function<bool()> &editor_mode = editor_video_mode_active();
	if(!editor_ && !(editor_mode && editor_mode())) {
		apply_window_resolution();
	}
}

std::function<bool()> &level::editor_video_mode_active()
{
	static std::function<bool()> hook;
	return hook;
}

std::function<int()> &level::editor_sidebar_width()
{
	static std::function<int()> hook;
	return hook;
}

int level::view_width() const
{
	const std::function<int()> &sidebar = editor_sidebar_width();
	return graphics::screen_width() - (editor_ && sidebar ? sidebar() : 0);
}

std::function<int()> &level::editor_codebar_height()
{
	static std::function<int()> hook;
	return hook;
}

int level::view_height() const
{
	const std::function<int()> &codebar = editor_codebar_height();
	return graphics::screen_height() - (editor_ && codebar ? codebar() : 0);
}

void level::apply_window_resolution() const
{
	std::optional<window_sizes> &before = sizes_before_level_resolution();
	if(!x_resolution_ && !y_resolution_) {
		// Leaving a level that had the window at its own size.
		if(before) {
			const window_sizes was = *before;
			before.reset();
			if(was.window_w != preferences::actual_screen_width() ||
			   was.window_h != preferences::actual_screen_height()) {
				reset_video_mode(was.window_w, was.window_h, was.virtual_w, was.virtual_h);
			}
		}
		return;
	}
	const window_sizes now = present_window_sizes();
	const window_sizes base = before ? *before : now;
	// A scaled window keeps its size: the level's resolution is in window
	// pixels of an unscaled one.
	if(base.window_w != base.virtual_w) {
		return;
	}
	const int w = x_resolution_ ? x_resolution_ : base.window_w;
	const int h = y_resolution_ ? y_resolution_ : base.window_h;
	if(w == now.window_w && h == now.window_h) {
		return;
	}
	if(reset_video_mode(w, h, w, h) && !before) {
		before = now;
	}
}

void level::clear_current_level()
{
	::current_level_slot() = nullptr;
	pathfinding::current_level_hook() = nullptr;
	assert_hooks::current_level_id() = nullptr;
	controls::set_level_touch_controls(true);
	// Last: the level may go now, and its objects with it; while it goes,
	// no level is current.
	current_level_ref().reset();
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
	// An added label leaves every note of a label found standing.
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
	e->is_human()->set_player_slot(int(players_.size()));
	players_.push_back(e);
	chars_.push_back(e);
	e->set_position_listener(this);
	forget_solid_chars();
	if(!e->label().empty()) {
		chars_by_label_[e->label()] = e;
	}
	layers_.insert(e->zorder());
}

void level::reset_script_player()
{
	// Called for every object every cycle: the reference changes only when
	// another player moved last.
	if(!players_.empty() && script_player_ != players_.front()) {
		script_player_ = players_.front();
	}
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

void level::swap_chars(std::vector<entity_ptr> &chars)
{
	chars_.swap(chars);
	forget_solid_chars();
}

void level::remove_player(const entity_ptr &e)
{
	players_.erase(std::remove(players_.begin(), players_.end(), e), players_.end());
	if(player_ == e || script_player_ == e) {
		player_ = script_player_ = players_.empty() ? entity_ptr() : players_.front();
	}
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
	const size_t first = labels.size();
	for(const auto &entry : chars_by_label_) {
		labels.push_back(entry.first);
	}
	// In order of the labels, as the editor lists them.
	std::sort(labels.begin() + std::ptrdiff_t(first), labels.end());
}

void level::set_active_chars(const std::vector<entity_ptr> &chars, const rect &screen_area)
{
	hold_cycle_lists();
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
		solid_index_.rebuild(solid_chars_, boundaries_, this);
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

void level::solid_chars_meeting(const rect &r, const entity &e, std::vector<entity *> &out) const
{
	const std::vector<entity_ptr> &all = get_solid_chars();
	if(use_index_) {
		solid_index_.meeting(r, e.solid_dimensions(), e.weak_solid_dimensions(), all, out);
		return;
	}
	solid_chars_near(r, out);
}

void level::platform_chars_near(const rect &r, std::vector<entity *> &out) const
{
	// Asked for every foot of every standing test of an object that meets
	// no solid dimension, in levels that mostly have no platform objects.
	if(!may_have_platform_chars()) {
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

bool level::hidden_in_editor(const entity &e) const
{
	// Objects are hidden by the classification of their editor information.
	const const_editor_entity_info_ptr info = e.editor_info();
	return info && hidden_object_classifications_.count(info->classification()) != 0;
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

point level::last_draw_pixel() const
{
	const screen_position &pos = last_draw_position();
	return point(pos.x / 100, pos.y / 100);
}

void level::hide_object_classification(const std::string &classification, bool hidden)
{
	if(hidden) {
		hidden_object_classifications_.insert(classification);
	} else {
		hidden_object_classifications_.erase(classification);
	}
}

int level::current_difficulty() const
{
	const int forced = preferences::force_difficulty();
	if(!editor_ && forced != INT_MIN) {
		return forced;
	}
	if(const auto *player = dynamic_cast<const playable_custom_object *>(script_player_.get())) {
		return player->difficulty();
	}
	return 0;
}

current_level_scope::current_level_scope(level *lvl) : previous_(level::current_ptr())
{
	lvl->set_as_current_level();
}

current_level_scope::~current_level_scope()
{
	if(previous_) {
		previous_->set_as_current_level();
	} else {
		level::clear_current_level();
	}
}
