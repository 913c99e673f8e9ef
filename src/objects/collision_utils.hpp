#pragma once
// The solidity questions of the game: does an object's solid area overlap
// the level's solid ground or another object's, is there ground under a
// point, can a buried object be moved clear, do the opaque pixels of a frame
// touch the ground. And the registry of solid dimension names, from which
// object types build their dimension masks.
//
// Solid areas and probe points are in the object's unmirrored frame
// coordinates: facing left, frame column c lies at level column
// x + frame width - c - 1. Rows are never mirrored. Every test rejects on
// masks, rectangle overlap and may_be_solid_in_rect before pixel work.
// Main thread only.

#include <string>

#include "core/geometry.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "tiles/object_collision.hpp"

struct collision_info {
	collision_info() = default;

	// Copies friction, traction and damage from the surface hit, if any.
	void read_surf_info();

	// The level surface hit; null when an object was hit.
	const surface_info *surf_info = nullptr;
	int friction = 0, traction = 0, damage = 0;
	// For a platform object: how far the probe lies below the platform top.
	int adjust_y = 0;
	// The ground hit can be passed from below.
	bool platform = false;
	// The id of the tested object's solid map that hit.
	const std::string *area_id = nullptr;
	entity_ptr collide_with;
	const std::string *collide_with_area_id = nullptr;
};

// Pixel test of two solid areas; b destroyed never collides. Both must have
// solid areas.
bool entity_collides_with_entity(const entity &a, const entity &b, collision_info *info = nullptr);
// Probe points of the direction against the level's solid ground.
bool entity_collides_with_level(const level_view &lvl, const entity &e, MOVE_DIRECTION dir,
                                collision_info *info = nullptr);
// The level (unless the object may overlap it), then every solid object; any
// overlap with an object counts whatever the direction.
bool entity_collides(const level_view &lvl, const entity &e, MOVE_DIRECTION dir, collision_info *info = nullptr);
// point_standable's answers: the level's ground found at (x, y), which
// fills *info, and the objects once the level's ground has failed.
bool point_standable_on_ground(const level_view &lvl, int x, int y, collision_info *info);
bool point_standable_on_objects(const level_view &lvl, const entity &e, int x, int y, collision_info *info,
                                bool allow_platforms);
// Ground for e at level pixel (x, y): the level, then the platforms and solid
// areas of the solid objects in level order. Inline: every standing test
// asks it for each foot, and most find no ground and no object.
inline bool point_standable(const level_view &lvl, const entity &e, int x, int y, collision_info *info = nullptr,
                            bool allow_platforms = true)
{
	const surface_info **surf = info ? &info->surf_info : nullptr;
	if(allow_platforms ? lvl.standable(x, y, surf) : lvl.solid(x, y, surf)) {
		return point_standable_on_ground(lvl, x, y, info);
	}
	// Without solid dimensions only a platform can carry e.
	if(e.weak_solid_dimensions() == 0 && !lvl.may_have_platform_chars()) {
		return false;
	}
	return point_standable_on_objects(lvl, e, x, y, info, allow_platforms);
}

// Whether o can answer any collision or standing test of e made inside r:
// false only when o has no platform shape and either no mask lets the two
// meet or o's solid area lies outside r. Every test above looks at nothing
// else of another object.
bool may_meet_in_rect(const entity &e, const entity &o, const rect &r);

// Moves a buried object out pixel by pixel, up, down, left or right, on
// whole pixels. A failed placement puts the object back where it was.
bool place_entity_in_level(level_view &lvl, entity &e);
// The same, then from 24 points around the start at distances 4 to 128.
bool place_entity_in_level_nearby(level_view &lvl, entity &e);

// Every second row and column of the current frame's opaque pixels against
// the level (for objects without a solid area).
bool entity_pixels_collide_with_level(const level_view &lvl, const entity &e);
// No solid ground and no solid object's rectangle other than e's in r.
bool rect_clear_of_solids(const level_view &lvl, const entity &e, const rect &r);
int count_solid_points_in_level(const level_view &lvl, const entity &e, MOVE_DIRECTION dir);
// A diagnostic: true unless e is stuck in the level, in which case a map of
// the overlap goes to standard error and an assertion fails.
bool debug_check_entity_solidity(const level_view &lvl, const entity &e);

// Indexes of dimension names, handed out from 0 in order of first request.
// Masks have 32 bits: a 33rd name fails an assertion instead of sharing a bit.
int get_solid_dimension_id(const std::string &name);
const std::string &get_solid_dimension_key(int id);
int get_num_solid_dimensions();
