#include <gtest/gtest.h>

#include "values/list_filling.hpp"

// The list owns the storage handed out: what is written there is the list's,
// and nothing else shares it.
TEST(ListFilling, WritesLandInTheOnlyShare)
{
	variant *elements = nullptr;
	variant list = new_filled_list(3, &elements);
	GTEST_ASSERT_NE(elements, nullptr);
	EXPECT_TRUE(list.is_list());
	EXPECT_EQ(list.num_elements(), 3);
	EXPECT_TRUE(list[1].is_null());
	elements[0] = variant(7);
	elements[2] = variant("x");
	EXPECT_EQ(list.write_json(false), "[7,null,\"x\"]");
	EXPECT_EQ(list.refcount(), 1);

	const variant copy = list;
	EXPECT_EQ(list, copy);
	variant *none = nullptr;
	const variant empty = new_filled_list(0, &none);
	EXPECT_TRUE(empty.is_list());
	EXPECT_EQ(empty.num_elements(), 0);
}
