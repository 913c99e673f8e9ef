/*
 * Checks the collision maps made from object nodes, platform rectangles and texture alpha, and the
 * solid_info that joins several maps. Node text goes through doc() and maps_of() to a list of
 * maps, whose area, pixels and edge lists are then compared with worked-out shapes. Source
 * coordinates are doubled on the way, so one source pixel becomes a 2 by 2 block. The order of the
 * list matters, because a lookup in solid_info reports the first map that is solid at the point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/texture.hpp"
#include "tiles/solid_map.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
variant doc(const std::string &text)
{
	return json::parse(text);
}

// create_object_solid_maps() appends to the vector it gets, so a fresh one per call keeps results
// apart.
std::vector<const_solid_map_ptr> maps_of(const std::string &text)
{
	std::vector<const_solid_map_ptr> maps;
	solid_map::create_object_solid_maps(doc(text), maps);
	return maps;
}

// The map's pixels as rows of '#' and '.'.
std::vector<std::string> picture(const solid_map &m)
{
	// A map's solid_at() counts from the corner of its own area, while the points in dir() are
	// frame coordinates.
	std::vector<std::string> rows;
	for(int y = 0; y != m.area().h(); ++y) {
		std::string row;
		for(int x = 0; x != m.area().w(); ++x) {
			row += m.solid_at(x, y) ? '#' : '.';
		}
		rows.push_back(row);
	}
	return rows;
}

int count_solid(const solid_map &m)
{
	int n = 0;
	for(int y = 0; y != m.area().h(); ++y) {
		for(int x = 0; x != m.area().w(); ++x) {
			n += m.solid_at(x, y);
		}
	}
	return n;
}

TEST(SolidMap, BodyAndLegsFromSolidArea)
{
	struct row {
		const char *node;
		std::vector<std::string> ids;
		std::vector<rect> areas;
		bool body_has_bottom;
	};
	// solid_area holds two inclusive corners, doubled: [2, 3, 5, 9] starts at (4, 6) and is (5 - 2
	// + 1) * 2 = 8 wide and (9 - 3 + 1) * 2 = 14 high. Legs are taken from the bottom of the area,
	// 49 + 15 = 64 rows in the first case, and 'flat' keeps just the last row, 63.
	const row rows[] = {
	    {"{solid_area: [0, 0, 15, 31], feet_width: 2}",
	     {"body", "legs"},
	     {rect(0, 0, 32, 49), rect(0, 49, 32, 15)},
	     false},
	    {"{solid_area: [0, 0, 15, 31], feet_width: 2, has_feet: false}", {"body"}, {rect(0, 0, 32, 64)}, true},
	    {"{solid_area: [0, 0, 15, 31], has_feet: 0}", {"body"}, {rect(0, 0, 32, 64)}, true},
	    {"{solid_area: [0, 0, 15, 31], feet_width: 2, solid_shape: 'rect'}", {"body"}, {rect(0, 0, 32, 64)}, true},
	    {"{solid_area: [0, 0, 15, 31], solid_shape: 'flat'}", {"body"}, {rect(0, 63, 32, 1)}, true},
	    // A negative leg height means no legs at all.
	    {"{solid_area: [2, 3, 5, 9], feet_width: 10}", {"body"}, {rect(4, 6, 8, 14)}, true},
	    // Legs taller than the area: legs alone fill it.
	    {"{solid_area: [0, 0, 7, 1], feet_width: 0.9}", {"legs"}, {rect(0, 0, 16, 4)}, false},
	    {"{feet_width: 2}", {}, {}, false},
	};
	for(const row &r : rows) {
		const auto maps = maps_of(r.node);
		GTEST_ASSERT_EQ(maps.size(), r.ids.size()) << r.node;
		for(size_t i = 0; i != maps.size(); ++i) {
			EXPECT_EQ(maps[i]->id(), r.ids[i]) << r.node;
			EXPECT_EQ(maps[i]->area(), r.areas[i]) << r.node;
		}
		// The last row yields no maps and another one legs alone, so both are ruled out before the
		// body checks. A body standing on legs has no bottom edge of its own.
		if(!maps.empty() && maps[0]->id() == "body") {
			EXPECT_EQ(count_solid(*maps[0]), maps[0]->area().w() * maps[0]->area().h()) << r.node;
			EXPECT_EQ(maps[0]->dir(MOVE_DOWN).empty(), !r.body_has_bottom) << r.node;
			EXPECT_EQ(maps[0]->dir(MOVE_NONE).size(), size_t(count_solid(*maps[0]))) << r.node;
		}
	}
}

TEST(SolidMap, LegsNarrowRowByRow)
{
	const auto maps = maps_of("{solid_area: [0, 0, 15, 31], feet_width: 2}");
	const solid_map &legs = *maps[1];
	const auto rows = picture(legs);
	// Row r loses r pixels on either side: row 13 still has 32 - 26 = 6, and row 14 is empty
	// although the area includes it.
	for(int r = 0; r != 15; ++r) {
		const std::string expected =
		    r < 14 ? std::string(r, '.') + std::string(32 - 2 * r, '#') + std::string(r, '.') : std::string(32, '.');
		EXPECT_EQ(rows[r], expected) << "row " << r;
	}
	// Beneath a body the legs' top is covered; their bottom edge is the last
	// solid row, in frame coordinates.
	EXPECT_TRUE(legs.dir(MOVE_UP).empty());
	EXPECT_TRUE(maps[0]->dir(MOVE_DOWN).empty());
	// Row 13 covers columns 13 to 18, so the last bottom point is at x = 18 and y = 49 + 13 = 62.
	const auto &bottom = legs.dir(MOVE_DOWN);
	GTEST_ASSERT_FALSE(bottom.empty());
	EXPECT_EQ(bottom.back(), point(18, 49 + 13));
	EXPECT_EQ(legs.dir(MOVE_LEFT).front(), point(0, 49));
	EXPECT_EQ(legs.dir(MOVE_RIGHT).front(), point(31, 49));
	// The body's edges: its top row and its two outer columns.
	EXPECT_EQ(maps[0]->dir(MOVE_UP).size(), 32u);
	EXPECT_EQ(maps[0]->dir(MOVE_LEFT).size(), 49u);
	EXPECT_EQ(maps[0]->dir(MOVE_LEFT)[3], point(0, 3));
	EXPECT_EQ(maps[0]->dir(MOVE_RIGHT)[3], point(31, 3));
}

TEST(SolidMap, OffsetsCutTheTop)
{
	// Offsets are doubled too, so the cut grows from 0 to 16 over 32 columns, half a pixel per
	// column: column 31 starts at 31 / 2 = 15.
	const auto maps = maps_of("{solid_area: [0, 0, 15, 15], solid_offsets: [0, 8]}");
	GTEST_ASSERT_EQ(maps.size(), 1u);
	const solid_map &body = *maps[0];
	EXPECT_EQ(body.area(), rect(0, 0, 32, 32));
	for(int x : {0, 1, 2, 16, 31}) {
		const int cut = x / 2;
		EXPECT_FALSE(cut > 0 && body.solid_at(x, cut - 1)) << "column " << x;
		EXPECT_TRUE(body.solid_at(x, cut)) << "column " << x;
	}
	// The top edge follows the cut.
	EXPECT_EQ(body.dir(MOVE_UP)[31], point(31, 15));

	// Three heights: a peak in the middle.
	const auto peak = maps_of("{solid_area: [0, 0, 15, 15], solid_offsets: [8, 0, 8]}");
	// Two segments of 16 columns: the cut falls from 16 at column 0 to 0 at column 16.
	EXPECT_TRUE(peak[0]->solid_at(16, 0));
	EXPECT_FALSE(peak[0]->solid_at(0, 15));
	EXPECT_TRUE(peak[0]->solid_at(0, 16));
	// One height alone cuts nothing.
	EXPECT_EQ(count_solid(*maps_of("{solid_area: [0, 0, 15, 15], solid_offsets: [4]}")[0]), 32 * 32);
}

TEST(SolidMap, TooManyOffsetsForTheWidthAreRefused)
{
	// 2 pixels wide with 3000 heights: a segment narrower than the fixed-point
	// step, which must be an assertion, not a division by zero.
	std::string heights = "0";
	for(int i = 1; i != 3000; ++i) {
		heights += ",1";
	}
	assert_recover_scope scope;
	EXPECT_THROW(maps_of("{solid_area: [0, 0, 0, 3], solid_offsets: [" + heights + "]}"), validation_failure_exception);
}

TEST(SolidMap, PlatformMaps)
{
	// The width is (19 - 10 + 1) * 2 = 20, but the height is 1 whatever the bottom corner says.
	// That single row is both the top and the bottom edge.
	const const_solid_info_ptr info = solid_info::create_platform(doc("{platform_area: [10, 20, 19, 29]}"));
	GTEST_ASSERT_TRUE(info != nullptr);
	GTEST_ASSERT_EQ(info->maps().size(), 1u);
	const solid_map &m = *info->maps()[0];
	EXPECT_EQ(m.id(), "platform");
	EXPECT_EQ(m.area(), rect(20, 40, 20, 1));
	EXPECT_EQ(info->area(), rect(20, 40, 20, 1));
	EXPECT_EQ(count_solid(m), 20);
	EXPECT_EQ(m.dir(MOVE_UP).size(), 20u);
	EXPECT_EQ(m.dir(MOVE_DOWN).size(), 20u);
	EXPECT_EQ(m.dir(MOVE_NONE).size(), 20u);
	EXPECT_EQ(m.dir(MOVE_LEFT), std::vector<point>{point(20, 40)});
	EXPECT_EQ(m.dir(MOVE_RIGHT), std::vector<point>{point(39, 40)});
	EXPECT_TRUE(info->solid_at(39, 40));
	EXPECT_FALSE(info->solid_at(40, 40));
	EXPECT_FALSE(info->solid_at(20, 41));

	EXPECT_EQ(solid_info::create_platform(doc("{solid_area: [0, 0, 3, 3]}")), nullptr);
	EXPECT_EQ(solid_info::create_platform(doc("{platform_area: null}")), nullptr);
	// An empty rectangle still gives an info with one map of no width, whereas a missing or null
	// key gives a null pointer.
	const const_solid_info_ptr empty = solid_info::create_platform(rect());
	GTEST_ASSERT_TRUE(empty != nullptr);
	EXPECT_EQ(empty->maps()[0]->area().w(), 0);
	EXPECT_FALSE(empty->solid_at(0, 0));
}

TEST(SolidMap, InfoBoundsAndFirstMapWins)
{
	EXPECT_EQ(solid_info::create(std::vector<const_solid_map_ptr>()), nullptr);
	EXPECT_EQ(solid_info::create(doc("{}")), nullptr);

	std::vector<const_solid_map_ptr> maps;
	// Doubled, the platforms cover x 0 to 15 at y 0 and x 8 to 23 at y -6, and the body covers x 8
	// to 11 at y 0 to 1. Together they span (0, -6) to (23, 1), both inclusive.
	solid_map::create_platform_maps(rect(0, 0, 8, 1), maps);
	solid_map::create_platform_maps(rect(4, -3, 8, 1), maps);
	solid_map::create_object_solid_maps(doc("{solid_area: [4, 0, 5, 0], has_feet: false}"), maps);
	const const_solid_info_ptr info = solid_info::create(maps);
	EXPECT_EQ(info->area(), rect::from_coordinates(0, -6, 23, 1));
	// (8, 0) is on the first platform and on the body.
	const solid_map *found = nullptr;
	EXPECT_TRUE(info->solid_at(8, 0, &found));
	EXPECT_EQ(found, maps[0].get());
	EXPECT_TRUE(info->solid_at(8, 1, &found));
	EXPECT_EQ(found, maps[2].get());
	// Cleared so that the pointer from the previous hit cannot hide what a miss does to it.
	found = nullptr;
	EXPECT_FALSE(info->solid_at(16, 0, &found));
	EXPECT_EQ(found, nullptr);
	EXPECT_TRUE(info->solid_at(20, -6));
}

TEST(SolidMap, BadNodesRaiseTypeErrors)
{
	assert_recover_scope scope;
	for(const char *node : {"{solid_area: 'x'}", "{solid_area: [0, 0, 3, 3], solid_offsets: 3}",
	                        "{solid: {image: 'a.png', id: 'x'}}", "{solid: [{area: [0, 0, 1, 1], id: 'x'}]}"}) {
		EXPECT_THROW(maps_of(node), validation_failure_exception) << node;
	}
	EXPECT_THROW(solid_info::create_platform(doc("{platform_area: 'x'}")), validation_failure_exception);
	EXPECT_THROW(maps_of("{solid_area: [0, 0, 3, 3]}")[0]->dir(MOVE_DIRECTION(7)), validation_failure_exception);
}

// ---- Shapes from images ----

TEST(SolidMapGl, ShapeFromTextureAlpha)
{
	gl_window::ensure();
	scoped_image_dir dir;
	const graphics::texture t = graphics::texture::get("tile_fixtures/shape.png", 0);
	// The area is trimmed to the solid pixels and counted from the texture's origin, not from the
	// given rectangle: the wider rectangle further down gives the same (10, 2).
	const const_solid_map_ptr m = solid_map::create_from_texture(t, rect(4, 0, 4, 4));
	EXPECT_EQ(m->id(), "");
	EXPECT_EQ(m->area(), rect(10, 2, 4, 4));
	// The L doubled; the transparent pixel in its corner gains its lower
	// outer quarter, pixel (2, 1).
	EXPECT_EQ(picture(*m), (std::vector<std::string>{"##..", "###.", "####", "####"}));
	for(MOVE_DIRECTION d : {MOVE_LEFT, MOVE_RIGHT, MOVE_UP, MOVE_DOWN, MOVE_NONE}) {
		EXPECT_TRUE(m->dir(d).empty()) << d;
	}

	const const_solid_map_ptr clear = solid_map::create_from_texture(t, rect(0, 0, 4, 4));
	EXPECT_EQ(clear->area().w(), 0);
	EXPECT_EQ(clear->area().h(), 0);
	EXPECT_FALSE(clear->solid_at(0, 0));

	const const_solid_info_ptr info = solid_info::create_from_texture(t, rect(0, 0, 8, 4));
	EXPECT_EQ(info->area(), rect(10, 2, 4, 4));
	// Here the point is in frame coordinates: (12, 3) less the corner (10, 2) is the rounded pixel
	// (2, 1).
	EXPECT_TRUE(info->solid_at(12, 3));
	EXPECT_FALSE(info->solid_at(13, 3));
}

TEST(SolidMapGl, SolidEntriesComeFirst)
{
	gl_window::ensure();
	scoped_image_dir dir;
	for(const char *entries : {"{image: 'tile_fixtures/shape.png', area: [4, 0, 7, 3], id: 'head'}",
	                           "[{image: 'tile_fixtures/shape.png', area: [4, 0, 7, 3], id: 'head'}]"}) {
		// The body covers 16 by 16 pixels from (0, 0) and so contains (10, 2) as well; the lookup
		// finds the head because it is listed first.
		const auto maps = maps_of(std::string("{solid_area: [0, 0, 7, 7], has_feet: false, solid: ") + entries + "}");
		GTEST_ASSERT_EQ(maps.size(), 2u) << entries;
		EXPECT_EQ(maps[0]->id(), "head");
		EXPECT_EQ(maps[0]->area(), rect(10, 2, 4, 4));
		EXPECT_TRUE(maps[0]->dir(MOVE_NONE).empty());
		EXPECT_EQ(maps[1]->id(), "body");
		const const_solid_info_ptr info = solid_info::create(maps);
		const solid_map *found = nullptr;
		EXPECT_TRUE(info->solid_at(10, 2, &found));
		EXPECT_EQ(found->id(), "head");
	}
}
} // namespace
