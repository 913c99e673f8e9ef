#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"
#include "tile_pattern_fixture.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
std::vector<std::vector<std::string>> cells_of(const tile_map &m, int rows, int cols)
{
	std::vector<std::vector<std::string>> out(rows);
	for(int r = 0; r != rows; ++r) {
		for(int c = 0; c != cols; ++c) {
			out[r].push_back(m.cell_text_at(r, c));
		}
	}
	return out;
}

std::string written(const tile_map &m, const char *key)
{
	return m.write()[key].as_string();
}

TEST(TileMap, ReadAndWrite)
{
	struct row {
		const char *tiles;
		const char *written_tiles;
		const char *unique_tiles;
	};
	const row rows[] = {
	    {"", ",", ""},
	    {"a , b", "a,b", "a,b"},
	    {" a,b,\n\nc", "a,b\n,\nc", "a,b,c"},
	    {"a,b,,\n,,", "a,b\n,", ",a,b"},
	    {"a,,,", "a,", ",a"},
	    {",", ",", ""},
	    {"ab,b", "ab,b", "b,ab"},
	    {"x\n,,b", "x\n,,b", ",b,x"},
	};
	for(const row &r : rows) {
		const tile_map m(json::parse(std::string("{tiles: ") + variant(r.tiles).write_json() + "}"));
		EXPECT_EQ(written(m, "tiles"), r.written_tiles) << r.tiles;
		EXPECT_EQ(written(m, "unique_tiles"), r.unique_tiles) << r.tiles;
		EXPECT_EQ(written(m, "variations"), "") << r.tiles;
		// What is written reads back as the same layer.
		const tile_map again(m.write());
		EXPECT_EQ(written(again, "tiles"), r.written_tiles) << r.tiles;
	}
	const tile_map three(json::parse("{tiles: 'a,b,\\n\\nc'}"));
	EXPECT_EQ(cells_of(three, 3, 3),
	          (std::vector<std::vector<std::string>>{{"a", "b", ""}, {"", "", ""}, {"c", "", ""}}));

	const tile_map placed(json::parse("{tiles: 'a', x: 64, y: -32.7, x_speed: 50, y_speed: true, zorder: 3}"));
	EXPECT_EQ(placed.write(), json::parse("{tiles: 'a', unique_tiles: 'a', variations: '', x: 64, x_speed: 50, "
	                                      "y: -32, y_speed: 1, zorder: 3}"));
	EXPECT_EQ(placed.get_tile_from_pixel_pos(64 + 31, -32), std::string("a"));
	EXPECT_EQ(placed.get_tile_from_pixel_pos(64 + 32, -32), std::string(""));
	EXPECT_TRUE(placed.get_value("tiles").is_null());

	const tile_map empty;
	EXPECT_EQ(empty.write(), json::parse("{tiles: '', unique_tiles: '', variations: '', x: 0, x_speed: 100, y: 0, "
	                                     "y_speed: 100, zorder: 0}"));

	assert_recover_scope scope;
	for(const char *bad :
	    {"{}", "{tiles: 3}", "{tiles: 'abcd'}", "{tiles: 'a', x: 'x'}", "{tiles: 'a', y: -2147483648}",
	     "{tiles: 'a', "
	     "unique_tiles: 3}"}) {
		const size_t live = live_tile_maps().size();
		EXPECT_THROW(tile_map(json::parse(bad)), validation_failure_exception) << bad;
		// A layer that failed to read is not left registered.
		EXPECT_EQ(live_tile_maps().size(), live) << bad;
	}
}

// A layer's cells are bounded by a preference: at the bound it loads, one
// past it (a cell or an empty row) it is refused with the document's place.
TEST(TileMap, CellsBeyondTheBoundAreRefused)
{
	const uint64_t saved = preferences::max_layer_tiles();
	preferences::set_max_layer_tiles(6);
	const struct {
		const char *tiles;
		bool refused;
	} rows[] = {
	    {"a,b,c\nd,e,f", false}, {"a,b,c\nd,e,f,g", true}, {"a,b,c,d,e,f,g", true},
	    {"\n\n\n\n\n\n", true},  {"\n\n\n\n\n", false},
	};
	assert_recover_scope scope;
	for(const auto &r : rows) {
		const variant node = json::parse(std::string("{tiles: ") + variant(r.tiles).write_json() + "}");
		if(!r.refused) {
			EXPECT_NO_THROW(tile_map{node}) << r.tiles;
			continue;
		}
		try {
			tile_map{node};
			ADD_FAILURE() << r.tiles;
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find("Tile layer too large: more than 6 cells (--max-layer-tiles)"), std::string::npos)
			    << e.msg;
		}
	}
	preferences::set_max_layer_tiles(saved);
	EXPECT_EQ(uint64_t(1) << 20, saved);
}

TEST(TileMap, SetTile)
{
	tile_map m(json::parse("{tiles: 'a,b\\nc', x: 0, y: 0}"));
	EXPECT_TRUE(m.set_tile(-64, 0, "abcd"));
	EXPECT_EQ(m.x(), -64);
	EXPECT_EQ(written(m, "tiles"), "abc,,a,b\n,,c");
	EXPECT_FALSE(m.set_tile(-64, 0, "abc"));
	EXPECT_TRUE(m.set_tile(-32, -64, "d"));
	EXPECT_EQ(m.y(), -64);
	EXPECT_EQ(written(m, "tiles"), ",d\n,\nabc,,a,b\n,,c");
	// Nothing to clear left of or above the grid.
	EXPECT_FALSE(m.set_tile(-96, 0, ""));
	EXPECT_FALSE(m.set_tile(0, -96, ""));
	EXPECT_TRUE(m.set_tile(0, 0, ""));
	EXPECT_FALSE(m.set_tile(0, 0, ""));
	EXPECT_TRUE(m.set_tile(64, 128, "e"));
	EXPECT_EQ(written(m, "tiles"), ",d\n,\nabc,,,b\n,,c\n,\n,\n,,,,e");
	EXPECT_EQ(written(m, "unique_tiles"), ",b,c,d,e,abc");
}

TEST(TileMap, VariationsReadBackAndMoveWithTheirCells)
{
	tile_map m(json::parse("{tiles: 'a,b\\nc', variations: '\\n0,2\\n,'}"));
	EXPECT_EQ(m.variation_at(1, 0), 2);
	EXPECT_EQ(m.variation_at(0, 1), 0);
	EXPECT_EQ(written(m, "variations"), "\n0,2\n,");
	m.set_tile(-32, -32, "d");
	EXPECT_EQ(m.variation_at(2, 1), 2);
	EXPECT_EQ(written(m, "variations"), "\n,\n0,0,2\n,");
	// A changed cell forgets its variation.
	m.set_tile(32, 0, "z");
	EXPECT_EQ(m.variation_at(2, 1), 0);
}

// The 5 x 5 grid the pattern file match.cfg is matched on (. is empty):
//   . . . . .
//   . w g . .
//   . . g w r
//   g . g . .
//   . . . . .
const char *const GRID = "{tiles: '\\n,w,g\\n,,g,w,r\\ng,,g', unique_tiles: 'g,w,r', x: 64, y: -32, zorder: 3}";

class TileMapGl : public ::testing::Test
{
protected:
	tile_pattern_dir dir_;
};

TEST_F(TileMapGl, FindMatchingPattern)
{
	const tile_map m(json::parse(GRID));
	struct row {
		int col, row;
		const char *pattern; // the id of its tile; null for none
		bool mirrored;
	};
	const row rows[] = {
	    {0, 3, "col0", false},  {2, 1, "shore", false},     {2, 2, "shore", true},      {2, 3, "any", false},
	    {1, 1, "any", false},   {3, 2, "any", false},       {4, 2, nullptr, false},     {2, 4, "under", false},
	    {0, 4, "under", false}, {1, 2, "left_edge", false}, {1, 3, "left_edge", false}, {-1, 3, "left_edge", false},
	    {4, 4, nullptr, false}, {3, 1, nullptr, false},     {1, 0, nullptr, false},     {3, 3, nullptr, false},
	};
	pattern_candidate_cache cache;
	for(const row &r : rows) {
		bool mirrored = !r.mirrored;
		const tile_pattern *p = m.find_matching_pattern(r.col, r.row, cache, &mirrored);
		if(!r.pattern) {
			EXPECT_EQ(p, nullptr) << r.col << "," << r.row << ": " << p->tile->id();
			continue;
		}
		GTEST_ASSERT_NE(p, nullptr) << r.col << "," << r.row;
		EXPECT_EQ(p->tile->id(), r.pattern) << r.col << "," << r.row;
		EXPECT_EQ(mirrored, r.mirrored) << r.col << "," << r.row;
	}
	// Only the patterns some text of the layer can satisfy are tried.
	EXPECT_EQ(m.get_active_patterns().size(), 6u);
	const tile_map only_w(json::parse("{tiles: 'w', unique_tiles: 'g'}"));
	// Every pattern but the catch-all needs a g or an r.
	GTEST_ASSERT_EQ(only_w.get_active_patterns().size(), 1u);
	EXPECT_EQ(only_w.get_active_patterns()[0]->tile->id(), "any");
}

typedef std::tuple<int, int, int, std::string, bool> placed;

std::vector<placed> placed_tiles(const tile_map &m, const rect *r = nullptr)
{
	std::vector<level_tile> tiles;
	m.build_tiles(&tiles, r);
	std::vector<placed> out;
	for(const level_tile &t : tiles) {
		EXPECT_EQ(t.layer_from, 3);
		EXPECT_FALSE(t.draw_disabled);
		out.emplace_back(t.x, t.y, t.zorder, t.object->id(), t.face_right);
	}
	return out;
}

TEST_F(TileMapGl, BuildTiles)
{
	const tile_map m(json::parse(GRID));
	// Cell (c, j) lies at (64 + 32c, -32 + 32j).
	const auto at = [](int c, int j, int z, const char *id, bool face_right) {
		return placed(64 + 32 * c, -32 + 32 * j, z, id, face_right);
	};
	const std::vector<placed> expected = {
	    at(1, 1, 3, "any", false),        at(1, 1, 7, "top", false),       at(1, 1, 3, "flipped", true),
	    at(2, 1, 3, "shore", false),      at(1, 2, 3, "left_edge", false), at(2, 2, 3, "shore", true),
	    at(3, 2, 3, "any", false),        at(3, 2, 7, "top", false),       at(3, 2, 3, "flipped", true),
	    at(-1, 3, 3, "left_edge", false), at(0, 3, 3, "col0", false),      at(1, 3, 3, "left_edge", false),
	    at(2, 3, 3, "any", false),        at(2, 3, 7, "top", false),       at(2, 3, 3, "flipped", true),
	    at(0, 4, 3, "under", false),      at(2, 4, 3, "under", false),
	};
	EXPECT_EQ(placed_tiles(m), expected);

	// The rows and columns a rectangle touches, its far edges included.
	const rect area(64 + 64, -32 + 64, 32, 32);
	const std::vector<placed> in_area = {
	    at(2, 2, 3, "shore", true),   at(3, 2, 3, "any", false), at(3, 2, 7, "top", false),
	    at(3, 2, 3, "flipped", true), at(2, 3, 3, "any", false), at(2, 3, 7, "top", false),
	    at(2, 3, 3, "flipped", true),
	};
	EXPECT_EQ(placed_tiles(m, &area), in_area);
}

TEST_F(TileMapGl, Variations)
{
	tile_map m(json::parse(GRID));
	// Level tile coordinates: the layer starts at tile (2, -1).
	EXPECT_EQ(m.num_variations_at(2 + 2, -1 + 1), 3);
	EXPECT_EQ(m.num_variations_at(2 + 1, -1 + 1), 1);
	EXPECT_EQ(m.num_variations_at(2 + 4, -1 + 4), 0);
	std::vector<int> seen;
	for(int i = 0; i != 3; ++i) {
		m.flip_variation(4, 0, -1);
		seen.push_back(m.variation_at(2, 1));
	}
	EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
	m.flip_variation(4, 0, 4);
	EXPECT_EQ(m.variation_at(2, 1), 1);
	std::vector<level_tile> tiles;
	m.build_tiles(&tiles);
	EXPECT_EQ(tiles[3].object->id(), "shore2");
	EXPECT_EQ(written(m, "variations"), "\n,\n0,0,1");
	// A single variation, or the ring above and left of the grid: nothing.
	m.flip_variation(3, 0, 1);
	m.flip_variation(2 - 1, -1 + 3, 1);
	EXPECT_EQ(written(m, "variations"), "\n,\n0,0,1");

	// A stored index beyond the pattern's variations draws the first.
	const tile_map big(json::parse(std::string(GRID).replace(1, 0, "variations: '\\n\\n0,0,9', ")));
	tiles.clear();
	big.build_tiles(&tiles);
	EXPECT_EQ(tiles[3].object->id(), "shore");
}

TEST_F(TileMapGl, LayersShareLoadedPatterns)
{
	const tile_map a(json::parse(GRID));
	const int generation = tile_patterns_generation();
	const tile_map b(json::parse("{tiles: 'g,x', unique_tiles: 'g,x'}"));
	EXPECT_EQ(tile_patterns_generation(), generation);
	EXPECT_EQ(a.get_active_patterns()[0], b.get_active_patterns()[0]);
	EXPECT_EQ(b.get_active_patterns().size(), 4u); // col0, any, under, left_edge

	// A second file for "g" moves the counter; layers renew their lists.
	load_tile_pattern_file("extra.cfg", "g");
	EXPECT_EQ(tile_patterns_generation(), generation + 1);
	EXPECT_EQ(b.get_active_patterns().size(), 5u);
	EXPECT_EQ(b.get_active_patterns().back()->tile->id(), "extra");

	// After init no pattern is left, and no build uses the old ones.
	tile_map::init(json::parse("{g: 'match.cfg'}"));
	std::vector<level_tile> tiles;
	a.build_tiles(&tiles);
	EXPECT_TRUE(tiles.empty());
	EXPECT_TRUE(a.get_active_patterns().empty());

	// The reload: every live layer is written and read back under the new index.
	tile_map::prepare_rebuild_all();
	tile_map::rebuild_all();
	a.build_tiles(&tiles);
	EXPECT_EQ(tiles.size(), 17u);
}

TEST_F(TileMapGl, NewTextsRefreshTheActivePatterns)
{
	tile_map m;
	EXPECT_TRUE(m.get_active_patterns().empty());
	load_tile_pattern_file("match.cfg", "g");
	// The empty text alone satisfies no pattern: each needs a g, w or r.
	EXPECT_TRUE(m.get_active_patterns().empty());
	m.set_tile(0, 0, "g");
	EXPECT_EQ(m.get_active_patterns().size(), 4u);
	std::vector<level_tile> tiles;
	m.build_tiles(&tiles);
	GTEST_ASSERT_EQ(tiles.size(), 3u);
	EXPECT_EQ(tiles[0].object->id(), "left_edge");
}
} // namespace

namespace
{
TEST_F(TileMapGl, WorkerBuildsWhileTheMainThreadReloads)
{
	const tile_map layer(json::parse(GRID));
	std::atomic<bool> done{false};
	std::atomic<int> builds{0}, wrong{0};
	// The background rebuild's way: a private copy built on a worker thread.
	threading::thread worker([&] {
		while(!done) {
			const tile_map copy(layer);
			std::vector<level_tile> tiles;
			copy.build_tiles(&tiles);
			// Either no patterns (between init and load) or the whole set.
			if(!tiles.empty() && tiles.size() != 17) {
				++wrong;
			}
			++builds;
		}
	});
	for(int i = 0; i < 20 || builds < 20; ++i) {
		tile_map::init(json::parse("{g: 'match.cfg'}"));
		load_tile_pattern_file("match.cfg", "g");
		regex_matches_cell("w", get_cached_regex("w" + std::to_string(i % 5)));
	}
	done = true;
	worker.join();
	EXPECT_EQ(wrong, 0);
}
} // namespace
