#include <gtest/gtest.h>

#include <string>

#include "scenery/current_generators.hpp"

namespace
{
struct push {
	int vx, vy;
	std::string trace;
};

push run(const current_generator &g, int target_x, int target_y, int vx = 0, int vy = 0, int mass = 1)
{
	testing::internal::CaptureStderr();
	g.generate(0, 0, target_x, target_y, mass, &vx, &vy);
	return push{vx, vy, testing::internal::GetCapturedStderr()};
}
} // namespace

TEST(CurrentGenerators, RadialPushFallsOffToTheRadius)
{
	struct radial_case {
		int intensity, radius, target_x, target_y;
		int vx, vy;
	};
	const radial_case cases[] = {
	    // Exactly at the radius: untouched.
	    {100, 50, 30, 40, 0, 0},
	    {100, 50, 30, 0, 40, 0},
	    // Scaled by |dx| + |dy|, not the distance: 85.858 x 0.5 each.
	    {100, 100, 10, 10, 42, 42},
	    // A pull toward the centre.
	    {-100, 50, 0, -30, 0, 40},
	    // On the centre itself: no direction, no push.
	    {100, 50, 0, 0, 0, 0},
	};
	for(const radial_case &c : cases) {
		SCOPED_TRACE(std::to_string(c.target_x) + "," + std::to_string(c.target_y));
		const push p = run(radial_current_generator(c.intensity, c.radius), c.target_x, c.target_y);
		EXPECT_EQ(p.vx, c.vx);
		EXPECT_EQ(p.vy, c.vy);
	}
	EXPECT_EQ(run(radial_current_generator(100, 50), 30, 0).trace, "DO_CURRENT: 0,0 ~ 30,0: 40 x 1,0\n");
	EXPECT_EQ(run(radial_current_generator(100, 100), 10, 10).trace, "DO_CURRENT: 0,0 ~ 10,10: 85.8579 x 0.5,0.5\n");
	EXPECT_EQ(run(radial_current_generator(100, 50), 30, 40).trace, "");
}

TEST(CurrentGenerators, RectStreamDrivesTowardItsVelocity)
{
	struct stream_case {
		const char *what;
		int w, h, xvelocity, yvelocity, target_x, target_y, vx, vy;
		int want_vx, want_vy;
	};
	const stream_case cases[] = {
	    {"upstream edge", 100, 100, 1000, 0, 0, 50, 0, 0, 1000, 0},
	    {"middle", 100, 100, 1000, 0, 50, 50, 0, 0, 250, 0},
	    {"downstream edge", 100, 100, 1000, 0, 99, 50, 0, 0, 0, 0},
	    {"right edge is outside", 100, 100, 1000, 0, 100, 50, 0, 0, 0, 0},
	    {"bottom edge is outside", 100, 100, 1000, 0, 0, 100, 0, 0, 0, 0},
	    // The fall-off divides by the height: 4000, limited to the stream.
	    {"wide stream", 200, 100, 1000, 0, 0, 50, 0, 0, 1000, 0},
	    {"already faster", 100, 100, 1000, 0, 0, 50, 1500, 0, 1500, 0},
	    {"leftward", 100, 100, -1000, 0, 99, 50, 0, 0, -980, 0},
	    {"downward", 100, 100, 0, 1000, 50, 50, 0, 0, 0, 250},
	    // Upward: a constant push with no limit, except in the upper half
	    // while moving down.
	    {"upward, lower half", 100, 100, 0, -500, 50, 80, 0, 10, 0, -490},
	    {"upward, upper half moving up", 100, 100, 0, -500, 50, 20, 0, -1, 0, -501},
	    {"upward, upper half moving down", 100, 100, 0, -500, 50, 20, 0, 30, 0, 30},
	    // A stream 3000 wide overflowed 32 bits into a push of the wrong
	    // sign; leftward from its far end it reaches the stream's velocity.
	    {"very wide", 3000, 100, -1000, 0, 2999, 50, 0, 0, -1000, 0},
	    {"very wide, rightward", 3000, 100, 1000, 0, 0, 50, -5, 0, 1000, 0},
	};
	for(const stream_case &c : cases) {
		SCOPED_TRACE(c.what);
		const rect_current_generator g(rect(0, 0, c.w, c.h), c.xvelocity, c.yvelocity, 1000);
		const push p = run(g, c.target_x, c.target_y, c.vx, c.vy);
		EXPECT_EQ(p.vx, c.want_vx);
		EXPECT_EQ(p.vy, c.want_vy);
	}

	const rect_current_generator up(rect(0, 0, 100, 100), 0, -500, 1000);
	EXPECT_EQ(run(up, 50, 20, 0, 30).trace, "DIST: 20/100 30\nCANCEL\n");
	EXPECT_EQ(run(up, 50, 80, 0, 30).trace, "DIST: 80/100 30\n");
	// The mass divides the push; a mass of 0 is never divided by.
	EXPECT_EQ(run(rect_current_generator(rect(0, 0, 100, 100), 1000, 0, 1000), 0, 50, 0, 0, 4).vx, 250);
	EXPECT_EQ(run(rect_current_generator(rect(0, 0, 100, 100), 1000, 0, 1000), 0, 50, 0, 0, 0).vx, 0);
}
