/*
 * Checks how a tile number, a used area and a position become screen corners and texture
 * coordinates, and how cells are classified by their pixels. Synthetic textures go straight to the
 * free functions, while definitions parsed from JSON cover the same ground through level_object. A
 * cell is 16 x 16 texels and is drawn at double size, so a whole one covers 32 x 32 screen pixels.
 * One test goes on to blit its queues and compares the screen pixel by pixel. Tests that expect a
 * failed assertion hold an assert_recover_scope, so that it arrives as an exception.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "graphics/test_surfaces.hpp"
#include "graphics/texture.hpp"
#include "tiles/draw_tile.hpp"
#include "tiles/level_object.hpp"
#include "tiles/multi_tile_pattern.hpp"
#include "values/json_parser.hpp"

namespace
{
// Red sits in the lowest byte: rgba(10, 20, 30) is 0xFF1E140A. Nothing is masked, so a component
// above 255 would spill into the next one.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}

// Pixel (x, y) has red 8x, green 8y: a screen pixel tells which texel it
// shows.
graphics::texture coordinate_texture(int w, int h)
{
	// The colours repeat every 32 texels, so they identify a texel only on a sheet of up to 32 x
	// 32. Tests with larger sheets compare coordinates instead of pixels.
	return graphics::texture(
	    test_surfaces::make(w, h, [](int x, int y) { return rgba(x * 8 % 256, y * 8 % 256, 50); }));
}

class DrawTileGl : public ::testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir dir_;
};

TEST_F(DrawTileGl, VariationFollowsThePositionNoise)
{
	const level_object_ptr def(new level_object(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '+4|+7'}")));
	struct row {
		int x, y, image;
	};
	// Column -32 / 32 = -1 wraps to entry 255 of the noise table. The sum's parity picks between
	// the two variations: even gives image 4, odd gives 7.
	const int at_minus_one = (tile_noise_y[0] + tile_noise_x[255]) % 2 ? 7 : 4;
	// The noise repeats after 256 columns of 32 pixels, so 64 + 256 * 32 shows the same image as
	// 64. At -16 the division rounds toward zero, which gives column 0 and image 4.
	const row rows[] = {
	    {0, 0, 4}, {32, 0, 4}, {64, 0, 7}, {-32, 0, at_minus_one}, {-16, 0, 4}, {64 + 256 * 32, 0, 7},
	};
	for(const row &r : rows) {
		EXPECT_EQ(def->image_at(r.x, r.y), r.image) << r.x << "," << r.y;
	}
	// With a single variation the position has no say.
	const level_object_ptr single(new level_object(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '+3'}")));
	EXPECT_EQ(single->image_at(64, 96), 3);
}

TEST_F(DrawTileGl, CornersOfMirroredAreas)
{
	const graphics::texture t = coordinate_texture(64, 64);
	struct row {
		rect area;
		bool reverse;
		int left, top, right, bottom;
	};
	// Area offsets count double on the screen: x 4 and width 8 give 100 + 8 = 108 to 124.
	// Mirroring flips the area inside its cell, so x 0 and width 8 start at 100 + (16 - 0 - 8) * 2
	// = 116, while the centred area stays where it was.
	const row rows[] = {
	    {rect(0, 0, 16, 16), false, 100, 50, 132, 82}, {rect(4, 0, 8, 16), false, 108, 50, 124, 82},
	    {rect(4, 0, 8, 16), true, 108, 50, 124, 82},   {rect(0, 0, 8, 16), true, 116, 50, 132, 82},
	    {rect(2, 3, 4, 5), false, 104, 56, 112, 66},
	};
	for(const row &r : rows) {
		tile_corner c[4];
		GTEST_ASSERT_EQ(get_tile_corners(c, t, r.area, 0, 100, 50, r.reverse), 4);
		// Corners come as top left, bottom left, top right, bottom right.
		const short expected[4][2] = {{short(r.left), short(r.top)},
		                              {short(r.left), short(r.bottom)},
		                              {short(r.right), short(r.top)},
		                              {short(r.right), short(r.bottom)}};
		for(int i = 0; i != 4; ++i) {
			EXPECT_EQ(c[i].vertex[0], expected[i][0]) << r.area << " corner " << i;
			EXPECT_EQ(c[i].vertex[1], expected[i][1]) << r.area << " corner " << i;
		}
		// Coordinates are drawn in by a tenth of a texel on each side, which keeps sampling off
		// the neighbouring cells. Mirroring swaps the horizontal pair only.
		const float inner_left = t.translate_coord_x((r.area.x() + 0.1f) / 64);
		const float inner_right = t.translate_coord_x((r.area.x2() - 0.1f) / 64);
		EXPECT_FLOAT_EQ(c[0].uv[0], r.reverse ? inner_right : inner_left) << r.area;
		EXPECT_FLOAT_EQ(c[2].uv[0], r.reverse ? inner_left : inner_right) << r.area;
		EXPECT_FLOAT_EQ(c[0].uv[1], t.translate_coord_y((r.area.y() + 0.1f) / 64));
		EXPECT_FLOAT_EQ(c[1].uv[1], t.translate_coord_y((r.area.y2() - 0.1f) / 64));
	}
}

TEST_F(DrawTileGl, CellsCountFromTheLargerSide)
{
	// 32 cells per row in a 256 x 512 sheet: image 40 is the cell at (128, 16).
	const graphics::texture tall = coordinate_texture(256, 512);
	tile_corner c[4];
	GTEST_ASSERT_EQ(get_tile_corners(c, tall, rect(0, 0, 16, 16), 40, 0, 0, false), 4);
	EXPECT_FLOAT_EQ(c[0].uv[0], tall.translate_coord_x(128.1f / 256));
	// This row tells the rule apart. With 512 / 16 = 32 cells to a row, 40 is 1 * 32 + 8 and lies
	// 16 down; counted by the width, 2 * 16 + 8 would give the same column but lie 32 down.
	EXPECT_FLOAT_EQ(c[0].uv[1], tall.translate_coord_y(16.1f / 512));
	EXPECT_FLOAT_EQ(c[3].uv[0], tall.translate_coord_x(143.9f / 256));
	EXPECT_FLOAT_EQ(c[3].uv[1], tall.translate_coord_y(31.9f / 512));
}

TEST_F(DrawTileGl, NothingToDraw)
{
	const graphics::texture t = coordinate_texture(64, 64), tiny = coordinate_texture(8, 8);
	struct row {
		const graphics::texture *tex;
		rect area;
		int tile;
	};
	// Each row breaks one condition: a negative number, an empty width or height, a negative
	// offset, or a texture with 8 / 16 = 0 cells to a row.
	const row rows[] = {
	    {&t, rect(0, 0, 16, 16), -1}, {&t, rect(0, 0, 0, 16), 0},   {&t, rect(0, 0, 16, 0), 0},
	    {&t, rect(-1, 0, 16, 16), 0}, {&t, rect(0, -1, 16, 16), 0}, {&tiny, rect(0, 0, 16, 16), 0},
	};
	for(const row &r : rows) {
		tile_corner c[4] = {};
		EXPECT_EQ(get_tile_corners(c, *r.tex, r.area, r.tile, 0, 0, false), 0) << r.area << " " << r.tile;
		EXPECT_EQ(c[0].vertex[0], 0);
		graphics::blit_queue q;
		queue_draw_tile(q, *r.tex, r.area, r.tile, 0, 0, false);
		EXPECT_TRUE(q.vertices.empty());
		// The queue takes the texture once the area and number are sound,
		// even when the texture then holds no cell.
		EXPECT_EQ(q.texture != 0, r.tex == &tiny) << r.area << " " << r.tile;
	}
}

TEST_F(DrawTileGl, CornersBeyondTheVertexRangeAreAnAssertion)
{
	const graphics::texture t = coordinate_texture(64, 64);
	tile_corner c[4];
	// Vertices are shorts, and both extremes are still allowed: the right edge lands on 32767 and
	// the top on -32768.
	EXPECT_EQ(get_tile_corners(c, t, rect(0, 0, 16, 16), 0, 32767 - 32, -32768, false), 4);
	// One pixel further fails: 32736 + 32 = 32768. The last pair guards against wrapping, as 70000
	// cut to 16 bits would pass for 4464.
	const int beyond[][2] = {{32767 - 31, 0}, {0, 32767 - 31}, {-32769, 0}, {0, -32769}, {70000, 0}};
	for(const auto &p : beyond) {
		const assert_recover_scope recover;
		EXPECT_THROW(get_tile_corners(c, t, rect(0, 0, 16, 16), 0, p[0], p[1], false), validation_failure_exception)
		    << p[0] << "," << p[1];
	}
}

TEST_F(DrawTileGl, QueuedTileReadsBackMirrored)
{
	const graphics::texture t = coordinate_texture(32, 32);
	graphics::blit_queue q;
	// Image 3 is the cell at (16, 16); the second copy is mirrored.
	queue_draw_tile(q, t, rect(0, 0, 16, 16), 3, 10, 20, false);
	// Four corners of two values each; the last one is the bottom edge, 20 + 32 = 52.
	GTEST_ASSERT_EQ(q.vertices.size(), 8u);
	EXPECT_EQ(q.vertices[0], 10);
	EXPECT_EQ(q.vertices[7], 52);
	// The queue trims less than get_tile_corners does: the near edge lies exactly on texel 16 and
	// the far edge 0.01 texel short of 32.
	EXPECT_FLOAT_EQ(q.texture_coordinates[0], t.translate_coord_x(0.5f));
	EXPECT_FLOAT_EQ(q.texture_coordinates[6], t.translate_coord_x((32 - 0.01f) / 32));
	EXPECT_EQ(q.texture, t.get_id());
	graphics::blit_queue mirrored;
	queue_draw_tile(mirrored, t, rect(0, 0, 16, 16), 3, 100, 20, true);

	gl_window::clear_frame();
	q.do_blit();
	mirrored.do_blit();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	for(int y = 0; y != 32; ++y) {
		for(int x = 0; x != 32; ++x) {
			// Each texel covers two screen pixels per axis. Screen column 0 shows texel 16, or
			// texel 31 when mirrored.
			const uint32_t texel = rgba((16 + x / 2) * 8, (16 + y / 2) * 8, 50);
			const uint32_t texel_mirrored = rgba((31 - x / 2) * 8, (16 + y / 2) * 8, 50);
			GTEST_ASSERT_EQ(screen[10 + x + (20 + y) * gl_window::WIDTH], texel) << x << "," << y;
			GTEST_ASSERT_EQ(screen[100 + x + (20 + y) * gl_window::WIDTH], texel_mirrored) << x << "," << y;
		}
	}
	// Column 10 + 32 = 42 is the first one past the tile and must keep the cleared colour.
	EXPECT_EQ(screen[42 + 20 * gl_window::WIDTH], rgba(0, 0, 0));
}

TEST_F(DrawTileGl, DefinitionCornersAndQueueUseItsImageAndFacing)
{
	// The draw area names inclusive corners, so '0,0,7,15' is 8 x 16 texels and ends at 64 + 16 =
	// 80.
	const level_object_ptr def(
	    new level_object(json::parse("{image: 'tile_fixtures/sheet64.png', tiles: '+5', draw_area: '0,0,7,15'}")));
	level_tile tile;
	tile.x = 64;
	tile.y = 32;
	tile.object = def.get();
	tile_corner c[4];
	GTEST_ASSERT_EQ(def->calculate_tile_corners(c, tile), 4);
	EXPECT_EQ(c[0].vertex[0], 64);
	EXPECT_EQ(c[3].vertex[0], 80);
	// Image 5 of a 4-cell-wide sheet is the cell at (16, 16).
	EXPECT_FLOAT_EQ(c[0].uv[0], def->texture().translate_coord_x(16.1f / 64));
	// Facing right mirrors the tile, moving the half-width area to the right half of its cell: 64
	// + (16 - 8) * 2 = 80.
	tile.face_right = true;
	GTEST_ASSERT_EQ(def->calculate_tile_corners(c, tile), 4);
	EXPECT_EQ(c[0].vertex[0], 80);
	graphics::blit_queue q;
	def->queue_draw(q, tile);
	GTEST_ASSERT_EQ(q.vertices.size(), 8u);
	EXPECT_EQ(q.vertices[0], 80);
	EXPECT_EQ(q.vertices[1], 32);
}

TEST_F(DrawTileGl, ImageTests)
{
	// Four cells of a 32 x 32 image: 0 opaque and one colour, 1 opaque in
	// two colours, 2 transparent but for a half-transparent block at
	// (3..5, 2..9), 3 wholly transparent.
	const graphics::texture t(test_surfaces::make(32, 32, [](int x, int y) {
		if(x < 16 && y < 16) {
			return rgba(10, 20, 30);
		}
		if(y < 16) {
			return x == 20 ? rgba(1, 2, 3) : rgba(10, 20, 30);
		}
		if(x < 16) {
			return x >= 3 && x < 6 && y >= 18 && y < 26 ? rgba(9, 9, 9, 128) : rgba(0, 0, 0, 0);
		}
		return rgba(0, 0, 0, 0);
	}));
	struct row {
		int n;
		bool opaque, alpha, solid;
		rect used;
	};
	// Only partial alpha counts as using alpha, so the wholly transparent cell 3 is neither opaque
	// nor an alpha image, and its used area is empty. Cell 2's area is relative to the cell: sheet
	// rows 18 to 25 become y 2, height 8.
	const row rows[] = {
	    {0, true, false, true, rect(0, 0, 16, 16)},
	    {1, true, false, false, rect(0, 0, 16, 16)},
	    {2, false, true, false, rect(3, 2, 3, 8)},
	    {3, false, false, false, rect(0, 0, 0, 0)},
	};
	for(const row &r : rows) {
		graphics::color col(0, 0, 0, 0);
		EXPECT_EQ(tile_image_opaque(t, r.n), r.opaque) << r.n;
		EXPECT_EQ(tile_image_uses_alpha(t, r.n), r.alpha) << r.n;
		EXPECT_EQ(tile_image_solid_color(t, r.n, col), r.solid) << r.n;
		EXPECT_EQ(tile_image_used_area(t, r.n), r.used) << r.n;
		if(r.solid) {
			// Here red is in the highest byte, the reverse of the rgba helper above.
			EXPECT_EQ(col.rgba(), 0x0a141eFFu);
		}
	}
	// Once uploaded outside level compiling the pixels are gone.
	t.get_id();
	graphics::color col(0, 0, 0);
	const assert_recover_scope recover;
	EXPECT_THROW(tile_image_solid_color(t, 0, col), validation_failure_exception);
	EXPECT_THROW(tile_image_uses_alpha(t, 0), validation_failure_exception);
	// Opacity can still be asked after the upload, unlike the two tests that need the pixels.
	EXPECT_TRUE(tile_image_opaque(t, 0));
}

TEST_F(DrawTileGl, DefinitionWideImageTests)
{
	// sheet256 is one opaque colour throughout; alpha_narrow has partial alpha.
	level_object_ptr solid(new level_object(json::parse("{image: 'tile_fixtures/sheet256.png', tiles: '+0|+1'}")));
	graphics::color col(0, 0, 0, 0);
	EXPECT_TRUE(solid->all_images_opaque());
	EXPECT_FALSE(solid->any_image_uses_alpha());
	// Both images have to share the one colour, here 60, 90, 120.
	EXPECT_TRUE(solid->all_images_solid_color(col));
	EXPECT_EQ(col.rgba(), 0x3c5a78FFu);
	// False goes with images that fill their cells: the draw area stays the whole 16 x 16.
	EXPECT_FALSE(solid->calculate_draw_area());
	EXPECT_EQ(solid->draw_area(), rect(0, 0, 16, 16));
}
} // namespace
