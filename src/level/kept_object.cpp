// Reading what the choice of active objects keeps of an object.

#include "level/kept_object.hpp"

#include "objects/user_collision.hpp"

namespace
{
bool same_area(const activity_bounds::area &a, const activity_bounds::area &b)
{
	return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.loose == b.loose && a.follows == b.follows;
}

bool same_bounds(const activity_bounds &a, const activity_bounds &b)
{
	return a.kind == b.kind &&
	       (a.kind != activity_bounds::MEETS || (same_area(a.first, b.first) && a.has_second == b.has_second &&
	                                             (!a.has_second || same_area(a.second, b.second))));
}
} // namespace

void kept_object::read(const entity &o, bool listener)
{
	activity = o.activity();
	zorder = o.zorder();
	zsub_order = o.zsub_order();
	midpoint_y = o.midpoint().y;
	const player_info *player = o.is_human();
	key.rank = o.process_rank(player);
	key.player = player;
	x = o.x();
	y = o.y();
	position_sum = x + y;
	group = o.group();
	absolute = o.use_absolute_screen_coordinates();
	dies_on_inactive = o.dies_on_inactive();
	taking_part = takes_part_in_user_collisions(o);
	// A rank of 4 or more has a parent in it.
	every_cycle = !listener || activity.kind == activity_bounds::ASK || (key.rank & ((1 << 20) - 1)) >= 4;
	stale = false;
}

bool kept_object::reads_as(const kept_object &o) const
{
	return same_bounds(activity, o.activity) && zorder == o.zorder && zsub_order == o.zsub_order &&
	       midpoint_y == o.midpoint_y && key.compares_as(o.key) && x == o.x && y == o.y &&
	       position_sum == o.position_sum && group == o.group && absolute == o.absolute &&
	       dies_on_inactive == o.dies_on_inactive && taking_part == o.taking_part;
}
