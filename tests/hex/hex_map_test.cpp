#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "hex/hex_fixture.hpp"
#include "hex/hex_map.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

namespace
{
using hex::hex_map;

using test_support::failure_of;

hex::hex_map_ptr read(const std::string &node)
{
	return new hex_map(json::parse(node, json::JSON_PARSE_PLAIN));
}

// Every row's codes, rows separated by '|'.
std::string rows_of(const hex_map &m)
{
	std::string out;
	for(const auto &row : m.tiles()) {
		if(&row != &m.tiles().front()) {
			out += "|";
		}
		for(const auto &cell : row) {
			out += (&cell == &row.front() ? "" : ",") + cell->type();
		}
	}
	return out;
}

// The invariant: the cell at (c, r) of the rows sits at (x + c, y + r).
void expect_cells_in_place(const hex_map &m)
{
	for(size_t r = 0; r != m.tiles().size(); ++r) {
		for(size_t c = 0; c != m.tiles()[r].size(); ++c) {
			EXPECT_EQ(m.tiles()[r][c]->x(), m.x() + int(c));
			EXPECT_EQ(m.tiles()[r][c]->y(), m.y() + int(r));
		}
	}
}

TEST(HexGeometry, PixelsCellsAndNeighbours)
{
	struct pixel_case {
		int px, py, cx, cy;
	};
	for(const pixel_case &c : std::vector<pixel_case>{{0, 0, -1, -1},
	                                                  {36, 36, 0, 0},
	                                                  {100, 10, 1, -1},
	                                                  {100, 60, 1, 0},
	                                                  {5, 70, -1, 0},
	                                                  {198, 216, 3, 2},
	                                                  {-1, -1, -1, -1},
	                                                  {-108, 36, -2, 0}}) {
		EXPECT_EQ(hex_map::pixel_to_tile_pos(c.px, c.py), point(c.cx, c.cy)) << c.px << "," << c.py;
		// The cell holds its own box's centre.
		const point corner = hex_map::tile_to_pixel_pos(c.cx, c.cy);
		EXPECT_EQ(hex_map::pixel_to_tile_pos(corner.x + 36, corner.y + 36), point(c.cx, c.cy));
	}
	EXPECT_EQ(hex_map::tile_to_pixel_pos(1, 0), point(54, 36));
	EXPECT_EQ(hex_map::tile_to_pixel_pos(-1, 0), point(-54, 36));
	EXPECT_EQ(hex_map::tile_to_pixel_pos(2, -1), point(108, -72));

	struct step {
		int x, y;
		hex::direction d;
		const char *name;
		int nx, ny;
	};
	for(const step &s : std::vector<step>{{2, 5, hex::NORTH, "n", 2, 4},
	                                      {2, 5, hex::NORTH_WEST, "northwest", 1, 4},
	                                      {2, 5, hex::SOUTH_WEST, "sw", 1, 5},
	                                      {3, 5, hex::NORTH_WEST, "north_west", 2, 5},
	                                      {3, 5, hex::SOUTH_WEST, "south_west", 2, 6},
	                                      {3, 5, hex::SOUTH_EAST, "se", 4, 6},
	                                      {-1, 0, hex::NORTH_EAST, "ne", 0, 0}}) {
		EXPECT_EQ(hex_map::loc_in_dir(s.x, s.y, s.d), point(s.nx, s.ny)) << s.name;
		EXPECT_EQ(hex_map::loc_in_dir(s.x, s.y, s.name), point(s.nx, s.ny)) << s.name;
	}
	EXPECT_NE(failure_of([] { hex_map::loc_in_dir(0, 0, "NE"); }).find("Unreognised direction NE"), std::string::npos);
	EXPECT_NE(failure_of([] { hex_map::loc_in_dir(0, 0, hex::direction(6)); }).find("Unrecognised direction: 6"),
	          std::string::npos);
}

TEST(HexMap, ReadsRowsOfCodes)
{
	struct read_case {
		const char *tiles;
		const char *rows;
		int width, height;
	};
	for(const read_case &c : std::vector<read_case>{{"a, b\\r\\n c,d", "a,b|c,d", 2, 2},
	                                                {"a,b,c\\nd\\n", "a,b,c|d", 3, 2},
	                                                {"a,,b", "a,,b", 3, 1},
	                                                {"\\n\\na", "||a", 1, 3},
	                                                {"", "", 0, 0}}) {
		const hex::hex_map_ptr m = read(std::string("{x: 2, y: -1, tiles: \"") + c.tiles + "\"}");
		EXPECT_EQ(rows_of(*m), c.rows) << c.tiles;
		EXPECT_EQ(m->width(), c.width) << c.tiles;
		EXPECT_EQ(m->height(), c.height) << c.tiles;
		expect_cells_in_place(*m);
	}
	const hex::hex_map_ptr m = read("{x: 2, y: -1, zorder: 4, tiles: 'a,b,c\\nd'}");
	EXPECT_EQ(m->zorder(), 4);
	EXPECT_EQ(m->get_tile_at(2, -1)->type(), "a");
	EXPECT_EQ(m->get_tile_code_from_pixel_pos(108 + 36, -72 + 36), "a");
	EXPECT_FALSE(m->get_tile_at(3, 0));
	EXPECT_EQ(m->get_tile_code_from_pixel_pos(1000, 1000), "");
	EXPECT_EQ(m->get_value("size"), json::parse("[3, 2]"));
	EXPECT_EQ(m->get_value("maplist"), json::parse("[['a', 'b', 'c'], ['d']]"));
	EXPECT_EQ(m->get_value("mapstring").as_string(), "a,b,c\nd\n");
	EXPECT_EQ(m->get_value("map")[1][0].as_callable(), m->get_tile_at(2, 0).get());
	EXPECT_EQ(hex_map().zorder(), -1000);
	EXPECT_NE(failure_of([] { read("{x: 'left', tiles: ''}"); }).find("type error"), std::string::npos);
}

TEST(HexMap, SetTileGrowsTheMapWithFillers)
{
	hex::hex_map_ptr m(new hex_map());
	EXPECT_TRUE(m->set_tile(198, 216, "Gg"));
	EXPECT_EQ(rows_of(*m), "||Xv,Xv,Xv,Gg");
	EXPECT_EQ(m->get_tile_at(3, 2)->type(), "Gg");
	EXPECT_FALSE(m->set_tile(198, 216, "Gg"));
	// The size stays as read.
	EXPECT_EQ(m->get_value("size"), json::parse("[0, 0]"));

	// From a map of two rows at (1, 1): new rows on top or below, fillers in
	// front of every row or behind a short one. Written and read back, every
	// cell stays where it was.
	struct growth {
		int x, y;
		const char *rows;
		int map_x, map_y;
	} cases[] = {
	    {1, 0, "n|a,b|c", 1, 0},    {1, 4, "a,b|c||n", 1, 1},   {-1, 1, "n,Xv,a,b|Xv,Xv,c", -1, 1},
	    {3, 2, "a,b|c,Xv,n", 1, 1}, {4, 1, "a,b,Xv,n|c", 1, 1}, {-1, -1, "n,Xv|Xv,Xv|Xv,Xv,a,b|Xv,Xv,c", -1, -1},
	    {2, 1, "a,n|c", 1, 1},
	};
	for(const growth &g : cases) {
		m = read("{x: 1, y: 1, tiles: 'a,b\\nc'}");
		const point at = hex_map::tile_to_pixel_pos(g.x, g.y);
		EXPECT_TRUE(m->set_tile(at.x + 36, at.y + 36, "n"));
		EXPECT_EQ(rows_of(*m), g.rows) << g.x << "," << g.y;
		EXPECT_EQ(point(m->x(), m->y()), point(g.map_x, g.map_y)) << g.x << "," << g.y;
		expect_cells_in_place(*m);
		const hex::hex_map_ptr back = read(m->write().write_json());
		EXPECT_EQ(rows_of(*back), g.rows) << g.x << "," << g.y;
		EXPECT_EQ(back->get_tile_at(g.x, g.y)->type(), "n");
		EXPECT_EQ(back->get_tile_at(1, 2)->type(), "c");
	}
	// A filler created with the code asked for still changed the map.
	const point below = hex_map::tile_to_pixel_pos(1, 3);
	EXPECT_TRUE(m->set_tile(below.x + 36, below.y + 36, "Xv"));
}

// A map is bounded as a tile layer is: its cells (an empty row counting as
// one) by --max-layer-tiles and its cells' coordinates by +/-2^24, refused
// when read before any cell is made, and never grown past either.
TEST(HexMap, BoundedLikeATileLayer)
{
	const uint64_t saved = preferences::max_layer_tiles();
	preferences::set_max_layer_tiles(6);
	const struct {
		const char *node;
		const char *error;
	} refused[] = {
	    {"{tiles: 'a,b,c\\nd,e,f\\ng'}", "Hex map too large: 7 cells, more than 6 (--max-layer-tiles)"},
	    {"{tiles: 'a\\n\\n\\n\\n\\n\\nb'}", "Hex map too large: 7 cells"},
	    {"{x: 2147483600, tiles: 'a'}", "Coordinate out of range: x is 2147483600, beyond +/-16777216"},
	    {"{y: -16777217, tiles: 'a'}", "Coordinate out of range: y is -16777217"},
	    {"{x: 16777216, tiles: 'a,b'}", "Hex map cells out of range: rows 0 to 0 and columns 16777216 to 16777217"},
	};
	for(const auto &c : refused) {
		const std::string failure = failure_of([&] { read(c.node); });
		EXPECT_NE(failure.find(c.error), std::string::npos) << c.node << "\n" << failure;
	}
	EXPECT_EQ(rows_of(*read("{x: 16777214, tiles: 'a,b\\nc,d,e\\n\\n'}")), "a,b|c,d,e");

	const hex::hex_map_ptr m = read("{tiles: 'a,b,c\\nd,e'}");
	const auto place = [&](int x, int y) {
		const point at = hex_map::tile_to_pixel_pos(x, y);
		return m->set_tile(at.x + 36, at.y + 36, "n");
	};
	testing::internal::CaptureStderr();
	EXPECT_TRUE(place(2, 1));
	EXPECT_FALSE(place(0, 2));
	EXPECT_FALSE(place(-1, 0));
	EXPECT_FALSE(m->set_tile(1 << 30, 0, "n"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(rows_of(*m), "a,b,c|d,e,n");
	EXPECT_NE(err.find("HEX MAP: no tile placed at cell (0, 2): the map would hold more than 6 cells"),
	          std::string::npos)
	    << err;
	EXPECT_NE(err.find("HEX MAP: no tile placed at cell (19884107, -1): beyond +/-16777216"), std::string::npos) << err;
	preferences::set_max_layer_tiles(saved);
}

// A code that names no tile type is reported once, with the first cell
// that has it.
TEST(HexMap, BuildReportsUnknownCodesWithTheirCell)
{
	test_support::hex_rules_scope rules;
	const hex::hex_map_ptr m = read("{x: 1, y: 2, tiles: 'Gg,bogus,Xv\\nbogus,zz,Ww\\nbogus,'}");
	testing::internal::CaptureStderr();
	m->build();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("HEX MAP: unknown tile id 'bogus' at cell (2, 2) and 2 more cells\n"), std::string::npos) << err;
	EXPECT_NE(err.find("HEX MAP: unknown tile id 'zz' at cell (2, 3)\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("'Gg'"), std::string::npos) << err;
	EXPECT_EQ(err.find("''"), std::string::npos) << err;
}

TEST(HexMap, WrittenNodeReadsBackInPlace)
{
	hex::hex_map_ptr m(new hex_map());
	m->set_zorder(7);
	m->set_tile(198, 216, "Gg");
	m->set_tile(36, 36, "Ww");
	const variant node = m->write();
	EXPECT_EQ(node, json::parse("{x: 0, y: 0, zorder: 7, tiles: 'Ww\\n\\nXv,Xv,Xv,Gg\\n'}"));
	// The empty row is kept, so the cell (3, 2) is still at (3, 2).
	const hex::hex_map_ptr back = read(node.write_json());
	EXPECT_EQ(back->write(), node);
	EXPECT_EQ(back->get_tile_at(3, 2)->type(), "Gg");
	EXPECT_EQ(back->zorder(), 7);
}

TEST(HexMap, BuildRunsEachRuleOverEveryCellInOrder)
{
	test_support::hex_rules_scope rules;
	// Water above grass: "shore" sees the neighbour's type only because
	// "base" ran over every cell first.
	const hex::hex_map_ptr m = read("{tiles: 'Ww,Gg\\nGg,Gg\\nbogus'}");
	m->build();
	const hex::hex_object_ptr shore = m->get_tile_at(0, 1), inland = m->get_tile_at(1, 1);
	EXPECT_EQ(shore->get_value("type").as_string(), "grass");
	ASSERT_EQ(shore->transitions().size(), 1u);
	EXPECT_EQ(shore->transitions()[0]->area(), rect(144, 0, 72, 72));
	EXPECT_TRUE(inland->transitions().empty());
	EXPECT_EQ(m->get_tile_at(0, 2)->get_value("type").as_string(), "void");
	EXPECT_EQ(m->get_tile_at(0, 2)->get_value("base_type").as_string(), "bogus");
	// Building again chooses the tiles anew and puts the overlays anew.
	m->build();
	EXPECT_EQ(shore->transitions().size(), 1u);
	EXPECT_TRUE(inland->transitions().empty());

	// The rules run in the file's order: with "shore" first, no cell has a
	// type yet when it first runs; on the second build the cells keep their
	// tiles of the first until "base" sets them again.
	rules.load("{rules: ['shore', 'base'], functions: \"def tile_for(code) get_tile(code)\", handlers: {"
	           "base: 'set(tile, tile_for(base_type))', shore: \"if(type = 'grass' and north and north.type = "
	           "'water', set(transitions, tile.transitions.water.n), null)\"}, tiles: {grass: {name: 'G', "
	           "editor_info: {name: 'G', image: '', group: 'g', type: 'Gg', rect: [0, 0, 71, 71]}, variations: "
	           "[{}], transitions: {water: {n: {}}}}, water: {name: 'W', editor_info: {name: 'W', image: '', "
	           "group: 'w', type: 'Ww', rect: [0, 0, 71, 71]}, variations: [{}]}}}");
	const hex::hex_map_ptr once = read("{tiles: 'Ww\\nGg'}");
	once->build();
	EXPECT_TRUE(once->get_tile_at(0, 1)->transitions().empty());
	once->build();
	EXPECT_EQ(once->get_tile_at(0, 1)->transitions().size(), 1u);
}
} // namespace
