#include <gtest/gtest.h>

#include "object_functions/fast_forward.hpp"

// Skipped dialogs nest: one reset at the end of the outermost ends it.
TEST(FastForward, OnFromTheFirstPushUntilReset)
{
	reset_fast_forward();
	EXPECT_FALSE(is_fast_forwarding());
	push_fast_forward();
	push_fast_forward();
	EXPECT_TRUE(is_fast_forwarding());
	reset_fast_forward();
	EXPECT_FALSE(is_fast_forwarding());
}
