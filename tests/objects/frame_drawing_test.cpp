#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "objects/frame.hpp"
#include "values/json_parser.hpp"

// Frames drawn into the window and read back. The cells come from
// frames/sheet.png (tests/data/make_frame_images.py): cell 0 is opaque in
// columns 3..10 and rows 2..14 (trimmed 3 left, 5 right, 2 top, 1 bottom),
// cell 2 is opaque throughout; cell pixel (cx, cy) of cell k has the colour
// (20 + 12 cx, 20 + 12 cy, 40 + 60 k).
namespace
{
using screen = std::vector<uint32_t>;

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
const uint32_t BLACK = rgba(0, 0, 0);

uint32_t cell_colour(int cell, int cx, int cy)
{
	return rgba(20 + 12 * cx, 20 + 12 * cy, 40 + 60 * cell);
}

std::unique_ptr<frame> make_frame(const std::string &doc)
{
	return std::unique_ptr<frame>(new frame(json::parse(doc, json::JSON_PARSE_PLAIN)));
}

// A black screen with the cell pixels placed by `place`, each image pixel
// two by two screen pixels: place(cx, cy) gives the screen position of the
// top-left one.
screen expected(int cell, int x1, int y1, int x2, int y2, const std::function<point(int, int)> &place)
{
	screen s(size_t(gl_window::WIDTH) * gl_window::HEIGHT, BLACK);
	for(int cy = y1; cy != y2; ++cy) {
		for(int cx = x1; cx != x2; ++cx) {
			const point p = place(cx, cy);
			for(int d = 0; d != 4; ++d) {
				s[(p.x + d % 2) + (p.y + d / 2) * gl_window::WIDTH] = cell_colour(cell, cx, cy);
			}
		}
	}
	return s;
}

int differences(const screen &a, const screen &b)
{
	int n = 0;
	for(size_t i = 0; i != a.size(); ++i) {
		n += a[i] != b[i];
	}
	return n;
}

class FrameDrawingGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		trimmed_ = make_frame("{id: 'trimmed', image: 'frames/sheet.png', rect: [0, 0, 15, 15]}");
		whole_ = make_frame("{id: 'whole', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}");
	}

	template <typename Draw> screen drawn(Draw draw)
	{
		gl_window::clear_frame();
		draw();
		return gl_window::read_screen();
	}

	// Cell 0 at (x, y), in its place facing either way.
	static screen trimmed_cell(int x, int y, bool face_right)
	{
		return expected(0, 3, 2, 11, 15,
		                [=](int cx, int cy) { return point(face_right ? x + 2 * cx : x + 30 - 2 * cx, y + 2 * cy); });
	}

	scoped_image_dir images_;
	std::unique_ptr<frame> trimmed_, whole_;
};

TEST_F(FrameDrawingGl, PlainMirroredAndUpsideDown)
{
	EXPECT_EQ(differences(drawn([&] { trimmed_->draw(40, 40, true, false, 0, 0.0f); }), trimmed_cell(40, 40, true)), 0);
	// Trimmed 3 left and 5 right: facing left the quad starts at x + 10 and
	// the image keeps its place in the untrimmed cell.
	EXPECT_EQ(differences(drawn([&] { trimmed_->draw(40, 40, false, false, 0, 0.0f); }), trimmed_cell(40, 40, false)),
	          0);
	// Upside down the trimmed rows flip where they are.
	EXPECT_EQ(
	    differences(drawn([&] { trimmed_->draw(40, 40, true, true, 0, 0.0f); }),
	                expected(0, 3, 2, 11, 15, [](int cx, int cy) { return point(40 + 2 * cx, 40 + 2 * (16 - cy)); })),
	    0);
}

TEST_F(FrameDrawingGl, Rotated)
{
	// Half a turn about the trimmed quad's centre (54, 57): the quad keeps its
	// place (to a pixel: the corners are turned in floating point) and its
	// top-left shows the cell's bottom-right.
	const screen s = drawn([&] { trimmed_->draw(40, 40, true, false, 0, 180.0f); });
	int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			if(s[x + y * gl_window::WIDTH] != BLACK) {
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
		}
	}
	EXPECT_NEAR(left, 46, 1);
	EXPECT_NEAR(top, 44, 1);
	EXPECT_NEAR(right, 61, 1);
	EXPECT_NEAR(bottom, 69, 1);
	EXPECT_EQ(s[(left + 1) + (top + 1) * gl_window::WIDTH], cell_colour(0, 10, 14));
	EXPECT_EQ(s[(right - 1) + (bottom - 1) * gl_window::WIDTH], cell_colour(0, 3, 2));
}

TEST_F(FrameDrawingGl, Scaled)
{
	for(bool face_right : {true, false}) {
		EXPECT_EQ(differences(drawn([&] { trimmed_->draw(40, 40, face_right, false, 0, 0.0f, 1.0f); }),
		                      trimmed_cell(40, 40, face_right)),
		          0)
		    << face_right;
	}
	// Twice the size about the centre: 64 wide, 16 left of x.
	const screen s = drawn([&] { whole_->draw(100, 100, true, false, 0, 0.0f, 2.0f); });
	int wrong = 0;
	for(int y = 0; y != 64; ++y) {
		for(int x = 0; x != 64; ++x) {
			wrong += s[(84 + x) + (84 + y) * gl_window::WIDTH] != cell_colour(2, x / 4, y / 4);
		}
	}
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(s[83 + 84 * gl_window::WIDTH], BLACK);
	EXPECT_EQ(s[148 + 84 * gl_window::WIDTH], BLACK);
	EXPECT_EQ(s[84 + 148 * gl_window::WIDTH], BLACK);
}

TEST_F(FrameDrawingGl, SubRectangle)
{
	const screen whole_cell = expected(2, 0, 0, 16, 16, [](int cx, int cy) { return point(40 + 2 * cx, 40 + 2 * cy); });
	EXPECT_EQ(differences(drawn([&] { whole_->draw(40, 40, rect(0, 0, 16, 16), true, false, 0, 0.0f); }), whole_cell),
	          0);
	EXPECT_EQ(differences(drawn([&] { whole_->draw(40, 40, true, false, 0, 0.0f); }), whole_cell), 0);
	EXPECT_EQ(differences(drawn([&] { whole_->draw(40, 40, rect(0, 0, 8, 16), true, false, 0, 0.0f); }),
	                      expected(2, 0, 0, 8, 16, [](int cx, int cy) { return point(40 + 2 * cx, 40 + 2 * cy); })),
	          0);
	EXPECT_EQ(
	    differences(drawn([&] { whole_->draw(40, 40, rect(0, 0, 8, 16), false, false, 0, 0.0f); }),
	                expected(2, 0, 0, 8, 16, [](int cx, int cy) { return point(40 + 14 - 2 * cx, 40 + 2 * cy); })),
	    0);
}

TEST_F(FrameDrawingGl, CustomPoints)
{
	const auto points = [](std::vector<float> positions) {
		std::vector<frame::CustomPoint> res(positions.size());
		for(size_t i = 0; i != positions.size(); ++i) {
			res[i].pos = positions[i];
		}
		return res;
	};
	for(bool face_right : {true, false}) {
		const screen plain = trimmed_cell(40, 40, face_right);
		EXPECT_EQ(
		    differences(drawn([&] {
			                trimmed_->draw_custom(40, 40, points({0, 1, 3, 2}), nullptr, face_right, false, 0, 0.0f);
		                }),
		                plain),
		    0)
		    << face_right;
		// Past 4 is the top-left corner, and exactly 4 as well.
		EXPECT_EQ(
		    differences(drawn([&] {
			                trimmed_->draw_custom(40, 40, points({5, 1, 3, 2}), nullptr, face_right, false, 0, 0.0f);
		                }),
		                plain),
		    0);
		EXPECT_EQ(
		    differences(drawn([&] {
			                trimmed_->draw_custom(40, 40, points({4, 1, 3, 2}), nullptr, face_right, false, 0, 0.0f);
		                }),
		                plain),
		    0);
	}
	// An offset lifts the middle of the top edge: a point 10 pixels above
	// the quad is drawn.
	std::vector<frame::CustomPoint> lifted = points({0, 0.5f, 1, 3, 2});
	lifted[1].offset = point(0, -10);
	const screen s = drawn([&] { whole_->draw_custom(40, 40, lifted, nullptr, true, false, 0, 0.0f); });
	EXPECT_NE(s[56 + 32 * gl_window::WIDTH], BLACK);
	EXPECT_EQ(s[41 + 32 * gl_window::WIDTH], BLACK);

	const struct {
		std::vector<float> positions;
		const char *message;
	} bad[] = {
	    {{0, 1}, "ILLEGAL CUSTOM BLIT: 4"},
	    {{}, "ILLEGAL CUSTOM BLIT: 0"},
	    {{0, 1, -1.5f, 2}, "ILLEGAL CUSTOM FRAME POSITION: -1"},
	    {{0, 1, -1.0f}, "ILLEGAL CUSTOM FRAME POSITION: -1"},
	};
	for(const auto &c : bad) {
		std::string msg;
		const screen after = drawn([&] {
			assert_recover_scope scope;
			try {
				trimmed_->draw_custom(40, 40, points(c.positions), nullptr, true, false, 0, 0.0f);
			} catch(const validation_failure_exception &e) {
				msg = e.msg;
			}
		});
		EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
		EXPECT_EQ(differences(after, screen(after.size(), BLACK)), 0) << c.message;
		GLint depth = 0;
		glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
		EXPECT_EQ(depth, 1) << c.message;
	}
}

TEST_F(FrameDrawingGl, IntoBlitQueue)
{
	graphics::blit_queue queue;
	trimmed_->draw_into_blit_queue(queue, 40, 40, true, false, 0);
	EXPECT_EQ(queue.texture, trimmed_->img().get_id());
	EXPECT_EQ(queue.vertices, (std::vector<short>{46, 44, 62, 44, 46, 70, 62, 70}));
	EXPECT_EQ(queue.texture_coordinates.size(), 8u);
	EXPECT_EQ(differences(drawn([&] { queue.do_blit(); }), trimmed_cell(40, 40, true)), 0);

	// Mirrored, the quad lies where the plain draw puts it.
	graphics::blit_queue mirrored;
	trimmed_->draw_into_blit_queue(mirrored, 40, 40, false, false, 0);
	EXPECT_EQ(mirrored.vertices, (std::vector<short>{50, 44, 66, 44, 50, 70, 66, 70}));
	EXPECT_EQ(differences(drawn([&] { mirrored.do_blit(); }), trimmed_cell(40, 40, false)), 0);

	// Another frame's texture replaces the queue's.
	const auto other = make_frame("{id: 'other', image: 'frames/trim.png', rect: [0, 0, 9, 7]}");
	other->draw_into_blit_queue(queue, 0, 0, true, false, 0);
	EXPECT_EQ(queue.texture, other->img().get_id());
	EXPECT_NE(queue.texture, trimmed_->img().get_id());
	EXPECT_EQ(queue.vertices.size(), 16u);
}
} // namespace
