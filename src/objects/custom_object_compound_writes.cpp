// custom_object: the built-in field writes that are more than a store (the
// midpoint, the velocity's angle, type and variations, dimensions,
// schedules, the platform area, a custom draw, the parent).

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

using namespace field_write_values;

// Moves the object so that the chosen midpoint lands on the written value. The distance from the
// object's position to that midpoint is subtracted from the value, for the written axes alone. The
// midpoint is that of the solid rectangle, of the image, or, for the plain fields, of whichever of
// the two applies.
void custom_object::write_midpoint_field(int slot, const variant &value)
{
	typedef custom_object_callable f;
	const bool both = slot == f::CUSTOM_OBJECT_MID_XY || slot == f::CUSTOM_OBJECT_MIDPOINT_XY ||
	                  slot == f::CUSTOM_OBJECT_SOLID_MID_XY || slot == f::CUSTOM_OBJECT_IMG_MID_XY;
	int vx = 0, vy = 0;
	if(slot == f::CUSTOM_OBJECT_SOLID_MID_XY) {
		// Only the first two elements count.
		vx = to_int(value[0]);
		vy = to_int(value[1]);
	} else if(both) {
		const std::pair<int, int> p = int_pair(value, "midpoint_xy");
		vx = p.first;
		vy = p.second;
	} else {
		// The same number goes to both axes; the wrote_x and wrote_y flags decide which one is
		// used.
		vx = vy = to_int(value);
	}

	const int px = x(), py = y();
	const int iw = frame_->width(), ih = frame_->height();
	const rect &sr = solid_rect_;
	int nx = px, ny = py;
	bool wrote_x = both, wrote_y = both;
	switch(slot) {
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
		wrote_y = true;
		break;
	case f::CUSTOM_OBJECT_SOLID_MID_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
		wrote_y = true;
		break;
	case f::CUSTOM_OBJECT_IMG_MID_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_IMG_MID_Y:
		wrote_y = true;
		break;
	default:
		break;
	}
	const bool solid = slot == f::CUSTOM_OBJECT_SOLID_MID_X || slot == f::CUSTOM_OBJECT_SOLID_MID_Y ||
	                   slot == f::CUSTOM_OBJECT_SOLID_MID_XY;
	const bool image =
	    slot == f::CUSTOM_OBJECT_IMG_MID_X || slot == f::CUSTOM_OBJECT_IMG_MID_Y || slot == f::CUSTOM_OBJECT_IMG_MID_XY;
	if(wrote_x) {
		if(solid) {
			// With the object at x 100, its solid rectangle at 110 and 30 wide, writing 200 gives
			// 200 - 10 - 15 = 175. The rectangle then starts at 185 and has its middle at 200.
			nx = vx - (sr.x() - px) - sr.w() / 2;
		} else if(image) {
			nx = vx - iw / 2;
		} else {
			// Without a solid width the image's middle stands in. At x 100 with a frame 40 wide
			// the middle is 120, so writing 200 moves the object to 180. The vertical axis decides
			// separately, by the solid height.
			const int mid = sr.w() != 0 ? sr.x() + sr.w() / 2 : px + iw / 2;
			nx = vx - (mid - px);
		}
	}
	if(wrote_y) {
		if(solid) {
			ny = vy - (sr.y() - py) - sr.h() / 2;
		} else if(image) {
			ny = vy - ih / 2;
		} else {
			const int mid = sr.h() != 0 ? sr.y() + sr.h() / 2 : py + ih / 2;
			ny = vy - (mid - py);
		}
	}
	// Positions are kept in hundredths of a pixel, hence the factor; the flags tell which axes the
	// script wrote.
	write_position_checked(nx * 100, ny * 100, wrote_x, wrote_y);
}

// Turns the velocity to the given angle in degrees and keeps its magnitude. A velocity of (300,
// 400) has magnitude 500, so an angle of 90 makes it (0, 500). A resting object stays at rest, and
// the angle is not remembered.
void custom_object::write_velocity_angle(const variant &value)
{
	const decimal angle = to_decimal(value);
	// Widened before multiplying, since the square of a large velocity does not fit in an int.
	const int64_t squared = int64_t(velocity_x_) * velocity_x_ + int64_t(velocity_y_) * velocity_y_;
	int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(squared)));
	// The double's root may be one off for large squares.
	while(root > 0 && root * root > squared) {
		--root;
	}
	while((root + 1) * (root + 1) <= squared) {
		++root;
	}
	const decimal magnitude = decimal::from_int(static_cast<int>(root)) / decimal::from_int(1000);
	const double radians = (static_cast<double>(angle.value()) / 1000000.0) / 57.29577951308232;
	// The cast cuts the cosine to six decimals, the resolution of decimal, so the rest of the
	// calculation runs in decimal and not in floating point.
	const decimal c = decimal::from_raw_value(static_cast<int64_t>(std::cos(radians) * 1000000));
	const decimal s = decimal::from_raw_value(static_cast<int64_t>(std::sin(radians) * 1000000));
	velocity_x_ = static_cast<int>(((magnitude * c) * decimal::from_int(1000)).as_int());
	velocity_y_ = static_cast<int>(((magnitude * s) * decimal::from_int(1000)).as_int());
}

// Makes the object one of another type while it lives: it is registered under the new type, its
// variables are carried over, and it enters the new type's default animation.
void custom_object::write_type(const std::string &id)
{
	// An unknown plain id would fail deep inside loading; it is only told.
	if(id.find('.') == std::string::npos && custom_object_type::get_object_path(id + ".cfg") == nullptr) {
		std::cerr << "UNKNOWN OBJECT TYPE '" << id << "' WRITTEN TO THE TYPE OF AN OBJECT OF TYPE '" << type_->id()
		          << "': NOT CHANGED\n";
		return;
	}
	const const_custom_object_type_ptr t = custom_object_type::get(id);
	if(!t) {
		return;
	}
	// Held here because vars_ and tmp_vars_ are replaced below, before their values are copied
	// across.
	const game_logic::formula_variable_storage_ptr old_vars = vars_, old_tmp = tmp_storage();
	own_tags();
	// The current frame belongs to the old type: kept alive until the
	// animation change has left it (firing its leave event).
	const const_custom_object_type_ptr old_type = type_;
	// The registry is keyed by the base type's id, so the object must leave its old set while
	// base_type_ still names it, and join the new set after the switch.
	custom_objects_of_type(base_type_->id()).erase(this);
	type_ = base_type_ = t;
	if(rare_) {
		rare_->current_variations.clear();
	}
	custom_objects_of_type(t->id()).insert(this);
	has_feet_ = t->has_feet();
	// The storage starts from the new type's variables, then each variable of the old storage is
	// added by name.
	vars_ = new game_logic::formula_variable_storage(t->variables());
	tmp_vars_ = new game_logic::formula_variable_storage(t->tmp_variables());
	for(const std::string &key : old_vars->keys()) {
		vars_->add(key, old_vars->get_value(key));
	}
	for(const std::string &key : old_tmp->keys()) {
		tmp_vars_->add(key, old_tmp->get_value(key));
	}
	// Comes last: it looks the frame up in type_, which must already be the new type, and the
	// handlers it fires find the carried-over variables in place.
	change_animation(t->default_frame().id());
}

// Accepts a list of names or a single name; a value that is neither gives an empty list. The names
// are read before the first event, so the two events enclose nothing but the change itself.
void custom_object::write_variations(const variant &value)
{
	std::vector<std::string> names;
	if(value.is_list()) {
		for(const variant &v : value.as_list()) {
			names.push_back(v.as_string());
		}
	} else if(value.is_string()) {
		names.push_back(value.as_string());
	}
	handle_event("reset_variations");
	set_variations(names);
	handle_event("set_variations");
}

// Turns a list of dimension names into a strong and a weak bit mask, where a leading '~' marks a
// name as weak. A new solid mask that makes the object overlap something in its level is taken
// back and reported by an event.
void custom_object::write_dimensions(int slot, const variant &value)
{
	typedef custom_object_callable f;
	unsigned int strong = 0, weak = 0;
	for(const variant &v : value.as_list()) {
		std::string name = v.as_string();
		bool is_weak = false;
		if(!name.empty() && name[0] == '~') {
			name.erase(0, 1);
			is_weak = true;
		}
		// The remainder keeps the shift within the mask's 32 bits; ids that lie 32 apart share a
		// bit.
		const unsigned int bit = 1u << (get_solid_dimension_id(name) % 32);
		(is_weak ? weak : strong) |= bit;
	}
	const bool in = slot == f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN || slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN;
	const unsigned int new_strong = in ? strong : ~strong;
	// For the "in" fields the weak mask includes the strong one: a strong name on bit 0 and a weak
	// one on bit 1 give strong 1 and weak 3.
	const unsigned int new_weak = in ? (strong | weak) : (~strong | ~weak);
	if(slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN || slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN) {
		set_collide_dimensions(new_strong, new_weak);
		return;
	}
	const unsigned int old_strong = solid_dimensions_, old_weak = weak_solid_dimensions_;
	set_solid_dimensions(new_strong, new_weak);
	// Outside the current level there is nothing to test against, so the new dimensions simply
	// stay.
	if(!entity_in_current_level(this)) {
		return;
	}
	collision_info info;
	if(!entity_collides(*current_level(), *this, MOVE_NONE, &info)) {
		return;
	}
	set_solid_dimensions(old_strong, old_strong | old_weak);
	// Relies on the object having been clear before the write: with the old strong dimensions
	// back, no overlap may remain.
	ASSERT_EQ(entity_collides(*current_level(), *this, MOVE_NONE), false);
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable(this));
	args->add("collide_with", variant(info.collide_with.get()));
	// Fired after the restore, so handlers see the object with its former strong dimensions.
	handle_event(OBJECT_EVENT_CHANGE_SOLID_DIMENSIONS_FAIL, args.get());
}

void custom_object::write_schedule(int slot, const variant &value)
{
	typedef custom_object_callable f;
	// Converted first: a bad element leaves the schedule as it was.
	std::vector<int> ints;
	std::vector<decimal> decimals;
	int speed = 0;
	if(slot == f::CUSTOM_OBJECT_X_SCHEDULE || slot == f::CUSTOM_OBJECT_Y_SCHEDULE) {
		for(const variant &v : value.as_list()) {
			ints.push_back(to_int(v));
		}
	} else if(slot == f::CUSTOM_OBJECT_ROTATION_SCHEDULE) {
		for(const variant &v : value.as_list()) {
			decimals.push_back(to_decimal(v));
		}
	} else if(slot == f::CUSTOM_OBJECT_SCHEDULE_SPEED) {
		speed = to_int(value);
	}
	// The first schedule write of whatever kind starts the clock, and later ones share it. With
	// x_schedule written at cycle 50 and y_schedule at 53, both stand at tick 4 in cycle 54, so
	// the y values begin partway into their list.
	if(!position_schedule_) {
		position_schedule_.reset(new position_schedule);
		position_schedule_->base_cycle = cycle_;
	}
	position_schedule &s = *position_schedule_;
	switch(slot) {
	case f::CUSTOM_OBJECT_X_SCHEDULE:
		s.x_pos.swap(ints);
		break;
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
		s.y_pos.swap(ints);
		break;
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
		s.rotation.swap(decimals);
		break;
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
		// Stored as given; follow_position_schedule treats a speed below 1 as 1.
		s.speed = speed;
		break;
	default:
		// Whatever the value, even false.
		s.expires = true;
		break;
	}
}

void custom_object::set_platform_area(const rect &area)
{
	// An area without size is still stored, which differs from having none, but gets no solid
	// platform.
	rare().platform_area.reset(new rect(area));
	if(area.w() > 0 && area.h() > 0) {
		rare().platform_solid_info = solid_info::create_platform(area);
	} else {
		rare().platform_solid_info.reset();
	}
	// Runs once area and solid info agree, since the object's rectangles are worked out anew here.
	recalculate_rects();
}

// Null removes the area altogether, an empty list sets one without size, and otherwise three or
// four numbers are required. The empty list is handled ahead of the asserts because it would fail
// them.
void custom_object::write_platform_area(const variant &value)
{
	if(value.is_null()) {
		rare().platform_area.reset();
		rare().platform_solid_info.reset();
		recalculate_rects();
		return;
	}
	if(value.is_list() && value.num_elements() == 0) {
		set_platform_area(rect());
		return;
	}
	ASSERT_LE(value.num_elements(), 4);
	ASSERT_GE(value.num_elements(), 3);
	set_platform_area(rect(value.as_list_int()));
}

// Reads numbers as positions and lists as flat x, y offset pairs, and joins them in order. The
// value [0, 0.5, 1, [0, 0, 10, 5], [0, 20]] gives three points: 0 at (0, 0), 0.5 at (10, 5) and 1
// at (0, 20).
void custom_object::write_custom_draw(const variant &value)
{
	if(value.is_null()) {
		// Clearing does not create the rare state for an object that has none.
		if(rare_) {
			rare_->custom_draw.reset();
		}
		return;
	}
	// Built apart and installed only once it is whole: a failed write leaves
	// the points as they were.
	std::shared_ptr<std::vector<frame::CustomPoint>> built(new std::vector<frame::CustomPoint>);
	std::vector<frame::CustomPoint> &points = *built;
	std::vector<float> positions;
	for(int index = 0; index != value.num_elements(); ++index) {
		const variant &element = value[index];
		if(element.is_numeric()) {
			positions.push_back(decimal_to_float(element.as_decimal()));
		} else if(element.is_list()) {
			const int n = element.num_elements();
			// Steps by pairs; a list of odd length fails when a single number is left over.
			for(int m = 0; m < n; m += 2) {
				ASSERT_MSG(n - m != 1, "ILLEGAL VALUE TO custom_draw: ", value.to_debug_string(), ", ", index, ", ", m,
				           "/", n);
				// The next point takes the position with its own index, so that position must
				// already have been read. Positions left over at the end are ignored.
				ASSERT_MSG(points.size() < positions.size(),
				           "ILLEGAL VALUE TO custom_draw -- not enough positions for number of offsets: ",
				           value.to_debug_string(), " ", points.size(), " VS ", positions.size());
				frame::CustomPoint p;
				p.pos = positions[points.size()];
				p.offset = point(to_int(element[m]), to_int(element[m + 1]));
				points.push_back(p);
			}
		}
	}
	ASSERT_MSG(points.size() >= 3, "ILLEGAL VALUE TO custom_draw: ", value.to_debug_string());
	// Alternately from the front and the back, so that the outline makes a
	// triangle strip.
	std::vector<frame::CustomPoint> strip;
	strip.reserve(points.size());
	// Five points 0 to 4 come out as 0, 4, 1, 3, 2. The inner test keeps the middle point of an
	// odd count from being added twice.
	for(size_t front = 0, back = points.size(); front < back;) {
		strip.push_back(points[front++]);
		if(front < back) {
			strip.push_back(points[--back]);
		}
	}
	points.swap(strip);
	rare().custom_draw = built;
}

// Gives the object a colour of its own on first use, copied from the one it is drawn with, so that
// a change through the reference starts from the current look.
graphics::color_transform &custom_object::own_color()
{
	if(!own_draw_color()) {
		rare().draw_color.reset(new graphics::color_transform(draw_color()));
	}
	return *own_draw_color();
}

// Records where the parent's pivot is now, because follow_parent moves the object by the
// difference from that point. If the pivot is at x 100 here and at 104 in the next cycle, the
// object moves 4 pixels right. Attaching by itself moves nothing.
void custom_object::attach_to_parent(const entity_ptr &parent, const std::string &pivot)
{
	rare_state &r = rare();
	r.parent = parent;
	r.parent_pivot = pivot;
	// Asked for after the parent and pivot are stored, so that it is the new parent's point that
	// is recorded.
	const point p = parent_position();
	r.parent_prev_x = p.x;
	r.parent_prev_y = p.y;
	if(r.parent) {
		r.parent_prev_facing = r.parent->face_right();
	}
}
