/*
 * Checks which tooltip is on display as widgets handle motion events, where and how it is drawn,
 * and how drawing treats hidden and disabled widgets. Widgets put up and take down their own item
 * through one current tooltip shared by the whole program, and drawing reads that item together
 * with the pointer's position. The current tooltip and the OpenGL state outlive a single test, so
 * the tests that change them put them back before they end.
 */
#include "gui/tooltip.hpp"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "../graphics/gl_window.hpp"
#include "graphics/font.hpp"
#include "test_widget.hpp"

namespace
{
using widget_test::doc;
using widget_test::motion;
using widget_test::test_widget;

// The test window with the font started, as the game runs.
class TooltipGl : public testing::Test
{
protected:
	// One manager serves the whole suite. It is built before the first SetUp and released after
	// the last test.
	static void SetUpTestSuite() { fonts_ = std::make_unique<font::manager>(); }
	static void TearDownTestSuite() { fonts_.reset(); }
	void SetUp() override { gl_window::ensure(); }
	static std::unique_ptr<font::manager> fonts_;
};
std::unique_ptr<font::manager> TooltipGl::fonts_;

TEST_F(TooltipGl, WidgetsShowAndHideTheirOwn)
{
	boost::intrusive_ptr<test_widget> a(new test_widget(doc(R"({"rect": [10, 10, 20, 20], "tooltip": "A"})"), nullptr));
	boost::intrusive_ptr<test_widget> b(new test_widget(doc(R"({"rect": [30, 10, 20, 20], "tooltip": "B"})"), nullptr));
	// The edges count as inside for the tooltip.
	a->process_event(motion(10, 10), false);
	EXPECT_EQ(gui::current_tooltip(), a->tooltip());
	// The right edge, 10 + 20 = 30, still counts as inside, so 31 is the first column that takes
	// the tooltip down.
	a->process_event(motion(31, 15), false);
	EXPECT_EQ(gui::current_tooltip(), nullptr);
	// From A into B, in either order of delivery: B's is on display.
	for(bool a_first : {true, false}) {
		SCOPED_TRACE(a_first);
		// Each round begins with the pointer inside a and ends with it outside both widgets, so
		// the second order does not depend on the first.
		a->process_event(motion(15, 15), false);
		b->process_event(motion(15, 15), false);
		EXPECT_EQ(gui::current_tooltip(), a->tooltip());
		if(a_first) {
			a->process_event(motion(35, 15), false);
			b->process_event(motion(35, 15), false);
		} else {
			// Here b puts its item up before a learns that the pointer has left. Leaving may
			// therefore take down a widget's own item and no other, or b's would vanish.
			b->process_event(motion(35, 15), false);
			a->process_event(motion(35, 15), false);
		}
		EXPECT_EQ(gui::current_tooltip(), b->tooltip());
		b->process_event(motion(100, 100), false);
		EXPECT_EQ(gui::current_tooltip(), nullptr);
	}
	// A claimed motion and a disabled widget leave the tooltip alone.
	b->process_event(motion(35, 15), true);
	EXPECT_EQ(gui::current_tooltip(), nullptr);
	b->set_value("disable", variant(1));
	b->process_event(motion(35, 15), false);
	EXPECT_EQ(gui::current_tooltip(), nullptr);
	// The steps below need b to react to motion again.
	b->set_value("enable", variant(1));
	// A new text takes the old one off the display; the same text keeps it.
	b->process_event(motion(35, 15), false);
	// This pointer keeps the old item for comparison, so the next check tells the same item from a
	// new one with equal text.
	const gui::tooltip_item_ptr shown = b->tooltip();
	b->set_tooltip("B");
	EXPECT_EQ(gui::current_tooltip(), shown);
	// The new item is not put up by the change itself; the next motion inside the widget does
	// that.
	b->set_tooltip("C", 12);
	EXPECT_EQ(gui::current_tooltip(), nullptr);
	// Destroying the widget takes its tooltip off the display.
	b->process_event(motion(35, 15), false);
	EXPECT_EQ(gui::current_tooltip(), b->tooltip());
	// This drops the test's reference to b, the last one, so the destructor runs here.
	b.reset();
	EXPECT_EQ(gui::current_tooltip(), nullptr);
}

TEST_F(TooltipGl, DrawnBesideThePointer)
{
	const gui::tooltip_item_ptr item(new gui::tooltip_item("Tooltip text", 18));
	gui::set_tooltip(item);
	const SDL_Color yellow = {255, 255, 0, 255};
	// The same text in the same size, rendered for its measurements, which place_tooltip needs to
	// work out the box.
	const graphics::texture text = font::render_text("Tooltip text", yellow, 18);
	const int W = gl_window::WIDTH, H = gl_window::HEIGHT;
	// Near the right edge, near the top left corner, on the bottom row.
	for(const auto &pointer : {std::make_pair(W - 5, H / 2), std::make_pair(20, 5), std::make_pair(W / 2, H - 1)}) {
		SCOPED_TRACE(std::to_string(pointer.first) + "," + std::to_string(pointer.second));
		// draw_tooltip takes no position, so the real pointer is moved, and the event pump lets
		// SDL register the move before the draw.
		SDL_WarpMouse(Uint16(pointer.first), Uint16(pointer.second));
		SDL_PumpEvents();
		const gui::tooltip_box box =
		    gui::place_tooltip(pointer.first, pointer.second, text.width(), text.height(), W, H);
		gl_window::clear_frame();
		// A white ground makes the translucent box measurable: 255 - 160 = 95, which is 0x5f.
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		gui::draw_tooltip();
		const std::vector<uint32_t> screen = gl_window::read_screen();
		// The mask drops the alpha byte, so colours alone are compared.
		const auto pixel = [&](int x, int y) { return screen[x + y * W] & 0xffffff; };
		// Black at alpha 160 over white: 95 in each channel.
		const uint32_t box_colour = 0x5f5f5f;
		EXPECT_EQ(pixel(box.x, box.y), box_colour);
		EXPECT_EQ(pixel(box.x + box.w - 1, box.y + box.h - 1), box_colour);
		// A box at column 0 has no pixel to its left. In row 0 the index would be -1, before the
		// start of the buffer.
		if(box.x > 0) {
			EXPECT_EQ(pixel(box.x - 1, box.y), 0xffffffu);
		}
		// Likewise a box that ends on the last row has nothing below it, and the index would run
		// past the end of the buffer.
		if(box.y + box.h < H) {
			EXPECT_EQ(pixel(box.x, box.y + box.h), 0xffffffu);
		}
	}
	gui::remove_tooltip(item);
	EXPECT_EQ(gui::current_tooltip(), nullptr);
	// The clear colour is still white from the loop, so a box drawn by mistake would show up dark.
	glClear(GL_COLOR_BUFFER_BIT);
	gui::draw_tooltip();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	EXPECT_EQ(screen[W / 2 + H / 2 * W] & 0xffffff, 0xffffffu) << "nothing drawn without a tooltip";
	// Back to black, since the clear colour would otherwise stay white for whatever is drawn next.
	glClearColor(0, 0, 0, 1);
}

TEST_F(TooltipGl, DrawingInvisibleAndDisabledWidgets)
{
	test_widget hidden(doc(R"({"visible": false})"), nullptr);
	hidden.draw();
	EXPECT_EQ(hidden.draws, 0);

	// An opacity of 51 out of 255 is the alpha of 0.2 expected below.
	test_widget dimmed(doc(R"({"enabled": false, "disabled_opacity": 51})"), nullptr);
	GLint src = 0, dst = 0;
	GLfloat colour[4] = {};
	// The state is read from inside the draw, because draw() has put it back by the time it
	// returns.
	dimmed.on_draw = [&] {
		glGetIntegerv(GL_BLEND_SRC, &src);
		glGetIntegerv(GL_BLEND_DST, &dst);
		glGetFloatv(GL_CURRENT_COLOR, colour);
	};
	// An unusual blend function beforehand shows that draw() restores what it found and does not
	// merely leave the common one set.
	glBlendFunc(GL_ONE, GL_ZERO);
	dimmed.draw();
	EXPECT_EQ(dimmed.draws, 1);
	EXPECT_EQ(src, GL_SRC_ALPHA);
	EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
	EXPECT_FLOAT_EQ(colour[3], 0.2f);
	glGetIntegerv(GL_BLEND_SRC, &src);
	glGetIntegerv(GL_BLEND_DST, &dst);
	glGetFloatv(GL_CURRENT_COLOR, colour);
	EXPECT_EQ(src, GL_ONE);
	EXPECT_EQ(dst, GL_ZERO);
	// Opaque white is 1 in each of the four channels, hence 4.
	EXPECT_FLOAT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
} // namespace
