/*
 * Checks how a level object is built from a JSON node and what it then reports: tile index text,
 * the solid shape pixel by pixel, tile numbers, surface keys and palettes. In a typical case
 * with_image() completes a fragment of keys to a node, make() parses it and constructs the object,
 * and its getters are compared with a table row. Those tests use the LevelObjectGl fixture,
 * because construction loads a texture. The palette choice and the texture depth are shared state,
 * so the tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "support/failure_message.hpp"
#include "testing/unit_test.hpp"
#include "tiles/level_object.hpp"
#include "values/json_parser.hpp"

namespace
{
level_object_ptr make(const std::string &node_text, const char *default_id = nullptr)
{
	return level_object_ptr(new level_object(json::parse(node_text), default_id));
}

// Supplies the two keys a definition is refused without, so a table row names just the keys under
// test. Empty keys add no comma.
std::string with_image(const std::string &keys)
{
	return "{image: 'tile_fixtures/sheet64.png', tiles: '0'" + (keys.empty() ? "" : ", " + keys) + "}";
}

std::string index_text(int n)
{
	// Three digits and the terminating null, which the conversion to std::string on return needs.
	char buf[4];
	write_tile_index(n, buf);
	return buf;
}

TEST(TileIndex, WritesAndReadsThreeCharacters)
{
	// Base 64, highest digit first: O is 24, so 4 * 4096 + 24 * 64 + 0 = 17920.
	EXPECT_EQ(read_tile_index("4O0"), 17920);
	EXPECT_EQ(index_text(read_tile_index("4O0")), "4O0");
	// Negative numbers are written as zero, and numbers past 64 * 64 * 64 - 1 = 262143 keep their
	// low three digits.
	const std::pair<int, const char *> rows[] = {
	    {0, "000"}, {-5, "000"}, {63, "00!"}, {64, "010"}, {262143, "!!!"}, {262144 + 5, "005"},
	};
	for(const auto &r : rows) {
		EXPECT_EQ(index_text(r.first), r.second) << r.first;
	}
	EXPECT_EQ(read_tile_index("0?1"), 1); // outside the alphabet: 0
}

// gtest constructs a new fixture for each test, so dir_ exists before SetUp() runs and lasts until
// the test body is done.
class LevelObjectGl : public ::testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir dir_;
};

TEST_F(LevelObjectGl, Solidity)
{
	using shape = std::function<bool(int, int)>;
	struct row {
		const char *keys;
		shape solid;
		bool all_solid;
	};
	const shape none = [](int, int) { return false; };
	const shape whole = [](int, int) { return true; };
	// Heights count up from the bottom and share the 32 columns evenly. With [4, 32] columns 0 to
	// 15 are solid from y = 32 - 4 = 28; with [1, 2, 3] column 10 takes the first height (30 / 32
	// = 0) and column 11 the second (33 / 32 = 1). passthrough keeps the topmost solid pixel of a
	// column, so y >= x becomes y == x.
	const row rows[] = {
	    {"", none, false},
	    {"solid: 'no'", none, false},
	    {"solid: false", none, false},
	    {"solid: 'yes'", whole, true},
	    {"solid: true", whole, true},
	    // Flat first; the diagonal then adds nothing.
	    {"solid: 'diagonal,flat'", whole, false},
	    {"solid: true, passthrough: true", [](int, int y) { return y == 0; }, false},
	    {"solid: 'flat', passthrough: 'x'", [](int, int y) { return y == 0; }, false},
	    {"solid: ' diagonal , ,'", [](int x, int y) { return y >= x; }, false},
	    {"solid: 'diagonal', passthrough: true", [](int x, int y) { return y == x; }, false},
	    {"solid: 'upward_reverse_diagonal'", [](int x, int y) { return y <= 31 - x; }, false},
	    {"solid: 'quarter_diagonal_lower'", [](int x, int y) { return y >= x / 2 + 16; }, false},
	    {"solid: 'reverse_quarter_diagonal_lower'", [](int x, int y) { return y >= 32 - x / 2; }, false},
	    {"solid: 'reverse_quarter_diagonal_upper', passthrough: 1", [](int x, int y) { return y == 15 - x / 2; },
	     false},
	    {"solid: 'diagonal,reverse_diagonal'", [](int x, int y) { return y >= x || y >= 31 - x; }, false},
	    {"solid_heights: [4, 32]", [](int x, int y) { return x < 16 ? y >= 28 : true; }, false},
	    {"solid_heights: [1, 2, 3]", [](int x, int y) { return y >= 32 - (x * 3 / 32 + 1); }, false},
	    // Heights beyond a column are clamped to it.
	    {"solid_heights: [40, -3]", [](int x, int) { return x < 16; }, false},
	    {"solid_heights: []", none, false},
	    {"rect: [{x: 30, y: 29, w: 5, h: 2}, {x: -2, y: -1, w: 3, h: 2}]",
	     [](int x, int y) { return (x >= 30 && (y == 29 || y == 30)) || (x == 0 && y == 0); }, false},
	    {"rect: [{x: 4, y: 4, w: -3, h: 5}, {x: 4, y: 4, w: 0, h: 5}]", none, false},
	    {"solid_map: 'tile_fixtures/alpha_solid.png'", [](int x, int y) { return x == y; }, false},
	    {"solid_map: 'tile_fixtures/alpha_narrow.png'", [](int x, int y) { return y < 2 && x % 2 == 1; }, false},
	    {"solid_map: 'tile_fixtures/alpha_narrow.png', solid_heights: [1]",
	     [](int x, int y) { return (y < 2 && x % 2 == 1) || y == 31; }, false},
	};
	for(const row &r : rows) {
		const level_object_ptr obj = make(with_image(r.keys));
		EXPECT_EQ(obj->all_solid(), r.all_solid) << r.keys;
		int wrong = 0;
		for(int y = 0; y != 32; ++y) {
			for(int x = 0; x != 32; ++x) {
				if(obj->is_solid(x, y) != r.solid(x, y)) {
					// Names at most three pixels per row, since a wrong shape can differ in
					// hundreds; one report already fails the test.
					if(wrong++ < 3) {
						ADD_FAILURE() << r.keys << ": pixel " << x << "," << y;
					}
				}
			}
		}
		EXPECT_FALSE(obj->is_solid(32, 0)) << r.keys;
		EXPECT_FALSE(obj->is_solid(-1, 5)) << r.keys;
		EXPECT_FALSE(obj->is_solid(0, 32)) << r.keys;
	}
}

TEST_F(LevelObjectGl, TilesInTheImageRadix)
{
	struct row {
		const char *image;
		const char *tiles;
		std::vector<int> expected;
	};
	// A plain number is read in a base that depends on the image. For sheet64.png it is 4: '12' is
	// 1 * 4 + 2 = 6, and '13x' stops at the x with 1 * 4 + 3 = 7. A plus sign means decimal, so
	// '+17' stays 17. A digit too large for the base, such as '5' here, gives 0.
	const row rows[] = {
	    {"sheet64.png", "'3|+17| 12 '", {3, 17, 6}},
	    {"sheet64.png", "'5'", {0}},
	    {"sheet64.png", "''", {0}},
	    {"sheet64.png", "'||'", {0}},
	    {"sheet64.png", "3", {3}},
	    {"sheet64.png", "7", {0}},
	    {"sheet64.png", "'13x'", {7}},
	    {"wide64x32.png", "'10|+300'", {4, 300}},
	    {"sheet16.png", "'3|2|+2'", {0, 0, 2}},
	    {"odd20x16.png", "'+5'", {5}},
	};
	for(const row &r : rows) {
		const level_object_ptr obj =
		    make(std::string("{image: 'tile_fixtures/") + r.image + "', tiles: " + r.tiles + "}");
		EXPECT_EQ(obj->tiles(), r.expected) << r.image << " " << r.tiles;
	}
	assert_recover_scope scope;
	EXPECT_THROW(make("{image: 'tile_fixtures/odd20x16.png', tiles: '1'}"), validation_failure_exception);
	EXPECT_THROW(make("{image: 'tile_fixtures/sheet64.png', tiles: [1]}"), validation_failure_exception);
	EXPECT_THROW(make("{image: 'tile_fixtures/sheet64.png'}"), validation_failure_exception);
	EXPECT_THROW(make("{tiles: '1'}"), validation_failure_exception);
}

TEST_F(LevelObjectGl, SurfaceAndDrawingKeys)
{
	const level_object_ptr plain = make(with_image(""), "grass");
	EXPECT_EQ(plain->id(), "grass");
	EXPECT_EQ(plain->info(), "");
	EXPECT_EQ(plain->friction(), 100);
	EXPECT_EQ(plain->traction(), 100);
	EXPECT_EQ(plain->damage(), 0);
	EXPECT_FALSE(plain->flip());
	EXPECT_FALSE(plain->opaque());
	EXPECT_EQ(plain->draw_area(), rect(0, 0, 16, 16));
	EXPECT_EQ(plain->solid_color(), nullptr);
	EXPECT_EQ(plain->width(), 32);
	EXPECT_TRUE(plain->texture().valid());

	// Values are converted on reading: 3.7 is cut to 3, true becomes 1, and a null traction keeps
	// the default 100. draw_area holds two inclusive corners, so '2,3,9,9' is 9 - 2 + 1 = 8 wide
	// and 9 - 3 + 1 = 7 high.
	const level_object_ptr obj = make(with_image("id: 'rock', info: 'slippery', damage: true, friction: 3.7, "
	                                             "traction: null, flip: 1, opaque: 'yes', draw_area: '2,3,9,9', "
	                                             "solid_color: '10,20,30'"),
	                                  "grass");
	EXPECT_EQ(obj->id(), "rock");
	EXPECT_EQ(obj->damage(), 1);
	EXPECT_EQ(obj->friction(), 3);
	EXPECT_EQ(obj->traction(), 100);
	EXPECT_TRUE(obj->flip());
	EXPECT_FALSE(obj->opaque()); // only a bool or an int counts
	EXPECT_EQ(obj->draw_area(), rect(2, 3, 8, 7));
	GTEST_ASSERT_NE(obj->solid_color(), nullptr);
	EXPECT_EQ(obj->solid_color()->rgba(), graphics::color(10, 20, 30, 255).rgba());
	EXPECT_EQ(obj->get_value("id").as_string(), "rock");
	EXPECT_EQ(obj->get_value("info").as_string(), "slippery");
	EXPECT_EQ(obj->get_value("friction").as_int(), 3);
	EXPECT_EQ(obj->get_value("traction").as_int(), 100);
	EXPECT_EQ(obj->get_value("damage").as_int(), 1);
	EXPECT_TRUE(obj->get_value("opaque").is_null());

	// The setting is on just while the object is built, so the check also shows that the colour is
	// reduced at construction. Each channel goes to the nearest multiple of 17: 10 and 20 to 17,
	// 30 to 34.
	preferences::set_use_16bpp_textures(true);
	const level_object_ptr coarse = make(with_image("solid_color: '10,20,30'"));
	preferences::set_use_16bpp_textures(false);
	EXPECT_EQ(coarse->solid_color()->rgba(), graphics::color(17, 17, 34, 255).rgba());
}

TEST_F(LevelObjectGl, Palettes)
{
	const int swap = get_palette_id("swap"), odd = get_palette_id("odd");
	const unsigned swap_bit = 1u << swap, odd_bit = 1u << odd;
	const unsigned low = swap < odd ? swap_bit : odd_bit, high = swap < odd ? odd_bit : swap_bit;

	level_object_ptr scoped, listed;
	{
		// Sets the default mask for objects constructed while it lives; the one built after the
		// block recognizes no palette.
		level_object::palette_scope scope({"swap", "odd"});
		scoped = make(with_image(""));
		// A definition's own key replaces the default mask.
		listed = make(with_image("palettes: ['swap']"));
	}
	const level_object_ptr outside = make(with_image(""));
	EXPECT_EQ(scoped->palettes_recognized(), swap_bit | odd_bit);
	EXPECT_EQ(listed->palettes_recognized(), swap_bit);
	EXPECT_EQ(outside->palettes_recognized(), 0u);
	EXPECT_EQ(make(with_image("palettes: 'odd, swap'"))->palettes_recognized(), swap_bit | odd_bit);

	const graphics::texture plain = graphics::texture::get("tile_fixtures/sheet64.png", 0);
	char buf[4];
	// No palette is set yet, so the index is -1, and negative numbers are written as 000.
	scoped->write_compiled_index(buf);
	EXPECT_STREQ(buf, "000");

	scoped->set_palette(high);
	EXPECT_EQ(scoped->current_palettes(), high);
	EXPECT_TRUE(scoped->texture().same_image(
	    graphics::texture::get_palette_mapped("tile_fixtures/sheet64.png", high == swap_bit ? swap : odd)));
	// Not compiled: the first node is -1, the second palette the second after it.
	scoped->write_compiled_index(buf);
	EXPECT_STREQ(buf, "001");
	// With both bits set the lower one decides the index: -1 + 1 = 0.
	scoped->set_palette(low | high);
	EXPECT_EQ(scoped->current_palettes(), low | high);
	scoped->write_compiled_index(buf);
	EXPECT_STREQ(buf, "000");

	// A mask of palettes it does not know is no palette at all.
	listed->set_palette(odd_bit);
	EXPECT_EQ(listed->current_palettes(), 0u);
	EXPECT_TRUE(listed->texture().same_image(plain));
	scoped->set_palette(1u << 30);
	EXPECT_EQ(scoped->current_palettes(), 0u);
	EXPECT_TRUE(scoped->texture().same_image(plain));

	// Every live palette-aware definition follows; destroyed ones are gone,
	// and so are those whose node failed after their palettes were read.
	{
		level_object::palette_scope scope({"odd"});
		make(with_image(""));
		EXPECT_NE(test_support::failure_of([] { make(with_image("draw_area: [1, 2]")); }, "built"), "built");
	}
	// Reaches the live objects that have swap in their mask, while the one with an empty mask
	// stays at 0. An entry left behind by the block above would point to a dead object here.
	level_object::set_palette_for_all(swap_bit);
	EXPECT_EQ(scoped->current_palettes(), swap_bit);
	EXPECT_EQ(listed->current_palettes(), swap_bit);
	EXPECT_EQ(outside->current_palettes(), 0u);
	level_object::set_palette_for_all(0);
	EXPECT_EQ(listed->current_palettes(), 0u);
}

TEST(LevelObject, TileNodesWithoutADefinitionAreSkipped)
{
	// The 7 differs from the node's 32, so it shows that a failed read leaves the tile untouched.
	level_tile t;
	t.x = 7;
	EXPECT_FALSE(
	    level_object::read_level_tile(json::parse("{x: 32, y: 64, zorder: 5, tile: 'nothing', face_right: true}"), &t));
	EXPECT_EQ(t.x, 7);
	EXPECT_EQ(t.object, nullptr);
}

TEST(LevelObject, BuiltInTileIndexTestPasses)
{
	const std::vector<std::string> names = {"level_object_base64"};
	testing::internal::CaptureStderr();
	const bool passed = test::run_tests(&names);
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(passed) << out;
	// The count proves that the name filter picked exactly one test, which the return value alone
	// does not tell.
	EXPECT_NE(out.find("ALL 1 TESTS PASSED IN "), std::string::npos) << out;
}
} // namespace
