/*
 * Numbers an object's built-in fields by their position in one name table, and answers lookups
 * from name to slot and from slot to entry. The name list and the hashed index made from it are
 * built on first use and then kept, so each instance works from the same numbering. The shared
 * instance holds the built-in fields alone, while other instances start with the same entries and
 * append their own properties behind them. A slot below the built-in count therefore means the
 * same field in either kind.
 */
#include "objects/custom_object_callable.hpp"

#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

namespace
{
// Slot order; must match the enumeration in the header.
const char *const BUILTIN_FIELD_NAMES[] = {
    "consts",
    "type",
    "active",
    "time_in_animation",
    "time_in_animation_delta",
    "frame_in_animation",
    "level",
    "animation",
    "available_animations",
    "hitpoints",
    "max_hitpoints",
    "mass",
    "label",
    "x",
    "y",
    "xy",
    "z",
    "relative_x",
    "relative_y",
    "spawned_by",
    "spawned_children",
    "parent",
    "pivot",
    "zorder",
    "zsub_order",
    "previous_y",
    "x1",
    "x2",
    "y1",
    "y2",
    "w",
    "h",
    "mid_x",
    "mid_y",
    "mid_xy",
    "midpoint_x",
    "midpoint_y",
    "midpoint_xy",
    "solid_rect",
    "solid_mid_x",
    "solid_mid_y",
    "solid_mid_xy",
    "img_mid_x",
    "img_mid_y",
    "img_mid_xy",
    "img_w",
    "img_h",
    "img_wh",
    "front",
    "back",
    "cycle",
    "facing",
    "upside_down",
    "up",
    "down",
    "velocity_x",
    "velocity_y",
    "velocity_xy",
    "velocity_magnitude",
    "velocity_angle",
    "accel_x",
    "accel_y",
    "accel_xy",
    "gravity_shift",
    "platform_motion_x",
    "registry",
    "globals",
    "vars",
    "tmp",
    "group",
    "rotate",
    "me",
    "self",
    "red",
    "green",
    "blue",
    "alpha",
    "text_alpha",
    "damage",
    "hit_by",
    "distortion",
    "is_standing",
    "standing_info",
    "near_cliff_edge",
    "distance_to_cliff",
    "slope_standing_on",
    "underwater",
    "previous_water_bounds",
    "water_bounds",
    "water_object",
    "driver",
    "is_human",
    "invincible",
    "sound_volume",
    "destroyed",
    "is_standing_on_platform",
    "standing_on",
    "shader",
    "effects",
    "variations",
    "attached_objects",
    "call_stack",
    "lights",
    "solid_dimensions_in",
    "solid_dimensions_not_in",
    "collide_dimensions_in",
    "collide_dimensions_not_in",
    "brightness",
    "current_generator",
    "tags",
    "draw_area",
    "scale",
    "activation_area",
    "clip_area",
    "always_active",
    "activation_border",
    "fall_through_platforms",
    "has_feet",
    "x_schedule",
    "y_schedule",
    "rotation_schedule",
    "schedule_speed",
    "schedule_expires",
    "platform_area",
    "platform_offsets",
    "custom_draw",
    "event_handlers",
    "use_absolute_screen_coordinates",
    "widgets",
    "textv",
    "ctrl_up",
    "ctrl_down",
    "ctrl_left",
    "ctrl_right",
    "ctrl_attack",
    "ctrl_jump",
    "ctrl_grab",
};

// Checks the count only: a forgotten or extra name stops the build, but two names swapped in the
// table still compile and would answer for each other's slot.
static_assert(sizeof(BUILTIN_FIELD_NAMES) / sizeof(*BUILTIN_FIELD_NAMES) ==
                  custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS,
              "one name per built-in field slot");

// Hashed: handlers that name a variable (add(n, 1)) look through it on
// every run.
const std::unordered_map<std::string, int> &builtin_field_slots()
{
	// Filled once, on the first call. The slot is the index in the name list, so "consts" gets 0,
	// "type" 1 and "active" 2.
	static const std::unordered_map<std::string, int> slots = [] {
		std::unordered_map<std::string, int> res;
		const std::vector<std::string> &names = custom_object_callable::builtin_field_names();
		for(int n = 0; n != static_cast<int>(names.size()); ++n) {
			res.insert(std::make_pair(names[n], n));
		}
		return res;
	}();
	return slots;
}
} // namespace

const std::vector<std::string> &custom_object_callable::builtin_field_names()
{
	static const std::vector<std::string> names(std::begin(BUILTIN_FIELD_NAMES), std::end(BUILTIN_FIELD_NAMES));
	return names;
}

// The instance without added properties, handed out as const so that add_property cannot be called
// through it.
const custom_object_callable &custom_object_callable::instance()
{
	// Passing true keeps the constructor from calling instance() itself, which would re-enter this
	// static while it is still being initialised.
	static const custom_object_callable shared_instance(true);
	return shared_instance;
}

// Fills one entry per built-in name, in table order, so that an entry's index is its slot. The
// shared instance describes a parent by itself; other instances point to the shared one, so
// properties added to them are not known on the parent.
custom_object_callable::custom_object_callable(bool shared)
{
	const std::vector<std::string> &names = builtin_field_names();
	entries_.reserve(names.size());
	for(const std::string &name : names) {
		entries_.push_back(entry(name));
	}
	// An object's parent is again an object.
	entries_[CUSTOM_OBJECT_PARENT].type_definition = shared ? this : &instance();
	// The fields custom_object::get_value_by_slot answers in its own
	// branches, from what the object holds or a query of the level.
	for(const int slot : {CUSTOM_OBJECT_IS_STANDING, CUSTOM_OBJECT_VARS, CUSTOM_OBJECT_X, CUSTOM_OBJECT_Y,
	                      CUSTOM_OBJECT_VELOCITY_X, CUSTOM_OBJECT_VELOCITY_Y, CUSTOM_OBJECT_ME, CUSTOM_OBJECT_SELF}) {
		entries_[size_t(slot)].plain_read = true;
	}
}

// Looks at added properties first, so a property with the name of a built-in field hides that
// field in this instance. An unknown name gives -1, which get_entry answers with null.
int custom_object_callable::get_slot(const std::string &key) const
{
	if(!properties_.empty()) {
		const auto i = properties_.find(key);
		if(i != properties_.end()) {
			return i->second;
		}
	}
	const std::unordered_map<std::string, int> &builtins = builtin_field_slots();
	const auto i = builtins.find(key);
	return i == builtins.end() ? -1 : i->second;
}

// The pointer leads into entries_, so it should not be kept across add_property, which may move
// the entries when it appends.
game_logic::formula_callable_definition::entry *custom_object_callable::get_entry(int slot)
{
	if(slot < 0 || slot >= num_slots()) {
		return nullptr;
	}
	return &entries_[slot];
}

const game_logic::formula_callable_definition::entry *custom_object_callable::get_entry(int slot) const
{
	if(slot < 0 || slot >= num_slots()) {
		return nullptr;
	}
	return &entries_[slot];
}

void custom_object_callable::add_property(const std::string &name)
{
	// The slot is taken before the entry is appended: the count so far is the index the new entry
	// will get. The first property thus lands right behind the last built-in field. Adding a name
	// again points it to a new slot and leaves the earlier entry in place.
	properties_[name] = num_slots();
	entries_.push_back(entry(name));
}
