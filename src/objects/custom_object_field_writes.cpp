// custom_object: writing script values (built-in fields, properties,
// variables). The built-in writes that are more than a store are in
// custom_object_compound_writes.cpp.

#include "objects/custom_object.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_registry.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/field_write_values.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "scenery/current_generator.hpp"
#include "scenery/light.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

// ---------------------------------------------------------------------------
// Script values: writing.

namespace
{
using namespace field_write_values;

// Only these first fields of the table can be written by slot; the rest
// (widgets, textv and the controls) never are.
const int NUM_WRITABLE_BUILTIN_FIELDS = custom_object_callable::CUSTOM_OBJECT_WIDGETS;

// The fields among the writable range that a write leaves alone.
const std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> &read_only_fields()
{
	// The set is built once, on the first call, and later calls get a reference to the same bits.
	// A slot listed here makes `set_value_by_slot` skip `write_builtin_field` and end in the
	// ignored-write warning.
	static const std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> fields = [] {
		typedef custom_object_callable f;
		std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> b;
		for(int slot : {f::CUSTOM_OBJECT_CONSTS,
		                f::CUSTOM_OBJECT_ACTIVE,
		                f::CUSTOM_OBJECT_FRAME_IN_ANIMATION,
		                f::CUSTOM_OBJECT_LEVEL,
		                f::CUSTOM_OBJECT_AVAILABLE_ANIMATIONS,
		                f::CUSTOM_OBJECT_MASS,
		                f::CUSTOM_OBJECT_LABEL,
		                f::CUSTOM_OBJECT_SPAWNED_BY,
		                f::CUSTOM_OBJECT_SPAWNED_CHILDREN,
		                f::CUSTOM_OBJECT_PREVIOUS_Y,
		                f::CUSTOM_OBJECT_X1,
		                f::CUSTOM_OBJECT_X2,
		                f::CUSTOM_OBJECT_Y1,
		                f::CUSTOM_OBJECT_Y2,
		                f::CUSTOM_OBJECT_W,
		                f::CUSTOM_OBJECT_H,
		                f::CUSTOM_OBJECT_SOLID_RECT,
		                f::CUSTOM_OBJECT_IMG_W,
		                f::CUSTOM_OBJECT_IMG_H,
		                f::CUSTOM_OBJECT_IMG_WH,
		                f::CUSTOM_OBJECT_FRONT,
		                f::CUSTOM_OBJECT_BACK,
		                f::CUSTOM_OBJECT_UP,
		                f::CUSTOM_OBJECT_DOWN,
		                f::CUSTOM_OBJECT_VELOCITY_MAGNITUDE,
		                f::CUSTOM_OBJECT_REGISTRY,
		                f::CUSTOM_OBJECT_GLOBALS,
		                f::CUSTOM_OBJECT_VARS,
		                f::CUSTOM_OBJECT_TMP,
		                f::CUSTOM_OBJECT_GROUP,
		                f::CUSTOM_OBJECT_ME,
		                f::CUSTOM_OBJECT_SELF,
		                f::CUSTOM_OBJECT_DAMAGE,
		                f::CUSTOM_OBJECT_HIT_BY,
		                f::CUSTOM_OBJECT_IS_STANDING,
		                f::CUSTOM_OBJECT_STANDING_INFO,
		                f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE,
		                f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF,
		                f::CUSTOM_OBJECT_SLOPE_STANDING_ON,
		                f::CUSTOM_OBJECT_UNDERWATER,
		                f::CUSTOM_OBJECT_PREVIOUS_WATER_BOUNDS,
		                f::CUSTOM_OBJECT_WATER_BOUNDS,
		                f::CUSTOM_OBJECT_WATER_OBJECT,
		                f::CUSTOM_OBJECT_DRIVER,
		                f::CUSTOM_OBJECT_IS_HUMAN,
		                f::CUSTOM_OBJECT_SOUND_VOLUME,
		                f::CUSTOM_OBJECT_DESTROYED,
		                f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM,
		                f::CUSTOM_OBJECT_STANDING_ON,
		                f::CUSTOM_OBJECT_SHADER,
		                f::CUSTOM_OBJECT_EFFECTS,
		                f::CUSTOM_OBJECT_CALL_STACK,
		                f::CUSTOM_OBJECT_EVENT_HANDLERS}) {
			// `std::bitset::set` throws `std::out_of_range` for a position past the end, so the
			// list may name only slots below `NUM_WRITABLE_BUILTIN_FIELDS`. Fields from the
			// widgets on need no entry, since the range test in `set_value_by_slot` already turns
			// them away.
			b.set(slot);
		}
		return b;
	}();
	return fields;
}

// Tells the developer, once per field name, that a script's write went
// nowhere; scripts themselves are never told.
void warn_ignored_write(const std::string &field)
{
	// Leaving before the name is recorded means a write ignored while debug is off doesn't use up
	// the one warning for that field.
	if(!preferences::debug()) {
		return;
	}
	static std::set<std::string> warned;
	// `insert` reports true in `second` only for a name not yet in the set, so a script that
	// repeats the write every cycle prints one line.
	if(warned.insert(field).second) {
		std::cerr << "WARNING: WRITE TO OBJECT FIELD '" << field << "' IGNORED: IT CANNOT BE WRITTEN\n";
	}
}

} // namespace

// Resolves a name in a fixed order: built-in field, property with a setter, the two parallax
// scales, then the object's variables. The first match ends the search, so a property or variable
// that shares a built-in's name can't be written through here.
void custom_object::set_value(const std::string &key, const variant &value)
{
	const int slot = custom_object_callable::instance().get_slot(key);
	// Read-only built-ins have a slot too, so they end here with a warning and never turn into a
	// variable of the same name.
	if(slot >= 0) {
		set_value_by_slot(slot, value);
		return;
	}
	const std::map<std::string, custom_object_type::property_entry> &properties = type_->properties();
	const auto p = properties.find(key);
	// A property counts only if it has a setter; without one the write carries on to the cases
	// below.
	if(p != properties.end() && p->second.setter) {
		run_property_setter(p->second, value);
		return;
	}
	if(game_logic::key_is(key, "xscale") || game_logic::key_is(key, "yscale")) {
		// Only the two scale names get this far, so the first letter is enough to tell the axes
		// apart.
		set_parallax_scale(key[0] == 'x', value);
		return;
	}
	vars_->add(key, value);
}

// Takes a slot from `set_value` or from a caller that already knows it, and tries the writable
// built-ins, then the type's slot properties. A slot that fits neither changes nothing and is only
// reported.
void custom_object::set_value_by_slot(int slot, const variant &value)
{
	if(slot >= 0 && slot < NUM_WRITABLE_BUILTIN_FIELDS && !read_only_fields().test(slot)) {
		write_builtin_field(slot, value);
		return;
	}
	const int base = type_->slot_properties_base();
	const std::vector<custom_object_type::property_entry> &properties = type_->slot_properties();
	// Property slots are numbered from `base`: with a base of 300 and three properties, slot 301
	// is `properties[1]` and slot 303 is past the end. The test against the built-in count keeps
	// refused built-in slots out of this branch, and `slot >= base` must come before the cast, as
	// a negative difference would turn into a huge `size_t`.
	if(slot >= custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS && base >= 0 && slot >= base &&
	   static_cast<size_t>(slot - base) < properties.size() && properties[slot - base].setter) {
		run_property_setter(properties[slot - base], value);
		return;
	}
	// The definition may have no entry for the slot, in which case the warning names the bare
	// number, such as "slot 412".
	const game_logic::formula_callable_definition::entry *e = type_->callable_definition().get_entry(slot);
	warn_ignored_write(e ? e->id : "slot " + std::to_string(slot));
}

// The setter formula runs with this object as its context plus the new value under the name
// "value". It yields a command, and the object changes only when `execute_command` carries that
// out. Both callers have checked that `setter` is set, which this method relies on.
void custom_object::run_property_setter(const custom_object_type::property_entry &property, const variant &value)
{
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable(this));
	args->add("value", value);
	execute_command(property.setter->execute(*args));
}

void custom_object::set_parallax_scale(bool x_scale, const variant &value)
{
	note_changed();
	// The pair exists only once a scale has been written. It starts at 1000 thousandths, a factor
	// of 1, on both axes, so a first write to one axis leaves the other unscaled.
	if(!parallax_scale_millis_) {
		parallax_scale_millis_.reset(new std::pair<int, int>(1000, 1000));
	}
	const int scale = to_int(value);
	int &old_scale = x_scale ? parallax_scale_millis_->first : parallax_scale_millis_->second;
	// 64 bits: a far position at a large scale must not wrap.
	const int64_t px = x_scale ? x() : y();
	const int moved = static_cast<int>(((px * old_scale) / 1000 * scale) / 1000);
	if(x_scale) {
		put_centi_x(moved * 100);
	} else {
		put_centi_y(moved * 100);
	}
	recalculate_rects();
	// `old_scale` is a reference into the stored pair, so this line saves the new scale. It has to
	// follow the computation of `moved`, which still needs the previous one.
	old_scale = scale;
}

// ---------------------------------------------------------------------------
// Built-in field writes. Every value a write needs is converted before
// anything is stored, so a write that fails on a bad value changes nothing.

namespace
{
// Facing-like values: true for a positive number.
bool to_direction(const variant &value)
{
	if(value.is_null()) {
		return false;
	}
	if(value.is_bool()) {
		return value.as_bool();
	}
	if(value.is_int()) {
		return value.as_int() > 0;
	}
	if(value.is_decimal()) {
		return value.as_decimal().value() / decimal::DECIMAL_PRECISION > 0;
	}
	// No return follows, so the function depends on this call throwing for strings, lists and
	// other types that have no direction.
	value.throw_type_error(variant::VARIANT_TYPE_INT);
}

// Exactly four ints x, y, w, h.
bool to_area(const variant &value, rect *out)
{
	// False means the value doesn't have the shape of an area, and `*out` is then left as it was.
	// Each caller decides whether that clears its field or is an error.
	if(!value.is_list() || value.num_elements() != 4) {
		return false;
	}
	const int x = to_int(value[0]), y = to_int(value[1]), w = to_int(value[2]), h = to_int(value[3]);
	*out = rect(x, y, w, h);
	return true;
}

// Gives null both for a value that is no callable and for a callable of another class. Callers use
// that null either to skip a list element or to clear a field. The pointer carries no ownership,
// so whoever keeps the object must wrap it in a counted pointer.
template <typename T> T *callable_as(const variant &value)
{
	return value.is_callable() ? dynamic_cast<T *>(value.mutable_callable()) : nullptr;
}

// Whether a write of the field can change what the level keeps of the
// object for its choice of active objects (its position and areas, drawing
// and processing order, activity, group, collision areas). The fields
// named here only set a number of the motion, the drawing or the counts.
bool write_reaches_choice(int slot)
{
	typedef custom_object_callable f;
	switch(slot) {
	case f::CUSTOM_OBJECT_VELOCITY_X:
	case f::CUSTOM_OBJECT_VELOCITY_Y:
	case f::CUSTOM_OBJECT_VELOCITY_XY:
	case f::CUSTOM_OBJECT_VELOCITY_ANGLE:
	case f::CUSTOM_OBJECT_ACCEL_X:
	case f::CUSTOM_OBJECT_ACCEL_Y:
	case f::CUSTOM_OBJECT_ACCEL_XY:
	case f::CUSTOM_OBJECT_GRAVITY_SHIFT:
	case f::CUSTOM_OBJECT_PLATFORM_MOTION_X:
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION_DELTA:
	case f::CUSTOM_OBJECT_CYCLE:
	case f::CUSTOM_OBJECT_MAX_HITPOINTS:
	case f::CUSTOM_OBJECT_INVINCIBLE:
	case f::CUSTOM_OBJECT_ROTATE:
	case f::CUSTOM_OBJECT_RED:
	case f::CUSTOM_OBJECT_GREEN:
	case f::CUSTOM_OBJECT_BLUE:
	case f::CUSTOM_OBJECT_ALPHA:
	case f::CUSTOM_OBJECT_BRIGHTNESS:
		return false;
	// Unlisted fields count as reaching the choice. A new field is therefore announced to the
	// level until someone shows it has no effect there; a field wrongly added above would leave
	// the level with stale data.
	default:
		return true;
	}
}

level_view &level_for_position_write()
{
	level_view *lvl = current_level();
	ASSERT_MSG(lvl != nullptr, "NO CURRENT LEVEL: OBJECT POSITIONS ARE WRITTEN INSIDE A LEVEL");
	return *lvl;
}
} // namespace

// Expects a slot that `set_value_by_slot` has let through. Simple fields are stored here, and
// those with more rules go to their own `write_` methods.
void custom_object::write_builtin_field(int slot, const variant &value)
{
	// Hitpoints are not among the exempt fields, and a write to them can run the die event.
	if(write_reaches_choice(slot)) {
		note_changed();
	}
	typedef custom_object_callable f;
	switch(slot) {
	case f::CUSTOM_OBJECT_TYPE:
		write_type(value.as_string());
		break;
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION: {
		// A negative time is taken as the start; a frame without duration has
		// only time 0.
		const int time = std::max(0, to_int(value));
		const int duration = frame_->duration();
		// Times past the end wrap around: 45 in a frame of duration 20 becomes 5. The duration
		// test also keeps the remainder from dividing by zero.
		time_in_frame_ = duration > 0 ? time % duration : 0;
		break;
	}
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION_DELTA:
		time_in_frame_delta_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ANIMATION:
		change_animation(value.as_string());
		break;
	case f::CUSTOM_OBJECT_HITPOINTS: {
		const int old = hitpoints_;
		hitpoints_ = to_int(value);
		// Only the step from positive to zero or below is a death: going from 3 to -5 stores 0 and
		// raises the event, while writing 0 to an object already at 0 raises nothing. The 0 is
		// stored before the event, so the handler sees it and can write 0 again without a second
		// death.
		if(old > 0 && hitpoints_ <= 0) {
			hitpoints_ = 0;
			handle_event(OBJECT_EVENT_DIE);
		}
		break;
	}
	case f::CUSTOM_OBJECT_MAX_HITPOINTS: {
		const int v = to_int(value);
		// The maximum is kept as a difference from the type's own hitpoints. With a type value of
		// 10, writing 15 stores 5 and writing 8 stores -2; in the second case current hitpoints of
		// 12 also drop to 8. That drop is a plain store and raises no die event.
		max_hitpoints_ = v - type_->hitpoints();
		if(hitpoints_ > v) {
			hitpoints_ = v;
		}
		break;
	}
	case f::CUSTOM_OBJECT_X: {
		// Scripts give whole units and positions are kept in hundredths, so 12 becomes 1200. The
		// other axis is passed on in hundredths as it stands, which keeps its fraction.
		write_position_checked(to_int(value) * 100, centi_y(), true, false);
		break;
	}
	case f::CUSTOM_OBJECT_Y: {
		write_position_checked(centi_x(), to_int(value) * 100, false, true);
		break;
	}
	case f::CUSTOM_OBJECT_XY: {
		const std::pair<int, int> p = int_pair(value, "xy");
		write_position_checked(p.first * 100, p.second * 100, true, true);
		break;
	}
	case f::CUSTOM_OBJECT_Z:
	case f::CUSTOM_OBJECT_ZORDER:
		zorder_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_RELATIVE_X:
		// Goes back through the slot write so that the collision check of the X case applies here
		// too. With the parent's pivot at x 100, a value of 5 writes x 105.
		set_value_by_slot(f::CUSTOM_OBJECT_X, variant(parent_position().x + to_int(value)));
		break;
	case f::CUSTOM_OBJECT_RELATIVE_Y:
		set_value_by_slot(f::CUSTOM_OBJECT_Y, variant(parent_position().y + to_int(value)));
		break;
	case f::CUSTOM_OBJECT_PARENT:
		// A value that is no entity, null included, gives a null parent. The current pivot name is
		// passed along, so changing the parent doesn't change the pivot, and the next case does
		// the reverse.
		attach_to_parent(entity_ptr(callable_as<entity>(value)), rare_or_none().parent_pivot);
		break;
	case f::CUSTOM_OBJECT_PIVOT:
		attach_to_parent(rare_or_none().parent, value.as_string());
		break;
	case f::CUSTOM_OBJECT_ZSUB_ORDER:
		zsub_order_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MID_XY:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_XY:
	case f::CUSTOM_OBJECT_SOLID_MID_X:
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
	case f::CUSTOM_OBJECT_SOLID_MID_XY:
	case f::CUSTOM_OBJECT_IMG_MID_X:
	case f::CUSTOM_OBJECT_IMG_MID_Y:
	case f::CUSTOM_OBJECT_IMG_MID_XY:
		write_midpoint_field(slot, value);
		break;
	case f::CUSTOM_OBJECT_CYCLE:
		cycle_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_FACING:
		set_face_right(to_direction(value));
		break;
	case f::CUSTOM_OBJECT_UPSIDE_DOWN:
		set_upside_down(to_direction(value));
		break;
	case f::CUSTOM_OBJECT_VELOCITY_X:
		velocity_x_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VELOCITY_Y:
		velocity_y_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VELOCITY_XY: {
		const std::pair<int, int> p = int_pair(value, "velocity_xy");
		set_velocity(p.first, p.second);
		break;
	}
	case f::CUSTOM_OBJECT_VELOCITY_ANGLE:
		write_velocity_angle(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_X:
		accel_x_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_Y:
		accel_y_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_XY: {
		const std::pair<int, int> p = int_pair(value, "accel_xy");
		set_accel(p.first, p.second);
		break;
	}
	case f::CUSTOM_OBJECT_GRAVITY_SHIFT:
		gravity_shift_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_MOTION_X:
		set_platform_motion_x(to_int(value));
		break;
	case f::CUSTOM_OBJECT_ROTATE:
		rotate_ = to_decimal(value);
		break;
	case f::CUSTOM_OBJECT_RED:
	case f::CUSTOM_OBJECT_GREEN:
	case f::CUSTOM_OBJECT_BLUE:
	case f::CUSTOM_OBJECT_ALPHA: {
		const int v = clamp_to_byte(to_int(value));
		graphics::color_transform &c = own_color();
		// The transform is rebuilt as a whole, with the three channels not being written copied
		// from the current colour.
		c = graphics::color_transform(
		    slot == f::CUSTOM_OBJECT_RED ? v : c.r(), slot == f::CUSTOM_OBJECT_GREEN ? v : c.g(),
		    slot == f::CUSTOM_OBJECT_BLUE ? v : c.b(), slot == f::CUSTOM_OBJECT_ALPHA ? v : c.a());
		break;
	}
	case f::CUSTOM_OBJECT_BRIGHTNESS: {
		const int v = to_int(value);
		graphics::color_transform &c = own_color();
		// Sets red, green and blue to the same value and keeps alpha. Unlike the single channels,
		// the value isn't passed through `clamp_to_byte` first.
		c = graphics::color_transform(v, v, v, c.a());
		break;
	}
	case f::CUSTOM_OBJECT_TEXT_ALPHA: {
		const int alpha = to_int(value);
		// Alpha is stored in the text, so an object without one first gets an empty text to hold
		// it.
		if(!rare_or_none().text) {
			set_text("", "default", 10, 0);
		}
		rare().text->alpha = alpha;
		break;
	}
	case f::CUSTOM_OBJECT_DISTORTION:
		// Any value other than a distortion, null included, removes the current one.
		rare().distortion.reset(callable_as<graphics::raster_distortion>(value));
		break;
	case f::CUSTOM_OBJECT_INVINCIBLE:
		invincible_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VARIATIONS:
		write_variations(value);
		break;
	case f::CUSTOM_OBJECT_ATTACHED_OBJECTS: {
		// The new list is collected apart and replaces the old one as a whole. Elements that are
		// no entities are dropped without a warning.
		std::vector<entity_ptr> attached;
		for(const variant &v : value.as_list()) {
			if(entity *e = callable_as<entity>(v)) {
				attached.push_back(entity_ptr(e));
			}
		}
		set_attached_objects(attached);
		break;
	}
	case f::CUSTOM_OBJECT_LIGHTS: {
		light_list lights;
		for(const variant &v : value.as_list()) {
			if(light *l = callable_as<light>(v)) {
				// The list it is in decides whom it follows.
				l->set_owner(this);
				lights.push_back(light_ptr(l));
			}
		}
		swap_lights(lights);
		break;
	}
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN:
		write_dimensions(slot, value);
		break;
	case f::CUSTOM_OBJECT_CURRENT_GENERATOR:
		set_current_generator(callable_as<current_generator>(value));
		break;
	case f::CUSTOM_OBJECT_TAGS:
		if(value.is_list()) {
			// A fresh map replaces the old tags, so tags not in the list are gone afterwards. Tags
			// are keys with the value 1, and a duplicate falls on the same key. Because `tags_` is
			// assigned last, an element that is no string leaves the old tags in place.
			boost::intrusive_ptr<game_logic::map_formula_callable> tags(new game_logic::map_formula_callable);
			for(const variant &tag : value.as_list()) {
				tags->add(tag.as_string(), variant(1));
			}
			tags_ = tags;
		}
		break;
	case f::CUSTOM_OBJECT_DRAW_AREA: {
		rect area;
		// Anything but a list of four clears the draw area, whereas the activation and clip areas
		// below accept only null for that.
		if(to_area(value, &area)) {
			rare().draw_area.reset(new rect(area));
		} else {
			rare().draw_area.reset();
		}
		break;
	}
	case f::CUSTOM_OBJECT_SCALE: {
		const decimal scale = to_decimal(value);
		// A scale of 1 is kept as no scale at all, so an empty `draw_scale` has to be read as 1.
		if(scale == decimal::from_int(1)) {
			rare().draw_scale.reset();
		} else {
			rare().draw_scale.reset(new decimal(scale));
		}
		break;
	}
	case f::CUSTOM_OBJECT_ACTIVATION_AREA:
	case f::CUSTOM_OBJECT_CLIP_AREA: {
		const bool clip = slot == f::CUSTOM_OBJECT_CLIP_AREA;
		std::shared_ptr<rect> &target = clip ? rare().clip_area : rare().activation_area;
		rect area;
		if(to_area(value, &area)) {
			// Puts in a new rectangle instead of changing the shared one, so another holder of the
			// old pointer keeps the old values.
			target.reset(new rect(area));
		} else {
			ASSERT_MSG(value.is_null(), clip ? "BAD CLIP AREA: " : "BAD ACTIVATION AREA: ", value.to_debug_string());
			target.reset();
		}
		break;
	}
	case f::CUSTOM_OBJECT_ALWAYS_ACTIVE:
		always_active_ = value.as_bool();
		break;
	case f::CUSTOM_OBJECT_ACTIVATION_BORDER:
		activation_border_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_FALL_THROUGH_PLATFORMS:
		fall_through_platforms_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_HAS_FEET:
		has_feet_ = value.as_bool();
		break;
	case f::CUSTOM_OBJECT_X_SCHEDULE:
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
	case f::CUSTOM_OBJECT_SCHEDULE_EXPIRES:
		write_schedule(slot, value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_AREA:
		write_platform_area(value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_OFFSETS: {
		std::vector<int> offsets;
		for(const variant &v : value.as_list()) {
			offsets.push_back(to_int(v));
		}
		// The swap comes after every element is converted, so a bad element leaves the old offsets
		// whole.
		rare().platform_offsets.swap(offsets);
		break;
	}
	case f::CUSTOM_OBJECT_CUSTOM_DRAW:
		write_custom_draw(value);
		break;
	case f::CUSTOM_OBJECT_USE_ABSOLUTE_SCREEN_COORDINATES:
		use_absolute_screen_coordinates_ = value.as_bool();
		break;
	// A writable slot without a case ends here with no warning, so a new writable field needs a
	// case above or an entry in `read_only_fields`.
	default:
		break;
	}
}

// Moves first and tests afterwards, because the collision test looks at the object where it now
// stands. If a move from 1000 to 5000 hundredths is blocked, the object goes back to 1000, not to
// the nearest free spot.
void custom_object::write_position_checked(int new_x, int new_y, bool restore_x, bool restore_y)
{
	// Fetched before the position is touched, so the assertion for a missing level trips with the
	// object still in its old place.
	const level_view &lvl = level_for_position_write();
	const int old_x = centi_x(), old_y = centi_y();
	set_centi_pos(new_x, new_y);
	// A collision undoes the move only for an object that is in the current level; others keep the
	// new position even where they overlap something.
	if(entity_collides(lvl, *this, MOVE_NONE) && entity_in_current_level(this)) {
		// Each caller asks to restore just the axes it writes, since it passed the current value
		// for the other one.
		if(restore_x) {
			set_centi_x(old_x);
		}
		if(restore_y) {
			set_centi_y(old_y);
		}
	}
}

point custom_object::parent_position() const
{
	const rare_state &r = rare_or_none();
	// Without a parent the origin is used, so relative coordinates then equal absolute ones.
	return r.parent ? r.parent->pivot(r.parent_pivot) : point(0, 0);
}
