// What labels, image widgets and section widgets put on the screen (the back
// buffer, read before any swap).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui_section_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "text_widget_fixture.hpp"

namespace
{
using gui_image_fixture::BLACK;
using gui_image_fixture::image_colour;
using widget_test::doc;

// Red goes in the lowest byte and alpha, fixed at 255, in the highest, so RED is 0xff0000ff and
// BLUE is 0xffff0000. The channel masks in the tests below rest on this order.
constexpr uint32_t rgb(int r, int g, int b)
{
	return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 255u << 24;
}
const uint32_t RED = rgb(255, 0, 0), GREEN = rgb(0, 255, 0), BLUE = rgb(0, 0, 255), WHITE = rgb(255, 255, 255);

class TextWidgetPixelsGl : public text_widget_fixture::text_widget_test
{
protected:
	// The frame is cleared before the draw and read back straight after it, so a picture holds one
	// widget and nothing left from an earlier call.
	std::vector<uint32_t> drawn(const gui::widget &w)
	{
		gl_window::clear_frame();
		w.draw();
		return gl_window::read_screen();
	}
	// The left and top edges belong to the widget, the right and bottom ones do not: at x 20 with
	// width 10 it owns columns 20 to 29.
	static bool inside(const gui::widget &w, int x, int y)
	{
		return x >= w.x() && x < w.x() + w.width() && y >= w.y() && y < w.y() + w.height();
	}
};

TEST_F(TextWidgetPixelsGl, LabelsDrawTheirTextInTheirRectangle)
{
	const SDL_Color red = {255, 0, 0, 255};
	boost::intrusive_ptr<gui::label> plain(new gui::label("Hello", red, 14));
	plain->set_loc(20, 30);
	const std::vector<uint32_t> s = drawn(*plain);
	int lit = 0;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			const uint32_t p = pixel(s, x, y);
			if(p == BLACK) {
				continue;
			}
			++lit;
			EXPECT_TRUE(inside(*plain, x, y)) << x << "," << y;
			// Bits 8 to 23 are green and blue. Smoothed glyph edges may be a darker red, so the
			// strength of the red is left open.
			EXPECT_EQ(p & 0xffff00u, 0u) << "not red at " << x << "," << y;
		}
	}
	// Without this floor the loop above would also pass on a blank screen.
	EXPECT_GT(lit, 20);

	// Highlighted: the whole rectangle in the highlight colour, white text on it.
	boost::intrusive_ptr<gui::label> lit_up(new gui::label(
	    doc(R"({"text": "Hello", "x": 20, "y": 30, "highlight_on_mouseover": true, "highlight_color": [0, 0, 255]})"),
	    nullptr));
	// The highlight depends on the pointer, so the motion has to come before the draw; (25, 35)
	// lies 5 pixels in from the corner at (20, 30).
	lit_up->process_event(widget_test::motion(25, 35), false);
	ASSERT_TRUE(lit_up->highlighted());
	const std::vector<uint32_t> h = drawn(*lit_up);
	int white = 0;
	for(int y = lit_up->y(); y != lit_up->y() + lit_up->height(); ++y) {
		for(int x = lit_up->x(); x != lit_up->x() + lit_up->width(); ++x) {
			const uint32_t p = pixel(h, x, y);
			// Blue is full in the background (0, 0, 255), in the white text and in a blend of the
			// two, so one check serves the whole rectangle.
			EXPECT_EQ(p >> 16 & 0xff, 255u) << x << "," << y;
			white += p == WHITE;
		}
	}
	EXPECT_GT(white, 0);
	// One column left of the rectangle and one row below it must stay black, which shows that the
	// fill stops at the edges.
	EXPECT_EQ(pixel(h, lit_up->x() - 1, lit_up->y()), BLACK);
	EXPECT_EQ(pixel(h, lit_up->x(), lit_up->y() + lit_up->height()), BLACK);
}

TEST_F(TextWidgetPixelsGl, ImageAreaAndRotation)
{
	// Both areas lie within one quadrant of the picture, red or green, so all four samples agree.
	// Rotation by 90 turns the picture clockwise: blue from the bottom left arrives at the top
	// left, and red moves to the top right.
	const struct {
		const char *document;
		// Colours at the centres of the widget's four quarters.
		uint32_t top_left, top_right, bottom_left, bottom_right;
	} cases[] = {
	    {R"({"image": "quadrants_64x64.png", "image_width": 64, "image_height": 64})", RED, GREEN, BLUE, WHITE},
	    {R"({"image": "quadrants_64x64.png", "image_width": 40, "image_height": 40, "area": [0, 0, 15, 15]})", RED, RED,
	     RED, RED},
	    {R"({"image": "quadrants_64x64.png", "image_width": 40, "image_height": 40, "area": [32, 0, 63, 31]})", GREEN,
	     GREEN, GREEN, GREEN},
	    {R"({"image": "quadrants_64x64.png", "image_width": 64, "image_height": 64, "rotation": 90})", BLUE, RED, WHITE,
	     GREEN},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.document);
		gui::image_widget image(doc(c.document));
		image.set_loc(10, 20);
		const std::vector<uint32_t> s = drawn(image);
		// The quarter centres lie at one and three quarters of each side: a width of 64 gives qw
		// 16, so columns 26 and 58 for a widget at x 10.
		const int qw = image.width() / 4, qh = image.height() / 4;
		EXPECT_EQ(pixel(s, 10 + qw, 20 + qh), c.top_left);
		EXPECT_EQ(pixel(s, 10 + 3 * qw, 20 + qh), c.top_right);
		EXPECT_EQ(pixel(s, 10 + qw, 20 + 3 * qh), c.bottom_left);
		EXPECT_EQ(pixel(s, 10 + 3 * qw, 20 + 3 * qh), c.bottom_right);
		// The area covers the whole widget.
		EXPECT_EQ(pixel(s, 10, 20), c.top_left);
		EXPECT_EQ(pixel(s, 10 + image.width() - 1, 20 + image.height() - 1), c.bottom_right);
		EXPECT_EQ(pixel(s, 10 + image.width(), 20), BLACK);
	}
}

TEST_F(TextWidgetPixelsGl, SectionAtTwiceItsSize)
{
	gui::gui_section_widget section("button", -1, -1, 2);
	section.set_loc(4, 6);
	// The sample points below are worked out for a width of 32, so another width ends the test
	// here.
	GTEST_ASSERT_EQ(section.width(), 32);
	const std::vector<uint32_t> s = drawn(section);
	// The section starts at (16, 16) in its image and at scale 2 each of its pixels covers 2 by 2
	// on the screen. Offset 17 halves to 8 and shows image pixel 24; offset 31 halves to 15 and
	// shows 31.
	EXPECT_EQ(pixel(s, 4, 6), image_colour(16, 16));
	EXPECT_EQ(pixel(s, 4 + 17, 6 + 17), image_colour(24, 24));
	EXPECT_EQ(pixel(s, 4 + 31, 6 + 31), image_colour(31, 31));
	EXPECT_EQ(pixel(s, 4 + 32, 6 + 10), BLACK);
	EXPECT_EQ(pixel(s, 3, 6), BLACK);
}
} // namespace
