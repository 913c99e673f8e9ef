#pragma once
// The level of the collision tests and benchmark: 640 x 480 with a floor
// from y 400 broken by a gap at x 250..299, walls at x 0..19 and 620..639,
// a 45-degree ramp rising to the right over x 400..479 (column x solid from
// y 399 - (x - 400) down), and a platform one pixel high at (100..199, 300).
//
// The movement level adds, above the floor: a ceiling at (300..359,
// 200..209), a pillar one pixel wide at x 60 from y 360 down, and two pillars
// at x 540..544 and 563..567 from y 360 down with a gap between them.

#include "support/fixture_level.hpp"

namespace test_support
{
const surface_info FLOOR_SURFACE{10, 20, 0, nullptr}, WALL_SURFACE{1, 2, 0, nullptr}, RAMP_SURFACE{30, 40, 5, nullptr},
    PLATFORM_SURFACE{5, 6, 0, nullptr};

inline void build_collision_level(test_support::fixture_level &lvl)
{
	lvl.set_solid(rect(0, 400, 250, 80), FLOOR_SURFACE);
	lvl.set_solid(rect(300, 400, 340, 80), FLOOR_SURFACE);
	lvl.set_solid(rect(0, 0, 20, 400), WALL_SURFACE);
	lvl.set_solid(rect(620, 0, 20, 400), WALL_SURFACE);
	for(int x = 400; x != 480; ++x) {
		lvl.set_solid(rect(x, 399 - (x - 400), 1, x - 400 + 1), RAMP_SURFACE);
	}
	lvl.set_solid(rect(100, 300, 100, 1), PLATFORM_SURFACE, true);
}

inline void build_movement_level(fixture_level &lvl)
{
	build_collision_level(lvl);
	lvl.set_solid(rect(300, 200, 60, 10), WALL_SURFACE);
	lvl.set_solid(rect(60, 360, 1, 40), WALL_SURFACE);
	lvl.set_solid(rect(540, 360, 5, 40), WALL_SURFACE);
	lvl.set_solid(rect(563, 360, 5, 40), WALL_SURFACE);
}
} // namespace test_support
