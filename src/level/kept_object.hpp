#pragma once
// What the level's choice of active objects reads of one object, kept
// between cycles: how its activity depends on the screen area, its drawing
// and processing order, whether it meets other objects' collision areas,
// and its whole-pixel position. The level reads it again from the object
// when the object reports a change (entity::note_changed), so that a cycle
// chooses without visiting every object's record.
//
// It is kept in two records side by side: what the pass over every object
// reads each cycle (kept_object, small, so that the pass over many
// thousands of them stays in the cache), and what it seldom needs
// (kept_detail).

#include <climits>
#include <cstdint>

#include "core/geometry.hpp"
#include "level/level_process_key.hpp"
#include "objects/entity.hpp"

// What a choice seldom reads: the second area of the object's
// activity_bounds, its processing order and its group.
struct kept_detail {
	// Less the position when it follows it, as kept_object's first area.
	activity_bounds::area second;
	// The processing order (its index is not used).
	level_process_key key{};
	int group = -1;
	bool taking_part = false;
	// The positions (inclusive) over which the object's activity for the
	// screen area of the last choice stays as that choice found it, as far
	// as a plain test of the position tells; empty when it cannot tell.
	int window_x1 = INT_MAX, window_y1 = INT_MAX, window_x2 = INT_MIN, window_y2 = INT_MIN;
	// The number of the object's add to the drawing order at the last
	// choice that passed over every entry, when it added the object alone.
	uint32_t add = UINT32_MAX;
};

struct kept_object {
	kept_object()
	    : loose(false), follows(false), has_second(false), absolute(false), dies_on_inactive(false), grouped(false),
	      every_cycle(false), stale(false), dropped(false), was_active(false)
	{
	}
	// The object (held by the level's list beside this one).
	const entity *object = nullptr;
	// The whole-pixel position. A move alone changes only this.
	int x = 0, y = 0;
	// The midpoint's y less y.
	int midpoint_dy = 0;
	// What a move reads ends with these flags: it finds them on the line
	// of the position, or on the next, which it asks for with it.
	activity_bounds::kind_t kind = activity_bounds::ASK;
	// The first area's flags; the second area is in the detail.
	bool loose : 1, follows : 1, has_second : 1;
	bool absolute : 1, dies_on_inactive : 1;
	// In a group: the whole group joins when it is active.
	bool grouped : 1;
	// Read again every cycle: the object reports to another level, only
	// is_active can tell its activity, or its processing order follows
	// the parents it hangs on.
	bool every_cycle : 1;
	// Reported changed since it was read.
	bool stale : 1;
	// Marked out by the pass that drops objects that die when inactive.
	bool dropped : 1;
	// The last choice found it active and added it alone (not its group).
	bool was_active : 1;
	// The first area of the object's activity_bounds ([x1, x2) x [y1, y2)),
	// less the position when it follows the position. The differences are
	// taken and added back as unsigned words: each area's own words come
	// back as they were, whatever the position.
	int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	int zorder = 0, zsub_order = 0;

	int midpoint_y() const { return int(unsigned(y) + unsigned(midpoint_dy)); }
	// The first area where the object is now.
	activity_bounds::area first_area() const { return placed(activity_bounds::area{x1, y1, x2, y2, loose, follows}); }
	// An area kept less the position, where the object is now.
	activity_bounds::area placed(activity_bounds::area a) const
	{
		if(a.follows) {
			a.x1 = int(unsigned(a.x1) + unsigned(x));
			a.x2 = int(unsigned(a.x2) + unsigned(x));
			a.y1 = int(unsigned(a.y1) + unsigned(y));
			a.y2 = int(unsigned(a.y2) + unsigned(y));
		}
		return a;
	}
	// Active for the screen area, as activity_bounds::admits says, for a
	// kind other than ASK.
	bool admits(const rect &screen, const kept_detail &detail) const
	{
		return kind == activity_bounds::ALWAYS ||
		       (kind == activity_bounds::MEETS &&
		        (first_area().meets(screen) || (has_second && placed(detail.second).meets(screen))));
	}
	// The position lies in detail's window.
	bool in_window(const kept_detail &detail) const
	{
		return x >= detail.window_x1 && x <= detail.window_x2 && y >= detail.window_y1 && y <= detail.window_y2;
	}
	// Sets detail's window for the screen area (everyone: every object is
	// active whatever its area).
	void set_window(const rect &screen, bool everyone, kept_detail &detail) const;
	// Reads it all from e into this and detail; listener says whether e
	// reports to this level.
	void read(const entity &e, bool listener, kept_detail &detail);
	// The readings (not the bookkeeping) are alike.
	bool reads_as(const kept_detail &detail, const kept_object &o, const kept_detail &o_detail) const;
};
