#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/gl_window.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"
#include "level/level.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// Screen pixels compare without alpha: the window may have none.
uint32_t rgb(int r, int g, int b)
{
	return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

const uint32_t WATER = rgb(30, 70, 200), GRASS = rgb(40, 160, 60), SHORE = rgb(230, 210, 40), RED = rgb(255, 0, 0);

TEST(HexLayerDrawGl, LayersDrawInZorderWithTheirOverlays)
{
	// Run from the repository root, where the rules and their images lie.
	gl_window::ensure();
	hex::install_hex_maps();
	hex::load_tile_rules(json::parse_from_file("data/hex_tiles.cfg"));
	// Layer 1: water over grass, so the grass gets the shore; layer 2, read
	// first, puts grass over the odd column's water and nothing ("Xv") over
	// cell (0, 0).
	const level_ptr lvl(new level("hex.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], hex_tile_map: ["
	                                                     "{zorder: 2, tiles: 'Xv,Gg'},"
	                                                     "{zorder: 1, tiles: 'Ww,Ww\\nGg'}]}",
	                                                     json::JSON_PARSE_PLAIN)));
	gl_window::clear_frame();
	glPushMatrix();
	glTranslatef(10, 10, 0);
	lvl->draw(-10, -10, gl_window::WIDTH, gl_window::HEIGHT);
	glPopMatrix();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	const auto at = [&screen](int x, int y) { return screen[size_t(x + y * gl_window::WIDTH)] & 0xffffffu; };

	EXPECT_EQ(at(10 + 36, 10 + 36), WATER);
	// Cell (1, 0) sits 36 pixels lower; layer 2's grass covers layer 1's water.
	EXPECT_EQ(at(10 + 54 + 36, 10 + 36 + 36), GRASS);
	// Cell (0, 1): grass, its upper half under the shore overlay.
	EXPECT_EQ(at(10 + 36, 10 + 72 + 60), GRASS);
	EXPECT_EQ(at(10 + 36, 10 + 72 + 10), SHORE);
	// Outside the hexagons nothing is drawn but the overlay's box outline.
	EXPECT_EQ(at(10 + 3, 10 + 3), rgb(0, 0, 0));
	bool outline = false;
	for(int x = 8; x <= 12; ++x) {
		outline = outline || at(x, 10 + 72 + 54) == RED;
	}
	EXPECT_TRUE(outline);
	EXPECT_EQ(at(10 + 40, 10 + 72 + 54 + 36), rgb(0, 0, 0));
}
} // namespace
