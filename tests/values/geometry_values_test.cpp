/*
 * Checks the conversion of rectangles and points to and from lists of integers, including short,
 * overlong and non-list input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "values/geometry_values.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

namespace
{
variant int_list(const std::vector<int> &ints)
{
	// The variant is built from the vector's address, so the items need a named vector that can be
	// modified.
	std::vector<variant> items(ints.begin(), ints.end());
	return variant(&items);
}

TEST(Rect, VariantForms)
{
	// The list holds two inclusive corners: 10 to 30 is 30 - 10 + 1 = 21 wide, and a missing
	// second corner coordinate repeats the first, giving 1. No items, or five, give the default
	// rectangle.
	EXPECT_EQ(rect_from_variant(int_list({5, 7})), rect(5, 7, 1, 1));
	EXPECT_EQ(rect_from_variant(int_list({10, 20, 30})), rect(10, 20, 21, 1));
	EXPECT_EQ(rect_from_variant(int_list({0, 0, 9, 4})), rect(0, 0, 10, 5));
	EXPECT_EQ(rect_from_variant(int_list({})), rect());
	EXPECT_EQ(rect_from_variant(int_list({1, 2, 3, 4, 5})), rect());

	const rect r(3, 4, 10, 20);
	// Going back, the far corner is 3 + 10 - 1 = 12 and 4 + 20 - 1 = 23.
	EXPECT_EQ(rect_to_variant(r), int_list({3, 4, 12, 23}));
	EXPECT_EQ(rect_from_variant(rect_to_variant(r)), r);

	EXPECT_EQ(point_from_variant(int_list({})), point(0, 0));
	EXPECT_EQ(point_from_variant(int_list({4})), point(4, 0));
	EXPECT_EQ(point_from_variant(int_list({4, 5, 6})), point(4, 5));
	EXPECT_EQ(point_to_variant(point(-1, 2)), int_list({-1, 2}));
	EXPECT_EQ(point_from_variant(point_to_variant(point(-1, 2))), point(-1, 2));
}

TEST(Rect, VariantThatIsNotAListIsATypeError)
{
	// Null is refused too, not read as an empty list.
	for(const variant &v : {variant(5), variant("1,2,3,4"), variant()}) {
		const std::string rect_msg = value_test::value_error([&] { rect_from_variant(v); });
		EXPECT_NE(rect_msg.find("type error:  expected list but found"), std::string::npos) << rect_msg;
		const std::string point_msg = value_test::value_error([&] { point_from_variant(v); });
		EXPECT_NE(point_msg.find("type error:  expected list but found"), std::string::npos) << point_msg;
	}
}

} // namespace
