// Built-in tests of rectangles: text form, difference and intersection, run by "--tests".

#include "core/geometry.hpp"

#include <string>

#include "core/test_registry.hpp"

namespace
{
// Text holds inclusive corners while the rect stores exclusive ones, so x2 of 20 prints as 19 and
// parsing adds the 1 back.
UNIT_TEST(rect)
{
	const rect r(10, 10, 10, 10);
	CHECK_EQ(r.to_string(), std::string("10,10,19,19"));
	CHECK_EQ(rect(r.to_string()), r);

	const rect flat(10, 10, 10, 0);
	CHECK_EQ(flat.h(), 0);
	CHECK(!point_in_rect(point(15, 9), flat), "above a flat rect");
	CHECK(!point_in_rect(point(15, 10), flat), "on a flat rect");
	CHECK(!point_in_rect(point(15, 11), flat), "below a flat rect");
}

UNIT_TEST(rect_difference)
{
	const rect r(100, 100, 200, 400);
	rect pieces[4];
	// b ends at x2 = 100, exactly where r starts, so they only touch and count as disjoint.
	CHECK_EQ(rect_difference(r, rect(0, 0, 100, 100), pieces), -1);

	CHECK_EQ(rect_difference(r, rect(0, 0, 200, 1000), pieces), 1);
	CHECK_EQ(pieces[0], rect(200, 100, 100, 400));

	CHECK_EQ(rect_difference(r, rect(0, 0, 1000, 1000), pieces), 0);

	// b spans 150 to 200 both ways: the side strips keep r's full height of 400, and the top and
	// bottom ones are only 50 wide.
	CHECK_EQ(rect_difference(r, rect(150, 150, 50, 50), pieces), 4);
	CHECK_EQ(pieces[0], rect(100, 100, 50, 400));
	CHECK_EQ(pieces[1], rect(200, 100, 100, 400));
	CHECK_EQ(pieces[2], rect(150, 100, 50, 50));
	CHECK_EQ(pieces[3], rect(150, 200, 50, 300));

	// b overhangs on the left, right and bottom, leaving a top strip of 1344 - 891 = 453.
	CHECK_EQ(rect_difference(rect(0, 891, 800, 1491), rect(-32, 1344, 1120, 2432), pieces), 1);
	CHECK_EQ(pieces[0], rect(0, 891, 800, 453));
}

UNIT_TEST(rect_intersect)
{
	// r2 ends at y = -64, above r1, so the height of -64 is raised to 0 while the width stays 800.
	const rect r1(0, 0, 802, 610);
	const rect r2(0, -128, 800, 64);
	CHECK_EQ(intersection_rect(r1, r2).h(), 0);
	CHECK_EQ(intersection_rect(r1, r2), intersection_rect(r2, r1));
	CHECK_EQ(intersection_rect(r1, r2), rect(0, 0, 800, 0));
}
} // namespace
