/*
 * Checks which pixels of a level are solid or standable, from the grid of 32 by 32 pixel cells up
 * to the tiles that fill it. The grid tests edit cells directly and compare lookups, area queries,
 * walks and change stamps with plain lists or tables of expected results. The level tests go
 * through the calls that add, clear and query ground, where some queries are exact to the pixel
 * and others answer for whole cells. The tile tests place tile definitions and compare the
 * resulting ground, ordering and layer lookups with what the definitions say. An empty cell that
 * was made still counts as a cell, a difference many of the expectations turn on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "level/level.hpp"
#include "level/level_solid_map.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_pattern_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// Builds a level without tiles or ground of its own. Extra keys are spliced in after a comma,
// which is left out when there are none so that the text still parses.
level_ptr empty_level(const std::string &keys = "")
{
	return level_ptr(new level(
	    "solid.cfg", doc("{preloads: '', auto_move_camera: [0, 0]" + (keys.empty() ? "" : ", " + keys) + "}")));
}

// Counts cells that exist, including those without a solid pixel.
int count_cells(const level_solid_map &g)
{
	int n = 0;
	g.for_each_cell([&n](const point &, const tile_solid_info &) { ++n; });
	return n;
}

TEST(LevelSolidMap, FourQuadrants)
{
	// Cells and offsets round down, not toward zero: x = -33 lies in cell -2 at offset 31, as -2 *
	// 32 + 31 = -33. Plain division would give cell -1 and an offset of -1.
	const struct {
		point pixel, cell, offset;
	} rows[] = {
	    {point(-1, -1), point(-1, -1), point(31, 31)}, {point(-32, 0), point(-1, 0), point(0, 0)},
	    {point(31, 32), point(0, 1), point(31, 0)},    {point(-33, -64), point(-2, -2), point(31, 0)},
	    {point(0, 0), point(0, 0), point(0, 0)},       {point(100, -1), point(3, -1), point(4, 31)},
	};
	for(const auto &r : rows) {
		level_solid_map g;
		// A cell holds one word of bits per pixel row, with bit x for column x. For (-33, -64)
		// this sets bit 31 of row 0.
		g.edit(r.cell, [&r](solid_cell_value &c) { c.bits[size_t(r.offset.y)] |= 1u << r.offset.x; });
		EXPECT_TRUE(g.pixel(r.pixel.x, r.pixel.y)) << r.pixel;
		// The neighbour may fall in another cell: right of (-1, -1) is x = 0, in column 0, which
		// was not made and must read as empty.
		EXPECT_FALSE(g.pixel(r.pixel.x + 1, r.pixel.y)) << r.pixel;
		EXPECT_FALSE(g.pixel(r.pixel.x, r.pixel.y - 1)) << r.pixel;

		// A fresh level for each row, so that ground from an earlier row cannot answer for this
		// one.
		const level_ptr lvl = empty_level();
		lvl->add_solid(r.pixel.x, r.pixel.y, 1, 2, 3, "ice");
		const surface_info *info = nullptr;
		EXPECT_TRUE(lvl->solid(r.pixel.x, r.pixel.y, &info)) << r.pixel;
		EXPECT_EQ(*info->info, "ice");
		EXPECT_FALSE(lvl->solid(r.pixel.x - 1, r.pixel.y)) << r.pixel;
		EXPECT_TRUE(lvl->may_be_solid_in_rect(rect(r.pixel.x, r.pixel.y, 1, 1))) << r.pixel;
	}

	level_solid_map g;
	g.edit(point(0, 0), [](solid_cell_value &c) { c.make_all_solid(); });
	// Coordinates far outside the cells made so far are simply not solid; callers need no range
	// check.
	EXPECT_FALSE(g.pixel(1000000, 0));
	EXPECT_FALSE(g.pixel(0, -1000000));
	EXPECT_EQ(count_cells(g), 1);
	// Copying a grid does not carry its cells over: the copy starts empty.
	level_solid_map copy(g);
	EXPECT_EQ(count_cells(copy), 0);
	g.erase(point(0, 0));
	EXPECT_FALSE(g.pixel(5, 5));

	// Merging ORs the bits and keeps the larger surface values.
	level_solid_map a, b;
	a.edit(point(1, 1), [](solid_cell_value &c) {
		c.bits[0] = 1;
		c.info.friction = 7;
	});
	b.edit(point(0, 0), [](solid_cell_value &c) {
		c.bits[0] = 2;
		c.info.friction = 3;
	});
	// The offset is in cells: cell (0, 0) of b lands on cell (1, 1) of a. Bits 1 and 2 of row 0
	// thus become pixels 32 and 33, and the friction is the larger of 7 and 3.
	a.merge(b, 1, 1);
	EXPECT_TRUE(a.pixel(32, 32));
	EXPECT_TRUE(a.pixel(33, 32));
	EXPECT_EQ(a.get(point(1, 1))->info->friction, 7);
}

// Cells made in an order that grows the grid left, right, up and down in
// turn, with scattered pixels; every lookup, area query and walk agrees with
// a plain list of the pixels, and erasing and clearing leave nothing behind.
TEST(LevelSolidMap, GrowingEveryWayMatchesPlainPixels)
{
	level_solid_map g;
	std::set<point> pixels, cells;
	// A fixed seed makes the scattered pixels the same on every run.
	unsigned seed = 12345;
	const auto next = [&seed](int n) {
		seed = seed * 1103515245u + 12345u;
		// The low eight bits are dropped because they repeat quickly in this kind of generator.
		// The result lies in 0 to n - 1, so n must be positive.
		return int((seed >> 8) % unsigned(n));
	};
	const point order[] = {point(0, 0),  point(-3, 0), point(4, 0),  point(0, -5), point(0, 3),
	                       point(-9, 2), point(7, -4), point(2, -9), point(-1, 8), point(-20, -1)};
	for(const point &c : order) {
		cells.insert(c);
		// Six draws may hit the same pixel twice; the OR and the set both absorb that.
		g.edit(c, [&](solid_cell_value &cell) {
			for(int n = 0; n != 6; ++n) {
				const int ox = next(32), oy = next(32);
				cell.bits[size_t(oy)] |= 1u << ox;
				pixels.insert(point(c.x * 32 + ox, c.y * 32 + oy));
			}
		});
	}
	g.edit(point(5, 5), [](solid_cell_value &c) { c.make_all_solid(); });
	cells.insert(point(5, 5));
	g.edit(point(-6, -6), [](solid_cell_value &) {}); // an empty cell
	cells.insert(point(-6, -6));
	// The whole cell (5, 5) is not in the list of pixels, so its span, 5 * 32 = 160 up to but not
	// including 192, is tested on its own.
	const auto solid = [&pixels](int x, int y) {
		return pixels.count(point(x, y)) != 0 || (x >= 160 && x < 192 && y >= 160 && y < 192);
	};

	// The made cells reach from x = -640 to 255 and y = -288 to 287; the scan goes past them on
	// each side to catch pixels that leak outward.
	for(int y = -330; y < 300; ++y) {
		for(int x = -660; x < 260; ++x) {
			GTEST_ASSERT_EQ(g.pixel(x, y), solid(x, y)) << x << "," << y;
		}
	}
	for(int cy = -12; cy <= 12; ++cy) {
		for(int cx = -24; cx <= 12; ++cx) {
			EXPECT_EQ(g.get(point(cx, cy)) != nullptr, cells.count(point(cx, cy)) != 0) << cx << "," << cy;
		}
	}
	for(int n = 0; n != 3000; ++n) {
		// Mostly small rectangles with some wide ones. Zero widths and heights come up too, so
		// empty areas are compared as well.
		const rect r(next(900) - 660, next(640) - 330, next(3) == 0 ? next(300) : next(40),
		             next(5) == 0 ? 0 : next(40));
		// The slow answer, pixel by pixel. An empty rectangle never enters the loops and stays
		// false.
		bool any = false;
		for(int y = r.y(); y < r.y2() && !any; ++y) {
			for(int x = r.x(); x < r.x2() && !any; ++x) {
				any = solid(x, y);
			}
		}
		GTEST_ASSERT_EQ(g.any_pixel_in(r), any) << r;
		// The cells: from the first one, as many as the run from its offset
		// spans (an empty run inside a cell still spans it).
		const int x0 = r.x() >> 5, y0 = r.y() >> 5;
		// A run of 4 from offset 30 gives (30 + 4 + 31) / 32 = 2 columns. An empty run gives 1 at
		// offset 30 but 0 at offset 0, where it sits on the cell border.
		const int cols = ((r.x() & 31) + r.w() + 31) / 32, rows = ((r.y() & 31) + r.h() + 31) / 32;
		bool cell = false;
		for(const point &c : cells) {
			cell = cell || (c.x >= x0 && c.x < x0 + cols && c.y >= y0 && c.y < y0 + rows);
		}
		GTEST_ASSERT_EQ(g.any_cell_in_span(r), cell) << r;
	}
	// Walks: rows from 0 down then from -1 up, columns likewise.
	std::vector<point> walked, expected;
	g.for_each_cell([&walked](const point &p, const tile_solid_info &) { walked.push_back(p); });
	for(bool neg_row : {false, true}) {
		// Thirty steps each way are enough, as the farthest cell made is in column -20.
		for(int i = 0; i != 30; ++i) {
			const int cy = neg_row ? -1 - i : i;
			for(bool neg_col : {false, true}) {
				for(int j = 0; j != 30; ++j) {
					const point p(neg_col ? -1 - j : j, cy);
					if(cells.count(p)) {
						expected.push_back(p);
					}
				}
			}
		}
	}
	EXPECT_EQ(walked, expected);
	std::vector<point> in_area;
	// The bounds are first and last column, then first and last row, with both ends included. The
	// callback returns false to keep the walk going; here the order is plainly ascending, unlike
	// for_each_cell.
	g.any_cell_in(-9, 4, -5, 3, [&in_area](int cx, int cy, const tile_solid_info &) {
		in_area.push_back(point(cx, cy));
		return false;
	});
	std::vector<point> area_expected;
	for(int cy = -5; cy <= 3; ++cy) {
		for(int cx = -9; cx <= 4; ++cx) {
			if(cells.count(point(cx, cy))) {
				area_expected.push_back(point(cx, cy));
			}
		}
	}
	EXPECT_EQ(in_area, area_expected);

	for(const point &c : order) {
		g.erase(c);
	}
	g.erase(point(1000, -1000)); // never made
	// Left are the whole cell (5, 5) and the empty cell (-6, -6), which were not in the order
	// list.
	EXPECT_EQ(count_cells(g), 2);
	EXPECT_TRUE(g.any_pixel_in(rect(-1000, -1000, 2000, 2000))); // the whole cell stays
	// Cell (-6, -6) starts at pixel -192. It has no solid pixel but still exists, so the pixel
	// query and the cell query differ on it.
	EXPECT_FALSE(g.any_pixel_in(rect(-192, -192, 32, 32)));
	EXPECT_TRUE(g.any_cell_in_span(rect(-192, -192, 1, 1))); // and the empty one
	g.clear();
	EXPECT_EQ(count_cells(g), 0);
	EXPECT_FALSE(g.any_pixel_in(rect(-1000, -1000, 2000, 2000)));
	EXPECT_FALSE(g.any_cell_in_span(rect(-1000, -1000, 2000, 2000)));
	EXPECT_EQ(g.get(point(5, 5)), nullptr);
}

TEST(LevelSolidMap, StampChangesWithEveryChangeOfACell)
{
	// Each step either changes a cell (a fresh stamp, never one seen
	// before) or leaves every cell as it was (the same stamp).
	level_solid_map g, other;
	// Starting with the other grid's stamp also rules out that g ever takes on a stamp in use
	// there.
	std::set<uint64_t> seen{other.stamp()};
	uint64_t last = g.stamp();
	// The steps run in order on the same grid, each from the state the one before left behind: the
	// cell has to exist before erasing it counts as a change.
	const struct {
		const char *what;
		std::function<void()> step;
		bool changes;
	} steps[] = {
	    {"nothing", [] {}, false},
	    {"a cell made", [&] { g.edit(point(1, 2), [](solid_cell_value &c) { c.make_all_solid(); }); }, true},
	    {"a cell read", [&] { g.get(point(1, 2)); }, false},
	    {"a missing cell erased", [&] { g.erase(point(5, 5)); }, false},
	    {"the cell erased", [&] { g.erase(point(1, 2)); }, true},
	    {"the cell made again", [&] { g.edit(point(1, 2), [](solid_cell_value &c) { c.bits[0] = 1; }); }, true},
	    {"merged into another grid", [&] { other.merge(g, 0, 0); }, false},
	    {"cleared", [&] { g.clear(); }, true},
	};
	for(const auto &s : steps) {
		s.step();
		const uint64_t now = g.stamp();
		EXPECT_EQ(now != last, s.changes) << s.what;
		// Asking for the stamp must not itself count as a change.
		EXPECT_EQ(g.stamp(), now) << s.what;
		if(s.changes) {
			// The insertion fails if the stamp was seen before, so making the cell again may not
			// bring back an old stamp.
			EXPECT_TRUE(seen.insert(now).second) << s.what;
		}
		last = now;
	}
	EXPECT_NE(other.stamp(), g.stamp());
}

TEST(LevelSolidity, Queries)
{
	const level_ptr lvl = empty_level();
	lvl->add_solid_rect(0, 0, 64, 32, 5, 6, 2, "");
	EXPECT_TRUE(lvl->solid(63, 31));
	EXPECT_FALSE(lvl->solid(64, 0));
	// The area runs from (60, 30) to (69, 39) and only its corner overlaps the ground; one solid
	// pixel is enough.
	EXPECT_TRUE(lvl->solid(60, 30, 10, 10, nullptr));
	// A width of zero or less covers no pixel, so the answer is false even in the middle of solid
	// ground.
	EXPECT_FALSE(lvl->solid(10, 10, 0, 5));
	EXPECT_FALSE(lvl->solid(10, 10, -3, 5));
	EXPECT_TRUE(lvl->solid(rect(63, 31, 1, 1)));
	EXPECT_FALSE(lvl->solid(rect(64, 32, 10, 10)));
	EXPECT_FALSE(lvl->may_be_solid_in_rect(rect(64, 0, 0, 0)));
	// This query goes by cells, and an empty rectangle inside a cell still asks about that cell:
	// (31 + 0 + 31) / 32 = 1 column.
	EXPECT_TRUE(lvl->may_be_solid_in_rect(rect(63, 1, 0, 0)));
	EXPECT_TRUE(lvl->may_be_solid_in_rect(rect(-10, -10, 11, 11)));

	// Clearing part of a whole cell clears exactly those pixels.
	lvl->set_solid_area(rect(4, 4, 2, 3), false);
	for(int y = 0; y != 32; ++y) {
		for(int x = 0; x != 32; ++x) {
			EXPECT_EQ(lvl->solid(x, y), !(x >= 4 && x < 6 && y >= 4 && y < 7)) << x << "," << y;
		}
	}
	// The pixel lies in a cell that had no ground yet. The query still has to deliver a surface,
	// here with friction 0.
	lvl->set_solid_area(rect(200, 200, 1, 1), true);
	const surface_info *info = nullptr;
	EXPECT_TRUE(lvl->solid(200, 200, &info));
	EXPECT_EQ(info->friction, 0);
	lvl->set_solid_area(rect(200, 200, 1, 1), false);
	EXPECT_FALSE(lvl->solid(200, 200));
	EXPECT_TRUE(lvl->may_be_solid_in_rect(rect(200, 200, 1, 1))); // the empty cell stays

	// Standable ground that is not solid.
	lvl->add_standable(300, 300, 1, 1, 0, "");
	// Standable ground is kept apart from solid ground, so adding one must not answer for the
	// other.
	EXPECT_FALSE(lvl->solid(300, 300));
	EXPECT_TRUE(lvl->standable(300, 300));
	EXPECT_TRUE(lvl->standable(rect(299, 299, 2, 2)));
}

TEST(LevelSolidity, WholeRowsAndEmptyAreasAreExact)
{
	// Solid from -64 to 63 on rows 0..31, but for pixel (10, 5); one
	// standable pixel at (300, 300).
	const level_ptr lvl = empty_level();
	// The third and fourth numbers are the right and bottom ends, not a size, and are not
	// included: -64 to 64 is 128 pixels, four cells wide.
	lvl->add_solid_rect(-64, 0, 64, 32, 0, 0, 0, "");
	lvl->set_solid_area(rect(10, 5, 1, 1), false);
	lvl->add_standable(300, 300, 0, 0, 0, "");
	const struct {
		int x1, x2, y;
		bool solid;
	} rows[] = {
	    {-64, 64, 0, true}, {-64, 65, 0, false},    {-65, 0, 31, false}, {0, 32, 5, false},
	    {11, 40, 5, true},  {-3, 10, 5, true},      {5, 5, 0, false},    {0, 10, 32, false},
	    {0, 10, -1, false}, {299, 301, 300, false}, {31, 33, 31, true},
	};
	// A row runs from x1 up to but not including x2 and needs each pixel solid: -64 to 64 passes,
	// -64 to 65 fails on pixel 64. An empty run such as 5 to 5 counts as not solid.
	for(const auto &r : rows) {
		EXPECT_EQ(lvl->solid_row(r.x1, r.x2, r.y), r.solid) << r.x1 << ".." << r.x2 << " row " << r.y;
	}
	const struct {
		rect r;
		bool ground;
	} areas[] = {
	    {rect(10, 5, 1, 1), false},        {rect(9, 5, 3, 1), true},         {rect(64, 0, 10, 10), false},
	    {rect(300, 300, 1, 1), true},      {rect(-70, -5, 6, 40), false},    {rect(-70, -5, 7, 40), true},
	    {rect(-200, 0, 10, 10), false},    {rect(1000, 0, 10, 10), false},   {rect(-1, 31, 2, 2), true},
	    {rect(-100, 32, 500, 200), false}, {rect(-300, 290, 601, 20), true},
	};
	// One solid or standable pixel is enough, and the edge is exact: from x = -70 a width of 6
	// ends at -65 and misses, while a width of 7 reaches -64.
	for(const auto &a : areas) {
		EXPECT_EQ(lvl->may_be_ground_in_rect(a.r), a.ground) << a.r;
	}
	// Whole cells: any existing solid cell the rectangle touches counts,
	// left or right of column 0; the standable pixel's cell does not.
	const struct {
		rect r;
		bool cell;
	} cells[] = {
	    {rect(-200, 0, 10, 10), false}, {rect(-200, 0, 137, 1), true}, {rect(1000, 0, 10, 10), false},
	    {rect(60, 31, 10, 1), true},    {rect(64, 0, 10, 10), false},  {rect(-100, 32, 500, 200), false},
	};
	// A width of 137 from -200 ends at pixel -64, the first one of cell -2, so the rectangle just
	// touches ground left of column 0.
	for(const auto &c : cells) {
		EXPECT_EQ(lvl->may_be_solid_in_rect(c.r), c.cell) << c.r;
	}
}

// Regions are made of neighbouring cells, not of touching pixels.
TEST(LevelSolidity, SolidRegions)
{
	const level_ptr lvl = empty_level();
	lvl->add_solid_rect(0, 0, 32, 32, 0, 0, 0, "");
	lvl->add_solid(32, 0, 0, 0, 0, "");
	// Pixel (0, 63) is far from the ground that ends at y = 31, but its cell (0, 1) borders on
	// cell (0, 0), so they belong together. Pixel (96, 0) is in column 3, with column 2 missing in
	// between.
	lvl->add_solid(0, 63, 0, 0, 0, "");
	lvl->add_solid(96, 0, 0, 0, 0, ""); // not connected
	lvl->set_solid_area(rect(200, 0, 1, 1), false);
	// The region comes back ordered by x, then by y, whichever cell the search started from.
	const std::vector<point> l_shape{point(0, 0), point(0, 1), point(1, 0)};
	// The last two starting points are not solid pixels themselves; it is enough that their cell
	// holds one.
	for(const point &p : {point(5, 5), point(40, 10), point(1, 40)}) {
		EXPECT_EQ(lvl->solid_tile_region_at(p.x, p.y), l_shape) << p;
	}
	EXPECT_TRUE(lvl->solid_tile_region_at(200, 0).empty());
	EXPECT_TRUE(lvl->solid_tile_region_at(-500, 0).empty());
}

TEST(LevelSolidity, RefreshKeepsGroundOutsideTiles)
{
	// The corners are both included here: 0 to 99 on the single row 100.
	const level_ptr lvl = empty_level("solid_rect: {rect: [0, 100, 99, 100]}");
	lvl->set_solid_area(rect(500, 0, 2, 2), true);
	// A cleared pixel must survive the refresh too, although the level's own solid_rect would fill
	// it again.
	lvl->set_solid_area(rect(0, 100, 1, 1), false);
	lvl->add_solid(700, 0, 0, 0, 0, ""); // neither kind: gone after a refresh
	lvl->rebuild_tiles();
	EXPECT_TRUE(lvl->solid(99, 100));
	EXPECT_FALSE(lvl->solid(0, 100));
	EXPECT_TRUE(lvl->solid(501, 1));
	EXPECT_FALSE(lvl->solid(700, 0));

	lvl->add_solid(700, 0, 0, 0, 0, "");
	// Freezes are counted: two of them need two releases before tiles are rebuilt.
	lvl->freeze_rebuild_tiles(true);
	lvl->freeze_rebuild_tiles(true);
	// Asked for while frozen, this rebuild is put off. The pixel at (700, 0), which a rebuild
	// removes, shows when it really happens.
	lvl->rebuild_tiles();
	lvl->freeze_rebuild_tiles(false);
	EXPECT_TRUE(lvl->solid(700, 0));
	// The last release carries out the postponed rebuild without another call to rebuild_tiles.
	lvl->freeze_rebuild_tiles(false);
	EXPECT_FALSE(lvl->solid(700, 0));
}

class LevelTilesGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	level_object_ptr def(const std::string &keys)
	{
		return level_object_ptr(
		    new level_object(doc("{image: 'tile_fixtures/sheet64.png', tiles: '0', " + keys + "}")));
	}
	static level_tile place(const level_object_ptr &d, int x, int y, int zorder = 0, bool face_right = true)
	{
		level_tile t;
		t.x = x;
		t.y = y;
		t.zorder = t.layer_from = zorder;
		t.object = d.get();
		t.face_right = face_right;
		return t;
	}

	scoped_image_dir images_;
};

TEST_F(LevelTilesGl, TileSolidity)
{
	const level_object_ptr block = def("solid: true, damage: 5"), soft = def("solid: true, damage: 0, friction: 9"),
	                       ledge = def("solid: true, passthrough: true"), none = def("id: 'air'");
	const level_ptr lvl = empty_level();
	EXPECT_EQ(lvl->widest_tile(), 0);
	lvl->add_tile_solid(place(block, 0, 0, 999));
	// A zorder of 1000 gives no ground, while 999 still does.
	lvl->add_tile_solid(place(block, 64, 0, 1000));
	lvl->add_tile_solid(place(ledge, 128, 0));
	lvl->add_tile_solid(place(none, 192, 0));
	EXPECT_TRUE(lvl->solid(31, 31));
	EXPECT_FALSE(lvl->solid(64, 0));
	EXPECT_FALSE(lvl->solid(128, 0));
	EXPECT_TRUE(lvl->standable(128, 0));
	EXPECT_TRUE(lvl->standable(159, 0));
	// A passthrough tile can be stood on along its top row only, and is not solid anywhere along
	// it.
	EXPECT_FALSE(lvl->standable(128, 1));
	// A definition without solidity leaves not even an empty cell behind.
	EXPECT_FALSE(lvl->may_be_solid_in_rect(rect(192, 0, 32, 32)));
	EXPECT_EQ(lvl->widest_tile(), 32);
	EXPECT_EQ(lvl->highest_tile(), 32);

	// The smaller damage of two tiles in one cell; the last surface wins.
	lvl->add_tile_solid(place(soft, 0, 0));
	const surface_info *info = nullptr;
	EXPECT_TRUE(lvl->solid(0, 0, &info));
	EXPECT_EQ(info->damage, 0);
	EXPECT_EQ(info->friction, 9);
}

TEST_F(LevelTilesGl, ShapedTilesMatchTheirBitmaps)
{
	const level_object_ptr shapes[] = {
	    def("rect: [{x: 0, y: 0, w: 4, h: 32}]"),
	    def("solid_heights: [3, 10, 20, 31]"),
	    def("solid: 'diagonal'"),
	};
	// One spot lines up with the cells, the others make the tile straddle two or four of them,
	// with negative coordinates among them. Shifting a mask across cell borders is where bits
	// could get lost.
	const point places[] = {point(0, 0), point(16, 8), point(-20, -40), point(-32, 31)};
	for(const level_object_ptr &d : shapes) {
		for(const point &at : places) {
			for(bool right : {true, false}) {
				const level_ptr lvl = empty_level();
				lvl->add_tile_solid(place(d, at.x, at.y, 0, right));
				// One pixel beyond the 32 by 32 tile on each side, to catch ground that spills
				// over the edge.
				for(int r = -1; r != 33; ++r) {
					for(int c = -1; c != 33; ++c) {
						// Facing left mirrors the definition's columns.
						const bool want = d->is_solid(right ? c : 31 - c, r) && c >= 0 && c < 32;
						GTEST_ASSERT_EQ(lvl->solid(at.x + c, at.y + r), want)
						    << at << " right " << right << " at " << c << "," << r;
					}
				}
			}
		}
	}
	// The first shape is the four left columns; facing left, the four right.
	const level_ptr lvl = empty_level();
	lvl->add_tile_solid(place(shapes[0], 0, 0, 0, false));
	// Facing left, column 28 takes the definition's column 31 - 28 = 3, which is solid, and column
	// 3 takes column 28, which is not.
	EXPECT_TRUE(lvl->solid(28, 5));
	EXPECT_FALSE(lvl->solid(3, 5));
}

TEST_F(LevelTilesGl, TileLayers)
{
	tile_pattern_dir patterns;
	// The first row starts at x = -64 and steps by 32, so its three tiles stand at -64, -32 and 0.
	// The layers are given with the higher zorder first to show the sorting.
	const level_ptr lvl = empty_level("tile_map: [{x: -64, y: 0, zorder: 3, tiles: 'g,g,g', unique_tiles: 'g'}, "
	                                  "{x: 0, y: 0, zorder: -2, tiles: 'w', unique_tiles: 'w'}]");
	// Sorted by zorder, then y, then x.
	const std::vector<level_tile> &tiles = lvl->tiles();
	GTEST_ASSERT_FALSE(tiles.empty());
	for(size_t i = 1; i < tiles.size(); ++i) {
		const level_tile &a = tiles[i - 1], &b = tiles[i];
		EXPECT_TRUE(a.zorder < b.zorder || (a.zorder == b.zorder && (a.y < b.y || (a.y == b.y && a.x <= b.x))));
	}
	EXPECT_TRUE(lvl->layers().count(3));
	EXPECT_TRUE(lvl->layers().count(-2));

	const auto at = lvl->tiles_at(-1, 5);
	// Without this check an empty range would pass the loop below untested.
	GTEST_ASSERT_NE(at.first, at.second);
	for(auto i = at.first; i != at.second; ++i) {
		EXPECT_EQ(i->x, -32);
		EXPECT_EQ(i->y, 0);
	}
	EXPECT_EQ(lvl->tiles_at(500, 500).first, lvl->tiles_at(500, 500).second);

	const struct {
		int x1, y1, x2, y2;
		std::vector<std::string> ids;
	} rects[] = {
	    {0, 0, 0, 0, {"g"}},         {-32, 0, -32, 0, {"g"}},
	    {-1, 0, -33, 0, {"g", "g"}}, {-64, 0, 31, 32, {"g", "", "g", "", "g", ""}},
	    {40, 0, 40, 0, {""}},
	};
	// The corners may come in either order: -1 to -33 gives the tiles at -32 and -64. Results run
	// column by column, so for -64 to 31 and rows 0 to 32 each tile is followed by the place
	// beneath it.
	for(const auto &r : rects) {
		std::vector<std::string> ids;
		lvl->get_tile_rect(3, r.x1, r.y1, r.x2, r.y2, ids);
		EXPECT_EQ(ids, r.ids) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
	}
	std::vector<std::string> missing;
	// A layer that does not exist yields a single entry, however large the area.
	lvl->get_tile_rect(77, 0, 0, 100, 100, missing);
	EXPECT_EQ(missing, std::vector<std::string>{""});

	std::map<int, std::vector<std::string>> all;
	lvl->get_all_tile_rect(0, 0, 0, 0, all);
	EXPECT_EQ(all.size(), 2u);
	lvl->hide_tile_layer(-2, true);
	all.clear();
	// Neither layer has a tile at x = 64. Such layers are left out of the map, whereas
	// get_tile_rect still adds an entry for an empty place.
	lvl->get_all_tile_rect(64, 0, 64, 0, all);
	EXPECT_TRUE(all.empty());

	// Layers are written in zorder order and read back to the same tiles.
	const std::vector<variant> written = lvl->write()["tile_map"].as_list();
	GTEST_ASSERT_EQ(written.size(), 2u);
	EXPECT_EQ(written[0]["zorder"].as_int(), -2);
	EXPECT_EQ(written[1]["zorder"].as_int(), 3);
	// The level is built a second time from its own output, so writing must keep what is needed to
	// make the same tiles.
	const level again("again.cfg", lvl->write());
	EXPECT_EQ(again.tiles().size(), tiles.size());

	// A rebuild gives the same tiles.
	const size_t count = tiles.size();
	lvl->rebuild_tiles();
	EXPECT_EQ(lvl->tiles().size(), count);
}
} // namespace

// A large level keeps a handful of masks: cells with the same pixels share
// one, and a wholly solid or empty cell has none of its own.
TEST(LevelSolidMap, CellsWithTheSamePixelsShareOneMask)
{
	level_solid_map g;
	for(int x = 0; x != 4; ++x) {
		// The value 0x0f sets columns 0 to 3 of row 3, so (3, 3) is solid and (4, 3) is not.
		g.edit(point(x, 0), [](solid_cell_value &c) { c.bits[3] = 0x0f; });
	}
	g.edit(point(0, 1), [](solid_cell_value &c) { c.make_all_solid(); });
	g.edit(point(1, 1), [](solid_cell_value &c) { c.bits[3] = 0x0f; });
	// Filling the rows by hand must be recognised as wholly solid, just as with make_all_solid,
	// even though the cell had a mask of its own before.
	g.edit(point(1, 1), [](solid_cell_value &c) { c.bits.fill(~0u); });
	g.edit(point(2, 1), [](solid_cell_value &) {});
	for(int x = 1; x != 4; ++x) {
		EXPECT_EQ(g.get(point(x, 0))->bits, g.get(point(0, 0))->bits) << x;
	}
	EXPECT_TRUE(g.pixel(3, 3));
	EXPECT_FALSE(g.pixel(4, 3));
	EXPECT_EQ(g.get(point(0, 1))->bits, level_solid_map::full_bits());
	EXPECT_EQ(g.get(point(1, 1))->bits, level_solid_map::full_bits());
	EXPECT_TRUE(g.get(point(1, 1))->all_solid());
	EXPECT_EQ(g.get(point(2, 1))->bits, level_solid_map::empty_bits());
	EXPECT_FALSE(g.get(point(2, 1))->any_pixel());
	// Surfaces are shared apart from masks: these two cells differ in their pixels but have the
	// same surface.
	EXPECT_EQ(g.get(point(0, 0))->info, g.get(point(2, 1))->info);
}
