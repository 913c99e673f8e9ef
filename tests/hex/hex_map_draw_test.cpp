#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "hex/hex_map.hpp"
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

// Run from the repository root, where the rules and their images lie.
void load_bundled_rules()
{
	gl_window::ensure();
	hex::install_hex_maps();
	hex::load_tile_rules(json::parse_from_file("data/hex_tiles.cfg"));
}

level_ptr make_level(const std::string &hex_maps)
{
	return level_ptr(
	    new level("hex.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], hex_tile_map: " + hex_maps + "}",
	                                     json::JSON_PARSE_PLAIN)));
}

// The level drawn with its view's top-left corner at (x, y) of the level.
std::vector<uint32_t> draw_at(const level &lvl, int x, int y)
{
	gl_window::clear_frame();
	glPushMatrix();
	glTranslatef(GLfloat(-x), GLfloat(-y), 0);
	lvl.draw(x, y, gl_window::WIDTH, gl_window::HEIGHT);
	glPopMatrix();
	std::vector<uint32_t> screen = gl_window::read_screen();
	for(uint32_t &p : screen) {
		p &= 0xffffffu;
	}
	return screen;
}

class debug_preference
{
public:
	explicit debug_preference(bool on) : old_(preferences::debug()) { preferences::set_debug(on); }
	~debug_preference() { preferences::set_debug(old_); }

private:
	bool old_;
};

TEST(HexLayerDrawGl, LayersDrawInZorderWithTheirOverlays)
{
	load_bundled_rules();
	// Layer 1: water over grass, so the grass gets the shore; layer 2, read
	// first, puts grass over the odd column's water and nothing ("Xv") over
	// cell (0, 0).
	const level_ptr lvl = make_level("[{zorder: 2, tiles: 'Xv,Gg'}, {zorder: 1, tiles: 'Ww,Ww\\nGg'}]");
	std::vector<uint32_t> screen;
	const auto at = [&screen](int x, int y) { return screen[size_t(x + 10 + (y + 10) * gl_window::WIDTH)]; };
	{
		const debug_preference off(false);
		screen = draw_at(*lvl, -10, -10);
	}
	EXPECT_EQ(at(36, 36), WATER);
	// Cell (1, 0) sits 36 pixels lower; layer 2's grass covers layer 1's water.
	EXPECT_EQ(at(54 + 36, 36 + 36), GRASS);
	// Cell (0, 1): grass, its upper half under the shore overlay.
	EXPECT_EQ(at(36, 72 + 60), GRASS);
	EXPECT_EQ(at(36, 72 + 10), SHORE);
	// Outside the hexagons nothing is drawn, and in normal play no overlay
	// outlines its box.
	EXPECT_EQ(at(3, 3), rgb(0, 0, 0));
	EXPECT_EQ(std::count(screen.begin(), screen.end(), RED), 0);
	// Every pixel whose neighbourhood lies in no drawn cell stays black.
	const auto drawn = [](int x, int y) {
		const point cell = hex::hex_map::pixel_to_tile_pos(x, y);
		return cell == point(0, 0) || cell == point(1, 0) || cell == point(0, 1);
	};
	size_t stray = 0;
	for(int y = -9; y != gl_window::HEIGHT - 11; ++y) {
		for(int x = -9; x != gl_window::WIDTH - 11; ++x) {
			bool near = false;
			for(int d = 0; d != 9; ++d) {
				near = near || drawn(x + d % 3 - 1, y + d / 3 - 1);
			}
			stray += !near && at(x, y) != rgb(0, 0, 0);
		}
	}
	EXPECT_EQ(stray, 0u);

	// With the debug preference the overlay's box is outlined.
	{
		const debug_preference on(true);
		screen = draw_at(*lvl, -10, -10);
	}
	bool outline = false;
	for(int x = -2; x <= 2; ++x) {
		outline = outline || at(x, 72 + 54) == RED;
	}
	EXPECT_TRUE(outline);
	EXPECT_EQ(at(40, 72 + 54 + 36), rgb(0, 0, 0));
}

TEST(HexLayerDrawGl, CullingLeavesThePictureAsDrawingEveryCellDoes)
{
	load_bundled_rules();
	// A variation larger than its box and drawn up and left of it: cells
	// whose boxes lie outside the view still reach into it.
	hex::load_tile_rules(json::parse(
	    "{rules: ['base', 'shore'], functions: \"def tile_for(code) get_tile(code)\", handlers: {base: 'set(tile, "
	    "tile_for(base_type))', shore: \"if(type = 'grass' and north and north.type = 'water', set(transitions, "
	    "tile.transitions.water.n), null)\"}, tiles: {grass: {name: 'G', editor_info: {name: 'G', image: '', group: "
	    "'g', type: 'Gg', rect: [0, 0, 71, 71]}, variations: [{image: 'hex/hex_tiles.png', rect: [0, 0, 71, 71]}], "
	    "transitions: {water: {n: {image: 'hex/hex_tiles.png', rect: [144, 0, 215, 71]}}}}, water: {name: 'W', "
	    "editor_info: {name: 'W', image: '', group: 'w', type: 'Ww', rect: [0, 0, 71, 71]}, variations: [{image: "
	    "'hex/hex_tiles.png', rect: [72, 0, 215, 71], offset: [50, 40]}]}}}"));
	std::string rows;
	for(int r = 0; r != 12; ++r) {
		for(int c = 0; c != 16; ++c) {
			rows += std::string(c ? "," : "") + ((r * 7 + c * 3) % 5 < 2 ? "Ww" : "Gg");
		}
		rows += "\\n";
	}
	const level_ptr lvl = make_level("[{x: -3, y: -2, tiles: '" + rows + "'}]");
	const debug_preference off(false);
	const hex_layer &layer = *lvl->hex_maps().begin()->second;
	const unsigned long before = graphics::draw_call_count();
	const std::vector<uint32_t> first = draw_at(*lvl, 0, 0);
	const unsigned long culled_calls = graphics::draw_call_count() - before;
	for(const point &view : {point(0, 0), point(-170, -150), point(-1, 301), point(377, -35), point(523, 499)}) {
		const std::vector<uint32_t> culled = draw_at(*lvl, view.x, view.y);
		// The same view with every cell drawn.
		gl_window::clear_frame();
		glPushMatrix();
		glTranslatef(GLfloat(-view.x), GLfloat(-view.y), 0);
		layer.draw(rect(-100000, -100000, 200000, 200000));
		glPopMatrix();
		std::vector<uint32_t> full = gl_window::read_screen();
		size_t differ = 0;
		for(size_t i = 0; i != full.size(); ++i) {
			differ += (full[i] & 0xffffffu) != culled[i];
		}
		EXPECT_EQ(differ, 0u) << view.x << "," << view.y;
		EXPECT_NE(std::count(culled.begin(), culled.end(), rgb(0, 0, 0)), long(culled.size())) << view.x;
	}
	// Far fewer than the 192 cells and their overlays.
	EXPECT_LT(culled_calls, 100u);
	EXPECT_NE(first[0], rgb(0, 0, 0));
}

TEST(HexLayerDrawGl, AnimationAdvancesOncePerFrame)
{
	load_bundled_rules();
	hex::load_tile_rules(json::parse(
	    "{rules: ['base'], functions: \"def tile_for(code) get_tile(code)\", handlers: {base: 'set(tile, "
	    "tile_for(base_type))'}, tiles: {wave: {name: 'W', editor_info: {name: 'W', image: '', group: 'w', type: "
	    "'Ww', rect: [0, 0, 71, 71]}, variations: [{animation: {id: 'wave', image: 'hex/hex_tiles.png', rect: [0, 0, "
	    "71, 71], frames: 2, pad: 0, duration: 10}}]}}}"));
	const level_ptr lvl = make_level("[{tiles: 'Ww,Ww,Ww\\nWw,Ww,Ww'}]");
	const hex::hex_map &m = dynamic_cast<const hex::hex_map &>(*lvl->hex_maps().begin()->second);
	const hex::basic_hex_tile &wave = *m.get_tile_at(0, 0)->tile();
	const int start = wave.cycle();
	// Six cells show the variation; each frame moves its clock by one.
	for(int frame = 1; frame <= 4; ++frame) {
		draw_at(*lvl, 0, 0);
		EXPECT_EQ(wave.cycle(), start + frame - 1) << frame;
	}
}
} // namespace
