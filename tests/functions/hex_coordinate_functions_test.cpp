/*
 * Checks the formula functions that convert between pixels and hex cells, step in a direction, and
 * look up tiles by position, name or type. Each test runs formula texts through a script object
 * whose variable map is a small fake map of four tiles. Lookups by name or type go through the
 * shared tile services instead, which the fixture empties before and after every test. A test that
 * needs those lookups must call install_tiles first, otherwise they find nothing. The last test
 * checks registration, help text and argument counts.
 */
#include "functions/hex_coordinate_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "functions/hex_services.hpp"
#include "support/formula_script.hpp"

using game_logic::formula;

namespace
{
// The name is what scripts read back with .name to tell which tile they got, and the type is what
// hex_get_random_tile matches its pattern against.
class test_tile : public hex::hex_tile_view
{
public:
	test_tile(const std::string &name, const std::string &type) : name_(name), type_(type) {}
	const std::string &editor_type() const override { return type_; }
	variant get_value(const std::string &key) const override { return key == "name" ? variant(name_) : variant(); }

private:
	std::string name_, type_;
};

// Cells 0..3 by 0..3, each holding the tile named after its column.
class test_map : public hex::hex_map_view
{
public:
	// Needs at least four tiles, because the lookup indexes by columns 0 to 3 without checking the
	// size of the list.
	explicit test_map(const std::vector<hex::const_hex_tile_view_ptr> &tiles) : tiles_(tiles) {}
	variant get_tile_from_pixel_pos(int x, int y) const override
	{
		// The row decides only whether the cell is on the map. Pixel (90, 72) lies in cell (1, 0),
		// so it gives tiles_[1], and so would any other row of column 1.
		const point cell = hex::pixel_to_tile_pos(x, y);
		if(cell.x < 0 || cell.y < 0 || cell.x > 3 || cell.y > 3) {
			return variant();
		}
		return variant(tiles_[cell.x].get());
	}
	variant get_value(const std::string &) const override { return variant(); }

private:
	std::vector<hex::const_hex_tile_view_ptr> tiles_;
};

// Gives each test a fresh script and tile list. The tile services outlive the fixture, which is
// why both SetUp and TearDown reset them.
class hex_script : public testing::Test
{
protected:
	void SetUp() override
	{
		// No tile types until a test installs its own: whatever hex maps an
		// earlier test installed are not seen here.
		hex::tile_services() = hex::hex_tile_services();
		// The order fixes the columns of the map: t_grass is column 0, t_water 1, t_grassland 2
		// and t_rock 3. "grass" is also the start of "grassland", which the test of whole-text
		// matching needs.
		for(const char *type : {"grass", "water", "grassland", "rock"}) {
			tiles_.push_back(hex::const_hex_tile_view_ptr(new test_tile(std::string("t_") + type, type)));
		}
		script_.add("map", variant(new test_map(tiles_)));
	}
	void TearDown() override { hex::tile_services() = hex::hex_tile_services(); }

	void install_tiles()
	{
		// A local copy, because a lambda that named tiles_ would capture this instead. The
		// services then hold their own references to the tiles and do not depend on the fixture.
		const auto tiles = tiles_;
		hex::tile_services().editor_tiles = [tiles]() { return tiles; };
		hex::tile_services().get_hex_tile = [tiles](const std::string &name) {
			// An unknown name falls through to a null pointer, which the formula function turns
			// into null.
			for(const auto &t : tiles) {
				if(t->get_value("name").as_string() == name) {
					return t;
				}
			}
			return hex::const_hex_tile_view_ptr();
		};
	}

	variant run(const std::string &text) const { return script_.run(text); }
	std::string text(const std::string &formula_text) const { return script_.text(formula_text); }
	std::string failure(const std::string &formula_text) const { return script_.failure(formula_text); }

	test_support::formula_script script_;
	std::vector<hex::const_hex_tile_view_ptr> tiles_;
};
} // namespace

using test_support::contains;

TEST_F(hex_script, coordinates)
{
	// A centre is the corner of the cell's box plus 36 each way: cell (1, 0) has its corner at
	// (54, 36) and its centre at (90, 72). Decimals are cut to whole cells, so 1.9 counts as
	// column 1. In hex_location a list is followed step by step, so two steps south from (0, 0)
	// give (0, 2), while null, an empty list or a number leaves the cell as it is.
	test_support::expect_values(script_,
	                            {
	                                {"tile_to_pixel_coords(0, 0)", "[36, 36]"},
	                                {"tile_to_pixel_coords(1, 0)", "[90, 72]"},
	                                {"tile_to_pixel_coords(2, 1)", "[144, 108]"},
	                                {"tile_to_pixel_coords(1, 0, 'rect')", "[54, 36, 72, 72]"},
	                                {"tile_to_pixel_coords(1, 0, 'bounding')", "[54, 36, 72, 72]"},
	                                {"tile_to_pixel_coords(1, 0, 'center')", "[90, 72]"},
	                                {"tile_to_pixel_coords(1.9, null)", "[90, 72]"},
	                                {"tile_to_pixel_coords(0, 0, 'hex')",
	                                 "[36.0, 72.0, 67.176915, 53.999999, 67.176913, 17.999998, 35.999996, 0.0, "
	                                 "4.823083, 18.000003, 4.823088, 54.000004]"},
	                                {"pixel_to_tile_coords([36, 36])", "[0, 0]"},
	                                {"pixel_to_tile_coords(36, 36)", "[0, 0]"},
	                                {"hex_pixel_coords(36, 36)", "[0, 0]"},
	                                {"pixel_to_tile_coords(90, 72)", "[1, 0]"},
	                                {"hex_pixel_coords(90, 72)", "[1, 0]"},
	                                {"hex_location(0, 0, 'se')", "[1, 0]"},
	                                {"hex_location(1, 0, 'ne')", "[2, 0]"},
	                                {"hex_location(0, 0, ['s', 's'])", "[0, 2]"},
	                                {"hex_location(3, 4, null)", "[3, 4]"},
	                                {"hex_location(3, 4, [])", "[3, 4]"},
	                                {"hex_location(3, 4, 7)", "[3, 4]"},
	                            });
	const std::string single = "Single argument must be a list of two elements";
	// A single argument is accepted only as a list of exactly two elements, so a longer list and a
	// plain number fail with the same message.
	EXPECT_TRUE(contains(failure("pixel_to_tile_coords([1, 2, 3])"), single));
	EXPECT_TRUE(contains(failure("pixel_to_tile_coords(5)"), single));
	EXPECT_TRUE(contains(failure("hex_location(0, 0, 'up')"), "Unreognised direction up\n"));
	// Inside a list each direction must be a string, so this 3 is an error even though a bare 7 in
	// place of the whole argument is ignored above.
	EXPECT_TRUE(contains(failure("hex_location(0, 0, ['n', 3])"), "expected string but found int 3"));
	EXPECT_TRUE(contains(failure("tile_to_pixel_coords(0, 0, 3)"), "expected string but found int 3"));
	EXPECT_TRUE(contains(failure("hex_pixel_coords([1], 2)"), "expected int but found list"));
}

TEST_F(hex_script, tiles_of_maps)
{
	// (90, 72) is the centre of cell (1, 0), and column 1 holds the water tile.
	EXPECT_EQ(text("hex_get_tile_at(map, 90, 72).name"), "'t_water'");
	EXPECT_EQ(text("hex_get_tile_at(map, 36, 36).name"), "'t_grass'");
	// A pixel left of the map falls in a negative column and gives null, not an error.
	EXPECT_EQ(text("hex_get_tile_at(map, -40, 36)"), "null");
	EXPECT_TRUE(contains(failure("hex_get_tile_at(5, 0, 0)"), "hexmap not of the correct type."));
	// Without tile types nothing is found.
	EXPECT_EQ(text("hex_get_tile('t_rock')"), "null");
	EXPECT_EQ(text("hex_get_random_tile('.*')"), "null");
	// Installed only now, because the lines above need the empty services left by SetUp.
	install_tiles();
	EXPECT_EQ(text("hex_get_tile('t_rock').name"), "'t_rock'");
	EXPECT_EQ(text("hex_get_tile('t_lava')"), "null");
}

TEST_F(hex_script, random_tiles)
{
	install_tiles();
	// A pattern that matches no type gives null, not an empty list.
	EXPECT_EQ(text("hex_get_random_tile('lava')"), "null");
	// The whole type text must match.
	EXPECT_EQ(text("hex_get_random_tile('gra')"), "null");
	// Only one type matches in full, so the result is certain although the draw is random. A
	// partial match would let t_grassland through as well.
	EXPECT_EQ(text("hex_get_random_tile('grass').name"), "'t_grass'");
	// With a count the result is a list, and a count of zero or less gives an empty one.
	EXPECT_EQ(text("hex_get_random_tile('.*', 0)"), "[]");
	EXPECT_EQ(text("hex_get_random_tile('.*', -2)"), "[]");
	EXPECT_EQ(run("hex_get_random_tile('.*', 3)").num_elements(), 3);
	// No candidates: the count is never evaluated.
	EXPECT_EQ(text("hex_get_random_tile('lava', a[0]/0)"), "null");

	// Not folded into one constant: every evaluation draws again.
	formula once(variant("hex_get_random_tile('.*').name"));
	std::set<std::string> names;
	// Four tiles match, so if the draws are even, 64 of them agree with a chance of 1 in 4 to the
	// power 63. A single name therefore means that the call was folded.
	for(int i = 0; i < 64; ++i) {
		names.insert(once.execute(script_.vars()).as_string());
	}
	EXPECT_GT(names.size(), 1u);
}

TEST_F(hex_script, registered_in_core)
{
	const auto &creators = game_logic::get_function_creators("core");
	for(const char *name : {"hex_get_tile_at", "pixel_to_tile_coords", "tile_to_pixel_coords", "hex_pixel_coords",
	                        "hex_location", "hex_get_tile", "hex_get_random_tile"}) {
		// The creators are keyed by name, so a count of 1 means present and 0 means missing.
		EXPECT_EQ(creators.count(name), 1u) << name;
	}
	const auto &help = game_logic::get_function_helpstrings("core");
	const std::string quoted =
	    "tile_to_pixel_coords(x, y, (opt)string) -> [x,y]: Gets the center pixel co-ordinates of a given tile "
	    "co-ordinate.string can be effect the co-ordinates returned. \"bounding\" -> [x,y,w,h] Bounding rect of the "
	    "tile. \"center\" -> [x,y] center co-ordinates of the tile(default)\"hex\" -> "
	    "[[x0,y0],[x1,y1],[x2,y2],[x3,y3],[x4,y4],[x5,y5]] Co-ordinates of points around outside of the tile.";
	// The whole help string is compared, spacing and spelling included, and it must be registered
	// exactly once.
	EXPECT_EQ(std::count(help.begin(), help.end(), quoted), 1);
	EXPECT_TRUE(contains(failure("pixel_to_tile_coords()"), "expected between 1 and 2, found 0"));
	// A fixed number of arguments is reported as a range with equal ends, here 3 and 3.
	EXPECT_TRUE(contains(failure("hex_get_tile_at(map, 1)"), "expected between 3 and 3, found 2"));
}
