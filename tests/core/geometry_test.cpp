/*
 * Checks rect and point as value types: how they are built from numbers, text and lists, how they
 * print, and how the free functions intersect, subtract and unite them. Most tests walk a table of
 * inputs and expected results, and put the operands in the failure message. Two conventions run
 * through them: the far edge x2, y2 lies outside a rect, while corners given as text, as lists or
 * to from_coordinates are inclusive. The tests share no state, and the last one runs tests
 * registered by name elsewhere in the program.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <sstream>

#include "core/geometry.hpp"
#include "core/test_registry.hpp"
#include "testing/unit_test.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

namespace
{
std::string printed(const rect &r)
{
	std::ostringstream s;
	s << r;
	return s.str();
}

TEST(Rect, ConstructionNormalisesNegativeSizes)
{
	// A negative size grows back from the given corner: x 10 with width -5 covers 5 to 10, so the
	// near corner moves to 5 and the width becomes 5.
	EXPECT_EQ(rect(10, 10, -5, -5), rect(5, 5, 5, 5));
	EXPECT_EQ(rect(), rect(0, 0, 0, 0));
	EXPECT_TRUE(rect().empty());
	const rect r(200, 100, 100, 400);
	EXPECT_EQ(r.x2(), 300);
	EXPECT_EQ(r.y2(), 500);
	EXPECT_EQ(r.w(), 100);
	// The printed form ends with the far corner, not the size: 200 + 100 = 300 and 100 + 400 =
	// 500.
	EXPECT_EQ(printed(r), "rect(200, 100, 300, 500)");
}

TEST(Rect, ExtremeValuesStayInRange)
{
	const rect wide(INT_MIN, 0, INT_MAX, 1);
	EXPECT_EQ(wide.x(), INT_MIN);
	EXPECT_EQ(wide.w(), INT_MAX);
	// The far edge would pass INT_MAX, so it stops there and no width is left. The next case is
	// the mirror image: a negative width cannot push x below INT_MIN.
	const rect past_end(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
	EXPECT_EQ(past_end.x2(), INT_MAX);
	EXPECT_EQ(past_end.w(), 0);
	const rect before_start(INT_MIN, 0, INT_MIN, 1);
	EXPECT_EQ(before_start.x(), INT_MIN);
	EXPECT_EQ(before_start.w(), 0);
	// The inclusive corners span 2^32 columns, more than an int can hold, so the width is capped
	// at INT_MAX while x is kept. The union below is capped in the same way.
	const rect from_text("-2147483648,0,2147483647,0");
	EXPECT_EQ(from_text.x(), INT_MIN);
	EXPECT_EQ(from_text.w(), INT_MAX);
	EXPECT_EQ(rect_union(wide, rect(INT_MAX - 1, 0, 1, 1)).w(), INT_MAX);
}

TEST(Rect, FromCoordinates)
{
	// A far corner exactly one below the near one means zero width. Any lower and the corners are
	// swapped: 3 and 1 give columns 1 to 3, width 3.
	EXPECT_EQ(rect::from_coordinates(3, 0, 2, 0).w(), 0);
	EXPECT_EQ(rect::from_coordinates(3, 0, 1, 0), rect(1, 0, 3, 1));
	EXPECT_EQ(rect::from_coordinates(0, 0, 9, 4), rect(0, 0, 10, 5));
}

TEST(Rect, TextForm)
{
	// Corners are inclusive, so 45 to 100 gives width 100 - 45 + 1 = 56. With two or three numbers
	// the missing far ones count as 1: "5,7" is the corners 5,7 and 1,1, which swap into rect(1,
	// 1, 5, 7). One number, five numbers or a non-number give the empty rect, but a trailing comma
	// does no harm.
	const struct {
		const char *text;
		rect expected;
	} cases[] = {
	    {"", rect()},
	    {"45,89,100, 120", rect(45, 89, 56, 32)},
	    {"5,7", rect(1, 1, 5, 7)},
	    {"1,2", rect(1, 2, 1, 0)},
	    {"0,0", rect(0, 0, 2, 2)},
	    {"10,20,30", rect(10, 1, 21, 20)},
	    {"1,2,3,4,5", rect()},
	    {"7", rect()},
	    {"x,1", rect()},
	    {" 3, 4, 5, 6", rect(3, 4, 3, 3)},
	    {"-3,-4,3,4", rect(-3, -4, 7, 9)},
	    {"0,0,9,9,", rect(0, 0, 10, 10)},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(rect(std::string(c.text)), c.expected) << '"' << c.text << '"';
	}
}

TEST(Rect, ListForm)
{
	// Unlike the text form, a missing far corner takes the near one's value: {10, 20, 30} spans x
	// 10 to 30 and y 20 to 20, so it is 21 wide and 1 high.
	const struct {
		std::vector<int> list;
		rect expected;
	} cases[] = {
	    {{}, rect()},
	    {{5}, rect()},
	    {{5, 7}, rect(5, 7, 1, 1)},
	    {{10, 20, 30}, rect(10, 20, 21, 1)},
	    {{0, 0, 9, 4}, rect(0, 0, 10, 5)},
	    {{1, 2, 3, 4, 5}, rect()},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(rect(c.list), c.expected) << c.list.size() << " elements";
	}
}

TEST(Rect, TextRoundTrip)
{
	// The last rect has no width; it survives the trip because a far corner one below the near one
	// reads back as zero width.
	for(const rect &r : {rect(10, 10, 10, 10), rect(-5, -7, 1, 300), rect(0, 0, 1, 1), rect(3, 3, 0, 5)}) {
		EXPECT_EQ(rect(r.to_string()), r) << r.to_string();
	}
}

TEST(Rect, Intersections)
{
	// The common rect is defined even without an overlap: its corner is the larger of the two near
	// corners and its size stops at zero. Rects that only share an edge, as at x = 10, do not
	// intersect, and neither does one of zero width lying inside the other. Both argument orders
	// must agree.
	const struct {
		rect a, b;
		bool intersect;
		rect common;
	} cases[] = {
	    {rect(0, 0, 10, 10), rect(5, 5, 10, 10), true, rect(5, 5, 5, 5)},
	    {rect(0, 0, 10, 10), rect(10, 0, 5, 5), false, rect(10, 0, 0, 5)},
	    {rect(0, 0, 10, 10), rect(20, 30, 5, 5), false, rect(20, 30, 0, 0)},
	    {rect(0, 0, 10, 10), rect(2, 2, 0, 5), false, rect(2, 2, 0, 5)},
	    {rect(0, 0, 802, 610), rect(0, -128, 800, 64), false, rect(0, 0, 800, 0)},
	    {rect(0, 0, 10, 10), rect(2, 2, 3, 3), true, rect(2, 2, 3, 3)},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(rects_intersect(c.a, c.b), c.intersect) << c.a << " " << c.b;
		EXPECT_EQ(rects_intersect(c.b, c.a), c.intersect) << c.a << " " << c.b;
		EXPECT_EQ(intersection_rect(c.a, c.b), c.common) << c.a << " " << c.b;
		EXPECT_EQ(intersection_rect(c.b, c.a), c.common) << c.a << " " << c.b;
	}
}

TEST(Rect, Difference)
{
	const rect r(100, 100, 200, 400);
	// The count is -1 when nothing overlaps, 0 when b covers a, and otherwise the number of
	// pieces. Pieces come in the order left, right, top, bottom. The side pieces take the full
	// height and the other two only the columns between them: here the left one is 50 by 400 and
	// the top one 50 by 50.
	const struct {
		rect a, b;
		int count;
		std::vector<rect> pieces;
	} cases[] = {
	    {r, rect(0, 0, 100, 100), -1, {}},
	    {r, rect(0, 0, 200, 1000), 1, {rect(200, 100, 100, 400)}},
	    {r, rect(0, 0, 1000, 1000), 0, {}},
	    {r,
	     rect(150, 150, 50, 50),
	     4,
	     {rect(100, 100, 50, 400), rect(200, 100, 100, 400), rect(150, 100, 50, 50), rect(150, 200, 50, 300)}},
	    {rect(0, 891, 800, 1491), rect(-32, 1344, 1120, 2432), 1, {rect(0, 891, 800, 453)}},
	    {r, rect(), -1, {}},
	    {r, rect(0, 200, 1000, 50), 2, {rect(100, 100, 200, 100), rect(100, 250, 200, 250)}},
	};
	for(const auto &c : cases) {
		// Slots past the returned count must keep this marker value, so a caller's array is
		// written only as far as there are pieces.
		const rect untouched(1, 2, 3, 4);
		rect out[4] = {untouched, untouched, untouched, untouched};
		GTEST_ASSERT_EQ(rect_difference(c.a, c.b, out), c.count) << c.a << " - " << c.b;
		for(int i = 0; i < 4; ++i) {
			EXPECT_EQ(out[i], i < int(c.pieces.size()) ? c.pieces[i] : untouched) << c.a << " - " << c.b;
		}
	}
}

TEST(Rect, DifferencePiecesTileTheRect)
{
	// Every unit of a lies in exactly one piece or in the intersection.
	const rect a(0, 0, 12, 9);
	// In turn: a hole in the middle, a band across the full width, a band down the full height,
	// and an overhanging corner. The hole takes 16 of the 108 units and leaves 27 + 45 + 8 + 12 =
	// 92.
	for(const rect &b : {rect(3, 2, 4, 4), rect(-1, 4, 20, 2), rect(5, -3, 2, 30), rect(8, 6, 10, 10)}) {
		rect out[4];
		const int n = rect_difference(a, b, out);
		GTEST_ASSERT_GE(n, 0);
		const rect common = intersection_rect(a, b);
		for(int y = a.y(); y < a.y2(); ++y) {
			for(int x = a.x(); x < a.x2(); ++x) {
				int covered = point_in_rect(point(x, y), common) ? 1 : 0;
				for(int i = 0; i < n; ++i) {
					covered += point_in_rect(point(x, y), out[i]) ? 1 : 0;
				}
				EXPECT_EQ(covered, 1) << b << " at " << x << "," << y;
			}
		}
	}
}

TEST(Rect, Union)
{
	// A rect without area adds nothing to a union, wherever it lies; otherwise its position would
	// stretch the result.
	EXPECT_EQ(rect_union(rect(5000, 5000, 0, 0), rect(1, 2, 3, 4)), rect(1, 2, 3, 4));
	EXPECT_EQ(rect_union(rect(1, 2, 3, 4), rect(-900, 0, 10, 0)), rect(1, 2, 3, 4));
	EXPECT_EQ(rect_union(rect(0, 0, 2, 2), rect(5, 6, 1, 1)), rect(0, 0, 6, 7));
}

TEST(Rect, PointInRect)
{
	// The near edges belong to the rect and the far ones do not: x runs from 0 to 9 and y from 0
	// to 4.
	const rect r(0, 0, 10, 5);
	EXPECT_TRUE(point_in_rect(point(0, 0), r));
	EXPECT_TRUE(point_in_rect(point(9, 4), r));
	EXPECT_FALSE(point_in_rect(point(10, 4), r));
	EXPECT_FALSE(point_in_rect(point(9, 5), r));
	EXPECT_FALSE(point_in_rect(point(-1, 0), r));
}

TEST(Rect, SdlRectTruncatesToSixteenBits)
{
	// Values wrap rather than clamp: 65537 - 65536 leaves a width of 1, and 70000 becomes 4464.
	const SDL_Rect s = rect(-3, 70000, 65537, 10).sdl_rect();
	EXPECT_EQ(s.x, -3);
	EXPECT_EQ(s.y, Sint16(70000));
	EXPECT_EQ(s.w, 1);
	EXPECT_EQ(s.h, 10);
}

TEST(Point, Forms)
{
	// Text must hold exactly two numbers or the point is 0,0. A list is more lenient: missing
	// values are zero and extra ones are ignored. Ordering compares x first, then y.
	EXPECT_EQ(point(std::string("3, -4")), point(3, -4));
	EXPECT_EQ(point(std::string("1,2,3")), point(0, 0));
	EXPECT_EQ(point(std::string("1")), point(0, 0));
	EXPECT_EQ(point(std::vector<int>{}), point(0, 0));
	EXPECT_EQ(point(std::vector<int>{7}), point(7, 0));
	EXPECT_EQ(point(std::vector<int>{7, 8, 9}), point(7, 8));
	EXPECT_EQ(point(-5, 6).to_string(), "-5,6");
	EXPECT_TRUE(point(1, 9) < point(2, 0));
	EXPECT_TRUE(point(1, 2) < point(1, 3));
	EXPECT_FALSE(point(1, 3) < point(1, 3));
	EXPECT_NE(point(1, 3), point(3, 1));
}

TEST(Rect, BuiltInTestsPass)
{
	const std::vector<std::string> names = {"rect", "rect_difference", "rect_intersect"};
	EXPECT_TRUE(test::run_tests(&names));
	// The benchmark is only looked up by name here, not run.
	EXPECT_EQ(test::get_benchmark_registry().count("benchmark_rect_str"), 1u);
}
} // namespace
