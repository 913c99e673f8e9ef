/*
 * Tests drawing by reading pixels back: a RasterGl test makes sure of the window, clears the
 * frame, draws, and compares the screen with colours computed for each texel. The Raster tests
 * cover zoom, queue merging and the case without a window, and need no GL context. Zoom, virtual
 * screen size, clip, distortions and pixel detections are shared by the whole process, so tests
 * reset what they change or rely on gl_window::ensure to restore the window's sizes.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "gl_window.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "graphics/raster_distortion.hpp"
#include "graphics/texture.hpp"
#include "test_surfaces.hpp"

namespace
{
using graphics::texture;

// Packs a colour the way read_screen returns it, red in the lowest byte: rgba(255, 0, 0) is
// 0xff0000ff.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
const uint32_t BLACK = rgba(0, 0, 0);
const uint32_t WHITE = rgba(255, 255, 255);

// Every texel a different opaque colour.
uint32_t texel(int x, int y)
{
	// Channels stay within a byte up to x = 10 (240) and y = 7 (250); a larger image would spill
	// into the next channel. Blue is 200 throughout, so no texel can be mistaken for the black
	// background.
	return rgba(40 + x * 20, 40 + y * 30, 200);
}

texture make_texture(int w, int h)
{
	return texture(test_surfaces::make(w, h, texel));
}

uint32_t at(const std::vector<uint32_t> &screen, int x, int y)
{
	// Valid only for a screen read at the standard window width, and the position is not checked.
	return screen[x + y * gl_window::WIDTH];
}

// The pixels of the rectangle (x, y, w, h) that differ from `expected`.
int count_differing(const std::vector<uint32_t> &screen, int x, int y, int w, int h, uint32_t expected)
{
	int n = 0;
	for(int j = y; j != y + h; ++j) {
		for(int i = x; i != x + w; ++i) {
			n += at(screen, i, j) != expected;
		}
	}
	return n;
}

int count_of(const std::vector<uint32_t> &screen, uint32_t colour)
{
	int n = 0;
	for(uint32_t p : screen) {
		n += p == colour;
	}
	return n;
}

TEST(Raster, ZoomStaysWithinOneToFive)
{
	// Another test may have left a zoom behind, so the level is first put back to 1.
	graphics::zoom_none();
	std::vector<int> out;
	for(int i = 0; i != 6; ++i) {
		out.push_back(graphics::zoom_out());
	}
	EXPECT_EQ(out, (std::vector<int>{2, 3, 4, 5, 5, 5}));
	graphics::zoom_none();
	EXPECT_EQ(graphics::zoom_in(), 1);
	// Zoom level 2 doubles the visible width, 800 to 1600. The width of 800 stays set afterwards;
	// gl_window::ensure notices it and sets the standard mode again.
	preferences::set_virtual_screen_width(800);
	graphics::zoom_out();
	EXPECT_EQ(graphics::screen_width(), 1600);
	graphics::zoom_none();
	EXPECT_EQ(graphics::screen_width(), 800);
}

TEST(Raster, PrepareRasterWithoutAWindow)
{
	if(SDL_GetVideoSurface()) {
		// A suite before this one in the same process opened the window,
		// which lives until the process ends; a run of this suite alone
		// checks this.
		GTEST_SKIP() << "a window is open";
	}
	testing::internal::CaptureStderr();
	graphics::prepare_raster();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Framebuffer was null in prepare_raster\n");
}

// Each texture coordinate is its vertex value divided by 100, so a merged coordinate can be traced
// back to the vertex it came with.
graphics::blit_queue queue_of(unsigned int tex, std::vector<short> vertices)
{
	graphics::blit_queue q;
	q.texture = tex;
	q.vertices = vertices;
	for(short v : vertices) {
		q.texture_coordinates.push_back(v / 100.0f);
	}
	return q;
}

TEST(Raster, BlitQueueMerge)
{
	const graphics::blit_queue other = queue_of(7, {1, 2, 3, 4, 5, 6, 7, 8});
	graphics::blit_queue empty;
	// An empty queue takes over the other's texture. The range counts single shorts, not points,
	// and its end is exclusive: 2 to 6 is the points (3, 4) and (5, 6).
	EXPECT_TRUE(empty.merge(other, 2, 6));
	EXPECT_EQ(empty.texture, 7u);
	EXPECT_EQ(empty.vertices, (std::vector<short>{3, 4, 5, 6}));

	graphics::blit_queue different = queue_of(9, {10, 20});
	// One queue draws with one texture, so a merge across textures is refused and leaves the queue
	// as it was.
	EXPECT_FALSE(different.merge(other, 0, 8));
	EXPECT_EQ(different.vertices, (std::vector<short>{10, 20}));

	graphics::blit_queue same = queue_of(7, {10, 20});
	EXPECT_TRUE(same.merge(other, 2, 6));
	// Two strips are joined by repeating the last point of the first, (10, 20), and the first
	// point of the second, (3, 4). The triangles in between have no area and draw nothing.
	EXPECT_EQ(same.vertices, (std::vector<short>{10, 20, 10, 20, 3, 4, 3, 4, 5, 6}));
	EXPECT_EQ(same.texture_coordinates.size(), same.vertices.size());
	// Index 4 is the repeated (3, 4), so the texture coordinates are doubled along with the
	// vertices.
	EXPECT_FLOAT_EQ(same.texture_coordinates[4], 0.03f);

	// A range past the other's end is cut to what it holds.
	graphics::blit_queue cut;
	EXPECT_TRUE(cut.merge(other, 6, 40));
	EXPECT_EQ(cut.vertices, (std::vector<short>{7, 8}));
	same.clear();
	EXPECT_EQ(same.texture, 0u);
	EXPECT_TRUE(same.vertices.empty());
}

TEST(RasterGl, WholeTextureBlit)
{
	gl_window::ensure();
	gl_window::clear_frame();
	const texture t = make_texture(5, 3);
	graphics::blit_texture(t, 10, 20);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	for(int y = 0; y != 3; ++y) {
		for(int x = 0; x != 5; ++x) {
			EXPECT_EQ(at(screen, 10 + x, 20 + y), texel(x, y)) << x << "," << y;
		}
	}
	EXPECT_EQ(at(screen, 15, 20), BLACK);
	EXPECT_EQ(at(screen, 10, 23), BLACK);
	EXPECT_EQ(at(screen, 9, 20), BLACK);
	// The 5 x 3 image covers 15 pixels, and everything else has to stay black.
	EXPECT_EQ(count_of(screen, BLACK), gl_window::WIDTH * gl_window::HEIGHT - 15);
}

TEST(RasterGl, SubRectangleMirroredAndTurned)
{
	gl_window::ensure();
	gl_window::clear_frame();
	const texture t = make_texture(4, 2);
	// Mirrored: the left edge shows the image's right column.
	graphics::blit_texture(t, 10, 10, -4, 2, 0.0f, 0, 0, 1, 1);
	// Half a turn about the centre.
	graphics::blit_texture(t, 30, 10, 0.0f + 180.0f);
	// Upside down through a negative height, scaled 2x from the right half.
	graphics::blit_texture(t, 50, 10, 4, -4, 0.0f, 0.5f, 0, 1, 1);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	for(int y = 0; y != 2; ++y) {
		for(int x = 0; x != 4; ++x) {
			// A mirrored blit keeps its left edge at the given x: pixel 10 shows column 3, pixel
			// 13 column 0.
			EXPECT_EQ(at(screen, 10 + x, 10 + y), texel(3 - x, y)) << "mirrored " << x << "," << y;
			EXPECT_EQ(at(screen, 30 + x, 10 + y), texel(3 - x, 1 - y)) << "turned " << x << "," << y;
		}
	}
	for(int y = 0; y != 4; ++y) {
		for(int x = 0; x != 4; ++x) {
			// The source is columns 2 and 3, each texel covering 2 x 2 pixels, with the rows
			// reversed: pixel (3, 0) of the result shows texel (3, 1).
			EXPECT_EQ(at(screen, 50 + x, 10 + y), texel(2 + x / 2, 1 - y / 2)) << "flipped " << x << "," << y;
		}
	}
}

TEST(RasterGl, PositionMaskMakesPositionsEven)
{
	gl_window::ensure();
	const texture t = make_texture(6, 6);
	// Draws through both the plain and the sized overload, on a cleared frame each time, so that
	// two results can be compared whole. Clearing also prepares the raster again, after the
	// virtual size has changed.
	const auto image_of_blit_at = [&](int x, int y) {
		gl_window::clear_frame();
		graphics::blit_texture(t, x, y);
		graphics::blit_texture(t, x + 40, y, 6, 6, 0.0f);
		return gl_window::read_screen();
	};
	// A virtual screen twice the window's width: positions lose their lowest bit.
	preferences::set_virtual_screen_width(gl_window::WIDTH * 2);
	preferences::set_virtual_screen_height(gl_window::HEIGHT * 2);
	// A mask of -2 has every bit set but the lowest: 11 becomes 10 and 21 becomes 20.
	EXPECT_EQ(preferences::xypos_draw_mask(), -2);
	const std::vector<uint32_t> odd = image_of_blit_at(11, 21), even = image_of_blit_at(10, 20);
	// The sizes go back before the checks, and the last comparison needs them restored.
	preferences::set_virtual_screen_width(gl_window::WIDTH);
	preferences::set_virtual_screen_height(gl_window::HEIGHT);
	EXPECT_EQ(odd, even);
	// Two black frames would be equal as well, so this shows that something was drawn.
	EXPECT_NE(count_of(even, BLACK), int(even.size()));
	EXPECT_EQ(preferences::xypos_draw_mask(), -1);
	// At one unit per pixel the mask is -1, which changes nothing, and the two positions differ
	// again.
	EXPECT_NE(image_of_blit_at(11, 21), image_of_blit_at(10, 20));
}

TEST(RasterGl, QueuedBlitsDrawOnFlushOrTextureChange)
{
	gl_window::ensure();
	gl_window::clear_frame();
	const texture a = make_texture(3, 3);
	{
		// The queue keeps its own copy: the caller's texture may go first.
		const texture b = make_texture(2, 2);
		graphics::queue_blit_texture(b, 100, 100, 2, 2, 0, 0, 1, 1);
	}
	// Queuing alone draws nothing, although the caller's texture is already gone.
	EXPECT_EQ(count_of(gl_window::read_screen(), BLACK), gl_window::WIDTH * gl_window::HEIGHT);
	graphics::queue_blit_texture(a, 10, 10, 6, 3, 0.0f, 0, 0, 1, 1);
	std::vector<uint32_t> screen = gl_window::read_screen();
	EXPECT_EQ(at(screen, 101, 101), texel(1, 1)) << "another texture flushes the queue";
	EXPECT_EQ(at(screen, 10, 10), BLACK) << "not drawn before the flush";
	graphics::flush_blit_texture();
	screen = gl_window::read_screen();
	for(int x = 0; x != 6; ++x) {
		// Three texels stretched over six pixels, two pixels each.
		EXPECT_EQ(at(screen, 10 + x, 11), texel(x / 2, 1)) << x;
	}
	// Turned a quarter: a 6 x 2 quad about (23, 11) stands about 2 x 6. The
	// corners are truncated to whole pixels, so allow a pixel either way.
	gl_window::clear_frame();
	graphics::queue_blit_texture(a, 20, 10, -6, 2, 90.0f, 0, 0, 1, 1);
	graphics::flush_blit_texture();
	screen = gl_window::read_screen();
	const int drawn = gl_window::WIDTH * gl_window::HEIGHT - count_of(screen, BLACK);
	// The region reaches a pixel beyond the turned quad on each side. When it holds as many drawn
	// pixels as the whole screen, none lie outside it.
	EXPECT_EQ(count_differing(screen, 20, 7, 6, 9, BLACK), drawn) << "outside the turned quad";
	// An exact 2 x 6 quad has 12 pixels; the lower bound leaves room for losing one of its two
	// columns.
	EXPECT_GE(drawn, 6);
	EXPECT_LE(drawn, 12);
	// The quad would cover this pixel if it had not been turned.
	EXPECT_EQ(at(screen, 20, 11), BLACK);
}

TEST(RasterGl, RectanglesAndCircles)
{
	gl_window::ensure();
	gl_window::clear_frame();
	SDL_Rect r = {20, 30, 10, 5};
	graphics::draw_rect(r, color_red(), 255);
	GLfloat current[4];
	glGetFloatv(GL_CURRENT_COLOR, current);
	EXPECT_EQ(current[1], 1.0f) << "white after a rectangle";
	// draw_circle takes no colour and uses GL's current one.
	glColor4ub(0, 0, 255, 255);
	graphics::draw_circle(100, 100, 10);
	glGetFloatv(GL_CURRENT_COLOR, current);
	EXPECT_EQ(current[0], 0.0f) << "a circle keeps the colour";
	// The current colour is global and also tints textured drawing, so white is put back.
	glColor4ub(255, 255, 255, 255);
	SDL_Rect hollow = {200, 100, 20, 20};
	graphics::draw_hollow_rect(hollow, color_green(), 255);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	EXPECT_EQ(count_differing(screen, 20, 30, 10, 5, rgba(255, 0, 0)), 0);
	// The filled rectangle is 10 x 5, and these 50 pixels are the only red on the screen.
	EXPECT_EQ(count_of(screen, rgba(255, 0, 0)), 50);
	EXPECT_EQ(at(screen, 100, 100), rgba(0, 0, 255));
	// With radius 10, points 7 from the centre are inside and 12 is outside. (108, 108) lies about
	// 11.3 away, within the bounding square but not the circle, so a square would fail there.
	EXPECT_EQ(at(screen, 107, 100), rgba(0, 0, 255));
	EXPECT_EQ(at(screen, 100, 93), rgba(0, 0, 255));
	EXPECT_EQ(at(screen, 112, 100), BLACK);
	EXPECT_EQ(at(screen, 108, 108), BLACK);
	EXPECT_EQ(at(screen, 210, 110), BLACK) << "hollow";
	// The outline of a 20 x 20 square is just under 80 pixels; the bound allows for rasterisation
	// differences at lines and corners.
	EXPECT_GT(count_of(screen, rgba(0, 255, 0)), 60);
	// All the green lies within a box that leaves about a pixel of margin around the outline.
	EXPECT_EQ(count_differing(screen, 199, 99, 23, 23, BLACK), count_of(screen, rgba(0, 255, 0)));
}

TEST(RasterGl, StencilClipping)
{
	gl_window::ensure();
	gl_window::clear_frame();
	// Every rectangle drawn below covers the whole window, so the clip alone decides which pixels
	// change.
	SDL_Rect whole = {0, 0, Uint16(gl_window::WIDTH), Uint16(gl_window::HEIGHT)};
	SDL_Rect first = {0, 0, 100, 50}, second = {200, 100, 20, 10};
	graphics::push_clip(first);
	graphics::draw_rect(whole, color_red(), 255);
	std::vector<uint32_t> screen = gl_window::read_screen();
	EXPECT_EQ(count_of(screen, rgba(255, 0, 0)), 100 * 50);
	EXPECT_EQ(count_differing(screen, 0, 0, 100, 50, rgba(255, 0, 0)), 0);
	graphics::push_clip(second);
	graphics::draw_rect(whole, color_blue(), 255);
	screen = gl_window::read_screen();
	// The second clip does not overlap the first: were clips nested, no blue would appear at all.
	EXPECT_EQ(count_of(screen, rgba(0, 0, 255)), 20 * 10);
	EXPECT_EQ(count_differing(screen, 200, 100, 20, 10, rgba(0, 0, 255)), 0);
	EXPECT_EQ(count_of(screen, rgba(255, 0, 0)), 100 * 50) << "the first clip is replaced, not nested";
	// One pop after two pushes ends clipping altogether; it does not return to the first clip, as
	// the green over the whole window shows.
	graphics::pop_clip();
	graphics::draw_rect(whole, color_green(), 255);
	EXPECT_EQ(count_of(gl_window::read_screen(), rgba(0, 255, 0)), gl_window::WIDTH * gl_window::HEIGHT);
}

TEST(RasterGl, DistortionsChangeNothing)
{
	gl_window::ensure();
	const texture t = make_texture(8, 8);
	const auto draw = [&] {
		gl_window::clear_frame();
		graphics::blit_texture(t, 50, 50, 8, 8, 30.0f);
		return gl_window::read_screen();
	};
	const std::vector<uint32_t> plain = draw();
	// Centred on the blit with radius 20, so the distortion would reach every pixel of it if blits
	// took it into account.
	graphics::radial_distortion d(54, 54, 20, 5);
	graphics::add_raster_distortion(&d);
	graphics::distortion_translation translation;
	translation.translate(5, 5);
	EXPECT_EQ(draw(), plain);
	// The list was given the address of a local object, so it has to be taken out before the test
	// returns.
	graphics::remove_raster_distortion(&d);
	graphics::clear_raster_distortions();
}

TEST(RasterGl, ProjectToScreen)
{
	gl_window::ensure();
	gl_window::clear_frame();
	float x = -1, y = -1, z = -1;
	graphics::project_to_screen(10, 20, 0, &x, &y, &z);
	EXPECT_FLOAT_EQ(x, 10.0f);
	// Window coordinates count y from the bottom, 240 - 20 = 220, and z = 0 falls in the middle of
	// the depth range.
	EXPECT_FLOAT_EQ(y, float(gl_window::HEIGHT - 20));
	EXPECT_FLOAT_EQ(z, 0.5f);
}

TEST(RasterGl, PixelDetection)
{
	gl_window::ensure();
	gl_window::clear_frame();
	const texture opaque = make_texture(8, 8);
	// One byte per pixel of the 4 x 4 area, row by row. The detection keeps the raw pointer, so
	// the vector must not reallocate; assigning 16 elements again reuses its storage.
	std::vector<unsigned char> buffer(16, 0);
	graphics::add_pixel_detection(rect(0, 0, 4, 4), buffer.data());
	// The image starts at (2, 2) and so overlaps the area's last two rows and columns: indices 10,
	// 11, 14 and 15. The result is the same at 45 degrees, so detection ignores the rotation.
	const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1};
	for(float rotation : {0.0f, 45.0f}) {
		buffer.assign(16, 0);
		graphics::blit_texture(opaque, 2, 2, 8, 8, rotation, 0, 0, 1, 1);
		EXPECT_EQ(buffer, expected) << "rotation " << rotation;
	}
	// A mirrored blit samples one past the last texel at its first column.
	buffer.assign(16, 0);
	graphics::blit_texture(opaque, 2, 2, -8, -8, 0.0f, 0, 0, 1, 1);
	EXPECT_EQ(buffer, expected);

	// Transparent texels keep the byte's value.
	const texture holed(
	    test_surfaces::make(8, 8, [](int x, int y) { return x == 0 && y == 0 ? rgba(111, 109, 81) : texel(x, y); }));
	// Filling with 7 tells an untouched byte from one set to 0 or 1. The transparent texel (0, 0)
	// falls on index 2 * 4 + 2 = 10.
	buffer.assign(16, 7);
	graphics::blit_texture(holed, 2, 2, 8, 8, 0.0f, 0, 0, 1, 1);
	EXPECT_EQ(buffer[10], 7);
	EXPECT_EQ(buffer[11], 1);

	buffer.assign(16, 0);
	// Neither the plain overload nor a queued blit takes part in detection, and a blit of an empty
	// texture marks nothing.
	graphics::blit_texture(opaque, 0, 0);
	graphics::queue_blit_texture(opaque, 0, 0, 8, 8, 0, 0, 1, 1);
	graphics::flush_blit_texture();
	graphics::blit_texture(texture(), 0, 0, 4, 4, 0.0f, 0, 0, 1, 1);
	EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0));
	// Has to happen before the buffer is destroyed, since later blits would otherwise write
	// through the stored pointer.
	graphics::clear_pixel_detections();
	graphics::blit_texture(opaque, 0, 0, 4, 4, 0.0f, 0, 0, 1, 1);
	EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0));
}
} // namespace
