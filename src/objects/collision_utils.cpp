/*
 * Answers whether objects overlap the level or each other and whether a point can carry an object,
 * and moves buried objects clear. Shapes are kept unmirrored, so to_frame and to_level convert
 * positions by facing, and masks_allow decides from bit masks whether two solid areas may meet.
 * Tests run from cheap to costly: masks and rectangles first, then pixels or probe points. Nearby
 * objects are gathered in the one list of nearby(), so a test must be done with it before another
 * begins. The registry at the end numbers the dimension names in order of first request.
 */
#include "objects/collision_utils.hpp"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "objects/frame.hpp"
#include "tiles/solid_map.hpp"

namespace
{
// Level pixel (x, y) in e's unmirrored frame coordinates.
point to_frame(const entity &e, int x, int y)
{
	// The -1 keeps the mirrored column inside the frame. With e.x() 100 and width 40, facing left,
	// level column 100 becomes frame column 39 and level column 139 becomes 0.
	const int fx = e.face_right() ? x - e.x() : e.x() + e.current_frame().width() - 1 - x;
	return point(fx, y - e.y());
}

// Frame point p of e at its level position.
point to_level(const entity &e, const point &p)
{
	const int x = e.face_right() ? e.x() + p.x : e.x() + e.current_frame().width() - 1 - p.x;
	return point(x, e.y() + p.y);
}

bool masks_allow(const entity &a, const entity &b)
{
	// One side's strong mask must share a bit with the other's weak mask. Since the weak mask
	// holds the strong one, two strong objects of one dimension meet, while two that have it only
	// weakly pass through each other.
	return (b.weak_solid_dimensions() & a.solid_dimensions()) != 0 ||
	       (b.solid_dimensions() & a.weak_solid_dimensions()) != 0;
}

// Scratch list of nearby solid objects; collision tests never nest, so one
// list serves them all without allocating once grown.
std::vector<entity *> &nearby()
{
	static std::vector<entity *> list;
	return list;
}

void step(entity &e, MOVE_DIRECTION dir)
{
	// Indexed by the value of the direction, so the entries must follow the enum's order. The
	// fifth entry, for MOVE_NONE, leaves the object in place.
	static const int dx[] = {-1, 1, 0, 0, 0}, dy[] = {0, 0, -1, 1, 0};
	e.set_pos(e.x() + dx[dir], e.y() + dy[dir]);
}

std::vector<std::string> &solid_dimension_ids()
{
	static std::vector<std::string> ids;
	return ids;
}

std::map<std::string, int> &solid_dimension_id_map()
{
	static std::map<std::string, int> ids;
	return ids;
}

const int MAX_SOLID_DIMENSIONS = 32;
} // namespace

void collision_info::read_surf_info()
{
	// Without a surface the three values keep what they held, so an object hit does not clear
	// them.
	if(surf_info) {
		friction = surf_info->friction;
		traction = surf_info->traction;
		damage = surf_info->damage;
	}
}

bool entity_collides_with_entity(const entity &a, const entity &b, collision_info *info)
{
	if(!masks_allow(a, b)) {
		return false;
	}
	const rect &ar = a.solid_rect(), &br = b.solid_rect();
	if(!rects_intersect(ar, br) || b.destroyed()) {
		return false;
	}
	const solid_info *our_solid = a.solid_shape().get();
	const solid_info *other_solid = b.solid_shape().get();
	ASSERT_MSG(our_solid && other_solid, "our_solid && other_solid");

	// Only pixels common to both rectangles can collide. If a covers columns 100 to 139 and b 130
	// to 169, ten columns are tested.
	const rect overlap = intersection_rect(ar, br);
	for(int y = overlap.y(); y < overlap.y2(); ++y) {
		for(int x = overlap.x(); x < overlap.x2(); ++x) {
			const point pa = to_frame(a, x, y);
			const solid_map *map_a = nullptr;
			if(!our_solid->solid_at(pa.x, pa.y, &map_a)) {
				continue;
			}
			if(info) {
				// Set before b's pixel is known, so area_id has meaning only when the call returns
				// true.
				info->area_id = &map_a->id();
			}
			const point pb = to_frame(b, x, y);
			const solid_map *map_b = nullptr;
			if(other_solid->solid_at(pb.x, pb.y, &map_b)) {
				if(info) {
					info->collide_with_area_id = &map_b->id();
				}
				return true;
			}
		}
	}
	return false;
}

bool entity_collides_with_level(const level_view &lvl, const entity &e, MOVE_DIRECTION dir, collision_info *info)
{
	const solid_info *solid = e.solid_shape().get();
	if(!solid) {
		return false;
	}
	// The probe lists belong to the unmirrored shape. An object facing left that moves left leads
	// with the side stored as its right, so the two are exchanged; up and down need no change.
	if(!e.face_right()) {
		if(dir == MOVE_LEFT) {
			dir = MOVE_RIGHT;
		} else if(dir == MOVE_RIGHT) {
			dir = MOVE_LEFT;
		}
	}
	if(!lvl.may_be_solid_in_rect(e.solid_rect())) {
		return false;
	}
	for(const const_solid_map_ptr &map : solid->maps()) {
		if(lvl.solid(e, map->dir(dir), info ? &info->surf_info : nullptr)) {
			if(info) {
				info->read_surf_info();
			}
			return true;
		}
	}
	return false;
}

bool entity_collides(const level_view &lvl, const entity &e, MOVE_DIRECTION dir, collision_info *info)
{
	if(!e.solid_shape()) {
		return false;
	}
	// The level comes first, so when both are hit, info describes the ground and collide_with
	// stays unset.
	if(!e.allow_level_collisions() && entity_collides_with_level(lvl, e, dir, info)) {
		return true;
	}
	// Without solid dimensions no mask lets it meet another object (the weak
	// mask holds the strong one).
	if(e.weak_solid_dimensions() == 0) {
		return false;
	}
	std::vector<entity *> &candidates = nearby();
	lvl.solid_chars_meeting(e.solid_rect(), e, candidates);
	for(entity *o : candidates) {
		// The candidates are only near e; the masks and pixels are checked here. Apart from
		// collide_with, an object hit fills only the area ids, not friction or traction.
		if(o != &e && entity_collides_with_entity(e, *o, info)) {
			if(info) {
				info->collide_with = entity_ptr(o);
			}
			return true;
		}
	}
	return false;
}

bool may_meet_in_rect(const entity &e, const entity &o, const rect &r)
{
	// A platform shape passes without a mask check because point_standable_on_objects lets
	// platforms carry e whatever the masks say.
	return o.platform_shape() || (masks_allow(e, o) && rects_intersect(r, o.solid_rect()));
}

bool point_standable_on_ground(const level_view &lvl, int x, int y, collision_info *info)
{
	if(info) {
		// Relies on the caller's lookup having already stored the surface in info->surf_info.
		info->read_surf_info();
		// The point is known to be standable, so a pixel that is not solid must belong to a
		// platform.
		if(!lvl.solid(x, y)) {
			info->platform = true;
		}
	}
	return true;
}

bool point_standable_on_objects(const level_view &lvl, const entity &e, int x, int y, collision_info *info,
                                bool allow_platforms)
{
	const point p(x, y);
	std::vector<entity *> &candidates = nearby();
	// Without solid dimensions no mask lets e meet a solid object (the weak
	// mask holds the strong one): only platforms can carry it.
	if(e.weak_solid_dimensions() == 0) {
		lvl.platform_chars_near(rect(x, y, 1, 1), candidates);
	} else {
		lvl.solid_chars_meeting(rect(x, y, 1, 1), e, candidates);
	}
	for(entity *o : candidates) {
		if(o == &e) {
			continue;
		}
		// The shape first: platform_rect_at is a virtual call.
		if(o->platform_shape() && (allow_platforms || o->solid_platform())) {
			// The rectangle is asked for at column x, since a platform's top may differ from
			// column to column.
			const rect r = o->platform_rect_at(x);
			if(point_in_rect(p, r)) {
				if(info) {
					info->collide_with = entity_ptr(o);
					info->friction = o->surface_friction();
					info->traction = o->surface_traction();
					// With the platform top at 200 and the probe at 203 this gives 3, the distance
					// the object must rise to stand on the top.
					info->adjust_y = y - r.y();
					info->platform = !o->solid_platform();
				}
				return true;
			}
		}
		const solid_info *solid = o->solid_shape().get();
		if(masks_allow(e, *o) && solid && point_in_rect(p, o->solid_rect())) {
			const point f = to_frame(*o, x, y);
			const solid_map *map = nullptr;
			if(solid->solid_at(f.x, f.y, &map)) {
				if(info) {
					info->collide_with_area_id = &map->id();
					info->collide_with = entity_ptr(o);
					info->friction = o->surface_friction();
					info->traction = o->surface_traction();
				}
				return true;
			}
		}
	}
	return false;
}

bool place_entity_in_level(level_view &lvl, entity &e)
{
	if(e.editor_force_standing() && !e.move_to_standing(lvl, 128)) {
		return false;
	}
	if(!entity_collides(lvl, e, MOVE_NONE)) {
		return true;
	}
	const int start_x = e.centi_x(), start_y = e.centi_y();
	for(MOVE_DIRECTION dir : {MOVE_UP, MOVE_DOWN, MOVE_LEFT, MOVE_RIGHT}) {
		// A direction whose leading points already touch something is no way out, so the next is
		// looked at.
		if(entity_collides(lvl, e, dir)) {
			continue;
		}
		// Only the first clear direction is tried.
		while(entity_collides(lvl, e, MOVE_NONE)) {
			step(e, dir);
			// Checked after each step, so the object gives up when its leading side meets an
			// obstacle instead of being pushed on through it.
			if(entity_collides(lvl, e, dir)) {
				// Restores centipixels, because the steps work on whole pixels and would lose the
				// fraction.
				e.set_centi_pos(start_x, start_y);
				return false;
			}
		}
		return true;
	}
	return false;
}

bool place_entity_in_level_nearby(level_view &lvl, entity &e)
{
	if(place_entity_in_level(lvl, e)) {
		return true;
	}
	const int start_x = e.centi_x(), start_y = e.centi_y();
	const int cx = e.x(), cy = e.y();
	// The distance doubles from 4 to 128, so nearer places win. Each try is measured from the
	// original cx and cy, not from the place the last one left.
	for(int d = 4; d <= 128; d *= 2) {
		const point tries[] = {point(cx - d, cy), point(cx + d, cy), point(cx, cy - d), point(cx, cy + d)};
		for(const point &p : tries) {
			e.set_pos(p.x, p.y);
			if(place_entity_in_level(lvl, e)) {
				return true;
			}
		}
	}
	e.set_centi_pos(start_x, start_y);
	return false;
}

bool entity_pixels_collide_with_level(const level_view &lvl, const entity &e)
{
	const frame &f = e.current_frame();
	const int w = f.width(), h = f.height();
	const int px = e.x(), py = e.y();
	if(!lvl.may_be_solid_in_rect(rect(px, py, w, h))) {
		return false;
	}
	// Every second drawn row and column, each looked up in the mask (a walk
	// along the mask's entries would step over image pixels at scale 2).
	const int time = e.time_in_frame();
	for(int r = 0; r < h; r += 2) {
		for(int c = 0; c < w; c += 2) {
			// is_alpha is given the facing, so c is already a drawn column and needs no to_frame.
			if(!f.is_alpha(c, r, time, e.face_right()) && lvl.solid(px + c, py + r)) {
				return true;
			}
		}
	}
	return false;
}

bool rect_clear_of_solids(const level_view &lvl, const entity &e, const rect &r)
{
	// No pixel test follows, so a rectangle that only may hold solid ground already counts as not
	// clear.
	if(lvl.may_be_solid_in_rect(r)) {
		return false;
	}
	std::vector<entity *> &candidates = nearby();
	lvl.solid_chars_near(r, candidates);
	for(entity *o : candidates) {
		if(o != &e && rects_intersect(r, o->solid_rect())) {
			return false;
		}
	}
	return true;
}

int count_solid_points_in_level(const level_view &lvl, const entity &e, MOVE_DIRECTION dir)
{
	const solid_info *solid = e.solid_shape().get();
	if(!solid) {
		return 0;
	}
	int count = 0;
	for(const const_solid_map_ptr &map : solid->maps()) {
		for(const point &p : map->dir(dir)) {
			const point l = to_level(e, p);
			// Counted map by map: a point that lies in two maps counts twice.
			count += lvl.solid(l.x, l.y) ? 1 : 0;
		}
	}
	return count;
}

bool debug_check_entity_solidity(const level_view &lvl, const entity &e)
{
	if(e.allow_level_collisions()) {
		return true;
	}
	if(!entity_collides_with_level(lvl, e, MOVE_NONE)) {
		return false;
	}
	const solid_info *solid = e.solid_shape().get();
	ASSERT_MSG(solid, "ENTITY COLLIDES BUT DOES NOT HAVE SOLID");

	std::vector<point> points;
	int minx = INT_MAX, maxx = INT_MIN, miny = INT_MAX, maxy = INT_MIN;
	for(const const_solid_map_ptr &map : solid->maps()) {
		for(const point &p : map->dir(MOVE_NONE)) {
			const point l = to_level(e, p);
			points.push_back(l);
			minx = std::min(minx, l.x);
			maxx = std::max(maxx, l.x);
			miny = std::min(miny, l.y);
			maxy = std::max(maxy, l.y);
		}
	}
	// binary_search below needs the points in order.
	std::sort(points.begin(), points.end());
	std::cerr << "COLLIDING OBJECT MAP:\n";
	for(int y = miny - 5; y < maxy + 5; ++y) {
		for(int x = minx - 5; x < maxx + 5; ++x) {
			const bool level_solid = lvl.solid(x, y);
			const bool ours = std::binary_search(points.begin(), points.end(), point(x, y));
			// X marks a pixel solid in both, L the level alone, C the object alone and a dash
			// neither.
			std::cerr << (level_solid && ours ? "X" : level_solid ? "L" : ours ? "C" : "-");
		}
		std::cerr << "\n";
	}
	std::cerr << "\n";
	ASSERT_MSG(false, "ENTITY ", e.debug_description(), " COLLIDES WITH LEVEL");
	return true;
}

int get_solid_dimension_id(const std::string &name)
{
	std::map<std::string, int> &ids = solid_dimension_id_map();
	const auto found = ids.find(name);
	if(found != ids.end()) {
		return found->second;
	}
	std::vector<std::string> &names = solid_dimension_ids();
	// A 33rd name would share the first one's bit and make unrelated objects
	// solid to each other.
	ASSERT_MSG(static_cast<int>(names.size()) < MAX_SOLID_DIMENSIONS, "TOO MANY SOLID DIMENSIONS: '", name,
	           "' would be number ", names.size() + 1, ", but masks hold ", MAX_SOLID_DIMENSIONS);
	// The id is the name's index in the vector, so the vector and the map must always grow
	// together.
	const int id = static_cast<int>(names.size());
	names.push_back(name);
	ids[name] = id;
	return id;
}

const std::string &get_solid_dimension_key(int id)
{
	const std::vector<std::string> &solid_dimension_ids = ::solid_dimension_ids();
	ASSERT_INDEX_INTO_VECTOR(id, solid_dimension_ids);
	// The reference holds only until another name is registered, since growing the vector may move
	// its strings.
	return solid_dimension_ids[id];
}

int get_num_solid_dimensions()
{
	return static_cast<int>(solid_dimension_ids().size());
}
