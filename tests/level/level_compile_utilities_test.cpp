/*
 * Runs the level utilities against levels written by the fixture and checks the files they leave
 * behind. Correcting solidity rewrites the source levels, whereas compiling writes separate
 * levels, an index and tile sheets that must load and draw like the source. The tile patterns, the
 * compiled tiles and the compiling flag are state shared by the whole process, so the fixture and
 * the tests reset them between steps. Files have to be written before the tile patterns and level
 * paths are read from them.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "core/test_registry.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/texture.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "objects/object_type_fixture.hpp"
#include "testing/unit_test.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
// Two levels in the core module's level folder: "a.cfg" with a solid tile
// row and a box buried in it, "b.cfg" with the same row and nothing else.
// The game's top module is "modules/mymod/".
class LevelCompileUtilitiesGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// The handler on_editor_added turns the variable from 0 to 1, which later shows in the
		// saved level that the handler ran.
		type_file("data/objects/box.cfg", "box",
		          "on_editor_added: 'set(vars.added, 1)', vars: {added: 0}, solid_area: [0, 0, 9, 19]");
		file("data/tiles/plain.cfg", "{tile_pattern: [{image: 'tile_fixtures/compile.png', tiles: '0', id: 'p', "
		                             "pattern: 'p', solid: true, opaque: true}]}");
		tile_map::init(json::parse("{p: 'plain.cfg'}"));
		// Both levels share this row, whose top edge is at y 320. The box is 20 pixels high, so at
		// y 310 it reaches down to 329 and is stuck in the row.
		const std::string ground = "tile_map: {x: 0, y: 320, zorder: 5, tiles: 'p,p,p,p,p,p,p,p', unique_tiles: 'p'}";
		file("data/level/a.cfg",
		     "{id: 'a', title: 'First', music: 'tune.ogg', preloads: '', auto_move_camera: [0, 0], " + ground +
		         ", character: {_addr: '0x1', type: 'box', x: 40, y: 310, label: 'buried'}}");
		file("data/level/b.cfg", "{id: 'b', preloads: '', auto_move_camera: [0, 0], " + ground + "}");
		reload_level_paths();
	}
	// Undoes the process-wide tile state first and leaves the base fixture's clean-up for last.
	void TearDown() override
	{
		compiling_tiles() = false;
		clear_compiled_tiles();
		tile_map::init(json::parse("{}"));
		reload_level_paths();
		ObjectTypeFixture::TearDown();
	}
	// Comparing parsed values instead of text keeps differences in layout from counting.
	static variant read_text(const std::string &text) { return json::parse(text, json::JSON_PARSE_PLAIN); }
	static variant read(const std::string &path) { return read_text(sys::read_file(path)); }
};

TEST_F(LevelCompileUtilitiesGl, CorrectSolidityFreesBuriedObjectsAndWritesTheLevelBack)
{
	// Read before the run, because the utility writes this file too.
	const std::string untouched = sys::read_file("data/level/b.cfg");
	// Only ".cfg" files are levels here.
	file("data/level/notes.txt", "not a level");
	testing::internal::CaptureStderr();
	test::run_utility("correct_solidity", {});
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("LEVEL: a CORRECTED "), std::string::npos) << log;
	EXPECT_EQ(log.find("LEVEL: b "), std::string::npos) << log;

	const variant box = read("data/level/a.cfg")["character"];
	ASSERT_TRUE(box.is_map());
	// At y 300 the box ends at 300 + 19 = 319, just above the ground at 320.
	EXPECT_LE(box["y"].as_int(), 300);
	EXPECT_EQ(box["vars"]["added"].as_int(), 1);
	// The level with nothing to free is written back with the same ground.
	EXPECT_EQ(read("data/level/b.cfg")["tile_map"]["tiles"], read_text(untouched)["tile_map"]["tiles"]);
	EXPECT_EQ(sys::read_file("data/level/notes.txt"), "not a level");
}

TEST_F(LevelCompileUtilitiesGl, CompileLevelsWritesCompiledLevelsTheIndexAndTheSheets)
{
	testing::internal::CaptureStderr();
	test::run_utility("compile_levels", {});
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("COMPILING LEVELS...\nLOADING LEVEL 'a.cfg'\n"), std::string::npos) << log;
	// The utility must not leave the flag set, or levels loaded later in the process would still
	// be in compiling mode.
	EXPECT_FALSE(compiling_tiles());

	const std::string out = "modules/mymod/data/compiled/";
	const variant compiled = read(out + "level/a.cfg");
	// The pattern text is emptied and the tiles are counted instead: eight "p" in the row, eight
	// compiled tiles.
	EXPECT_EQ(compiled["tile_map"]["tiles"].as_string(), "");
	EXPECT_EQ(compiled["num_compiled_tiles"].as_int(), 8);
	EXPECT_TRUE(read(out + "level/b.cfg").is_map());
	const variant index = read(out + "level_index.cfg")["level"];
	ASSERT_TRUE(index.is_list());
	ASSERT_EQ(index.num_elements(), 2);
	// The whole entry is compared, so an additional key would fail as well. The level's name
	// stands without ".cfg".
	EXPECT_EQ(index[0], json::parse("{level: 'a', title: 'First', music: 'tune.ogg'}", json::JSON_PARSE_PLAIN));
	EXPECT_EQ(index[1]["level"].as_string(), "b");
	EXPECT_TRUE(std::filesystem::exists("images/tiles-compiled-0.png"));
	EXPECT_TRUE(std::filesystem::exists(out + "tiles/0.cfg"));

	// The compiled level loads from its sheets and is solid where the tiles were.
	compiling_tiles() = false;
	// Loaded under the source's name but from the compiled data. The point tested below, y 330,
	// lies inside the former ground row.
	const level_ptr again(new level("a.cfg", compiled));
	EXPECT_EQ(again->tiles().size(), 8u);
	EXPECT_TRUE(again->solid(100, 330));
}

// Draws the source level and its compiled form in the same window and compares the two screens
// pixel by pixel.
TEST_F(LevelCompileUtilitiesGl, CompiledLevelDrawsLikeTheOriginal)
{
	// Three images, one of them half transparent, over two zorders; "p" is
	// placed in both.
	file("data/tiles/plain.cfg", "{tile_pattern: ["
	                             "{image: 'tile_fixtures/compile.png', tiles: '0', id: 'p', pattern: 'p', solid: true},"
	                             "{image: 'tile_fixtures/compile.png', tiles: '1', id: 'q', pattern: 'q'},"
	                             "{image: 'tile_fixtures/compile.png', tiles: '2', id: 'r', pattern: 'r'}]}");
	// The newline starts a second row, so this map adds six tiles to the six of the first.
	const std::string layers = "tile_map: [{x: 0, y: 320, zorder: 5, tiles: 'p,p,p,q,q,r', unique_tiles: 'p,q,r'}, "
	                           "{x: 64, y: 96, zorder: 7, tiles: 'q,r,p\nr,p,q', unique_tiles: 'p,q,r'}]";
	file("data/level/a.cfg",
	     "{id: 'a', preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 799, 599], " + layers + "}");
	// Leaves a.cfg as the one level to compile.
	std::filesystem::remove("data/level/b.cfg");
	tile_map::init(json::parse("{p: 'plain.cfg', q: 'plain.cfg', r: 'plain.cfg'}"));
	// The pixel index at the end of the test counts on a width of 800.
	GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
	SDL_GL_SwapBuffers();
	// Clears first, so nothing of the previous drawing can show up in the pixels read.
	const auto screen_of = [](const level &lvl) {
		gl_window::clear_frame();
		lvl.draw(0, 0, 800, 600);
		return gl_window::read_screen();
	};
	const level_ptr original(new level("a.cfg", variant()));
	const std::vector<uint32_t> before = screen_of(*original);

	// Compiling starts from an empty set of compiled tiles and freshly read patterns, not from
	// what loading the source level left.
	clear_compiled_tiles();
	tile_map::init(json::parse("{p: 'plain.cfg', q: 'plain.cfg', r: 'plain.cfg'}"));
	testing::internal::CaptureStderr();
	test::run_utility("compile_levels", {});
	testing::internal::GetCapturedStderr();
	// Earlier tests' sheets had the same names.
	graphics::texture::clear_cache();
	const level_ptr compiled(new level("a.cfg", read("modules/mymod/data/compiled/level/a.cfg")));
	EXPECT_EQ(compiled->tiles().size(), original->tiles().size());
	const std::vector<uint32_t> after = screen_of(*compiled);
	// Both screens are already held in vectors, so the window can go back before they are
	// compared.
	gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);

	size_t differing = 0;
	for(size_t n = 0; n != before.size(); ++n) {
		// The mask drops the top byte: 0xff102030 and 0x00102030 count as equal. Both screens were
		// read at 800 x 600, so one index serves both.
		differing += (before[n] & 0xffffffu) != (after[n] & 0xffffffu);
	}
	EXPECT_EQ(differing, 0u);
	// Two blank screens would be equal too, so something must have been drawn.
	size_t drawn = 0;
	for(uint32_t px : before) {
		drawn += (px & 0xffffffu) != 0;
	}
	EXPECT_GT(drawn, 0u);
	// This is x 70, y 100, which is 6 right and 4 down from the corner of the second map at (64,
	// 96), so that layer is known to be on the screen.
	EXPECT_NE(before[size_t(70 + 100 * 800)] & 0xffffffu, 0u);
}

TEST_F(LevelCompileUtilitiesGl, LoadAndSaveLeavesTheLevelsItReadAlone)
{
	const std::string before = sys::read_file("data/level/a.cfg");
	testing::internal::CaptureStderr();
	// A name missing from the registry makes at() throw, which fails the test instead of running
	// nothing.
	test::run_benchmark("load_and_save_all_levels", test::get_benchmark_registry().at("load_and_save_all_levels"));
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("LOAD_LEVEL 'a.cfg'\n"), std::string::npos);
	EXPECT_EQ(sys::read_file("data/level/a.cfg"), before);
}
} // namespace
