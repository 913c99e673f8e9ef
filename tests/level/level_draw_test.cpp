#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "support/test_entity.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

// A fixture level drawn at 800 x 600 and read back. Its tiles come from a
// 32 x 16 sheet: image 0 opaque red, image 1 half-transparent blue. Tile
// type "a" is the red tile (opaque), "b" the blue one, "c" and "d" plain
// colours.
namespace
{
// Screen pixels compare without alpha: the window may have none.
uint32_t rgb(int r, int g, int b)
{
	return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// A 32 x 32 square of one colour at its position, at a zorder.
class square : public test_support::test_entity
{
public:
	square(std::shared_ptr<const frame> f, int x, int y, int zorder, const graphics::color &c)
	    : test_entity(std::move(f), x, y, true), colour_(c)
	{
		zorder_ = zorder;
		set_random_label();
	}
	void draw(int, int) const override { graphics::draw_rect(rect(x(), y(), 32, 32), colour_); }
	bool exists_at_difficulty(int) const override { return true; }

private:
	graphics::color colour_;
};

// Each of its draws as the editor's marks leave the GL state: "draw" for a
// plain one, "glow r,g,b" for one added on in that colour; "group" for its
// editor overlay.
class recording_square : public test_support::test_entity
{
public:
	recording_square(std::shared_ptr<const frame> f, int x, int y, const variant &shape, std::vector<std::string> &log)
	    : test_entity(std::move(f), x, y, true, shape), log_(log)
	{
		set_random_label();
	}
	void draw(int, int) const override
	{
		GLfloat c[4];
		GLint dst = 0;
		glGetFloatv(GL_CURRENT_COLOR, c);
		glGetIntegerv(GL_BLEND_DST, &dst);
		if(dst != GL_ONE) {
			log_.push_back(label() + " draw");
			return;
		}
		log_.push_back(label() + " glow " + std::to_string(int(c[0])) + "," + std::to_string(int(c[1])) + "," +
		               std::to_string(int(c[2])));
		alpha = c[3];
	}
	void draw_group() const override { log_.push_back(label() + " group"); }
	bool exists_at_difficulty(int) const override { return true; }
	mutable float alpha = -1;

private:
	std::vector<std::string> &log_;
};

class LevelDrawGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
		SDL_GL_SwapBuffers();
		SDL_Surface *sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 16, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
		SDL_Rect left = {0, 0, 16, 16}, right = {16, 0, 16, 16};
		SDL_FillRect(sheet, &left, rgb(255, 0, 0) | 0xff000000u);
		SDL_FillRect(sheet, &right, rgb(0, 0, 255) | 0x80000000u);
		GTEST_ASSERT_EQ(save_png_file(images_.root() + "/images/draw_sheet.png", sheet, 0), 0);
		SDL_FreeSurface(sheet);
		std::filesystem::create_directories(images_.root() + "/data/tiles");
		std::ofstream(images_.root() + "/data/tiles/draw.cfg")
		    << "{tile_pattern: ["
		       "{image: 'draw_sheet.png', tiles: '+0', id: 'red', opaque: true, pattern: 'a'},"
		       "{image: 'draw_sheet.png', tiles: '+1', id: 'blue', pattern: 'b'},"
		       "{image: 'draw_sheet.png', tiles: '+0', id: 'grey', opaque: true, solid_color: '90,90,90', "
		       "pattern: 'c'},"
		       "{image: 'draw_sheet.png', tiles: '+0', id: 'olive', opaque: true, solid_color: '90,90,0', "
		       "pattern: 'd'}]}";
		tile_map::init(doc("{a: 'draw.cfg', b: 'draw.cfg', c: 'draw.cfg', d: 'draw.cfg'}"));
		frame_.reset(new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
	}
	void TearDown() override
	{
		tile_map::init(doc("{}"));
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
	}

	// Every layer names all four tile types, so their patterns are loaded.
	static level_ptr make_level(std::string keys)
	{
		for(size_t at = keys.find("tiles: '"); at != std::string::npos; at = keys.find("tiles: '", at + 30)) {
			keys.insert(at, "unique_tiles: 'a,b,c,d', ");
		}
		return level_ptr(
		    new level("draw.cfg", doc("{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 799, 599]" +
		                              (keys.empty() ? "" : ", " + keys) + "}")));
	}
	entity_ptr add_square(level &lvl, int x, int y, int zorder, const graphics::color &c)
	{
		entity_ptr e(new square(frame_, x, y, zorder, c));
		lvl.add_character(e);
		return e;
	}
	static std::vector<uint32_t> draw(const level &lvl, int x = 0, int y = 0)
	{
		gl_window::clear_frame();
		lvl.draw_background(x, y, 0);
		glPushMatrix();
		glTranslatef(GLfloat(-x), GLfloat(-y), 0);
		lvl.draw(x, y, 800, 600);
		glPopMatrix();
		return gl_window::read_screen();
	}
	static uint32_t at(const std::vector<uint32_t> &screen, int x, int y)
	{
		return screen[size_t(x + y * 800)] & 0xffffffu;
	}

	scoped_image_dir images_;
	std::shared_ptr<const frame> frame_;
};

TEST_F(LevelDrawGl, GroundRowAndObjectsInterleavedByZorder)
{
	// One ground row of red tiles at y 544 on layer 5; a green square at
	// zorder 5 sits under it, a white one at zorder 6 over it.
	std::string row = "a";
	for(int i = 1; i != 25; ++i) {
		row += ",a";
	}
	const level_ptr ground = make_level("tile_map: [{x: 0, y: 544, zorder: 5, tiles: '" + row + "'}]");
	add_square(*ground, 100, 540, 5, graphics::color(0, 255, 0));
	add_square(*ground, 200, 540, 6, graphics::color(255, 255, 255));
	ground->set_active_chars(ground->get_chars(), ground->boundaries());

	GTEST_ASSERT_EQ(ground->tiles().size(), 25u);
	const unsigned long calls = graphics::draw_call_count();
	const std::vector<uint32_t> screen = draw(*ground);
	// One call per square and two for the layer: its first quad (number 0)
	// counts as blended.
	EXPECT_EQ(graphics::draw_call_count() - calls, 4u);
	for(int x : {0, 50, 400, 799}) {
		EXPECT_EQ(at(screen, x, 560), rgb(255, 0, 0)) << x;
	}
	EXPECT_EQ(at(screen, 110, 550), rgb(255, 0, 0));
	EXPECT_EQ(at(screen, 110, 542), rgb(0, 255, 0));
	EXPECT_EQ(at(screen, 210, 550), rgb(255, 255, 255));
	// Without a background the frame is cleared to transparent black.
	EXPECT_EQ(at(screen, 400, 100), rgb(0, 0, 0));
}

TEST_F(LevelDrawGl, WaterBeforeTheNextLayerAbove)
{
	// Layers 0, 5 and 10 at the same cells; water at zorder 5 goes between
	// layers 5 and 10: the half-transparent blue of layer 10 lies over it.
	const level_ptr lvl =
	    make_level("tile_map: [{x: 0, y: 0, zorder: 0, tiles: 'a,a'}, {x: 0, y: 0, zorder: 5, tiles: 'a,a'}, "
	               "{x: 0, y: 0, zorder: 10, tiles: 'b'}], "
	               "water: {zorder: 5, area: {rect: [0, 0, 63, 31], color: [70, 70, 0, 0]}}");
	const std::vector<uint32_t> screen = draw(*lvl);
	// Red less (70, 70, 0) where the water is, then layer 10's blue.
	const uint32_t under_blue = at(screen, 10, 20), water_only = at(screen, 40, 20);
	EXPECT_EQ(water_only, rgb(185, 0, 0));
	EXPECT_NE(under_blue, water_only);
	EXPECT_GT((under_blue >> 16) & 0xff, 100u);
	EXPECT_EQ(at(screen, 10, 40), rgb(0, 0, 0));
}

TEST_F(LevelDrawGl, ParallaxAndCachedIndexLists)
{
	const level_ptr lvl = make_level("tile_map: [{x: 704, y: 0, zorder: 1, x_speed: 50, tiles: 'a'}]");
	// Seen from x 400 the layer shifts by (50 - 100) x 400 / 100 = -200: the
	// tile at level x 704 shows at screen x 704 - 400 - 200.
	std::vector<uint32_t> screen = draw(*lvl, 400, 0);
	EXPECT_EQ(at(screen, 110, 10), rgb(255, 0, 0));
	EXPECT_EQ(at(screen, 310, 10), rgb(0, 0, 0));

	const layer_blit_info &info = lvl->blit_cache().at(1);
	const rect first = info.draw_area;
	const uint32_t *indexes = info.translucent_indexes.data();
	draw(*lvl, 402, 4);
	EXPECT_EQ(info.draw_area, first);
	EXPECT_EQ(info.translucent_indexes.data(), indexes);
	EXPECT_EQ(info.translucent_indexes.size(), 6u);
	draw(*lvl, 400 + 64, 0);
	EXPECT_NE(info.draw_area, first);
}

TEST_F(LevelDrawGl, ColourRowsMergeAndDrawCallsPerLayer)
{
	// Three rows of grey, then a row of olive: rows one and two merge, row
	// three stays alone (only neighbouring entries merge), olive never joins.
	const level_ptr lvl = make_level("tile_map: [{x: 0, y: 0, zorder: 2, tiles: 'c,c,c\nc,c,c\nc,c,c\nd,d,d'}, "
	                                 "{x: 0, y: 200, zorder: 3, tiles: 'a,b,a,b'}]");
	lvl->rebuild_tile_draw_layers();
	const std::vector<solid_color_rect> &rects = lvl->solid_color_rects();
	GTEST_ASSERT_EQ(rects.size(), 3u);
	EXPECT_EQ(rects[0].area, rect(0, 0, 96, 64));
	EXPECT_EQ(rects[1].area, rect(0, 64, 96, 32));
	EXPECT_EQ(rects[2].area, rect(0, 96, 96, 32));
	EXPECT_EQ(rects[2].colour.rgba(), graphics::color(90, 90, 0).rgba());
	for(const level_tile &t : lvl->tiles()) {
		EXPECT_EQ(t.draw_disabled, t.zorder == 2);
	}

	const unsigned long calls = graphics::draw_call_count();
	const std::vector<uint32_t> screen = draw(*lvl);
	// Three colour rectangles, then one opaque and one translucent call.
	EXPECT_EQ(graphics::draw_call_count() - calls, 5u);
	EXPECT_EQ(at(screen, 50, 50), rgb(90, 90, 90));
	EXPECT_EQ(at(screen, 50, 110), rgb(90, 90, 0));
	EXPECT_EQ(at(screen, 10, 210), rgb(255, 0, 0));
	EXPECT_EQ(at(screen, 40, 210), rgb(0, 0, 128));
}

TEST_F(LevelDrawGl, HiddenTilesAndNegativeBase)
{
	const level_ptr lvl = make_level("tile_map: [{x: -32, y: -32, zorder: 1, tiles: 'a,a'}, "
	                                 "{x: -32, y: -32, zorder: 4, tiles: 'a'}]");
	lvl->set_editor(true);
	lvl->rebuild_tile_draw_layers();
	const layer_blit_info &info = lvl->blit_cache().at(4);
	EXPECT_EQ(info.xbase, -32);
	EXPECT_EQ(info.ybase, -32);
	GTEST_ASSERT_EQ(info.vertex_index.size(), 1u);
	EXPECT_EQ(info.vertex_index[0][0], 0);
	// The lower layer's tile under the opaque tile of layer 4 is hidden.
	int hidden = 0;
	for(const level_tile &t : lvl->tiles()) {
		hidden += t.draw_disabled;
		EXPECT_EQ(t.draw_disabled, t.zorder == 1 && t.x == -32);
	}
	EXPECT_EQ(hidden, 1);
}

TEST_F(LevelDrawGl, DarknessThroughTheFrameBuffer)
{
	std::string row = "a";
	for(int i = 1; i != 25; ++i) {
		row += ",a";
	}
	const level_ptr lvl = make_level("dark: true, dark_color: [0, 0, 0, 128], tile_map: [{x: 0, y: 0, zorder: 0, "
	                                 "tiles: '" +
	                                 row + "'}]");
	const std::vector<uint32_t> screen = draw(*lvl);
	const uint32_t red = at(screen, 400, 10) & 0xff;
	EXPECT_GE(red, 120u);
	EXPECT_LE(red, 136u);
	lvl->set_editor(true);
	EXPECT_EQ(at(draw(*lvl), 400, 10), rgb(255, 0, 0));
}

TEST_F(LevelDrawGl, SolidGroundWhenHitboxesAreShown)
{
	// A whole cell of harmless ground, a whole cell that hurts, and a 10 x 10
	// patch inside a third cell, over black.
	const level_ptr lvl = make_level("solid_rect: [{rect: [64, 64, 95, 95]}, {rect: [128, 64, 159, 95], damage: 5}, "
	                                 "{rect: [200, 70, 209, 79]}]");
	const auto near = [](uint32_t pixel, uint32_t expected) {
		for(int shift : {0, 8, 16}) {
			const int a = int(pixel >> shift & 0xff), b = int(expected >> shift & 0xff);
			if(a < b - 2 || a > b + 2) {
				return false;
			}
		}
		return true;
	};
	preferences::set_show_debug_hitboxes(true);
	const std::vector<uint32_t> shown = draw(*lvl);
	preferences::set_show_debug_hitboxes(false);
	EXPECT_PRED2(near, at(shown, 80, 80), rgb(196, 196, 196));
	EXPECT_PRED2(near, at(shown, 64, 64), rgb(196, 196, 196));
	EXPECT_PRED2(near, at(shown, 140, 90), rgb(196, 0, 0));
	EXPECT_PRED2(near, at(shown, 205, 75), rgb(196, 196, 196));
	// The rest of the patch's cell is open, and so is the ground between.
	EXPECT_EQ(at(shown, 220, 90), rgb(0, 0, 0));
	EXPECT_EQ(at(shown, 110, 80), rgb(0, 0, 0));
	EXPECT_EQ(at(draw(*lvl), 80, 80), rgb(0, 0, 0));
}

// In the editor every object shows its overlay; one stuck in the ground is
// drawn again in red, the highlighted one in white (yellow when another
// object spawned it) and the selection in white, added on with the pulse.
// Outside the editor none of it.
TEST_F(LevelDrawGl, EditorMarksStuckHighlightedAndSelectedObjects)
{
	const level_ptr lvl = make_level("solid_rect: [{rect: [0, 500, 799, 599]}]");
	std::vector<std::string> log;
	const variant body = doc("{solid_area: [0, 4, 7, 15], solid_shape: 'rect'}");
	// Drawn in this order: their zorders rise.
	int zorder = 0;
	const auto add = [&](const std::string &label, int y) {
		const boost::intrusive_ptr<recording_square> e(new recording_square(frame_, 100, y, body, log));
		e->set_label(label);
		e->zorder_ = zorder++;
		lvl->add_character(e);
		return e;
	};
	const auto plain = add("plain", 100), stuck = add("stuck", 495), picked = add("picked", 100),
	           under = add("under", 100);
	lvl->set_active_chars(lvl->get_chars(), lvl->boundaries());
	draw(*lvl);
	EXPECT_EQ(log, (std::vector<std::string>{"plain draw", "stuck draw", "picked draw", "under draw"}));

	lvl->set_editor(true);
	lvl->editor_select_object(picked);
	lvl->set_editor_highlight(under);
	const std::vector<std::string> marks = {"plain draw",       "plain group",      "stuck draw",       "stuck group",
	                                        "picked draw",      "picked group",     "under draw",       "under group",
	                                        "stuck glow 1,0,0", "under draw",       "under group",      "picked draw",
	                                        "picked group",     "under glow 1,1,1", "picked glow 1,1,1"};
	for(const bool spawned : {false, true}) {
		SCOPED_TRACE(spawned ? "spawned" : "placed");
		under->set_spawned_by(spawned ? "plain" : "");
		log.clear();
		draw(*lvl);
		std::vector<std::string> expected = marks;
		expected[13] = spawned ? "under glow 1,1,0" : "under glow 1,1,1";
		EXPECT_EQ(log, expected);
		const float pulse = float(std::sin(level::draw_count() / 5.0) * 0.5 + 0.5);
		EXPECT_NEAR(picked->alpha, pulse, 0.01);
	}
	// Drawing is left as it was: plain blending, white.
	GLint dst = 0;
	glGetIntegerv(GL_BLEND_DST, &dst);
	EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

	// Nothing highlighted or selected: only the stuck object's mark.
	lvl->editor_clear_selection();
	lvl->set_editor_highlight(entity_ptr());
	log.clear();
	draw(*lvl);
	EXPECT_EQ(log.back(), "stuck glow 1,0,0");
	EXPECT_EQ(log.size(), 9u);

	// The level renderer draws every object as the editor does, unmarked.
	lvl->set_show_editor_marks(false);
	log.clear();
	draw(*lvl);
	EXPECT_EQ(log, (std::vector<std::string>{"plain draw", "stuck draw", "picked draw", "under draw"}));
}

// A level with the sub-level "block": 4 x 4 tiles on layer 3 from its
// (0, 0), three rows of olive colour tiles over one row of red textured
// ones. The block is drawn only while the sub-level is active, at its
// offset, and it moves when the level is shifted; in the game and in the
// editor alike.
TEST_F(LevelDrawGl, ActiveSubLevelsDrawTheirTilesAtTheirOffset)
{
	std::filesystem::create_directories(images_.root() + "/data/level");
	std::ofstream(images_.root() + "/data/level/block.cfg")
	    << "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 799, 599], tile_map: [{x: 0, y: 0, zorder: 3, "
	       "unique_tiles: 'a,b,c,d', tiles: 'd,d,d,d\nd,d,d,d\nd,d,d,d\na,a,a,a'}]}";
	reload_level_paths();
	const level_ptr lvl = make_level("sub_levels: 'block'");
	GTEST_ASSERT_EQ(lvl->sub_levels().count("block"), 1u);

	// Seen from the camera at (cx, cy): the pixels inside the block placed
	// at (bx, by) that show it (olive or red, by its rows), and the pixels
	// outside it that are not background.
	struct counts {
		int block = 0, elsewhere = 0;
	};
	const auto look = [&](int bx, int by, int cx, int cy) {
		const std::vector<uint32_t> screen = draw(*lvl, cx, cy);
		counts n;
		for(int y = 0; y != 600; ++y) {
			for(int x = 0; x != 800; ++x) {
				const int lx = x + cx - bx, ly = y + cy - by;
				const uint32_t pixel = at(screen, x, y);
				if(lx >= 0 && lx < 128 && ly >= 0 && ly < 128) {
					n.block += pixel == (ly < 96 ? rgb(90, 90, 0) : rgb(255, 0, 0));
				} else {
					n.elsewhere += pixel != rgb(0, 0, 0);
				}
			}
		}
		return n;
	};
	testing::internal::CaptureStderr();
	const counts inactive = look(300, 200, 0, 0);
	EXPECT_EQ(inactive.block, 0);
	EXPECT_EQ(inactive.elsewhere, 0);

	lvl->add_sub_level("block", 300, 200, false);
	struct row {
		const char *what;
		int bx, by, cx, cy;
	};
	const row placed[] = {
	    {"added", 300, 200, 0, 0},
	    // The top row of tiles cut by the top of the view.
	    {"seen from below its top", 300, 200, 40, 216},
	};
	for(const row &r : placed) {
		SCOPED_TRACE(r.what);
		const counts n = look(r.bx, r.by, r.cx, r.cy);
		EXPECT_EQ(n.block, 128 * (r.cy > r.by ? 128 - (r.cy - r.by) : 128));
		EXPECT_EQ(n.elsewhere, 0);
	}

	lvl->shift_level_position(-100, 50);
	EXPECT_EQ(lvl->sub_levels().at("block").xoffset, 200);
	EXPECT_EQ(lvl->sub_levels().at("block").yoffset, 250);
	for(const bool edited : {false, true}) {
		SCOPED_TRACE(edited ? "in the editor" : "in the game");
		lvl->set_editor(edited);
		const counts n = look(200, 250, 0, 0);
		EXPECT_EQ(n.block, 128 * 128);
		EXPECT_EQ(n.elsewhere, 0);
	}
	lvl->set_editor(false);

	lvl->remove_sub_level("block");
	const counts removed = look(200, 250, 0, 0);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(removed.block, 0);
	EXPECT_EQ(removed.elsewhere, 0);
	reload_level_paths();
}

TEST(LevelWater, ReadAndWrittenBack)
{
	const level_ptr lvl(new level(
	    "water.cfg",
	    doc("{preloads: '', auto_move_camera: [0, 0], water: {area: {rect: [0, 0, 99, 49], color: [300, 0, 0, 0]}, "
	        "current_x_formula: '5'}}")));
	ASSERT_NE(lvl->get_water(), nullptr);
	const variant w = lvl->write()["water"];
	const variant area = w["area"].is_list() ? w["area"][0] : w["area"];
	EXPECT_EQ(area["rect"].write_json(), "[0,0,99,49]");
	EXPECT_EQ(area["color"][0].as_int(), 44);
	EXPECT_EQ(w["current_x_formula"].as_string(), "5");
	const level copy(*lvl);
	EXPECT_NE(copy.get_water(), lvl->get_water());

	const level_ptr dry(new level("dry.cfg", doc("{preloads: '', auto_move_camera: [0, 0]}")));
	EXPECT_EQ(dry->get_water(), nullptr);
	EXPECT_FALSE(dry->write().has_key("water"));
	dry->get_or_create_water();
	EXPECT_TRUE(dry->write().has_key("water"));
}
} // namespace

namespace
{
TEST_F(LevelDrawGl, TilesBeyondTheVertexRangeAreAnAssertion)
{
	const level_ptr lvl = make_level("tile_map: [{x: 40000, y: 0, zorder: 1, tiles: 'a'}]");
	lvl->set_editor(true);
	const assert_recover_scope recover;
	EXPECT_THROW(lvl->rebuild_tile_draw_layers(), validation_failure_exception);
}
} // namespace
