/*
 * Checks the terrain searches made through level_view, and the level state it keeps ready to read
 * without a call. A table pairs small ground layouts with one query and its expected number, and
 * each row gets a level of its own so that no ground carries over. The second test changes a level
 * and its copy separately, then compares the kept values with the answers of both.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/level_view.hpp"
#include "support/fixture_level.hpp"

namespace
{
const surface_info GROUND{100, 100, 0, nullptr};

// Rectangles are x, y, width, height: rect(0, 200, 137, 40) covers columns 0 to 136. From x = 100
// the first column past it is 137, hence 37; facing left, ground that starts at 64 is first missed
// at 63, again 37. A cliff search that finds none answers 1000, and a ground search that finds
// none answers INT_MIN.
TEST(TerrainQueries, Table)
{
	const struct {
		const char *what;
		std::vector<rect> ground;
		std::function<int(const level_view &)> query;
		// A ground search from above answers the row over the surface, 199 for a top of 200; one
		// that starts inside the ground answers the top row itself, 200.
		int expected;
	} rows[] = {
	    {"flat ground ending 37 ahead, then a drop of 3",
	     {rect(0, 200, 137, 40), rect(137, 203, 200, 40)},
	     [](const level_view &l) { return distance_to_cliff(l, 100, 200, 1); },
	     37},
	    {"the same facing left",
	     {rect(64, 200, 136, 40)},
	     [](const level_view &l) { return distance_to_cliff(l, 100, 200, -1); },
	     37},
	    {"ground that rises by 6",
	     {rect(0, 200, 300, 40), rect(150, 194, 50, 6)},
	     [](const level_view &l) { return distance_to_cliff(l, 100, 200, 1); },
	     1000},
	    {"a rise of 4 is climbed",
	     {rect(0, 200, 300, 40), rect(150, 196, 150, 4)},
	     [](const level_view &l) { return distance_to_cliff(l, 100, 200, 1); },
	     200},
	    {"no ground at the start",
	     {rect(0, 200, 300, 40)},
	     [](const level_view &l) { return distance_to_cliff(l, 100, 190, 1); },
	     1000},
	    {"ground 10 below, search 20",
	     {rect(0, 200, 300, 40)},
	     [](const level_view &l) { return find_ground_level(l, 100, 190, 20); },
	     199},
	    {"ground 10 below, search 5",
	     {rect(0, 200, 300, 40)},
	     [](const level_view &l) { return find_ground_level(l, 100, 190, 5); },
	     INT_MIN},
	    {"inside the ground, top 5 above",
	     {rect(0, 200, 300, 40)},
	     [](const level_view &l) { return find_ground_level(l, 100, 205, 20); },
	     200},
	    {"a surface above",
	     {rect(0, 180, 300, 5)},
	     [](const level_view &l) { return find_ground_level(l, 100, 190, 20); },
	     180},
	    {"no edge on ground",
	     {rect(0, 200, 300, 40)},
	     [](const level_view &l) { return int(cliff_edge_within(l, 100, 199, 15)); },
	     0},
	    {"an edge ahead",
	     {rect(0, 200, 110, 40)},
	     [](const level_view &l) { return int(cliff_edge_within(l, 100, 199, 15)); },
	     1},
	    {"a step down ahead is no edge",
	     {rect(0, 200, 110, 40), rect(110, 210, 100, 40)},
	     [](const level_view &l) { return int(cliff_edge_within(l, 100, 199, 15)); },
	     0},
	};
	for(const auto &row : rows) {
		test_support::fixture_level lvl{rect(0, 0, 640, 480)};
		for(const rect &r : row.ground) {
			lvl.set_solid(r, GROUND);
		}
		EXPECT_EQ(row.query(lvl), row.expected) << row.what;
	}
}

// What objects read of the level at every cycle without a call is what the
// level answers, for the level and for a copy of it, after either changes.
struct cycled_level : test_support::fixture_level {
	using fixture_level::fixture_level;
	using level::set_cycle;
};

TEST(KeptAnswers, FollowTheirOwnLevel)
{
	cycled_level original{rect(0, 0, 640, 480)};
	original.set_cycle(7);
	// Copied at cycle 7, before the original changes further, so state still shared by the two
	// would show below.
	const boost::intrusive_ptr<cycled_level> copy(new cycled_level(original));
	original.set_cycle(9);
	original.set_boundaries(rect(10, 20, 300, 200));
	original.set_editor();
	copy->set_cycle(copy->cycle() + 3);
	original.set_solid(rect(0, 400, 640, 80), GROUND);
	for(const level_view *v :
	    {static_cast<const level_view *>(&original), static_cast<const level_view *>(copy.get())}) {
		const uint64_t ground = v->solidity_stamp();
		EXPECT_NE(ground, 0u);
		EXPECT_EQ(v->kept_cycle(), v->cycle());
		EXPECT_EQ(v->kept_boundaries(), v->boundaries());
		EXPECT_EQ(v->kept_in_editor(), v->in_editor());
	}
	EXPECT_NE(original.solidity_stamp(), copy->solidity_stamp());
	// 7 when copied, plus 3; a cycle shared with the original would give 9 + 3 = 12.
	EXPECT_EQ(copy->cycle(), 10);
	EXPECT_FALSE(copy->in_editor());
}
} // namespace
