/*
 * Builds poly line widgets from documents and from code, then checks the rectangle, line width,
 * colour and points they report, the errors for malformed keys, and the pixels they draw. The
 * document cases splice a table row's keys in after the type and build a fresh widget for it. The
 * script test instead drives one widget through set_value and get_value, so its later steps see
 * the state left by earlier ones. The drawing test needs the window and a cleared frame before it
 * draws and reads the screen back.
 */
#include "editing_widgets/poly_line_widget.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../graphics/gl_window.hpp"
#include "factory_widget.hpp"
#include "support/failure_message.hpp"

namespace
{

// A poly line made by the factory from the document.
boost::intrusive_ptr<gui::poly_line_widget> make(const std::string &document)
{
	return editing_widget_test::factory_widget<gui::poly_line_widget>(document, nullptr);
}

TEST(PolyLineWidget, Documents)
{
	const struct {
		const char *keys;
		// The rectangle spans the points, its size being the largest minus the smallest
		// coordinate: x from 10 to 50 and y from 0 to 40 give 40 by 40 at (10, 0), and a single
		// point gives a size of 0.
		rect area;
		// A document's 2.7 becomes 2.0 here, while set_value in the script test keeps the
		// fraction.
		float width;
		std::vector<int> colour;
		// A third number in a point is dropped, as in [5, 5, 9]; fewer than two is an error, as
		// the second table shows.
		std::vector<point> points;
	} cases[] = {
	    {R"("points": [[10, 40], [30, 0], [50, 40]])",
	     rect(10, 0, 40, 40),
	     1.0f,
	     {255, 255, 255, 255},
	     {point(10, 40), point(30, 0), point(50, 40)}},
	    {R"("points": [[0, 0], [100, 0]], "width": 3, "color": "red")",
	     rect(0, 0, 100, 0),
	     3.0f,
	     {255, 0, 0, 255},
	     {point(0, 0), point(100, 0)}},
	    {R"("points": [[10, 40], [30, 20]], "width": 2.7, "color": [1, 2, 3, 0])",
	     rect(10, 20, 20, 20),
	     2.0f,
	     {1, 2, 3, 0},
	     {point(10, 40), point(30, 20)}},
	    {R"("points": [[5, 5, 9]], "width": true)", rect(5, 5, 0, 0), 1.0f, {255, 255, 255, 255}, {point(5, 5)}},
	    // No points: out of every container's way.
	    {R"("points": [], "x": 7, "y": 8)", rect(INT_MAX, INT_MAX, 1, 1), 1.0f, {255, 255, 255, 255}, {}},
	    // Without the key the widget keeps the base's rectangle.
	    {R"("x": 7, "y": 8, "width": 4, "height": 5)", rect(7, 8, 4, 5), 4.0f, {255, 255, 255, 255}, {}},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.keys);
		const auto w = make(std::string(R"({"type": "poly_line_widget", )") + c.keys + "}");
		GTEST_ASSERT_TRUE(w);
		EXPECT_EQ(rect(w->x(), w->y(), w->width(), w->height()), c.area);
		EXPECT_EQ(w->line_width(), c.width);
		const SDL_Color &k = w->colour();
		EXPECT_EQ(std::vector<int>({k.r, k.g, k.b, k.unused}), c.colour);
		EXPECT_EQ(w->points(), c.points);
	}
	const struct {
		const char *keys, *error;
	} bad[] = {
	    {R"("points": [[1, 2], [3]])", "type error: \"points\" element 1 expected a list of two integers"},
	    {R"("points": [[1, 2], []])", "type error: \"points\" element 1 expected a list of two integers"},
	    {R"("points": [[1, 2], 3])", "type error:  expected list but found int"},
	    {R"("width": "wide")", R"(attribute for "width" was "wide", which is a string)"},
	};
	for(const auto &c : bad) {
		SCOPED_TRACE(c.keys);
		const std::string text =
		    test_support::failure_of([&] { make(std::string(R"({"type": "poly_line_widget", )") + c.keys + "}"); });
		EXPECT_NE(text.find(c.error), std::string::npos) << text;
	}
}

TEST(PolyLineWidget, FromCodeAndScripts)
{
	const boost::intrusive_ptr<gui::poly_line_widget> w(
	    new gui::poly_line_widget({point(10, 40), point(30, 20)}, SDL_Color{9, 8, 7, 0}, 1.5f));
	EXPECT_EQ(rect(w->x(), w->y(), w->width(), w->height()), rect(10, 20, 20, 20));
	// The alpha passed in was 0 but scripts read 255, whereas colour() in the document cases gives
	// back the 0.
	EXPECT_EQ(w->get_value("color").write_json(false), "[9,8,7,255]");
	EXPECT_EQ(w->get_value("width").write_json(false), "1.5");
	EXPECT_EQ(w->get_value("points").write_json(false), "[[10,40],[30,20]]");

	const decimal wide = decimal::from_string("2.7");
	w->set_value("width", variant(wide));
	EXPECT_EQ(w->line_width(), 2.7f);
	EXPECT_EQ(w->get_value("width"), variant(wide));
	EXPECT_EQ(w->width(), 2); // the widget's width too

	// New points replace the rectangle, including the width of 2 set just above: x runs from -5 to
	// 5 and y from 0 to 50, hence 10 by 50 at (-5, 0).
	w->set_value("points", widget_test::doc("[[0, 0], [5, 50], [-5, 10]]"));
	EXPECT_EQ(rect(w->x(), w->y(), w->width(), w->height()), rect(-5, 0, 10, 50));
	w->set_value("points", widget_test::doc("[]"));
	EXPECT_EQ(rect(w->x(), w->y(), w->width(), w->height()), rect(INT_MAX, INT_MAX, 1, 1));
	w->set_value("color", variant("red"));
	EXPECT_EQ(w->get_value("color").write_json(false), "[255,0,0,255]");
	EXPECT_NE(test_support::failure_of([&] { w->set_value("width", variant(true)); }).find("expected decimal"),
	          std::string::npos);
}

TEST(PolyLineWidgetGl, DrawsOneOpenStrip)
{
	gl_window::ensure();
	gl_window::clear_frame();
	// An alpha of 0 is kept but not used: the line is opaque.
	const auto w = make(R"({"type": "poly_line_widget", "points": [[10, 40], [30, 0], [50, 40]], "width": 3,
	                        "color": [255, 0, 0, 0]})");
	w->draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	const auto pixel = [&](int x, int y) { return screen[x + y * gl_window::WIDTH]; };
	// Red is the lowest byte of a pixel and alpha the highest.
	const uint32_t RED = 0xff0000ffu, BLACK = 0xff000000u;
	// Both sides of the caret and its top; nothing inside it, nor between
	// its feet (the strip is open).
	EXPECT_EQ(pixel(20, 20), RED);
	// (20, 20) and (40, 20) are the midpoints of the two strokes, so a stroke 3 wide covers them.
	EXPECT_EQ(pixel(40, 20), RED);
	EXPECT_EQ(pixel(30, 1), RED);
	EXPECT_EQ(pixel(30, 30), BLACK);
	EXPECT_EQ(pixel(30, 40), BLACK);
}
} // namespace
