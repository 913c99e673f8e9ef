#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/asserts.hpp"
#include "tile_pattern_fixture.hpp"
#include "tiles/multi_tile_pattern.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
// The fixture's files, with multi.cfg for the tile type "m".
class MultiTilePatternGl : public ::testing::Test
{
protected:
	MultiTilePatternGl() { tile_map::init(json::parse("{m: 'multi.cfg'}")); }

	tile_pattern_dir dir_;
};

const char *const SHEET256 = "image: 'tile_fixtures/sheet256.png'";

multi_tile_pattern parse(const std::string &node)
{
	return multi_tile_pattern(json::parse(node), "m");
}

// The cell number of a definition's first image cell, or -1 without one.
int code_of(const mtp_tile &t)
{
	return t.object ? t.object->tiles()[0] : -1;
}

TEST_F(MultiTilePatternGl, RangesGenerateOneDefinitionPerCell)
{
	const multi_tile_pattern m =
	    parse(std::string("{id: 'r', pattern: 'a->ra, a->rb, a->rc\\na->rd, a->re, a->rf', rb: {id: 'hand_rb'}, "
	                      "range: [{from: 'ra', to: 'rf', tiles: '88', ") +
	          SHEET256 + "}, {from: 'ra', to: 'rc', tiles: '00', zorder: 5, " + SHEET256 + "}]}");
	GTEST_ASSERT_EQ(m.width(), 3);
	GTEST_ASSERT_EQ(m.height(), 2);
	// The first character steps per row, the second per column, 9 to a.
	const int codes[2][3] = {{0x88, 0x89, 0x8a}, {0x98, 0x99, 0x9a}};
	for(int y = 0; y != 2; ++y) {
		for(int x = 0; x != 3; ++x) {
			const std::vector<mtp_tile> &tiles = m.cell_at(x, y).tiles;
			// The zorder range queues a second tile in the cells of its row.
			GTEST_ASSERT_EQ(tiles.size(), y == 0 ? 2u : 1u) << x << "," << y;
			EXPECT_EQ(code_of(tiles[0]), codes[y][x]) << x << "," << y;
			EXPECT_EQ(tiles[0].zorder, INT_MIN);
			// The hand-written definition is merged into the generated one.
			EXPECT_EQ(tiles[0].object->id(), x == 1 && y == 0 ? "hand_rb" : "m");
			if(y == 0) {
				EXPECT_EQ(code_of(tiles[1]), x);
				EXPECT_EQ(tiles[1].zorder, 5);
			}
		}
	}

	// "from" right of "to" in a lower row: an empty rectangle.
	const multi_tile_pattern none = parse(std::string("{pattern: 'a->x1, a->x2\\na->x3, a->x4', range: {from: "
	                                                  "'x2', to: 'x3', tiles: '00', ") +
	                                      SHEET256 + "}}");
	for(int i = 0; i != 4; ++i) {
		EXPECT_EQ(code_of(none.cell_at(i % 2, i / 2).tiles[0]), -1) << i;
	}
	// A one-wide text may end in a line break: a last row of one empty cell.
	const multi_tile_pattern tall = parse("{pattern: 'a->x\\n'}");
	EXPECT_EQ(tall.width(), 1);
	EXPECT_EQ(tall.height(), 2);
	EXPECT_EQ(tall.cell_at(0, 1).regex, get_cached_regex(""));
	EXPECT_TRUE(tall.cell_at(0, 1).tiles.empty());
	EXPECT_EQ(code_of(tall.cell_at(0, 0).tiles[0]), -1);
}

TEST_F(MultiTilePatternGl, CheckOrder)
{
	struct row {
		const char *pattern;
		std::vector<std::tuple<int, int>> order; // x, skip
	};
	const row rows[] = {
	    // The longest run of one expression first.
	    {", a, a, b", {{2, 1}, {0, 0}, {1, 0}, {3, 0}}},
	    // Then, after two of the same, one that differs.
	    {"a, a, a, b", {{2, 2}, {3, 0}, {1, 1}, {0, 0}}},
	    // Never an empty-text cell first.
	    {", , a", {{2, 0}, {1, 1}, {0, 0}}},
	};
	for(const row &r : rows) {
		const multi_tile_pattern m = parse(std::string("{pattern: '") + r.pattern + "'}");
		std::vector<std::tuple<int, int>> order;
		for(const mtp_check &c : m.check_order()) {
			EXPECT_EQ(c.y, 0);
			order.emplace_back(c.x, c.skip);
		}
		EXPECT_EQ(order, r.order) << r.pattern;
	}
}

TEST_F(MultiTilePatternGl, BadPatternsAreRefused)
{
	struct row {
		std::string node;
		const char *message; // empty for the value type error
	};
	const std::string image = std::string(", ") + SHEET256;
	const row rows[] = {
	    {"{pattern: 'a,b\\nc'}", "Inconsistent multi_tile_pattern size in pattern a,b\nc"},
	    {"{pattern: 'a,b\\n'}", "Inconsistent multi_tile_pattern size in pattern a,b\n"},
	    {"{id: 'r', pattern: 'a->x', range: {to: 'x', tiles: '00'}}", "MTP r DOES NOT HAVE from SPECIFIED IN RANGE: {"},
	    {"{id: 'r', pattern: 'a->x', range: {from: 'x', tiles: '00'}}", "MTP r DOES NOT HAVE to SPECIFIED IN RANGE"},
	    {"{id: 'r', pattern: 'a->x, a->y', range: {from: 'x', to: 'y', tiles: '000'}}",
	     "In range for MTP r the tiles attribute is not in the correct format (000)"},
	    {"{id: 'r', pattern: 'a->x, a->x->y', range: {from: 'x', to: 'y', tiles: '00'}}",
	     "In multi_tile_pattern range specification for r the cell x is ambiguous since it appears multiple times"},
	    {"{id: 'r', pattern: 'a->x, a->y', range: {from: 'q', to: 'y', tiles: '00'}}",
	     "In multi_tile_pattern range specification for r the cell 'q' was not found"},
	    {"{id: 'r', pattern: 'a->x, a->y', range: {from: 'x', to: 'q', tiles: '00'}}",
	     "In multi_tile_pattern range specification for r the cell q was not found"},
	    {"{id: 'r', pattern: 'a->x, a->y', range: {from: 'y', to: 'x', tiles: '00'}}",
	     "In multi_tile_pattern range specification for r the cell x comes before the cell y"},
	    {"{id: 'r', pattern: 'a->x, a->y', x: {id: 'h'}, range: [{from: 'x', to: 'y', tiles: '00'" + image +
	         "}, {from: 'x', to: 'y', tiles: '00'" + image + "}]}",
	     "IN CALCULATING RANGE FOR MTP r TILE x APPEARS MULTIPLE TIMES"},
	    {"{pattern: 'a->x', x: {image: ''}}", "object node has no image\n{"},
	    // The text form of 0 has one character.
	    {"{id: 'r', pattern: 'a->x, a->y', range: {from: 'x', to: 'y', tiles: 0}}",
	     "In range for MTP r the tiles attribute is not in the correct format (0)"},
	    {"{pattern: 'a->x', x: {tiles: '00'}}", ""},
	    {"{pattern: 3}", ""},
	    {"{pattern: 'a', chance: 'often'}", ""},
	};
	assert_recover_scope scope;
	for(const row &r : rows) {
		try {
			parse(r.node);
			ADD_FAILURE() << "accepted " << r.node;
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find(r.message), std::string::npos) << r.node << "\n" << e.msg;
		}
	}
}

// The layer of text in every cell of rows rows of cols cells.
tile_map layer(const char *text, int cols, int rows, int zorder)
{
	std::string tiles;
	for(int j = 0; j != rows; ++j) {
		for(int c = 0; c != cols; ++c) {
			tiles += c ? "," : (j ? "\n" : "");
			tiles += text;
		}
	}
	return tile_map(json::parse("{unique_tiles: 'm', zorder: " + std::to_string(zorder) +
	                            ", tiles: " + variant(tiles).write_json() + "}"));
}

const multi_tile_pattern &pattern_named(const std::string &id)
{
	for(const multi_tile_pattern &m : multi_tile_pattern::get_all()) {
		if(m.id() == id) {
			return m;
		}
	}
	throw std::runtime_error("no multi-tile pattern " + id);
}

typedef std::tuple<int, int, int, std::string> placed; // column, row, zorder, id

std::vector<placed> placed_tiles(const tile_map &m)
{
	std::vector<level_tile> tiles;
	m.build_tiles(&tiles);
	std::vector<placed> out;
	for(const level_tile &t : tiles) {
		EXPECT_FALSE(t.face_right);
		out.emplace_back(t.x / 32, t.y / 32, t.zorder, t.object->id());
	}
	return out;
}

TEST_F(MultiTilePatternGl, ChanceComesFromThePositionNoise)
{
	struct row {
		const char *text; // h: chance 50, c: 100, z: 0
		int zorder;
		std::vector<int> columns; // of the top-left tiles
	};
	const row rows[] = {
	    {"h", 3, {0, 2, 6, 9, 11, 15, 18, 20, 22, 26, 29, 31, 33, 38}},
	    {"h", 4, {2, 6, 9, 11, 14, 19, 22, 24, 26, 29, 32, 34, 38}},
	    {"h", -3, {4, 8, 13, 15, 17, 19, 24, 27, 30, 34, 36}},
	    {"c", 3, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38}},
	    {"z", 3, {0}},
	    {"z", 7, {4}},
	    {"z", 4, {}},
	};
	for(const row &r : rows) {
		const tile_map m = layer(r.text, 40, 2, r.zorder);
		std::vector<level_tile> tiles;
		m.build_tiles(&tiles);
		// Placements never overlap, so every placement gives four tiles.
		EXPECT_EQ(tiles.size(), 4 * r.columns.size()) << r.text << " " << r.zorder;
		std::vector<int> columns;
		for(const level_tile &t : tiles) {
			EXPECT_EQ(t.zorder, r.zorder);
			EXPECT_FALSE(t.face_right);
			const int code = t.object->tiles()[0];
			// h1 is "+1" by hand; the ranges give 11, cell 17.
			if(t.y == 0 && (code == 1 || code == 17)) {
				columns.push_back(t.x / 32);
			}
		}
		EXPECT_EQ(columns, r.columns) << r.text << " " << r.zorder;
		// A second build of the same layer gives the same tiles.
		std::vector<level_tile> again;
		m.build_tiles(&again);
		GTEST_ASSERT_EQ(again.size(), tiles.size());
		for(size_t i = 0; i != tiles.size(); ++i) {
			EXPECT_EQ(again[i].object, tiles[i].object);
		}
	}

	// Each cell of a placement takes its own tile: 11, 12 over 21, 22.
	const tile_map m = layer("c", 2, 2, 3);
	std::vector<level_tile> tiles;
	m.build_tiles(&tiles);
	std::vector<std::tuple<int, int, int>> cells;
	for(const level_tile &t : tiles) {
		cells.emplace_back(t.x / 32, t.y / 32, t.object->tiles()[0]);
	}
	EXPECT_EQ(cells, (std::vector<std::tuple<int, int, int>>{{0, 0, 0x11}, {1, 0, 0x12}, {0, 1, 0x21}, {1, 1, 0x22}}));
}

TEST_F(MultiTilePatternGl, AlternativesAreChosenBySeed)
{
	// The first layer naming "m" loads the file.
	const tile_map row = layer("v", 12, 1, 3);
	const multi_tile_pattern &v = pattern_named("variants");
	GTEST_ASSERT_EQ(v.alternatives().size(), 2u);
	// The alternatives inherit the pattern text and the chance.
	EXPECT_EQ(v.alternatives()[1]->chance(), 100);
	EXPECT_EQ(v.alternatives()[1]->cell_at(0, 0).regex, get_cached_regex("v"));
	EXPECT_EQ(&v.choose_variant(2), &v);
	EXPECT_EQ(&v.choose_variant(3), v.alternatives()[0].get());
	EXPECT_EQ(&v.choose_variant(7), v.alternatives()[1].get());

	// Seed mod 3 along a row at zorder 3: 2 is the pattern itself.
	const char *const ids[] = {"v_alt0", "v_alt1", "v_self"};
	const int choices[] = {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0};
	std::vector<placed> expected;
	for(int c = 0; c != 12; ++c) {
		expected.emplace_back(c, 0, 3, ids[choices[c]]);
	}
	EXPECT_EQ(placed_tiles(row), expected);
}

TEST_F(MultiTilePatternGl, CoveredCellsAndOtherZorders)
{
	// o1 covers the o cells; "overlap" may lay its tile-less o cell over
	// them; "refused" would put tiles on covered cells.
	const tile_map op(json::parse("{unique_tiles: 'm', zorder: 3, tiles: 'o,p,o,p'}"));
	EXPECT_EQ(placed_tiles(op),
	          (std::vector<placed>{{0, 0, 3, "o1"}, {1, 0, 3, "p1"}, {2, 0, 3, "o1"}, {3, 0, 3, "p1"}}));

	// A tile of zorder 9 leaves its cell to the tile patterns in a layer of
	// zorder 3, and covers it in a layer of zorder 9. Extra tiles come first.
	EXPECT_EQ(placed_tiles(layer("y", 1, 1, 3)), (std::vector<placed>{{0, 0, 9, "yz"}, {0, 0, 3, "y_single"}}));
	EXPECT_EQ(placed_tiles(layer("y", 1, 1, 9)), (std::vector<placed>{{0, 0, 9, "yz"}}));
}

TEST_F(MultiTilePatternGl, InitForgetsThePatternsOfLiveLayers)
{
	const tile_map m = layer("c", 2, 2, 3);
	EXPECT_EQ(m.get_active_multi_patterns().size(), 1u);
	tile_map::init(json::parse("{m: 'multi.cfg'}"));
	EXPECT_TRUE(multi_tile_pattern::get_all().empty());
	// The layer renews its lists before it builds: no stale pattern is used.
	EXPECT_TRUE(placed_tiles(m).empty());
	EXPECT_TRUE(m.get_active_multi_patterns().empty());
}
} // namespace
