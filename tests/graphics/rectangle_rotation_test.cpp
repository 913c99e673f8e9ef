/*
 * Pins the integer results of the rotation helpers for single points, rects and corner arrays. The
 * point tests fix the arithmetic first; the rect test then compares rotate_rect with rotate_point
 * corner by corner.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/rectangle_rotation.hpp"

namespace
{
using graphics::rotate_point;

TEST(RectangleRotation, PointsTruncateTowardZero)
{
	struct row {
		int x, y;
		float angle;
		int rx, ry;
	};
	// The exact result for (3, 4) by 0.5 is about (0.72, 4.95); truncation gives (0, 4), where
	// rounding would give (1, 5).
	const row rows[] = {
	    {10, 0, 1.5707963267948966f, 0, 9}, // the float nearest pi/2 falls just short
	    {10, 0, 3.141592653589793f, -9, 0},
	    {3, 4, 0.5f, 0, 4},
	    {7, -3, 0.0f, 7, -3},
	};
	for(const row &r : rows) {
		const point p = rotate_point(r.x, r.y, r.angle);
		EXPECT_EQ(p.x, r.rx) << r.x << "," << r.y << " by " << r.angle;
		EXPECT_EQ(p.y, r.ry) << r.x << "," << r.y << " by " << r.angle;
	}
	const point about = rotate_point(15, 5, 1.5707963267948966f, 5, 5);
	EXPECT_EQ(about.x, 5);
	EXPECT_EQ(about.y, 14);
}

TEST(RectangleRotation, RectCorners)
{
	short out[8];
	graphics::rotate_rect(rect(0, 0, 10, 20), 0.0f, out);
	EXPECT_EQ(std::vector<short>(out, out + 8), (std::vector<short>{0, 0, 10, 0, 10, 20, 0, 20}));
	// The centre of a 5 x 3 rect is (2, 1), 2 right of its left edge.
	graphics::rotate_rect(rect(0, 0, 5, 3), 1.0f, out);
	const point corners[4] = {point(0, 0), point(5, 0), point(5, 3), point(0, 3)};
	for(int i = 0; i != 4; ++i) {
		const point p = rotate_point(corners[i].x, corners[i].y, 1.0f, 2, 1);
		EXPECT_EQ(out[2 * i], p.x) << i;
		EXPECT_EQ(out[2 * i + 1], p.y) << i;
	}
}

TEST(RectangleRotation, CornerArraysTurnByDegrees)
{
	short corners[8] = {10, 0, 0, 0, 0, 10, 10, 10};
	// This overload takes degrees and overwrites the array in place, so the expected values are
	// read from corners itself.
	graphics::rotate_rect(0, 0, 90.0f, corners);
	EXPECT_EQ(corners[0], 0);
	EXPECT_EQ(corners[1], 9);
	EXPECT_EQ(corners[2], 0);
	EXPECT_EQ(corners[3], 0);
	EXPECT_EQ(corners[4], -9);
	EXPECT_EQ(corners[5], 0);
}
} // namespace
