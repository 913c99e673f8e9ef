#pragma once
// User collisions: the named collision areas of animation frames (a sword's
// reach, a body that can be hit) meeting between objects.
//
// Two areas meet when their rectangles, placed in the level by each object's
// position and facing, overlap on a pixel that is opaque in both current
// frames (an area marked "solid" counts every pixel). Once per cycle the
// level runs detect_user_collisions over its active objects; every handler
// of the cycle only queues its commands, so all of them see the state from
// before any of them took effect. Main thread only.

#include <string>
#include <vector>

#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

// Two overlapping areas: the first of object a's current frame, the second
// of object b's. The areas stay owned by their frames.
struct collision_pair {
	const frame::collision_area *first = nullptr;
	const frame::collision_area *second = nullptr;
};

// The argument of the collide_object events of one object of a pair.
class user_collision_callable : public game_logic::formula_callable
{
public:
	// The area names must outlive the callable (they belong to the frames).
	user_collision_callable(const entity_ptr &obj, const entity_ptr &collide_with, const std::string &area,
	                        const std::string &collide_with_area);
	~user_collision_callable() override;

	// "collide_with", "area" and "collide_with_area"; null for other names.
	variant get_value(const std::string &key) const override;

	// The object that receives the event; not visible to scripts.
	const entity_ptr &obj() const { return obj_; }

private:
	entity_ptr obj_, collide_with_;
	const std::string &area_, &collide_with_area_;
};

// The number of area pairs of a's and b's current frames that overlap on
// opaque pixels; the first max_pairs of them go to pairs. Every second row
// and column of each overlap is sampled, up to and including its right and
// bottom edges.
int entity_user_collision(const entity &a, const entity &b, collision_pair *pairs, int max_pairs);

// Whether the first area named area_a of a's current frame and the first
// named area_b of b's overlap on a pixel opaque in both frames (every pixel
// tested; "solid" areas are alpha-tested too). An object never collides
// with itself.
bool entity_areas_collide(const entity &a, const std::string &area_a, const entity &b, const std::string &area_b);

// Fires "collide_object" and "collide_object_<area>" on both objects of every
// meeting pair of the level's active objects whose collide dimensions allow
// it (one side's weak mask against the other's strong one), at most 16 area
// pairs per object pair, then resolves each candidate's delayed events.
// False when no active object has collision areas: then no handler ran.
//
// taking_part, when given, holds takes_part_in_user_collisions of each of
// the level's active objects, by place, as a pass over them found it just
// before with nothing run since: then the objects it marks out are not read.
bool detect_user_collisions(level_view &lvl, const std::vector<unsigned char> *taking_part = nullptr);

// Whether the object can meet another's areas now: it has a weak collide
// mask and its current frame has collision areas.
inline bool takes_part_in_user_collisions(const entity &e)
{
	return e.weak_collide_dimensions() != 0 && !e.current_frame().collision_areas().empty();
}

// The event id of "collide_object_" followed by the area name.
int collide_object_area_event(const std::string &area);
