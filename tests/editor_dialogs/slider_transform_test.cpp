/*
 * Pins the slider curve at exact positions, then at each step of its steep outer part on both
 * sides of the middle.
 */
#include <gtest/gtest.h>

#include "editor_dialogs/slider_transform.hpp"

namespace
{
TEST(SliderTransform, MapsPositionsToOffsets)
{
	const struct {
		float position;
		int offset;
	} cases[] = {
	    {0.5f, 0}, {0.75f, 10}, {0.875f, 31}, {1.0f, 100}, {0.0f, -100}, {0.25f, -10},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(editor_dialogs::slider_transform(c.position), c.offset) << c.position;
	}
}

TEST(SliderTransform, GrowsByPowersOfTenBeyondTen)
{
	const int expected[] = {12, 15, 19, 25, 31, 39, 50, 63, 79, 100};
	for(int v = 11; v <= 20; ++v) {
		// The position whose truncated t is exactly v (and -v below the middle).
		const float above = 0.5f + (v + 0.5f) / 40.0f;
		const float below = 0.5f - (v + 0.5f) / 40.0f;
		// The half step keeps float rounding from dropping t to v - 1; at v = 20 it gives 1.0125,
		// so the position is clamped to 1.
		EXPECT_EQ(editor_dialogs::slider_transform(std::min(above, 1.0f)), expected[v - 11]) << v;
		EXPECT_EQ(editor_dialogs::slider_transform(std::max(below, 0.0f)), -expected[v - 11]) << v;
	}
}
} // namespace
