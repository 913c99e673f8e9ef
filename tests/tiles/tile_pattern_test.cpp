/*
 * Checks how tile pattern cells become pooled expressions, how a pattern's cell list turns into a
 * centre and neighbour offsets, and how pattern files are loaded. Expressions come from
 * get_cached_regex, so the tests can compare a pattern's expressions with a fresh lookup of the
 * same text. The loaded patterns and their generation counter are shared by the whole process. The
 * fixture therefore calls tile_map::init before each test that builds or loads patterns, and the
 * counter is compared with a value read inside the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/surface_palette.hpp"
#include "tile_pattern_fixture.hpp"
#include "tiles/tile_pattern.hpp"

namespace
{
TEST(TilePattern, PooledExpressionsMatchWholeTexts)
{
	struct row {
		const char *cell;
		const char *text;
		bool matches;
	};
	// A leading "!" negates the match of the rest against the whole text: "!w" accepts "ww", and
	// "!" alone accepts whatever is not empty.
	const row rows[] = {
	    {"", "", true},      {"", "g", false},      {"^$", "", true},       {"g", "g", true}, {"g", "gg", false},
	    {"g.*", "gw", true}, {"!w", "w", false},    {"!w", "ww", true},     {"!w", "", true}, {"!", "", false},
	    {"!", "abc", true},  {"[a-c]", "B", false}, {"(ab|c)", "ab", true}, {".*", "", true},
	};
	for(const row &r : rows) {
		EXPECT_EQ(regex_matches_cell(r.text, get_cached_regex(r.cell)), r.matches) << r.cell << " / " << r.text;
		// The second answer comes from the cache.
		EXPECT_EQ(regex_matches_cell(r.text, get_cached_regex(r.cell)), r.matches) << r.cell << " / " << r.text;
	}
	EXPECT_EQ(get_cached_regex("g"), get_cached_regex("g"));
	EXPECT_NE(get_cached_regex("w"), get_cached_regex("!w"));
	// Both accept just the empty text, yet they stay separate entries, which lets
	// KeysAndDefinitions tell a centre cell from a neighbour.
	EXPECT_NE(get_cached_regex(""), get_cached_regex("^$"));
	EXPECT_TRUE(get_cached_regex("!w").negated);
	EXPECT_THROW(get_cached_regex("(g"), invalid_tile_regex);
}

std::vector<std::pair<int, int>> offsets(const tile_pattern &p)
{
	std::vector<std::pair<int, int>> out;
	for(const neighbour_check &n : p.neighbours) {
		out.push_back({n.x, n.y});
	}
	return out;
}

// Expected offsets in reading order: cell i lies at column i % w and row i / w, shifted by (x0,
// y0), and the centre's index is skipped. With w 3, x0 -1 and y0 -2, cell 7 gives (1 - 1, 2 - 2) =
// (0, 0).
std::vector<std::pair<int, int>> grid_offsets(int w, int h, int x0, int y0, int skip)
{
	std::vector<std::pair<int, int>> out;
	for(int i = 0; i != w * h; ++i) {
		if(i != skip) {
			out.push_back({i % w + x0, i / w + y0});
		}
	}
	return out;
}

// Numbers the cells so that no two texts are equal and the centre's expression shows which cell
// was picked: cells(3, 1) gives "n0,c1,n2".
std::string cells(int n, int centre)
{
	std::string text;
	for(int i = 0; i != n; ++i) {
		text += (i ? "," : "") + std::string(i == centre ? "c" : "n") + std::to_string(i);
	}
	return text;
}

class TilePatternGl : public ::testing::Test
{
protected:
	// Built anew for each test, so a test starts with match.cfg indexed for "g" but no pattern
	// loaded.
	tile_pattern_dir dir_;
};

TEST_F(TilePatternGl, Geometry)
{
	struct row {
		int n;
		const char *width;
		int centre;
		std::vector<std::pair<int, int>> offsets;
	};
	const row rows[] = {
	    {9, "", 4, grid_offsets(3, 3, -1, -1, 4)},
	    {25, "", 12, grid_offsets(5, 5, -2, -2, 12)},
	    // Three wide, four high, the cell in the middle of the second row.
	    {12, "", 4, grid_offsets(3, 4, -1, -1, 4)},
	    // The general rule: centre cell 6 at offset (-1, 0); cell 7 tests the
	    // cell itself again.
	    {12, ", pattern_width: 3", 6, grid_offsets(3, 4, -1, -2, 6)},
	    {6, ", pattern_width: 2.5", 3, grid_offsets(2, 3, -1, -1, 3)},
	    {1, "", 0, {}},
	};
	for(const row &r : rows) {
		// The width text is spliced in right after the pattern's closing quote, so a row that sets
		// it must begin with a comma.
		const std::string node =
		    "{image: 'tile_fixtures/sheet64.png', tiles: '0', pattern: '" + cells(r.n, r.centre) + "'" + r.width + "}";
		const tile_pattern p(json::parse(node), "g");
		EXPECT_EQ(p.centre_regex, get_cached_regex("c" + std::to_string(r.centre))) << node;
		EXPECT_EQ(offsets(p), r.offsets) << node;
	}
}

TEST_F(TilePatternGl, KeysAndDefinitions)
{
	const tile_pattern p(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '0', pattern: ' , \\n', "
	                                 "variation: {image: 'tile_fixtures/sheet64.png', tiles: '+3'}, "
	                                 "tile: [{image: 'tile_fixtures/sheet64.png', tiles: '+4', zorder: 9}], "
	                                 "reverse: 'no', empty: 1, filter: ''}"),
	                     "g");
	// Two empty cells: the centre is the pooled "^$", the other cell the empty text.
	EXPECT_EQ(p.centre_regex, get_cached_regex("^$"));
	GTEST_ASSERT_EQ(p.neighbours.size(), 1u);
	EXPECT_EQ(p.neighbours[0].regex, get_cached_regex(""));
	EXPECT_TRUE(p.reverse); // not a bool: the default
	// Unlike the string given for reverse, the number 1 is taken as true.
	EXPECT_TRUE(p.empty);
	EXPECT_EQ(p.filter, nullptr);
	GTEST_ASSERT_EQ(p.variations.size(), 2u);
	// The pattern's own tile is variation 0; the listed ones follow, and without an id of their
	// own they take the tile type "g".
	EXPECT_EQ(p.variations[0], p.tile);
	EXPECT_EQ(p.variations[1]->id(), "g");
	EXPECT_EQ(p.variations[1]->tiles(), std::vector<int>{3});
	GTEST_ASSERT_EQ(p.added_tiles.size(), 1u);
	EXPECT_EQ(p.added_tiles[0].zorder, 9);
	EXPECT_EQ(p.tile->id(), "g");
}

TEST_F(TilePatternGl, BadPatternsAreRefused)
{
	// Makes failed validations throw, so it has to outlive the checks below.
	assert_recover_scope scope;
	EXPECT_THROW(tile_pattern(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '0', pattern: 'g,g', "
	                                      "pattern_width: 0}"),
	                          "g"),
	             validation_failure_exception);
	EXPECT_THROW(tile_pattern(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '0', pattern: 3}"), "g"),
	             validation_failure_exception);
	try {
		load_tile_pattern_file("bad_regex.cfg", "g");
		ADD_FAILURE() << "no error";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("data/tiles/bad_regex.cfg"), std::string::npos) << e.msg;
		EXPECT_NE(e.msg.find("'('"), std::string::npos) << e.msg;
	}
	// Marked as loaded: not read again until the next init.
	load_tile_pattern_file("bad_regex.cfg", "g");
}

TEST_F(TilePatternGl, FilesLoadOnceAndRaiseTheGeneration)
{
	EXPECT_EQ(tile_map::files_for_tile_type("g"), std::vector<std::string>{"match.cfg"});
	EXPECT_TRUE(tile_map::files_for_tile_type("w").empty());
	EXPECT_TRUE(tile_map::files_for_tile_type("none").empty());
	EXPECT_TRUE(all_tile_patterns().empty());

	// Earlier inits have already moved the counter, so only differences from here are meaningful.
	const int before = tile_patterns_generation();
	load_tile_pattern_file("match.cfg", "g");
	EXPECT_EQ(tile_patterns_generation(), before + 1);
	GTEST_ASSERT_EQ(all_tile_patterns().size(), 6u);
	// A file counts as loaded by its name, whatever tile type asks for it.
	load_tile_pattern_file("match.cfg", "w");
	EXPECT_EQ(tile_patterns_generation(), before + 1);
	EXPECT_EQ(all_tile_patterns()[0].tile->id(), "col0");
	// The file's palettes reach every definition it builds.
	EXPECT_EQ(all_tile_patterns()[3].added_tiles[1].object->palettes_recognized(), 1u << get_palette_id("swap"));

	tile_map::init(json::parse("{x: 'extra.cfg, , match.cfg'}"));
	EXPECT_EQ(tile_patterns_generation(), before + 2);
	EXPECT_TRUE(all_tile_patterns().empty());
	EXPECT_TRUE(tile_map::files_for_tile_type("g").empty());
	EXPECT_EQ(tile_map::files_for_tile_type("x"), (std::vector<std::string>{"extra.cfg", "match.cfg"}));
	tile_map::load_all();
	// One pattern from extra.cfg, then six from match.cfg, in the listed order; each file raises
	// the counter once, from before + 2 to before + 4.
	EXPECT_EQ(all_tile_patterns().size(), 7u);
	EXPECT_EQ(all_tile_patterns()[0].tile->id(), "extra");
	EXPECT_EQ(tile_patterns_generation(), before + 4);
}
} // namespace
