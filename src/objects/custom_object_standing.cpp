// custom_object: standing and the surfaces it stands on (the platform's
// surface, the ground's slope), and putting an object on the ground.

#include "objects/custom_object.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/solid_map.hpp"

// --- Platform surface and ground slope. ---
// Segment widths are held in 1/1024 pixel so that interpolation stays in
// integers; the offsets list is therefore kept at most 1025 long.
namespace
{
unsigned platform_segment_width(const rect &r, size_t offsets)
{
	return static_cast<unsigned>(r.w() * 1024) / static_cast<unsigned>(offsets - 1);
}
} // namespace

rect custom_object::platform_rect_at(int x) const
{
	const rect &r = platform_rect();
	if(platform_offsets().empty() || x < r.x() || x >= r.x2()) {
		return r;
	}
	if(platform_offsets().size() == 1) {
		return rect(r.x(), r.y() + platform_offsets()[0], r.w(), r.h());
	}
	const int s = static_cast<int>(platform_segment_width(r, platform_offsets().size()));
	const int d = (x - r.x()) * 1024;
	const size_t segment = static_cast<size_t>(d / s);
	const int rest = d % s;
	ASSERT_LT(segment, platform_offsets().size() - 1);
	const int offset = (rest * platform_offsets()[segment + 1] + (s - rest) * platform_offsets()[segment]) / s;
	return rect(r.x(), r.y() + offset, r.w(), r.h());
}

int custom_object::platform_slope_at(int x) const
{
	const rect &r = platform_rect();
	if(platform_offsets().size() < 2 || x < r.x() || x >= r.x2()) {
		return 0;
	}
	const int s = static_cast<int>(platform_segment_width(r, platform_offsets().size()));
	const size_t segment = static_cast<size_t>(((x - r.x()) * 1024) / s);
	ASSERT_LT(segment, platform_offsets().size() - 1);
	return ((platform_offsets()[segment + 1] - platform_offsets()[segment]) * 46080) / s;
}

int custom_object::slope_standing_on(int range) const
{
	const level_view *lvl = current_level();
	ASSERT_MSG(lvl, "Tried to query current level when there is none");
	if(is_standing(*lvl) == 0) {
		return 0;
	}
	const int dir = face_dir(), fx = feet_x();
	int fy = feet_y();
	while(fy < feet_y() + 10 && !lvl->standable(fx, fy)) {
		++fy;
	}
	if(range == 1) {
		if(lvl->standable(fx + dir, fy - 1) && !lvl->standable(fx - dir, fy)) {
			return 45;
		}
		if(!lvl->standable(fx + dir, fy) && lvl->standable(fx - dir, fy - 1)) {
			return -45;
		}
		return 0;
	}
	for(int k = range; k >= 1; --k) {
		const int ahead = find_ground_level(*lvl, fx + dir * k, fy, k + 1);
		const int behind = find_ground_level(*lvl, fx - dir * k, fy, k + 1);
		if(ahead != INT_MIN && behind != INT_MIN) {
			return ((behind - ahead) * 45) / (2 * k);
		}
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Standing, surface and activity.

bool standing_on_platform(const custom_object &obj)
{
	const level_view *lvl = current_level();
	collision_info info;
	return lvl && obj.is_standing(*lvl, &info) && info.platform;
}

bool custom_object::is_standable(int xpos, int ypos, int *friction, int *traction, int *adjust_y) const
{
	const auto surface = [this, friction, traction]() {
		if(friction) {
			*friction = type_->surface_friction();
		}
		if(traction) {
			*traction = type_->surface_traction();
		}
	};
	if(!body_passthrough() && !body_harmful() && point_collides(xpos, ypos)) {
		surface();
		if(adjust_y) {
			if(type_->use_image_for_collisions()) {
				// How far the point lies below the top of the opaque run of
				// its column that holds it.
				int top = ypos;
				while(top > y() && !is_alpha(xpos, top - 1)) {
					--top;
				}
				*adjust_y = ypos - top;
			} else {
				*adjust_y = ypos - body_rect().y();
			}
		}
		return true;
	}
	const frame &f = *frame_;
	if(f.platform_w() <= 0) {
		return false;
	}
	// The platform's top now and where it was a cycle ago: a platform that
	// moved fast still catches the points it swept over.
	const int top = y() + f.platform_y(), prev_top = previous_y_ + f.platform_y();
	const int left = x() + f.platform_x();
	if(ypos < std::min(top, prev_top) || ypos > std::max(top, prev_top) || xpos < left ||
	   xpos >= left + f.platform_w()) {
		return false;
	}
	surface();
	if(adjust_y) {
		*adjust_y = top - ypos;
	}
	return true;
}

bool custom_object::move_to_standing(level_view &lvl, int max_pixels)
{
	const int start_y = y();
	if(move_to_standing_internal(lvl, max_pixels) && !entity_collides(lvl, *this, MOVE_NONE)) {
		return true;
	}
	set_pos(x(), start_y);
	return false;
}

bool custom_object::move_to_standing_internal(level_view &lvl, int max_pixels)
{
	for(;;) {
		const int start_y = y();
		int moves = 0;
		bool standing = is_standing(lvl) != 0;
		while(!standing && moves < max_pixels) {
			set_pos(x(), y() + 1);
			++moves;
			standing = is_standing(lvl) != 0;
		}
		if(!standing) {
			set_pos(x(), start_y);
			return false;
		}
		if(moves > 0) {
			return true;
		}

		// Standing at once: inside the ground or on it. Rise to its surface.
		for(moves = 0; moves < max_pixels; ++moves) {
			set_pos(x(), y() - 1);
			if(!is_standing(lvl)) {
				break;
			}
		}
		if(moves == max_pixels) {
			return true;
		}
		set_pos(x(), y() + 1);
		if(y() >= lvl.boundaries().y()) {
			return true;
		}

		// Ground above the level does not count: sink through it and look
		// for the next ground below.
		for(moves = 0; is_standing(lvl); ++moves) {
			if(moves == max_pixels) {
				return true;
			}
			set_pos(x(), y() + 1);
		}
	}
}

void custom_object::shift_position(int dx, int dy)
{
	entity::shift_position(dx, dy);
	if(standing_on_prev_x_ != INT_MIN) {
		standing_on_prev_x_ += dx;
	}
	if(standing_on_prev_y_ != INT_MIN) {
		standing_on_prev_y_ += dy;
	}
	if(position_schedule_) {
		for(int &v : position_schedule_->x_pos) {
			v += dx;
		}
		for(int &v : position_schedule_->y_pos) {
			v += dy;
		}
	}
	if(activation_area()) {
		const rect &a = *activation_area();
		rare().activation_area = std::make_shared<rect>(a.x() + dx, a.y() + dy, a.w(), a.h());
	}
}
