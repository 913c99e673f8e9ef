// Reading what the choice of active objects keeps of an object.

#include "level/kept_object.hpp"

#include <algorithm>

#include "objects/user_collision.hpp"

// Three to every two cache lines: the pass over the objects reads these
// one after another.
static_assert(sizeof(kept_object) <= 48, "the kept reading outgrew its lines");

namespace
{
bool same_area(const activity_bounds::area &a, const activity_bounds::area &b)
{
	return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.loose == b.loose && a.follows == b.follows;
}

// a less the position (x, y) when it follows it.
activity_bounds::area unplaced(activity_bounds::area a, int x, int y)
{
	if(a.follows) {
		a.x1 = int(unsigned(a.x1) - unsigned(x));
		a.x2 = int(unsigned(a.x2) - unsigned(x));
		a.y1 = int(unsigned(a.y1) - unsigned(y));
		a.y2 = int(unsigned(a.y2) - unsigned(y));
	}
	return a;
}
} // namespace

void kept_object::read(const entity &o, bool listener, kept_detail &detail)
{
	object = &o;
	x = o.x();
	y = o.y();
	const activity_bounds activity = o.activity();
	kind = activity.kind;
	// Only the areas of a kind that meets the screen are read.
	const bool meets = kind == activity_bounds::MEETS;
	const activity_bounds::area first = meets ? unplaced(activity.first, x, y) : activity_bounds::area();
	x1 = first.x1;
	y1 = first.y1;
	x2 = first.x2;
	y2 = first.y2;
	loose = first.loose;
	follows = first.follows;
	has_second = meets && activity.has_second;
	detail.second = has_second ? unplaced(activity.second, x, y) : activity_bounds::area();
	zorder = o.zorder();
	zsub_order = o.zsub_order();
	midpoint_dy = int(unsigned(o.midpoint().y) - unsigned(y));
	const player_info *player = o.is_human();
	detail.key.rank = o.process_rank(player);
	detail.key.player = player;
	detail.group = o.group();
	grouped = detail.group >= 0;
	absolute = o.use_absolute_screen_coordinates();
	dies_on_inactive = o.dies_on_inactive();
	detail.taking_part = takes_part_in_user_collisions(o);
	// A rank of 4 or more has a parent in it.
	every_cycle = !listener || kind == activity_bounds::ASK || (detail.key.rank & ((1 << 20) - 1)) >= 4;
	stale = false;
}

bool kept_object::reads_as(const kept_detail &detail, const kept_object &o, const kept_detail &o_detail) const
{
	return object == o.object && x == o.x && y == o.y && kind == o.kind && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 &&
	       y2 == o.y2 && loose == o.loose && follows == o.follows && has_second == o.has_second &&
	       (!has_second || same_area(detail.second, o_detail.second)) && zorder == o.zorder &&
	       zsub_order == o.zsub_order && midpoint_dy == o.midpoint_dy && detail.key.compares_as(o_detail.key) &&
	       detail.group == o_detail.group && grouped == o.grouped && absolute == o.absolute &&
	       dies_on_inactive == o.dies_on_inactive && detail.taking_part == o_detail.taking_part;
}

namespace
{
// The positions p (inclusive) for which p + low and p + high, both in int,
// meet [from, to): low + p < to and from < high + p.
void meeting_positions(int64_t low, int64_t high, int64_t from, int64_t to, int &first, int &last)
{
	const int64_t lowest = std::max(from - high + 1, int64_t(INT_MIN) - std::min(low, high));
	const int64_t highest = std::min(to - low - 1, int64_t(INT_MAX) - std::max(low, high));
	first = lowest > highest ? INT_MAX : int(lowest);
	last = lowest > highest ? INT_MIN : int(highest);
}
} // namespace

void kept_object::set_window(const rect &screen, bool everyone, kept_detail &detail) const
{
	const bool anywhere =
	    everyone || absolute || kind != activity_bounds::MEETS || (!follows && (!has_second || !detail.second.follows));
	if(anywhere) {
		detail.window_x1 = detail.window_y1 = INT_MIN;
		detail.window_x2 = detail.window_y2 = INT_MAX;
	} else if(follows && first_area().meets(screen)) {
		// Met by the first area: met while that still meets the screen.
		meeting_positions(x1, x2, screen.x(), screen.x2(), detail.window_x1, detail.window_x2);
		meeting_positions(y1, y2, screen.y(), screen.y2(), detail.window_y1, detail.window_y2);
	} else {
		detail.window_x1 = detail.window_y1 = INT_MAX;
		detail.window_x2 = detail.window_y2 = INT_MIN;
	}
}
