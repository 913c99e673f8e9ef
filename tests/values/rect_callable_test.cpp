/*
 * Tests reading a rectangle through named keys, directly and as a variant.
 */
#include <gtest/gtest.h>

#include "values/rect_callable.hpp"
#include "values/variant.hpp"

namespace
{
TEST(RectCallable, AnswersCornersAndSizes)
{
	rect r(3, 4, 10, 20);
	const rect_callable_ptr callable(new rect_callable(r));
	// Clearing r shows that the callable keeps its own copy.
	r = rect();
	// x2 is 3 + 10 = 13 and y2 is 4 + 20 = 24. Unknown keys give null, and case matters.
	const struct {
		const char *key;
		variant expected;
	} cases[] = {
	    {"x", variant(3)},  {"y", variant(4)}, {"x2", variant(13)}, {"y2", variant(24)}, {"w", variant(10)},
	    {"h", variant(20)}, {"z", variant()},  {"", variant()},     {"xx", variant()},   {"W", variant()},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(callable->get_value(c.key), c.expected) << c.key;
	}
}

TEST(RectCallable, IsAnObjectValue)
{
	const variant v(new rect_callable(rect(0, 0, 5, 6)));
	EXPECT_TRUE(v.is_callable());
	EXPECT_EQ(v.as_callable()->get_value("h"), variant(6));
}
} // namespace
