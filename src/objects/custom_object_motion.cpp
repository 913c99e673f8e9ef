// custom_object: motion: the move of one cycle against the level and other
// objects, and the collision events it raises. Standing and the surfaces
// stood on are in custom_object_standing.cpp.

#include "objects/custom_object.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace
{
// The argument of a collision event: "area", "collide_with",
// "collide_with_area" and "surface_damage", those its keys name. Landing
// raises one for some object nearly every cycle and most handlers let go of
// it, so the records are kept, a few for each set of keys: one that nothing
// else holds once its event is over serves the next event with those keys,
// its object value let go meanwhile. A record a handler added a name or a
// fallback to is dropped.
class collision_argument
{
public:
	// The keys, one bit each.
	static constexpr unsigned AREA = 1, COLLIDE_WITH = 2, COLLIDE_WITH_AREA = 4, SURFACE_DAMAGE = 8;

	explicit collision_argument(unsigned keys) : keys_(keys)
	{
		spare_list &spares = spare_records()[keys_];
		if(spares.count != 0) {
			record_ = std::move(spares.records[--spares.count]);
		} else {
			record_.reset(new game_logic::map_formula_callable);
		}
	}
	// The argument of the collide_feet, collide_head and collide_side events.
	explicit collision_argument(const collision_info &info)
	    : collision_argument((info.area_id ? AREA : 0u) | (info.collide_with ? COLLIDE_WITH : 0u) |
	                         (info.collide_with && info.collide_with_area_id ? COLLIDE_WITH_AREA : 0u))
	{
		if(info.area_id) {
			set_name(AREA, *info.area_id);
		}
		if(info.collide_with) {
			(*this)[COLLIDE_WITH] = variant(info.collide_with.get());
			if(info.collide_with_area_id) {
				set_name(COLLIDE_WITH_AREA, *info.collide_with_area_id);
			}
		}
	}
	~collision_argument()
	{
		spare_list &spares = spare_records()[keys_];
		if(record_->refcount() != 1 || record_->fallback() ||
		   record_->values().size() != size_t(__builtin_popcount(keys_)) || spares.count == MAX_SPARES) {
			return;
		}
		// Names stay, to be compared rather than made again; nothing else
		// may be kept alive by an idle record.
		for(unsigned k = 1; k <= keys_; k <<= 1) {
			if((keys_ & k) != 0 && !(*this)[k].is_string()) {
				(*this)[k] = variant();
			}
		}
		spares.records[spares.count++] = std::move(record_);
	}
	collision_argument(const collision_argument &) = delete;
	collision_argument &operator=(const collision_argument &) = delete;

	variant &operator[](unsigned k) { return record_->value_ref(key_name(k)); }
	const game_logic::formula_callable *get() const { return record_.get(); }

private:
	static constexpr int MAX_SPARES = 4;
	struct spare_list {
		game_logic::map_formula_callable_ptr records[MAX_SPARES];
		int count = 0;
	};
	static spare_list *spare_records()
	{
		static spare_list lists[16];
		return lists;
	}
	static const std::string &key_name(unsigned k)
	{
		static const std::string names[] = {"area", "collide_with", "collide_with_area", "surface_damage"};
		return names[__builtin_ctz(k)];
	}
	void set_name(unsigned k, const std::string &name)
	{
		variant &v = (*this)[k];
		if(!v.is_string() || v.as_string() != name) {
			v = variant(name);
		}
	}

	unsigned keys_;
	game_logic::map_formula_callable_ptr record_;
};

struct damage_argument : collision_argument {
	explicit damage_argument(int damage) : collision_argument(SURFACE_DAMAGE)
	{
		(*this)[SURFACE_DAMAGE] = variant(damage);
	}
};

} // namespace

void custom_object::note_standing_at_cycle_start(bool standing, collision_info &stand_info, bool &collide_feet_fired)
{
	if(standing) {
		if(velocity_y_ >= 0) {
			handle_event(OBJECT_EVENT_COLLIDE_FEET, collision_argument(stand_info).get());
			collide_feet_fired = true;
		}
	} else {
		stand_info.friction = standing_on_->surface_friction();
		stand_info.traction = standing_on_->surface_traction();
	}
}

// ---------------------------------------------------------------------------
// The standing tests of the move, which its steps ask at every pixel.

int custom_object::test_standing(const level_view &lvl, collision_info *info) const
{
	if(!custom_object::has_feet()) {
		return 0;
	}
	const bool platforms = fall_through_platforms_ == 0;
	const int w = type_->feet_width(), fx = feet_x(), fy = feet_y();
	if(w <= 0) {
		return point_standable(lvl, *this, fx, fy, info, platforms) ? 2 : 0;
	}
	const int front = face_right() ? fx + w : fx - w, back = face_right() ? fx - w : fx + w;
	if(point_standable(lvl, *this, front, fy, info, platforms)) {
		return 2;
	}
	return point_standable(lvl, *this, back, fy, info, platforms) ? 1 : 0;
}

bool custom_object::platform_top_under_feet(const entity &p, int *top) const
{
	const rect &r = p.platform_rect();
	const int left = feet_x() - type_->feet_width(), right = feet_x() + type_->feet_width();
	bool found = false;
	for(const int foot : {left, right}) {
		if(foot >= r.x() && foot < r.x2()) {
			const int y = p.platform_rect_at(foot).y();
			*top = found ? std::min(*top, y) : y;
			found = true;
		}
	}
	return found;
}

namespace
{
// Whether no object near swept but self can meet self inside it.
bool no_other_object_meets(const level_view &lvl, const custom_object &self, const rect &swept)
{
	static std::vector<entity *> near;
	if(self.weak_solid_dimensions() == 0) {
		lvl.platform_chars_near(swept, near);
	} else {
		lvl.solid_chars_meeting(swept, self, near);
	}
	return std::all_of(near.begin(), near.end(),
	                   [&self, &swept](const entity *o) { return o == &self || !may_meet_in_rect(self, *o, swept); });
}
} // namespace

// Inline in the area tests that ask it once per move.
inline bool custom_object::meets_no_object_in(const level_view &lvl, const rect &swept) const
{
	// The standing and collision tests look at platforms only when no mask
	// lets this object meet a solid one.
	if(weak_solid_dimensions() == 0 && !lvl.may_have_platform_chars()) {
		return true;
	}
	return no_other_object_meets(lvl, *this, swept);
}

inline bool custom_object::no_ground_in(const level_view &lvl, const rect &r) const
{
	const uint64_t solid = lvl.solidity_stamp(), standable = lvl.standability_stamp();
	const rect &a = empty_ground_.area;
	if(solid != 0 && standable != 0 && empty_ground_.solid == solid && empty_ground_.standable == standable &&
	   r.x() >= a.x() && r.x2() <= a.x2() && r.y() >= a.y() && r.y2() <= a.y2()) {
		return true;
	}
	rect found;
	if(!lvl.empty_area_around(r, &found)) {
		return false;
	}
	empty_ground_.area = found;
	empty_ground_.solid = solid;
	empty_ground_.standable = standable;
	return true;
}

bool custom_object::move_meets_nothing(const level_view &lvl, int dx, int dy, bool *feet_clear) const
{
	const custom_object_type &t = *type_;
	if(!solid_shape() || standing_on_ || t.object_level_collisions() || t.ignore_collide()) {
		return false;
	}
	const int64_t to_x = int64_t(centi_x()) + dx, to_y = int64_t(centi_y()) + dy;
	if(to_x < INT_MIN || to_x > INT_MAX || to_y < INT_MIN || to_y > INT_MAX) {
		return false;
	}
	const int px = pixel(int(to_x)) - x(), py = pixel(int(to_y)) - y();
	// The body and the feet (on the row under it), where the move starts.
	// Rising steps test the body alone, so a jump leaves the ground it
	// stands on out.
	const rect &body = solid_rect();
	int x1 = body.x(), x2 = body.x2(), y1 = body.y(), y2 = body.y2();
	// The feet move with the body: where the area holds them at the start
	// it holds them at the end.
	bool feet_inside = true;
	const int w = std::max(0, t.feet_width());
	if(dx != 0 || dy >= 0 || body.w() <= 0 || body.h() <= 0) {
		const int fx = feet_x(), fy = feet_y();
		x1 = std::min(x1, fx - w);
		x2 = std::max(x2, fx + w + 1);
		y1 = std::min(y1, fy);
		y2 = std::max(y2, fy + 1);
	} else if(feet_clear) {
		// Straight up: the body's columns, from where the feet end to the
		// body's last row.
		const int fx = feet_x(), fy = feet_y();
		feet_inside = fx - w >= x1 && fx + w < x2 && fy >= y1 && fy + py < y2;
	}
	// Everything either meets on the way to where it ends.
	const rect swept(std::min(x1, x1 + px), std::min(y1, y1 + py), x2 - x1 + std::abs(px), y2 - y1 + std::abs(py));
	if(!no_ground_in(lvl, swept) || !meets_no_object_in(lvl, swept)) {
		return false;
	}
	if(feet_clear) {
		*feet_clear = feet_inside;
	}
	return true;
}

int custom_object::vertical_steps_meeting_nothing(const level_view &lvl, int dy) const
{
	// Whole pixels short of the last step; an empty first step leaves no
	// room to search in.
	const int most = int((std::abs(int64_t(dy)) - 1) / 100), dir = dy > 0 ? 100 : -100;
	if(most <= 0) {
		return 0;
	}
	// The swept area grows with the distance, so the answer is monotone.
	// Most moves that meet something meet it on their last step (a landing,
	// a head bump): all the rest is clear, and one test shows it.
	if(move_meets_nothing(lvl, 0, most * dir)) {
		return most;
	}
	if(most == 1 || !move_meets_nothing(lvl, 0, dir)) {
		return 0;
	}
	int lo = 1, hi = most - 1;
	while(lo < hi) {
		const int mid = lo + (hi - lo + 1) / 2;
		if(move_meets_nothing(lvl, 0, mid * dir)) {
			lo = mid;
		} else {
			hi = mid - 1;
		}
	}
	return lo;
}

bool custom_object::walk_meets_only_flat_ground(const level_view &lvl, int dx) const
{
	const custom_object_type &t = *type_;
	if(!solid_shape() || standing_on_ || t.object_level_collisions() || t.ignore_collide()) {
		return false;
	}
	const int64_t to_x = int64_t(centi_x()) + dx;
	if(to_x < INT_MIN || to_x > INT_MAX) {
		return false;
	}
	const int px = pixel(int(to_x)) - x();
	const rect &body = solid_rect();
	const int w = std::max(0, t.feet_width()), fx = feet_x(), fy = feet_y();
	// The feet are on the row under the body: its bottom row is the one a
	// step up tries.
	if(body.h() <= 0 || body.y2() != fy) {
		return false;
	}
	const int x1 = std::min(body.x(), fx - w), x2 = std::max(body.x2(), fx + w + 1);
	const rect above(std::min(x1, x1 + px), body.y(), x2 - x1 + std::abs(px), body.h());
	if(!no_ground_in(lvl, above) || !lvl.solid_row(std::min(fx, fx + px) - w, std::max(fx, fx + px) + w + 1, fy)) {
		return false;
	}
	return meets_no_object_in(lvl, rect(above.x(), above.y(), above.w(), above.h() + 1));
}

// The state of one cycle's move, passed between the steps of
// move_and_collide.
struct custom_object::cycle_move {
	int dx = 0, dy = 0;
	// A platform's own motion across, carried over into the velocity when
	// the object leaves it.
	int carry_x = 0;
	bool stepping = false;
	collision_info collide_info;
	bool landed = false;
	// One test for the whole move when it crosses empty space: its box holds
	// both the vertical part and the horizontal part made after it (nothing
	// carries this object in between, or the test fails). It is made as one
	// move: nothing sees where the vertical part ends.
	bool whole = false;
	// A fall made whole and not followed by a walk leaves the feet inside
	// the area found empty, where the standing test would find nothing.
	bool fell_clear = false;
	bool side_collision = false, came_to_stand = false;
};

void custom_object::move_and_collide(level_view &lvl, collision_info &stand_info, bool standing, bool underwater,
                                     bool collide_feet_fired)
{
	apply_forces(lvl, stand_info, standing, underwater);
	cycle_move m;
	plan_move(lvl, stand_info, standing, m);
	move_vertically(lvl, standing, collide_feet_fired, m);
	keep_feet_on_platform(lvl);
	move_horizontally(lvl, standing, m);
	if(m.side_collision || m.came_to_stand) {
		handle_event(m.side_collision ? OBJECT_EVENT_COLLIDE_SIDE : OBJECT_EVENT_COLLIDE_FEET,
		             collision_argument(m.collide_info).get());
		if(m.collide_info.damage != 0) {
			handle_event(OBJECT_EVENT_COLLIDE_DAMAGE, damage_argument(m.collide_info.damage).get());
		}
	}
	change_platform(lvl, stand_info, m);
}

void custom_object::apply_forces(level_view &lvl, const collision_info &stand_info, bool standing, bool underwater)
{
	const custom_object_type &t = *type_;

	const int traction = stand_info.traction != 0 ? stand_info.traction * t.traction() / 1000
	                                              : (underwater ? t.traction_in_water() : t.traction_in_air());
	velocity_x_ += accel_x_ * traction * face_dir() / 1000;

	if((!standing_on_ && !standing) || accel_y_ < 0) {
		const int gravity = underwater ? t.traction_in_water() : 1000;
		velocity_y_ += accel_y_ * (gravity + gravity_shift_) / 1000;
	}

	if(t.friction() != 0) {
		const int resistance = underwater ? lvl.water_resistance() : lvl.air_resistance();
		const int h = (resistance + stand_info.friction) * t.friction() / 1000;
		int v = resistance * t.friction() / 1000;
		if(velocity_y_ > 0 && !underwater) {
			v /= 2;
		}
		velocity_x_ = (1000 - h) * velocity_x_ / 1000;
		velocity_y_ = (1000 - v) * velocity_y_ / 1000;
	}

	if(t.affected_by_currents()) {
		lvl.get_current(*this, &velocity_x_, &velocity_y_);
	}
}

void custom_object::plan_move(const level_view &lvl, const collision_info &stand_info, bool standing, cycle_move &m)
{
	const custom_object_type &t = *type_;
	// Worked out in locals and stored once: the two words stored together
	// and read back singly would wait on each other.
	int dx = velocity_x_, dy = velocity_y_;
	if(velocity_y_ > 0 && (standing_on_ || standing)) {
		dy = 0;
	}
	if(standing_on_) {
		const entity &p = *standing_on_;
		m.carry_x = p.platform_motion_x() + 100 * p.map_platform_pos(feet_x());
		dy += (p.feet_y() - standing_on_prev_y_) * 100;
		dx += (p.feet_x() - standing_on_prev_x_) * 100 + m.carry_x;
	}
	if(standing_on_ != stand_info.collide_with && stand_info.adjust_y != 0) {
		dy = stand_info.adjust_y * 100;
	}
	m.dx = dx;
	m.dy = dy;

	if(dx != 0 || dy != 0) {
		if(!solid_shape() && !t.object_level_collisions()) {
			move_centipixels(dx, dy);
		} else if(has_feet() || !solid_shape()) {
			m.stepping = true;
		} else {
			// Bodies without feet try the whole move at once.
			move_centipixels(dx, dy);
			if(!rect_clear_of_solids(lvl, *this, solid_rect())) {
				move_centipixels(-dx, -dy);
				m.stepping = true;
			}
		}
	}
}

void custom_object::move_vertically(level_view &lvl, bool standing, bool collide_feet_fired, cycle_move &m)
{
	const int dx = m.dx, dy = m.dy;
	// A move that meets nothing ends with the body inside an area found to
	// hold no ground: the next cycle's first test is known (a later move
	// drops the note). So are the standing tests, rising as well as falling,
	// where the feet end inside that area.
	bool feet_clear = false;
	if(m.stepping && dy != 0 && dx != 0 && move_meets_nothing(lvl, dx, dy, &feet_clear)) {
		move_centipixels(dx, dy);
		m.whole = true;
		m.fell_clear = dy > 0;
		note_clear_of_ground(lvl, feet_clear);
	} else if(m.stepping && dy != 0 && move_meets_nothing(lvl, 0, dy, &feet_clear)) {
		move_centipixels(0, dy);
		m.fell_clear = dy > 0 && dx == 0;
		note_clear_of_ground(lvl, dx == 0 && feet_clear);
	} else if(m.stepping) {
		step_vertically(lvl, standing, collide_feet_fired, m);
	}
}

void custom_object::step_vertically(level_view &lvl, bool standing, bool collide_feet_fired, cycle_move &m)
{
	const custom_object_type &t = *type_;
	const int dy = m.dy;
	collision_info &collide_info = m.collide_info;
	// Where a step down came to stand; the steps end at the first.
	collision_info land_info;
	const int dir = dy > 0 ? 1 : -1;
	// The first pixels, up to where something may meet, pass every test.
	const int clear = t.ignore_collide() ? 0 : vertical_steps_meeting_nothing(lvl, dy);
	if(clear != 0) {
		move_centipixels(0, clear * 100 * dir);
	}
	for(int steps = std::abs(dy) - clear * 100; steps > 0 && !t.ignore_collide(); steps -= 100) {
		const int s = std::min(steps, 100);
		if(!move_centipixels(0, s * dir)) {
			break;
		}
		if(t.object_level_collisions() && entity_pixels_collide_with_level(lvl, *this)) {
			handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
		}
		bool collided = false;
		if(dir < 0) {
			if(entity_collides(lvl, *this, MOVE_UP, &collide_info)) {
				move_centipixels(0, -s * dir);
				collided = true;
			}
		} else if(entity_collides(lvl, *this, MOVE_DOWN, &collide_info)) {
			// Slide off an edge one pixel to the right, else to the left.
			const int start_x = centi_x();
			step_pixel_x(1);
			if(entity_collides(lvl, *this, MOVE_DOWN) || entity_collides(lvl, *this, MOVE_RIGHT)) {
				set_centi_x((pixel(start_x) - 1) * 100);
				if(entity_collides(lvl, *this, MOVE_DOWN) || entity_collides(lvl, *this, MOVE_LEFT)) {
					set_centi_x(start_x);
					move_centipixels(0, -s * dir);
					handle_event(OBJECT_EVENT_STUCK);
					collided = true;
				}
			}
		}
		if(!collided) {
			if(dir < 0 || t.ignore_collide() || !is_standing(lvl, &land_info)) {
				continue;
			}
			if(land_info.collide_with && land_info.collide_with == standing_on_) {
				break;
			}
			collide_info = land_info;
		}

		m.landed = dy > 0;
		if(!collide_feet_fired && (dy < 0 || !standing)) {
			if(dy >= 0) {
				handle_event(OBJECT_EVENT_COLLIDE_FEET, collision_argument(collide_info).get());
				collide_feet_fired = true;
			} else {
				handle_event(OBJECT_EVENT_COLLIDE_HEAD, collision_argument(collide_info).get());
			}
		}
		if(collide_info.damage != 0 || land_info.damage != 0) {
			handle_event(OBJECT_EVENT_COLLIDE_DAMAGE,
			             damage_argument(std::max(collide_info.damage, land_info.damage)).get());
		}
		break;
	}
}

void custom_object::keep_feet_on_platform(level_view &lvl)
{
	if(standing_on_ && fall_through_platforms_ == 0 && velocity_y_ >= 0) {
		int top = 0;
		if(platform_top_under_feet(*standing_on_, &top)) {
			const int d = top > feet_y() ? 1 : -1;
			for(int n = std::abs(top - feet_y()); n > 0; --n) {
				step_pixel_y(d);
				if(entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
					step_pixel_y(-d);
					break;
				}
			}
		}
	}
}

void custom_object::move_horizontally(level_view &lvl, bool standing, cycle_move &m)
{
	const int dx = m.dx;
	if(m.whole) {
		// Made with the vertical part.
	} else if(m.stepping && dx != 0 && move_meets_nothing(lvl, dx, 0)) {
		move_centipixels(dx, 0);
		note_clear_of_ground(lvl, false);
	} else if(m.stepping && dx != 0 && walk_meets_only_flat_ground(lvl, dx)) {
		// Each pixel stepped stands, and trying a pixel up and back leaves
		// the height on a whole pixel. Most often it is on one already: the
		// move alone is then all that changed (no shape or rectangle to read
		// anew).
		if(move_centipixels(dx, 0)) {
			if(centi_y() != y() * 100) {
				set_centi_y(y() * 100);
			}
			m.came_to_stand = m.came_to_stand || (!m.landed && !standing);
		}
	} else if(m.stepping && dx != 0) {
		step_horizontally(lvl, standing, m);
	}
}

void custom_object::step_horizontally(level_view &lvl, bool standing, cycle_move &m)
{
	const custom_object_type &t = *type_;
	const int dx = m.dx;
	const int dir = dx > 0 ? 1 : -1;
	const MOVE_DIRECTION probe = dx > 0 ? MOVE_RIGHT : MOVE_LEFT;
	const int steps = std::abs(dx);
	// The first pass moves without side tests and checks once at its end;
	// only when it ends inside something is the move redone, tested.
	for(int pass = 0; pass != 2; ++pass) {
		const bool tested = pass == 1;
		const int saved_x = centi_x(), saved_y = centi_y();
		for(int remaining = steps; remaining > 0 && !m.side_collision && !t.ignore_collide(); remaining -= 100) {
			if(t.object_level_collisions() && entity_pixels_collide_with_level(lvl, *this)) {
				handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
			}
			const int before = is_standing(lvl);
			const int step_y = centi_y();
			const int s = std::min(remaining, 100);
			if(!move_centipixels(s * dir, 0)) {
				break;
			}

			follow_ground_after_step(lvl, before, step_y, tested, standing, m);

			if(tested && entity_collides(lvl, *this, centi_y() == step_y ? probe : MOVE_NONE, &m.collide_info)) {
				move_centipixels(-s * dir, 0);
				set_centi_y(step_y);
				m.side_collision = true;
			}
		}
		if(pass == 0) {
			if(!entity_collides(lvl, *this, MOVE_NONE)) {
				break;
			}
			set_centi_pos(saved_x, saved_y);
		}
	}
}

void custom_object::follow_ground_after_step(level_view &lvl, int before, int step_y, bool tested, bool standing,
                                             cycle_move &m)
{
	int top = 0;
	if(standing_on_ && fall_through_platforms_ == 0 && velocity_y_ >= 0 &&
	   platform_top_under_feet(*standing_on_, &top)) {
		// Keep the feet on the platform's surface.
		while(feet_y() != top) {
			const int d = top > feet_y() ? 1 : -1;
			step_pixel_y(d);
			if(tested && entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
				step_pixel_y(-d);
				break;
			}
		}
	} else {
		collision_info after_info;
		const int after = is_standing(lvl, &after_info);
		if(before != 0 && after < before) {
			regain_footing(lvl, before, step_y, tested);
		} else if(after != 0) {
			if(!m.landed && !standing && !standing_on_) {
				m.came_to_stand = true;
			}
			climb_after_step(lvl, after, after_info, step_y, tested);
		}
	}
}

void custom_object::regain_footing(level_view &lvl, int before, int step_y, bool tested)
{
	// Footing lost or reduced: look for it two pixels up or down.
	const auto regain = [&](int d) {
		for(int i = 0; i != 2; ++i) {
			step_pixel_y(d);
			if(tested && entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
				return false;
			}
			if(is_standing(lvl) >= before) {
				return true;
			}
		}
		return false;
	};
	const int first = vertical_control() < 1 ? -1 : 1;
	if(!regain(first)) {
		set_centi_y(step_y);
		if(!regain(-first)) {
			set_centi_y(step_y);
		}
	}
}

void custom_object::climb_after_step(level_view &lvl, int after, const collision_info &after_info, int step_y,
                                     bool tested)
{
	// Climb: rise while the feet are in the ground, at most three pixels per
	// pixel walked.
	for(int raise = 0; raise != 4; ++raise) {
		// The first try stands where `after` was taken.
		collision_info info = after_info;
		int stands = after;
		if(raise != 0) {
			info = collision_info();
			stands = is_standing(lvl, &info);
		}
		if(!stands) {
			step_pixel_y(1);
			break;
		}
		if(info.platform && vertical_control() >= 0) {
			if(raise == 0) {
				step_pixel_y(-1);
				if(tested && entity_collides(lvl, *this, MOVE_UP)) {
					set_centi_y(step_y);
				} else {
					step_pixel_y(1);
				}
			} else {
				step_pixel_y(1);
			}
			break;
		}
		step_pixel_y(-1);
		if((tested && entity_collides(lvl, *this, MOVE_UP)) || raise == 3) {
			set_centi_y(step_y);
			break;
		}
	}
	collision_info info;
	if(vertical_control() > 0 && is_standing(lvl, &info) && info.platform) {
		// Holding down steps off a platform.
		step_pixel_y(1);
		if(!is_standing(lvl) || (tested && entity_collides(lvl, *this, MOVE_DOWN))) {
			step_pixel_y(-1);
		}
	}
}

void custom_object::change_platform(level_view &lvl, collision_info &stand_info, const cycle_move &m)
{
	stand_info = collision_info();
	if(velocity_y_ >= 0 && !m.fell_clear) {
		is_standing(lvl, &stand_info);
	}
	entity_ptr platform = stand_info.collide_with;
	if(platform && platform != standing_on_ && m.dy < platform->velocity_y()) {
		// Rising faster than the platform: passing through it.
		platform.reset();
	}
	if(standing_on_ && standing_on_ != platform) {
		velocity_x_ += standing_on_->last_move_x() * 100 + m.carry_x;
		velocity_y_ += standing_on_->last_move_y() * 100;
	}
	if(platform && platform != standing_on_) {
		velocity_y_ = 0;
		velocity_x_ -= platform->last_move_x() * 100 + platform->platform_motion_x();
		game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable(this));
		arg->add("jumped_on_by", variant(this));
		platform->handle_event(OBJECT_EVENT_JUMPED_ON, arg.get());
	}
	if(platform != standing_on_) {
		note_changed();
	}
	standing_on_ = platform;
	if(platform) {
		standing_on_prev_x_ = platform->feet_x();
		standing_on_prev_y_ = platform->feet_y();
	}
}
