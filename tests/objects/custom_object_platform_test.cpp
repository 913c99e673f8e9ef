/*
 * Checks the geometry of surfaces that objects stand on: platforms bent by a list of offsets, the
 * search for ground above or below a point, and the slope measured under an object's feet. The
 * platform tests place an object so that its surface starts at a fixed x, then compare the height
 * and slope at chosen columns with worked values. The slope test builds ground of known shape,
 * makes that level the current one and sets feet on it by their position rather than the object's.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "objects/custom_object.hpp"
#include "objects/level_view.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/fixture_level.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

namespace
{
class CustomObjectPlatformGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		std::filesystem::create_directories("data");
		std::filesystem::copy(std::string(TARNWICK_TEST_DATA) + "/objects", "data/objects");
	}
	void TearDown() override
	{
		// The slope test leaves its own level in the slot, so it is emptied here to keep the next
		// test from starting with it.
		current_level_slot() = nullptr;
		ObjectTypeFixture::TearDown();
	}

	// A box whose platform rectangle starts at level x 100 and is w (even)
	// wide; the area is given in frame pixels, drawn twice as large.
	static custom_object_ptr platform(int w, const std::string &offsets)
	{
		const custom_object_ptr obj(new custom_object("plain_box", 0, 0, true));
		// The corners are inclusive, so a w of 100 gives columns 0 to 49, which are 50 frame
		// pixels and 100 level pixels. An odd w would lose one: 101 gives 100 as well.
		obj->set_value("platform_area",
		               json::parse("[0, 0, " + std::to_string(w / 2 - 1) + ", 4]", json::JSON_PARSE_PLAIN));
		// Needs the area set first, since the shift is measured from where that area puts the
		// platform.
		obj->set_pos(100 - obj->platform_rect().x(), 0);
		obj->set_value("platform_offsets", json::parse(offsets, json::JSON_PARSE_PLAIN));
		return obj;
	}
	// Puts the object's feet on (fx, fy).
	static void put_feet(custom_object &obj, int fx, int fy)
	{
		// Moves by the distance still missing, so it works for either facing and from any starting
		// position.
		obj.set_pos(obj.x() + fx - obj.feet_x(), obj.y() + fy - obj.feet_y());
	}
};

// Ground whose top is at y 250 - x for x below 250: it rises one pixel per
// pixel to the right.
void add_slope(test_support::fixture_level &lvl)
{
	surface_info ground;
	for(int x = 0; x != 250; ++x) {
		// The height grows as the top rises, so every column ends at y 400. Column 120, for
		// example, starts at 130 and is 270 high.
		lvl.set_solid(rect(x, 250 - x, 1, 150 + x), ground);
	}
}
} // namespace

TEST_F(CustomObjectPlatformGl, OffsetsBendTheSurface)
{
	struct surface_case {
		int w;
		const char *offsets;
		int x, down, slope;
	};
	// Offsets are spread evenly over the width and joined by straight lines. With [0, 10] over 100
	// pixels, x 199 is 99 in: 99 * 10 / 100 drops to 9, and the slope 10 * 45 / 100 to 4. Negative
	// values round toward zero too, so -4.5 gives -4. A single offset moves the whole surface
	// without tilting it, and columns outside 100 to 199 get neither.
	const surface_case cases[] = {
	    {100, "[0, 10]", 100, 0, 4},       {100, "[0, 10]", 150, 5, 4},
	    {100, "[0, 10]", 199, 9, 4},       {100, "[0, 10]", 200, 0, 0},
	    {100, "[0, 10]", 99, 0, 0},        {200, "[0, 100, 0]", 200, 100, -45},
	    {200, "[0, 100, 0]", 150, 50, 45}, {200, "[0, 100, 0]", 250, 50, -45},
	    {100, "[8]", 100, 8, 0},           {100, "[8]", 199, 8, 0},
	    {100, "[8]", 200, 0, 0},           {100, "[]", 150, 0, 0},
	    {100, "[0, -10]", 150, -5, -4},
	};
	for(const surface_case &c : cases) {
		SCOPED_TRACE(std::string(c.offsets) + " at " + std::to_string(c.x));
		const custom_object_ptr obj = platform(c.w, c.offsets);
		const rect plain = obj->platform_rect();
		EXPECT_EQ(plain.x(), 100);
		EXPECT_EQ(plain.w(), c.w);
		const rect r = obj->platform_rect_at(c.x);
		EXPECT_EQ(r.x(), plain.x());
		EXPECT_EQ(r.w(), plain.w());
		EXPECT_EQ(r.h(), plain.h());
		EXPECT_EQ(r.y() - plain.y(), c.down);
		EXPECT_EQ(obj->platform_slope_at(c.x), c.slope);
	}
}

TEST_F(CustomObjectPlatformGl, TooManyOffsetsFailTheSegmentAssertion)
{
	// 1501 offsets over 4 pixels: segments of 2/1024 pixel put the last
	// pixel in segment 1536.
	std::string offsets = "[0";
	for(int i = 0; i != 1500; ++i) {
		offsets += ", 1";
	}
	const custom_object_ptr obj = platform(4, offsets + "]");
	// x 103 is 3 pixels in, and 3 * 1024 / 2 = 1536 lies past the 1500 segments that 1501 offsets
	// make.
	EXPECT_NE(failure_of([&] { obj->platform_rect_at(103); }).find("segment"), std::string::npos);
	EXPECT_NE(failure_of([&] { obj->platform_slope_at(103); }).find("segment"), std::string::npos);
}

TEST_F(CustomObjectPlatformGl, GroundQueriesFollowTheSearchDirection)
{
	test_support::fixture_level lvl(rect(0, 0, 400, 400));
	lvl.set_solid(rect(0, 100, 400, 300), surface_info());
	// From open air the search goes down and answers with the last open row, 99. From inside the
	// ground, as at 105, it goes up and answers with the topmost solid row, 100. INT_MIN means the
	// limit ran out first.
	EXPECT_EQ(find_ground_level(lvl, 10, 90, 20), 99);
	EXPECT_EQ(find_ground_level(lvl, 10, 90, 5), INT_MIN);
	EXPECT_EQ(find_ground_level(lvl, 10, 105, 6), 100);
	EXPECT_EQ(find_ground_level(lvl, 10, 105, 5), INT_MIN);
	EXPECT_EQ(find_ground_level(lvl, 10, 99, 1), INT_MIN);
}

TEST_F(CustomObjectPlatformGl, SlopeStandingOnMeasuresTheGround)
{
	const boost::intrusive_ptr<test_support::fixture_level> holder(
	    new test_support::fixture_level(rect(0, 0, 400, 400)));
	test_support::fixture_level &lvl = *holder;
	current_level_slot() = static_cast<level_view *>(&lvl);
	add_slope(lvl);
	lvl.set_solid(rect(300, 300, 100, 100), surface_info());

	const custom_object_ptr flat(new custom_object("plain_box", 0, 0, true));
	put_feet(*flat, 350, 300);
	for(int range : {1, 3, 6}) {
		EXPECT_EQ(flat->slope_standing_on(range), 0) << range;
	}
	EXPECT_EQ(flat->get_value("slope_standing_on"), variant(0));

	const custom_object_ptr right(new custom_object("plain_box", 0, 0, true));
	// The ground's top at x 120 is 130, so the feet are in its top row. Six columns ahead the top
	// is 124, 6 higher; six behind it is 136, and the search ends at 135, 5 lower.
	put_feet(*right, 120, 130);
	EXPECT_EQ(right->slope_standing_on(1), 45);
	// Ahead the search climbs to the top of the ground, behind it stops one
	// pixel above it: (5 - -6) * 45 / 12.
	EXPECT_EQ(right->slope_standing_on(6), 41);
	EXPECT_EQ(right->get_value("slope_standing_on"), variant(-41));
	EXPECT_EQ(right->slope_standing_on(0), 0);

	const custom_object_ptr left(new custom_object("plain_box", 0, 0, false));
	put_feet(*left, 120, 130);
	EXPECT_EQ(left->slope_standing_on(1), -45);
	EXPECT_EQ(left->slope_standing_on(6), -41);
	// The property has the same sign for both facings, while the method's sign turns with the
	// object: uphill ahead is positive, downhill negative.
	EXPECT_EQ(left->get_value("slope_standing_on"), variant(-41));

	// No ground 6 pixels ahead: the distance-5 samples give (4 - -5) * 45 / 10.
	lvl.clear(rect(126, 0, 124, 400));
	// Column 125 is the last one left ahead, with its top 5 above the feet. Behind, column 115 has
	// its top at 135, so the search ends at 134, 4 below.
	EXPECT_EQ(right->slope_standing_on(6), 40);

	const custom_object_ptr airborne(new custom_object("plain_box", 0, 0, true));
	// The ground is 100 pixels below these feet, out of reach for both ranges, and the answer is
	// then 0.
	put_feet(*airborne, 350, 200);
	EXPECT_EQ(airborne->slope_standing_on(1), 0);
	EXPECT_EQ(airborne->slope_standing_on(6), 0);
}
