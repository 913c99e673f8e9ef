// custom_object: reading script values (built-in fields, properties,
// variables).

#include "objects/custom_object.hpp"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/game_registry.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "gui/vector_text.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/event_handlers_callable.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "objects/particle_system.hpp"
#include "objects/widgets_callable.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/rect_callable.hpp"
#include "values/variant.hpp"

// ---------------------------------------------------------------------------
// Script values: reading.

namespace
{
variant int_list(std::initializer_list<int> values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(int v : values) {
		items.emplace_back(v);
	}
	return variant(&items);
}

// Gives the two corners, not a width and height; the activation and clip areas are read as x, y,
// w, h instead.
variant rect_list(const rect &r)
{
	return int_list({r.x(), r.y(), r.x2(), r.y2()});
}

// Works for any pointer type with get(). An empty vector gives an empty list, not null.
template <typename Ptr> variant object_list(const std::vector<Ptr> &objects)
{
	std::vector<variant> items;
	items.reserve(objects.size());
	for(const Ptr &p : objects) {
		items.emplace_back(p.get());
	}
	return variant(&items);
}

// The storage behind the `globals` field, shared by every object.
game_logic::formula_variable_storage &globals_storage()
{
	// Made on first use and never freed. The reference added here is never released, so script
	// values that come and go cannot bring the count to zero.
	static game_logic::formula_variable_storage *const globals = [] {
		game_logic::formula_variable_storage *g = new game_logic::formula_variable_storage;
		intrusive_ptr_add_ref(g);
		return g;
	}();
	return *globals;
}

// Whether the object rests on another object's platform that can be passed
// from below (a soft platform).
bool on_soft_platform(const entity_ptr &standing_on)
{
	// No object underfoot, or one without a platform shape, counts as not soft.
	return standing_on && standing_on->platform_shape() && !standing_on->solid_platform();
}

variant pair_list(int a, int b)
{
	return int_list({a, b});
}

} // namespace

// Falls back to one shared opaque white, so an object without a colour of its own reads 255 in
// every channel.
const graphics::color_transform &custom_object::draw_color() const
{
	if(own_draw_color()) {
		return *own_draw_color();
	}
	static const graphics::color_transform *const white = [] {
		graphics::color_transform *c = new graphics::color_transform(255, 255, 255, 255);
		intrusive_ptr_add_ref(c);
		return c;
	}();
	return *white;
}

// Searches in a fixed order: built-in fields, the type's properties, temporary variables,
// variables, the type's declared defaults, particle systems and last the context of the running
// event. An earlier match hides a later one, so changing the order changes what scripts read.
variant custom_object::get_value(const std::string &key) const
{
	const int slot = type_->callable_definition().get_slot(key);
	if(slot >= 0 && slot < custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS) {
		return get_value_by_slot(slot);
	}

	// The definition numbers exactly the type's properties after the
	// built-ins, so its slot names the property without a second search.
	const int base = type_->slot_properties_base();
	// Property slots count up from the base: with a base of 200, slot 203 is property 3. The signs
	// are checked before the cast, which would turn a negative index into a huge one.
	if(slot >= base && base >= 0 && static_cast<size_t>(slot - base) < type_->slot_properties().size()) {
		const custom_object_type::property_entry &p = type_->slot_properties()[slot - base];
		// A property with neither getter nor constant does not end the search; the name is then
		// looked up among the variables.
		if(p.getter || p.const_value) {
			return read_property(p);
		}
	}

	variant v = tmp_vars_ ? tmp_vars_->get_value(key) : variant();
	// Null counts as not set, so a variable holding null lets the later places answer, such as the
	// type's declared default.
	if(!v.is_null()) {
		return v;
	}
	v = vars_->get_value(key);
	if(!v.is_null()) {
		return v;
	}

	const std::map<std::string, variant> &declared = type_->variables();
	const auto d = declared.find(key);
	// A declared variable ends the search even when its default is null.
	if(d != declared.end()) {
		return d->second;
	}

	const std::map<std::string, particle_system_ptr> &systems = rare_or_none().particle_systems;
	const auto system = systems.find(key);
	if(system != systems.end()) {
		return variant(system->second.get());
	}
	const game_logic::formula_callable *arg = event_arg_;
	// Outside a handler run there is no context, and an unknown name reads as null.
	if(!arg) {
		return variant();
	}
	// Names the context itself; other names are asked of it below. A variable called arg was found
	// earlier and hides this.
	if(game_logic::key_is(key, "arg")) {
		return variant(arg);
	}
	// An object handling an event it raised itself must not ask itself again.
	if(arg == this) {
		return variant();
	}
	return arg->get_value(key);
}

// A getter runs anew on each read, with this object as its context, and wins over a constant
// value.
variant custom_object::read_property(const custom_object_type::property_entry &property) const
{
	if(property.getter) {
		return property.getter->execute(*this);
	}
	if(property.const_value) {
		return *property.const_value;
	}
	return variant();
}

// Inlined where the slot is known (the handlers' is_standing), so that only
// its own branch is left there; only this file calls it.
__attribute__((always_inline)) inline variant custom_object::standing_field(int slot) const
{
	typedef custom_object_callable f;
	// Read by handlers every cycle: answered before anything the other
	// fields need is set up.
	if(slot == f::CUSTOM_OBJECT_IS_STANDING) {
		// A known object underfoot settles the question without a collision test, and without a
		// level.
		if(standing_on_) {
			return variant(1);
		}
		const level_view *lvl = current_level();
		// Scripts get a plain 1 or 0, whatever nonzero value the test returns; without a level the
		// answer is null, not 0.
		return lvl ? variant(is_standing(*lvl, nullptr) != 0 ? 1 : 0) : variant();
	}
	const bool soft_platform = on_soft_platform(standing_on_);
	// With nothing recorded in standing_on_, this goes on to the collision test at the end of the
	// function.
	if(slot == f::CUSTOM_OBJECT_STANDING_ON && standing_on_) {
		return variant(standing_on_.get());
	}
	// On a soft platform the slope comes from the platform itself, at the feet's x. Other ground
	// is measured in the switch below.
	if(slot == f::CUSTOM_OBJECT_SLOPE_STANDING_ON && soft_platform) {
		return variant(standing_on_->platform_slope_at(feet_x()));
	}
	if(slot == f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM && soft_platform) {
		return variant(true);
	}
	// Tools and utilities read objects outside any level.
	const level_view *lvl = current_level();
	if(!lvl) {
		return variant();
	}
	// Filled in by is_standing; the cases that pass it use what the test found, not its return
	// value.
	collision_info info;
	switch(slot) {
	case f::CUSTOM_OBJECT_STANDING_INFO:
		is_standing(*lvl, &info);
		// There may be no surface, or a surface without info, so both pointers are checked before
		// the second is followed.
		return info.surf_info && info.surf_info->info ? variant(*info.surf_info->info) : variant();
	case f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE:
		// Looks 15 ahead in the facing direction. An object in the air answers false before the
		// cliff test is run.
		return variant(is_standing(*lvl, nullptr) != 0 && cliff_edge_within(*lvl, feet_x(), feet_y(), 15 * face_dir()));
	case f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF:
		return variant(distance_to_cliff(*lvl, feet_x(), feet_y(), face_dir()));
	// Reached only off a soft platform. Multiplying by the facing cancels the turn of the object:
	// a slope of 45 facing right and one of -45 facing left both read -45.
	case f::CUSTOM_OBJECT_SLOPE_STANDING_ON:
		// Scripts read slopes in the platform convention: positive going
		// down to the right.
		return variant(-slope_standing_on(6) * face_dir());
	case f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM:
		is_standing(*lvl, &info);
		return variant(info.platform ? 1 : 0);
	// Reached only when standing_on_ is empty, so the answer is whatever the collision test ran
	// into.
	case f::CUSTOM_OBJECT_STANDING_ON:
		is_standing(*lvl, &info);
		return variant(info.collide_with.get());
	default:
		return variant();
	}
}

// The fields handlers read most, answered without the set-up the full
// table's function needs.
variant custom_object::get_value_by_slot(int slot) const
{
	typedef custom_object_callable f;
	// The two read most, each by one comparison before the table's branches.
	if(slot == f::CUSTOM_OBJECT_IS_STANDING) {
		return standing_field(f::CUSTOM_OBJECT_IS_STANDING);
	}
	if(slot == f::CUSTOM_OBJECT_VARS) {
		return variant(vars_.get());
	}
	switch(slot) {
	case f::CUSTOM_OBJECT_X:
		return variant(x());
	case f::CUSTOM_OBJECT_Y:
		return variant(y());
	case f::CUSTOM_OBJECT_VELOCITY_X:
		return variant(velocity_x_);
	case f::CUSTOM_OBJECT_VELOCITY_Y:
		return variant(velocity_y_);
	case f::CUSTOM_OBJECT_ME:
	case f::CUSTOM_OBJECT_SELF:
		return variant(this);
	default:
		// Everything else goes to the full table, including the slots of the type's own
		// properties.
		return read_field(slot);
	}
}

// Answers the remaining built-in slots in one switch, and after it the slots that belong to the
// type's properties. Fields that must ask the level give null when there is none. Kept out of line
// so that the short function above stays cheap for the common fields.
__attribute__((noinline)) variant custom_object::read_field(int slot) const
{
	typedef custom_object_callable f;
	switch(slot) {
	case f::CUSTOM_OBJECT_CONSTS:
		return variant(type_->consts().get());
	case f::CUSTOM_OBJECT_TYPE:
		return variant(type_->id());
	case f::CUSTOM_OBJECT_ACTIVE: {
		const level_view *lvl = current_level();
		// Allows a lag of two cycles: at level cycle 100 an object last active in cycle 98 still
		// counts as active, one from 97 does not.
		return lvl ? variant(last_cycle_active_ >= lvl->cycle() - 2) : variant();
	}
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION:
		return variant(time_in_frame_);
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION_DELTA:
		return variant(time_in_frame_delta_);
	case f::CUSTOM_OBJECT_FRAME_IN_ANIMATION:
		return variant(frame_->frame_number(time_in_frame_));
	case f::CUSTOM_OBJECT_LEVEL: {
		const level_view *lvl = current_level();
		return lvl ? variant(lvl->script_object()) : variant();
	}
	case f::CUSTOM_OBJECT_ANIMATION:
		return variant(frame_->id());
	case f::CUSTOM_OBJECT_AVAILABLE_ANIMATIONS:
		return type_->available_frames();
	case f::CUSTOM_OBJECT_HITPOINTS:
		return variant(hitpoints_);
	case f::CUSTOM_OBJECT_MAX_HITPOINTS:
		// The member holds only the difference from the type's value: a type with 100 and a member
		// of 20 read 120.
		return variant(type_->hitpoints() + max_hitpoints_);
	case f::CUSTOM_OBJECT_MASS:
		return variant(type_->mass());
	case f::CUSTOM_OBJECT_LABEL:
		return variant(label());
	case f::CUSTOM_OBJECT_XY:
		return pair_list(x(), y());
	case f::CUSTOM_OBJECT_Z:
	case f::CUSTOM_OBJECT_ZORDER:
		return variant(zorder_);
	case f::CUSTOM_OBJECT_RELATIVE_X:
		return variant(x() - parent_position().x);
	case f::CUSTOM_OBJECT_RELATIVE_Y:
		return variant(y() - parent_position().y);
	case f::CUSTOM_OBJECT_SPAWNED_BY: {
		// An empty label means that no spawner is recorded, so no lookup is made.
		if(spawned_by().empty()) {
			return variant();
		}
		const level_view *lvl = current_level();
		// The spawner is kept as a label, not a pointer, so it is looked up again on each read.
		return lvl ? variant(lvl->get_entity_by_label(spawned_by()).get()) : variant();
	}
	case f::CUSTOM_OBJECT_SPAWNED_CHILDREN: {
		const level_view *lvl = current_level();
		if(!lvl) {
			return variant();
		}
		// The object keeps no list of its children; each read walks all the level's characters and
		// compares labels.
		std::vector<variant> children;
		for(const entity_ptr &e : lvl->chars()) {
			if(e->spawned_by() == label()) {
				children.emplace_back(e.get());
			}
		}
		return variant(&children);
	}
	case f::CUSTOM_OBJECT_PARENT:
		return variant(rare_or_none().parent.get());
	case f::CUSTOM_OBJECT_PIVOT:
		return variant(rare_or_none().parent_pivot);
	case f::CUSTOM_OBJECT_ZSUB_ORDER:
		return variant(zsub_order_);
	case f::CUSTOM_OBJECT_PREVIOUS_Y:
		return variant(previous_y_);
	case f::CUSTOM_OBJECT_X1:
		return variant(solid_rect_.x());
	case f::CUSTOM_OBJECT_X2:
		// Without a solid width the image gives the right edge: at x 100 with a frame 32 wide this
		// reads 132.
		return variant(solid_rect_.w() ? solid_rect_.x2() : x() + frame_->width());
	case f::CUSTOM_OBJECT_Y1:
		return variant(solid_rect_.y());
	case f::CUSTOM_OBJECT_Y2:
		return variant(solid_rect_.h() ? solid_rect_.y2() : y() + frame_->height());
	case f::CUSTOM_OBJECT_W:
		return variant(solid_rect_.w());
	case f::CUSTOM_OBJECT_H:
		return variant(solid_rect_.h());
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
		// Uses the solid rectangle, or the image when that has no width. Halves are cut off: x 10
		// and width 15 give 17.
		return variant(solid_rect_.w() ? solid_rect_.x() + solid_rect_.w() / 2 : x() + frame_->width() / 2);
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
		return variant(solid_rect_.h() ? solid_rect_.y() + solid_rect_.h() / 2 : y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_MID_XY:
	case f::CUSTOM_OBJECT_MIDPOINT_XY:
		// Each axis chooses between solid rectangle and image for itself, so the pair agrees with
		// the two single fields.
		return pair_list(solid_rect_.w() ? solid_rect_.x() + solid_rect_.w() / 2 : x() + frame_->width() / 2,
		                 solid_rect_.h() ? solid_rect_.y() + solid_rect_.h() / 2 : y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_SOLID_RECT:
		return variant(new rect_callable(solid_rect_));
	case f::CUSTOM_OBJECT_SOLID_MID_X:
		// Unlike the plain midpoint fields, the solid ones never fall back to the image; with no
		// width this is just the rectangle's x.
		return variant(solid_rect_.x() + solid_rect_.w() / 2);
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
		return variant(solid_rect_.y() + solid_rect_.h() / 2);
	case f::CUSTOM_OBJECT_SOLID_MID_XY:
		return pair_list(solid_rect_.x() + solid_rect_.w() / 2, solid_rect_.y() + solid_rect_.h() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_X:
		return variant(x() + frame_->width() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_Y:
		return variant(y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_XY:
		return pair_list(x() + frame_->width() / 2, y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_IMG_W:
		return variant(frame_->width());
	case f::CUSTOM_OBJECT_IMG_H:
		return variant(frame_->height());
	case f::CUSTOM_OBJECT_IMG_WH:
		return pair_list(frame_->width(), frame_->height());
	case f::CUSTOM_OBJECT_FRONT: {
		const rect body = body_rect();
		// The front is the right edge when facing right and the left edge otherwise; the back
		// below is the opposite one.
		return variant(face_right() ? body.x2() : body.x());
	}
	case f::CUSTOM_OBJECT_BACK: {
		const rect body = body_rect();
		return variant(face_right() ? body.x() : body.x2());
	}
	case f::CUSTOM_OBJECT_CYCLE:
		return variant(cycle_);
	case f::CUSTOM_OBJECT_FACING:
		return variant(face_right() ? 1 : -1);
	case f::CUSTOM_OBJECT_UPSIDE_DOWN:
	case f::CUSTOM_OBJECT_UP:
		// Both fields are a direction sign, not a flag: an upright object reads -1 here, not 0.
		return variant(upside_down() ? 1 : -1);
	case f::CUSTOM_OBJECT_DOWN:
		return variant(upside_down() ? -1 : 1);
	case f::CUSTOM_OBJECT_VELOCITY_XY:
		return pair_list(velocity_x_, velocity_y_);
	case f::CUSTOM_OBJECT_VELOCITY_MAGNITUDE: {
		// Widened before multiplying, since the square of a velocity of 50000 already overflows 32
		// bits.
		const int64_t squares = int64_t(velocity_x_) * velocity_x_ + int64_t(velocity_y_) * velocity_y_;
		const int magnitude = static_cast<int>(std::sqrt(static_cast<double>(squares)));
		// Velocities are in thousandths and the result is in whole units: 3000 and 4000 give 5000,
		// which reads as 5. The fraction of a thousandth is dropped by the cast above.
		return variant(decimal::from_int(magnitude) / decimal::from_int(1000));
	}
	case f::CUSTOM_OBJECT_VELOCITY_ANGLE:
		// An object at rest has no direction; its angle is defined as zero.
		if(velocity_x_ == 0 && velocity_y_ == 0) {
			return variant(decimal());
		}
		// The factor is 180 divided by pi, turning radians into degrees. Taking both signs into
		// account, atan2 covers the full circle: a purely positive y velocity reads 90, a purely
		// negative x velocity 180.
		return variant(decimal(std::atan2(double(velocity_y_), double(velocity_x_)) * 57.29577951308232));
	case f::CUSTOM_OBJECT_ACCEL_X:
		return variant(accel_x_);
	case f::CUSTOM_OBJECT_ACCEL_Y:
		return variant(accel_y_);
	case f::CUSTOM_OBJECT_ACCEL_XY:
		return pair_list(accel_x_, accel_y_);
	case f::CUSTOM_OBJECT_GRAVITY_SHIFT:
		return variant(gravity_shift_);
	case f::CUSTOM_OBJECT_PLATFORM_MOTION_X:
		return variant(platform_motion_x());
	case f::CUSTOM_OBJECT_REGISTRY:
		return variant(&game_registry::instance());
	case f::CUSTOM_OBJECT_GLOBALS:
		return variant(&globals_storage());
	case f::CUSTOM_OBJECT_TMP:
		return variant(tmp_storage());
	case f::CUSTOM_OBJECT_GROUP:
		return variant(group());
	case f::CUSTOM_OBJECT_ROTATE:
		return variant(rotate_);
	case f::CUSTOM_OBJECT_RED:
		return variant(draw_color().r());
	case f::CUSTOM_OBJECT_GREEN:
		return variant(draw_color().g());
	case f::CUSTOM_OBJECT_BLUE:
		return variant(draw_color().b());
	case f::CUSTOM_OBJECT_ALPHA:
		return variant(draw_color().a());
	case f::CUSTOM_OBJECT_TEXT_ALPHA:
		// An object that has no text state reads as fully opaque.
		return variant(rare_or_none().text ? rare_or_none().text->alpha : 255);
	case f::CUSTOM_OBJECT_DAMAGE:
		return variant(frame_->damage());
	case f::CUSTOM_OBJECT_HIT_BY:
		// Nothing records a hit.
		return variant();
	case f::CUSTOM_OBJECT_DISTORTION:
		return variant(rare_or_none().distortion.get());
	case f::CUSTOM_OBJECT_STANDING_INFO:
	case f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE:
	case f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF:
	case f::CUSTOM_OBJECT_SLOPE_STANDING_ON:
	case f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM:
	case f::CUSTOM_OBJECT_STANDING_ON:
		return standing_field(slot);
	case f::CUSTOM_OBJECT_UNDERWATER:
	case f::CUSTOM_OBJECT_WATER_BOUNDS:
	case f::CUSTOM_OBJECT_WATER_OBJECT: {
		const level_view *lvl = current_level();
		if(!lvl) {
			return variant();
		}
		rect area;
		variant water;
		if(slot == f::CUSTOM_OBJECT_UNDERWATER) {
			// An object without a solid shape is tested by the area of its image. The two other
			// water fields test the solid rectangle alone.
			const rect r = solid_shape() ? solid_rect_ : rect(x(), y(), frame_->width(), frame_->height());
			return variant(lvl->is_underwater(r) ? 1 : 0);
		}
		const bool under = lvl->is_underwater(solid_rect_, &area, &water);
		if(slot == f::CUSTOM_OBJECT_WATER_BOUNDS) {
			// The area means something only when the test succeeded, so otherwise the bounds are
			// null.
			return under ? rect_list(area) : variant();
		}
		// Starts out null and is handed to the test to be filled in, so it stays null if the test
		// sets nothing.
		return water;
	}
	case f::CUSTOM_OBJECT_PREVIOUS_WATER_BOUNDS:
		return rect_list(previous_water_bounds_);
	case f::CUSTOM_OBJECT_DRIVER:
		// With no driver the object counts as its own. The cast gives both branches a common
		// pointer type.
		return variant(driver_ ? static_cast<const game_logic::formula_callable *>(driver_.get()) : this);
	case f::CUSTOM_OBJECT_IS_HUMAN:
		return variant(is_human() != nullptr);
	case f::CUSTOM_OBJECT_INVINCIBLE:
		return variant(invincible_ != 0);
	case f::CUSTOM_OBJECT_SOUND_VOLUME:
		return variant(sound_volume_);
	case f::CUSTOM_OBJECT_DESTROYED:
		return variant(destroyed());
	case f::CUSTOM_OBJECT_VARIATIONS: {
		std::vector<variant> names;
		for(const std::string &v : rare_or_none().current_variations) {
			names.emplace_back(v);
		}
		return variant(&names);
	}
	case f::CUSTOM_OBJECT_ATTACHED_OBJECTS:
		return object_list(attached_objects());
	case f::CUSTOM_OBJECT_CALL_STACK: {
		std::vector<variant> names;
		// The stack is shared by all objects, so handlers of other objects appear here too.
		// Entries are pushed at the end, which puts the outermost event first.
		for(const event_call_stack_entry &e : event_call_stack()) {
			names.emplace_back(object_event_name_from_id(e.event_id));
		}
		return variant(&names);
	}
	case f::CUSTOM_OBJECT_LIGHTS:
		return object_list(lights());
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN:
		return pair_list(static_cast<int>(solid_dimensions_), static_cast<int>(weak_solid_dimensions_));
	case f::CUSTOM_OBJECT_BRIGHTNESS: {
		const graphics::color_transform &c = draw_color();
		// The plain average in whole numbers. Channels are not capped first, so a colour of 300,
		// 0, 0 reads 100.
		return variant((c.r() + c.g() + c.b()) / 3);
	}
	case f::CUSTOM_OBJECT_TAGS:
		return variant(own_tags());
	case f::CUSTOM_OBJECT_SCALE:
		// No scale of its own reads as one, the size at which the image is drawn then.
		return variant(draw_scale() ? *draw_scale() : decimal::from_int(1));
	case f::CUSTOM_OBJECT_ACTIVATION_AREA:
		return activation_area() ? int_list({activation_area()->x(), activation_area()->y(), activation_area()->w(),
		                                     activation_area()->h()})
		                         : variant();
	case f::CUSTOM_OBJECT_CLIP_AREA:
		return clip_area() ? int_list({clip_area()->x(), clip_area()->y(), clip_area()->w(), clip_area()->h()})
		                   : variant();
	case f::CUSTOM_OBJECT_ALWAYS_ACTIVE:
		return variant(always_active_ ? 1 : 0);
	case f::CUSTOM_OBJECT_ACTIVATION_BORDER:
		return variant(activation_border_);
	case f::CUSTOM_OBJECT_HAS_FEET:
		return variant(has_feet_);
	case f::CUSTOM_OBJECT_PLATFORM_AREA:
		// Gives the far corner as the last pixel inside, so an x2() of 30 reads as 29. The fields
		// above give a width and height instead.
		return platform_area() ? int_list({platform_area()->x(), platform_area()->y(), platform_area()->x2() - 1,
		                                   platform_area()->y2() - 1})
		                       : variant();
	case f::CUSTOM_OBJECT_PLATFORM_OFFSETS: {
		std::vector<variant> offsets(platform_offsets().begin(), platform_offsets().end());
		return variant(&offsets);
	}
	case f::CUSTOM_OBJECT_EVENT_HANDLERS:
		return variant(new event_handlers_callable(*this));
	case f::CUSTOM_OBJECT_USE_ABSOLUTE_SCREEN_COORDINATES:
		return variant(use_absolute_screen_coordinates_);
	case f::CUSTOM_OBJECT_WIDGETS:
		return variant(new widgets_callable(*this));
	case f::CUSTOM_OBJECT_TEXTV:
		return object_list(rare_or_none().vector_text);
	case f::CUSTOM_OBJECT_CTRL_UP:
	case f::CUSTOM_OBJECT_CTRL_DOWN:
	case f::CUSTOM_OBJECT_CTRL_LEFT:
	case f::CUSTOM_OBJECT_CTRL_RIGHT:
	case f::CUSTOM_OBJECT_CTRL_ATTACK:
	case f::CUSTOM_OBJECT_CTRL_JUMP:
	case f::CUSTOM_OBJECT_CTRL_GRAB:
		// The slot's distance from the first control is the index, so the control slots must stay
		// consecutive and in the order of controls_.
		return variant(controls_[slot - f::CUSTOM_OBJECT_CTRL_UP]);
	case f::CUSTOM_OBJECT_SHADER:
	case f::CUSTOM_OBJECT_EFFECTS:
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_CURRENT_GENERATOR:
	case f::CUSTOM_OBJECT_DRAW_AREA:
	case f::CUSTOM_OBJECT_FALL_THROUGH_PLATFORMS:
	case f::CUSTOM_OBJECT_X_SCHEDULE:
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
	case f::CUSTOM_OBJECT_SCHEDULE_EXPIRES:
	case f::CUSTOM_OBJECT_CUSTOM_DRAW:
		// Written by scripts, never read back.
		return variant();
	default:
		break;
	}

	// Slots past the built-in fields are the type's properties, numbered from the base as in
	// get_value. A negative base matches nothing.
	const int base = type_->slot_properties_base();
	const std::vector<custom_object_type::property_entry> &properties = type_->slot_properties();
	if(base >= 0 && slot >= base && static_cast<size_t>(slot - base) < properties.size()) {
		const custom_object_type::property_entry &p = properties[slot - base];
		// A failure here, while get_value goes on to the variables: a bare slot carries no name to
		// search by.
		ASSERT_MSG(p.getter || p.const_value, "PROPERTY HAS NO GETTER OR CONST VALUE");
		return read_property(p);
	}
	// A slot that is in the definition but has no case above reads as null; only a slot the
	// definition does not know fails.
	ASSERT_MSG(custom_object_callable::instance().get_entry(slot) != nullptr,
	           "UNKNOWN SLOT QUERIED FROM OBJECT: ", slot);
	return variant();
}

// Lists the built-in fields that are not null at the moment; the type's properties and the
// variables are left out. Every field is really read to find out, so the list depends on the state
// of the object and on whether there is a level.
void custom_object::get_inputs(std::vector<game_logic::callable_input> *inputs) const
{
	const std::vector<std::string> &names = custom_object_callable::builtin_field_names();
	for(int slot = 0; slot != custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS; ++slot) {
		if(!get_value_by_slot(slot).is_null()) {
			game_logic::callable_input input;
			// The names are indexed by slot, so the name table must keep the order of the slots.
			input.name = names[slot];
			inputs->push_back(input);
		}
	}
}

// Builds the formula with the object function symbols, so that its text can call the functions
// meant for objects.
game_logic::formula_ptr custom_object::create_formula(const variant &text)
{
	return std::make_shared<game_logic::formula>(text, object_function_symbols());
}
