#pragma once
// What the level's choice of active objects reads of one object, kept
// between cycles: how its activity depends on the screen area, its drawing
// and processing order, whether it meets other objects' collision areas,
// and its whole-pixel position. The level reads it again from the object
// when the object reports a change (entity::note_changed), so that a cycle
// chooses without visiting every object's record.

#include "core/geometry.hpp"
#include "level/level_process_key.hpp"
#include "objects/entity.hpp"

struct kept_object {
	activity_bounds activity;
	int zorder = 0, zsub_order = 0, midpoint_y = 0;
	// The processing order (its index is not used).
	level_process_key key{};
	// The whole-pixel position; pixel x plus pixel y, for the cycle's
	// position checksum.
	int x = 0, y = 0, position_sum = 0;
	int group = -1;
	bool absolute = false, dies_on_inactive = false, taking_part = false;
	// Read again every cycle: the object reports to another level, only
	// is_active can tell its activity, or its processing order follows
	// the parents it hangs on.
	bool every_cycle = false;
	// Reported changed since it was read.
	bool stale = false;
	// Marked out by the pass that drops objects that die when inactive.
	bool dropped = false;

	// Follows a move of the object alone to pixel (x, y).
	void move_to(int to_x, int to_y)
	{
		const int dx = to_x - x, dy = to_y - y;
		activity.first.shift(dx, dy);
		activity.second.shift(dx, dy);
		midpoint_y += dy;
		position_sum += dx + dy;
		x = to_x;
		y = to_y;
	}
	// Reads it all from e; listener says whether e reports to this level.
	void read(const entity &e, bool listener);
	// The readings (not the bookkeeping) are alike.
	bool reads_as(const kept_object &o) const;
};
