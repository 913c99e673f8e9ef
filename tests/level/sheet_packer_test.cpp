/*
 * Checks how rectangular areas are laid out on 1024 x 1024 sheets. Areas are first put into
 * placement order and then packed, but the results come back in the order of the input, so a test
 * can compare index by index. A table fixes exact positions for small cases, a large random set
 * checks only that the layout is valid, and the overlap finder used for that has a test of its
 * own.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "level/sheet_packer.hpp"

namespace
{
using sheet_packer::area_request;
using sheet_packer::placement;

// An expected sheet and top left corner. The size is taken from the request when comparing, so an
// area that came back rotated or resized would fail.
struct placed {
	int sheet, x, y;
};

struct packing_case {
	const char *name;
	std::vector<area_request> areas;
	// Indexed like areas.
	std::vector<placed> expected;
	int sheets;
};

std::vector<placement> pack_in_order(const std::vector<area_request> &areas, int *sheets)
{
	return sheet_packer::pack(areas, sheet_packer::placement_order(areas), sheets);
}

TEST(SheetPacker, PlacesAreasAsTheTableSays)
{
	// In the translucent case the 10x30 area goes first, to (0, 0), and the 10x5 one to (10, 0) in
	// the strip on its right. The opaque 10x20 area then goes below that, to (10, 5), and the
	// 10x10 one to (20, 5). In the case with three large heights, 1024 - 1000 = 24 rows remain on
	// sheet 0, exactly enough for the 8x24 area.
	const std::vector<packing_case> cases = {
	    {"the first area sits at the sheet's corner", {{30, 20, false}}, {{0, 0, 0}}, 1},
	    {"an equally high area goes to the strip on the right",
	     {{100, 50, false}, {30, 50, false}},
	     {{0, 0, 0}, {0, 100, 0}},
	     1},
	    {"translucent areas first, then by falling height",
	     {{10, 10, false}, {10, 20, false}, {10, 5, true}, {10, 30, true}},
	     {{0, 20, 5}, {0, 10, 5}, {0, 10, 0}, {0, 0, 0}},
	     1},
	    {"equal areas keep their order",
	     {{10, 10, false}, {20, 10, false}, {30, 10, false}},
	     {{0, 0, 0}, {0, 10, 0}, {0, 30, 0}},
	     1},
	    // 424 x 600 to the right wastes less than 1024 x 424 below.
	    {"the free rectangle with least waste wins",
	     {{600, 600, false}, {400, 400, false}},
	     {{0, 0, 0}, {0, 600, 0}},
	     1},
	    // Below: 1024 x 824; right: 824 x 200 but only 100 wide is needed.
	    {"a smaller area that fits the right strip goes there",
	     {{200, 200, false}, {100, 150, false}},
	     {{0, 0, 0}, {0, 200, 0}},
	     1},
	    {"a full-width area leaves no strip to its right",
	     {{1024, 10, false}, {5, 5, false}},
	     {{0, 0, 0}, {0, 0, 10}},
	     1},
	    {"a full sheet opens a second one", {{1024, 1024, false}, {1, 1, false}}, {{0, 0, 0}, {1, 0, 0}}, 2},
	    {"a later small area still fills the first sheet",
	     {{1024, 1000, false}, {1024, 1000, false}, {8, 24, false}},
	     {{0, 0, 0}, {1, 0, 0}, {0, 0, 1000}},
	     2},
	    {"areas without pixels take no room",
	     {{0, 0, false}, {0, 5, false}, {5, 5, false}},
	     {{0, 5, 0}, {0, 0, 0}, {0, 0, 0}},
	     1},
	    {"no areas still make one sheet", {}, {}, 1},
	};
	for(const packing_case &c : cases) {
		SCOPED_TRACE(c.name);
		int sheets = 0;
		const std::vector<placement> got = pack_in_order(c.areas, &sheets);
		EXPECT_EQ(sheets, c.sheets);
		// Fatal, because the loop below indexes both lists with the same number.
		GTEST_ASSERT_EQ(got.size(), c.expected.size());
		for(size_t i = 0; i != got.size(); ++i) {
			EXPECT_EQ(got[i].sheet, c.expected[i].sheet) << "area " << i;
			EXPECT_EQ(got[i].area, rect(c.expected[i].x, c.expected[i].y, c.areas[i].width, c.areas[i].height))
			    << "area " << i;
		}
	}
}

// Many areas of every size: each inside its sheet, none sharing a pixel.
TEST(SheetPacker, ManyAreasNeverOverlap)
{
	// The fixed seed repeats the same areas on each run with a given standard library; the
	// distributions may map the numbers differently in another one.
	std::mt19937 random(7);
	std::uniform_int_distribution<int> small(1, 64), large(1, 700);
	std::vector<area_request> areas;
	for(int i = 0; i != 3000; ++i) {
		// Every fiftieth area is large, 60 of the 3000. Sides end at 700, below the sheet's 1024,
		// so none is refused for its size.
		const bool big = i % 50 == 0;
		areas.push_back({big ? large(random) : small(random), big ? large(random) : small(random), i % 7 == 0});
	}
	int sheets = 0;
	const std::vector<placement> got = pack_in_order(areas, &sheets);
	// The areas cover about ten sheets' worth of pixels on average, so one sheet cannot hold them.
	EXPECT_GT(sheets, 1);
	for(size_t i = 0; i != got.size(); ++i) {
		EXPECT_GE(got[i].sheet, 0);
		EXPECT_LT(got[i].sheet, sheets);
		// Clipping to the sheet leaves an area unchanged exactly when it lies wholly inside.
		EXPECT_EQ(intersection_rect(got[i].area, rect(0, 0, 1024, 1024)), got[i].area);
	}
	size_t first = 0, second = 0;
	EXPECT_FALSE(sheet_packer::find_overlap(got, sheets, &first, &second)) << first << " vs " << second;
}

TEST(SheetPacker, FindsOverlapsOnOneSheetOnly)
{
	// None of these clash: the first two merely touch at x 10, the third is on another sheet, and
	// the last has no width and so covers no pixel.
	const std::vector<placement> apart = {
	    {0, rect(0, 0, 10, 10)}, {0, rect(10, 0, 10, 10)}, {1, rect(5, 5, 10, 10)}, {0, rect(3, 3, 0, 40)}};
	size_t first = 9, second = 9;
	EXPECT_FALSE(sheet_packer::find_overlap(apart, 2, &first, &second));

	std::vector<placement> clash = apart;
	// Covers pixels 14 to 16 each way, while the area at index 2 covers 5 to 14, so the two share
	// the single pixel (14, 14).
	clash.push_back({1, rect(14, 14, 3, 3)});
	GTEST_ASSERT_TRUE(sheet_packer::find_overlap(clash, 2, &first, &second));
	EXPECT_EQ(first, 2u);
	EXPECT_EQ(second, 4u);
}

TEST(SheetPacker, RefusesAreasLargerThanASheet)
{
	const assert_recover_scope recover;
	// One pixel too wide, then one pixel too high, with the other side as small as it can be.
	for(const area_request a : {area_request{1025, 1, false}, area_request{1, 1025, true}}) {
		int sheets = 0;
		try {
			pack_in_order({a}, &sheets);
			// Reached only if packing returned normally. This failure does not end the test, so
			// the second size is still tried.
			ADD_FAILURE() << a.width << "x" << a.height << " was placed";
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find("AREA OF " + std::to_string(a.width) + "x" + std::to_string(a.height) +
			                     " DOES NOT FIT A 1024x1024 SHEET"),
			          std::string::npos)
			    << e.msg;
		}
	}
}
} // namespace
