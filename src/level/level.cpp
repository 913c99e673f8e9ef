// The level's lifetime and the current level, and its objects: the object
// list with its label index, the players, the groups, the solid objects'
// cache and the editor's selection.

#include "level/level.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "core/preferences.hpp"
#include "functions/functions_services.hpp"
#include "graphics/raster.hpp"
#include "input/controls.hpp"
#include "level/level_process_key.hpp"
#include "level/level_services.hpp"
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
	// The pointers own nothing: a level with live_ set takes itself out in its destructor.
	static std::set<level *> levels;
	return levels;
}

// The object lists hold entity_ptr, so the copy refers to the same entities as o; the water is
// duplicated instead, when there is any. Members not named in the list, such as solid_chars_ and
// backups_, start from their own defaults and not from o's values.
level::level(const level &o)
    : pathfinding::level_view(o), ::level_view(o), player_slots_(o.player_slots_), editor_view_(o.editor_view_),
      id_(o.id_), music_(o.music_), replay_data_(o.replay_data_), cycle_(o.cycle_), time_freeze_(o.time_freeze_),
      in_dialog_(o.in_dialog_), x_resolution_(o.x_resolution_), y_resolution_(o.y_resolution_), vars_(o.vars_),
      title_(o.title_), boundaries_(o.boundaries_), solidity_(o.solidity_), tiles_(o.tiles_),
      tiles_by_position_(o.tiles_by_position_), layers_(o.layers_), opaque_rects_(o.opaque_rects_), chars_(o.chars_),
      active_chars_(o.active_chars_), new_chars_(o.new_chars_), chars_by_label_(o.chars_by_label_),
      vod_chars_(o.vod_chars_), serialized_objects_(o.serialized_objects_), compiled_tiles_(o.compiled_tiles_),
      num_compiled_tiles_(o.num_compiled_tiles_), groups_(o.groups_), active_area_(o.active_area_), exits_(o.exits_),
      background_(o.background_), background_offset_(o.background_offset_),
      water_(o.water_ ? new water(*o.water_) : nullptr), tile_maps_(o.tile_maps_), xscale_(o.xscale_),
      yscale_(o.yscale_), hex_maps_(o.hex_maps_), dark_(o.dark_), dark_color_(o.dark_color_),
      auto_move_camera_(o.auto_move_camera_), air_resistance_(o.air_resistance_),
      water_resistance_(o.water_resistance_), camera_rotation_(o.camera_rotation_),
      camera_rotation_text_(o.camera_rotation_text_), end_game_(o.end_game_), preloads_(o.preloads_),
      movement_scripts_(o.movement_scripts_), lock_screen_(o.lock_screen_), tiles_freeze_count_(0),
      gui_algorithm_names_(o.gui_algorithm_names_), palettes_used_(o.palettes_used_),
      background_palette_(o.background_palette_), segment_width_(o.segment_width_), segment_height_(o.segment_height_),
      sub_levels_(o.sub_levels_), allow_touch_controls_(o.allow_touch_controls_)
{
	// Addresses of this object's own fields are handed out here, so a copy has to make the call
	// for itself.
	keep_answers();
}

void level::keep_answers()
{
	// Addresses are passed, not values: a later change to cycle_ or boundaries_ shows through the
	// pointer without another call. The fields must stay where they are for as long as the level
	// lives.
	keep_answers_at(&cycle_, &boundaries_, &editor_view_.active, &player_slots_.players, &player_slots_.script_player,
	                solidity_.solid.stamp_source(), solidity_.standable.stamp_source());
	keep_platform_answer_at(&solid_chars_.use_index, &solid_chars_.known, &solid_chars_.index.platform_count());
	labels_changed();
}

level::~level()
{
	// The snapshots' copies refer to each other; nothing else frees them.
	for(const backup_snapshot_ptr &s : backups_) {
		discard_snapshot(*s);
	}
	// An object can outlive the level through another entity_ptr; without this it would report its
	// next move to a freed level.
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
	// The lambdas look up the current level when they are called and do not capture this, so they
	// hold no pointer to a level that may be gone.
	functions_services::instance().current_level = [] {
		return static_cast<const pathfinding::level_view *>(current_level_ptr());
	};
	core_services::instance().current_level_id = [] {
		const level *current = current_level_ptr();
		return current ? current->id() : std::string();
	};
	controls::set_level_touch_controls(allow_touch_controls_);
	frame::set_palette_for_all(palettes_used_);
	const std::function<bool()> &editor_mode = level_services::instance().editor_video_mode_active;
	// The window is left as it is while this level's editor view is active or the installed
	// service reports an editor video mode. A service that is not installed counts as no.
	if(!editor_view_.active && !(editor_mode && editor_mode())) {
		apply_window_resolution();
	}
}

int level::view_width() const
{
	const std::function<int()> &sidebar = level_services::instance().editor_sidebar_width;
	// The sidebar takes width only in the editor view: a screen of 1200 with a sidebar of 180
	// leaves 1020. Without an installed service it counts as 0.
	return graphics::screen_width() - (editor_view_.active && sidebar ? sidebar() : 0);
}

int level::view_height() const
{
	const std::function<int()> &codebar = level_services::instance().editor_codebar_height;
	return graphics::screen_height() - (editor_view_.active && codebar ? codebar() : 0);
}

// Remembers the sizes from before the first switch and puts them back for a level without a
// resolution. From an unscaled 800x600 window, a 1024x768 level stores 800x600 and switches; a
// next level with both resolutions 0 switches back to 800x600 and empties the store.
void level::apply_window_resolution() const
{
	std::optional<window_sizes> &before = sizes_before_level_resolution();
	if(!x_resolution_ && !y_resolution_) {
		// Leaving a level that had the window at its own size.
		if(before) {
			// Copied out first, because reset() destroys the value that before refers to. The
			// stored sizes are given up even when the mode cannot be set.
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
	// A resolution given on one axis only is completed from the sizes before the first switch:
	// after 800x600 became 1024x768, a level with x_resolution_ 640 and no y gets 640x600, not
	// 640x768.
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
	// The test of before keeps the first stored sizes through a run of levels that each have a
	// resolution; storing the present ones would lose the player's own window size. A failed
	// switch stores nothing.
	if(reset_video_mode(w, h, w, h) && !before) {
		before = now;
	}
}

void level::clear_current_level()
{
	::current_level_slot() = nullptr;
	functions_services::instance().current_level = nullptr;
	core_services::instance().current_level_id = nullptr;
	controls::set_level_touch_controls(true);
	// Last: the level may go now, and its objects with it; while it goes,
	// no level is current.
	current_level_ref().reset();
}

// --- Objects, players and groups. ---

void level::add_character(const entity_ptr &e)
{
	// Only a cache already built needs the newcomer; otherwise get_solid_chars finds it in chars_
	// when it next builds. The number given to the index is the object's place in
	// solid_chars_.chars, so the push comes first.
	if(solid_chars_.known && (e->solid() || e->platform())) {
		solid_chars_.chars.push_back(e);
		solid_chars_.index.add(*e, int(solid_chars_.chars.size()) - 1);
	}
	e->set_position_listener(this);
	ASSERT_MSG(!e->label().empty(), "Entity has no label");
	// A clash renames the newcomer, never the holder: a second "door" might become "door4821", and
	// digits are added until the label is free. This has to come before the insertion below, which
	// would otherwise replace the holder's entry.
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
	// The object is judged by the area of the last choice. It goes to new_chars_ and not to
	// active_chars_, so adding one during a pass over the active objects does not invalidate that
	// pass. With no active objects nothing is queued.
	if(!active_chars_.empty() && (e->is_active(active_area_) || e->use_absolute_screen_coordinates())) {
		new_chars_.push_back(e);
	}
}

void level::drop_label_and_group(const entity_ptr &e)
{
	if(!e->label().empty()) {
		const auto found = chars_by_label_.find(e->label());
		// The entry may belong to another object with the same label by now; it is erased only
		// when it is e's own.
		if(found != chars_by_label_.end() && found->second == e) {
			chars_by_label_.erase(found);
			labels_changed();
		}
	}
	if(e->group() >= 0) {
		ASSERT_MSG(size_t(e->group()) < groups_.size(), "c->group() < groups_.size()");
		std::vector<entity_ptr> &group = groups_[size_t(e->group())];
		// Only the group's list forgets the object; e keeps its group number.
		group.erase(std::remove(group.begin(), group.end(), e), group.end());
	}
}

// The pointer is taken by value: a caller may pass an element of chars_ itself, and the copy keeps
// the object alive until the listener is cleared, after the list has dropped it.
void level::erase_char(entity_ptr e)
{
	drop_label_and_group(e);
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	e->set_position_listener(nullptr);
	solid_chars_.forget();
}

// Unlike erase_char, this leaves groups_ alone, so the object stays in its group's list. The copy
// of the pointer again keeps it alive throughout.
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
	solid_chars_.forget();
}

// Only the list changes hands: the label index, the groups and the position listeners stay as they
// were and are the caller's concern. The solid cache was filled from the old list, so it has to
// go.
void level::swap_chars(std::vector<entity_ptr> &chars)
{
	chars_.swap(chars);
	solid_chars_.forget();
}

bool level::has_character(const entity &e) const
{
	// Compared by address, so another object with the same label does not count.
	return std::any_of(chars_.begin(), chars_.end(), [&e](const entity_ptr &c) { return c.get() == &e; });
}

entity_ptr level::get_entity_by_label(const std::string &label) const
{
	const auto found = chars_by_label_.find(label);
	return found == chars_by_label_.end() ? entity_ptr() : found->second;
}

void level::get_all_labels(std::vector<std::string> &labels) const
{
	// What the caller already had in the vector stays in front, unsorted; only the labels appended
	// here are put in order.
	const size_t first = labels.size();
	for(const auto &entry : chars_by_label_) {
		labels.push_back(entry.first);
	}
	// In order of the labels, as the editor lists them.
	std::sort(labels.begin() + std::ptrdiff_t(first), labels.end());
}

void level::set_active_chars(const std::vector<entity_ptr> &chars, const rect &screen_area)
{
	cycle_lists_.hold();
	active_chars_ = chars;
	// add_character tests new objects against this area, so it must be the one the active list was
	// chosen for.
	active_area_ = screen_area;
}

int level::add_group()
{
	groups_.emplace_back();
	// The number is an index into groups_, so a group must keep its place while objects carry its
	// number.
	return int(groups_.size()) - 1;
}

void level::set_character_group(entity_ptr e, int group_num)
{
	// With three groups, 0 to 2 pass and 3 fails. A negative number passes as well: it takes the
	// object out of its old group and puts it in none.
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

void level::set_use_spatial_index(bool use)
{
	// Nothing needs rebuilding: the index is maintained whether it is used or not, and the switch
	// only decides which way the queries below are answered.
	solid_chars_.use_index = use;
}

// Fills the cache on the first call after it was forgotten. The result refers to the cache itself,
// so adding an object or forgetting the cache changes it under a caller who still holds it.
const std::vector<entity_ptr> &level::get_solid_chars() const
{
	if(!solid_chars_.known) {
		solid_chars_.known = true;
		// The loop appends without clearing, so the list must be empty whenever known is false.
		for(const entity_ptr &e : chars_) {
			if(e->solid() || e->platform()) {
				solid_chars_.chars.push_back(e);
			}
		}
		solid_chars_.index.rebuild(solid_chars_.chars, boundaries_, this);
	}
	return solid_chars_.chars;
}

// The answer is a list of candidates: with the index off it holds every solid or platform object,
// wherever r is, so a caller still has to test each one. What out held before is not kept.
void level::solid_chars_near(const rect &r, std::vector<entity *> &out) const
{
	const std::vector<entity_ptr> &all = get_solid_chars();
	if(solid_chars_.use_index) {
		solid_chars_.index.near(r, all, out);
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
	// The index can use e's solid and weak solid dimensions to narrow the answer; with it off, e
	// plays no part and the full list comes back.
	if(solid_chars_.use_index) {
		solid_chars_.index.meeting(r, e.solid_dimensions(), e.weak_solid_dimensions(), all, out);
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
	if(solid_chars_.use_index) {
		solid_chars_.index.platforms_near(r, all, out);
		return;
	}
	// With the index off, solid objects that are no platforms are in the answer too.
	out.clear();
	for(const entity_ptr &e : all) {
		out.push_back(e.get());
	}
}

void level::solid_char_moved(const entity &e)
{
	// An unbuilt cache has no positions to correct, and a move the index took in itself needs no
	// more. For the rest only an object with a shape costs a rebuild; a shapeless one may move
	// freely.
	if(!solid_chars_.known || solid_chars_.index.moved(e)) {
		return;
	}
	// It may have gained a shape: the cache is rebuilt when next asked for.
	if(e.solid_shape() || e.platform_shape()) {
		solid_chars_.forget();
	}
}

std::vector<entity_ptr> level::get_characters_in_rect(const rect &r, int screen_xpos, int screen_ypos) const
{
	std::vector<entity_ptr> res;
	for(const entity_ptr &e : chars_) {
		if(editor_view_.hides(*e)) {
			continue;
		}
		const bool screen = e->use_absolute_screen_coordinates();
		point p = e->midpoint();
		// Parallax shifts the midpoint before the test: at scale 500 and screen_xpos 200, x
		// changes by 200 * (500 - 1000) / 1000 = -100, and at scale 1000 by nothing. An object in
		// screen coordinates also gets the screen position added, to bring it into the space of r.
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
		if(editor_view_.hides(*e)) {
			continue;
		}
		const bool screen = e->use_absolute_screen_coordinates();
		// The opposite shift to that of get_characters_in_rect, made to the point and not the
		// object: scale 500 and screen_xpos 200 give x + 100. The object can then be asked about
		// the point in its own coordinates.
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
	// Objects with a shorter spawned_by come first, those with an empty one foremost. The stable
	// sort keeps the order of chars_ among equals.
	std::stable_sort(found.begin(), found.end(), [](const entity_ptr &a, const entity_ptr &b) {
		return a->spawned_by().size() < b->spawned_by().size();
	});
	if(editor_view_.selection.empty()) {
		return found.front();
	}
	// Repeated picks at one point step through the objects there: for a, b, c with b selected last
	// the answer is c, and with c it wraps to a. A selection that is not under the point starts at
	// a.
	const auto last = std::find(found.begin(), found.end(), editor_view_.selection.back());
	if(last == found.end() || last + 1 == found.end()) {
		return found.front();
	}
	return *(last + 1);
}

point level::last_draw_pixel() const
{
	const screen_position &pos = last_draw_position();
	// Positions are in hundredths of a pixel, and the division drops the fraction toward zero:
	// 12345 gives 123, and -50 gives 0.
	return point(pos.x / 100, pos.y / 100);
}

// The initialiser reads the old level before the body replaces it. Nested scopes must end in
// reverse order for each to restore the right one.
current_level_scope::current_level_scope(level *lvl) : previous_(level::current_ptr())
{
	lvl->set_as_current_level();
}

current_level_scope::~current_level_scope()
{
	// Restoring runs all of set_as_current_level, so the palettes, the touch controls and, outside
	// the editor, the window size follow the previous level again.
	if(previous_) {
		previous_->set_as_current_level();
	} else {
		level::clear_current_level();
	}
}
