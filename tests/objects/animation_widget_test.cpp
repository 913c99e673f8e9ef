#include "objects/animation_widget.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../gui/text_widget_fixture.hpp"
#include "../values/value_test_support.hpp"
#include "gui/widget_factory.hpp"
#include "objects/frame.hpp"
#include "values/variant.hpp"

// Animations over frames/sheet.png (tests/data/make_frame_images.py): 16 x 16
// cells; cell 2, at (0, 16), is opaque throughout, and its pixel (cx, cy)
// has the colour (20 + 12 cx, 20 + 12 cy, 160).
namespace
{
using widget_test::doc;

// Two frames of 4 cycles in all, drawn 32 x 32.
std::string walk(const char *id)
{
	return std::string("{id: '") + id + "', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 2, duration: 2}";
}
// One cell, 32 x 32 at the default scale 2.
const char *const WHOLE = "{id: 'whole', image: 'frames/sheet.png', rect: [0, 16, 15, 31], duration: 1}";

uint32_t cell_two(int cx, int cy)
{
	return uint32_t(20 + 12 * cx) | uint32_t(20 + 12 * cy) << 8 | 160u << 16 | 255u << 24;
}

class AnimationWidgetGl : public text_widget_fixture::text_widget_test
{
protected:
	gui::widget_ptr make(const std::string &document)
	{
		testing::internal::CaptureStderr();
		gui::widget_ptr w = widget_factory::create(doc(document), nullptr);
		testing::internal::GetCapturedStderr();
		return w;
	}
	static const gui::animation_widget &as_animation(const gui::widget_ptr &w)
	{
		return dynamic_cast<const gui::animation_widget &>(*w);
	}
	static void draw(const gui::widget &w, int times)
	{
		for(int n = 0; n != times; ++n) {
			w.draw();
		}
	}
	// The bounding box of the label's yellow (r = g, no blue) pixels.
	static rect yellow_box(const std::vector<uint32_t> &screen)
	{
		int x1 = INT_MAX, y1 = INT_MAX, x2 = -1, y2 = -1;
		for(int y = 0; y != gl_window::HEIGHT; ++y) {
			for(int x = 0; x != gl_window::WIDTH; ++x) {
				const uint32_t p = pixel(screen, x, y);
				if((p & 0xff) != 0 && (p & 0xff) == ((p >> 8) & 0xff) && ((p >> 16) & 0xff) == 0) {
					x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
				}
			}
		}
		return x2 < 0 ? rect() : rect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
	}
};

TEST_F(AnimationWidgetGl, EachAnimationPlaysOneTimeMoreThanItsMaximum)
{
	const std::string both = "[" + walk("a") + ", " + walk("b") + "]";
	const struct {
		const char *what;
		std::string keys;
		int draws;
		size_t index;
		int plays, cycle;
	} cases[] = {
	    {"0: within the first play", R"("max_sequence_plays": 0, "animation": )" + both, 3, 0, 0, 3},
	    {"0: once, then the next", R"("max_sequence_plays": 0, "animation": )" + both, 4, 1, 0, 0},
	    {"0: after the last, the first", R"("max_sequence_plays": 0, "animation": )" + both, 8, 0, 0, 0},
	    {"2: within the third play", R"("max_sequence_plays": 2, "animation": )" + both, 11, 0, 2, 3},
	    {"2: three times, then the next", R"("max_sequence_plays": 2, "animation": )" + both, 12, 1, 0, 0},
	    {"20 by default", R"("animation": )" + both, 83, 0, 20, 3},
	    {"20 by default, then the next", R"("animation": )" + both, 84, 1, 0, 0},
	    {"one map is a list of one", R"("max_sequence_plays": 1, "animation": )" + walk("a"), 8, 0, 0, 0},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		const gui::widget_ptr w = make(R"({"type": "animation_widget", "width": 100, "height": 100, )" + t.keys + "}");
		const gui::animation_widget &a = as_animation(w);
		draw(*w, t.draws);
		EXPECT_EQ(a.current_index(), t.index);
		EXPECT_EQ(a.plays(), t.plays);
		EXPECT_EQ(a.cycle(), t.cycle);
		EXPECT_EQ(a.current_label()->text(), t.index == 0 ? "a" : "b");
		EXPECT_EQ(a.current_frame()->id(), t.index == 0 ? "a" : "b");
	}
}

TEST_F(AnimationWidgetGl, CodeConstructorAndWidgetsWithNothingToShow)
{
	// A list, or a map with a list; max plays stays 20.
	for(const std::string &node :
	    {"[" + walk("a") + "]", "{max_sequence_plays: 0, animation: [" + walk("a") + ", " + walk("b") + "]}"}) {
		SCOPED_TRACE(node);
		gui::widget_ptr w(new gui::animation_widget(50, 60, doc(node)));
		EXPECT_EQ(w->width(), 50);
		EXPECT_EQ(w->height(), 60);
		const gui::animation_widget &a = as_animation(w);
		EXPECT_EQ(a.current_frame()->id(), "a");
		// Centred at the bottom.
		EXPECT_EQ(a.current_label()->x(), (50 - a.current_label()->width()) / 2);
		EXPECT_EQ(a.current_label()->y(), 60 - a.current_label()->height());
		draw(*w, 4);
		EXPECT_EQ(a.current_index(), 0u);
		EXPECT_EQ(a.plays(), 1);
	}
	for(const char *node : {"5", "{animation: null}", "{other: []}"}) {
		SCOPED_TRACE(node);
		EXPECT_EQ(value_test::failure_body(test_support::failure_of(
		              [&] { gui::widget_ptr w(new gui::animation_widget(10, 10, doc(node))); })),
		          "animation_widget: passed in node must be either a list of animations or a map containing an "
		          "\"animation\" list.\n");
	}

	// Without animations, or with a frame of no size, the frame draws nothing.
	const struct {
		const char *what;
		std::string keys;
		bool has_frame;
	} nothing[] = {
	    {"no animation key", "", false},
	    {"an empty list", R"(, "animation": [])", false},
	    {"a frame of scale 0", R"(, "animation": {id: 'flat', image: 'frames/sheet.png', rect: [0, 16, 15, 31],
	                                               scale: 0, duration: 1})",
	     true},
	};
	for(const auto &t : nothing) {
		SCOPED_TRACE(t.what);
		const gui::widget_ptr w = make(R"({"type": "animation_widget", "width": 100, "height": 100)" + t.keys + "}");
		const gui::animation_widget &a = as_animation(w);
		EXPECT_EQ(a.current_frame() != nullptr, t.has_frame);
		gl_window::clear_frame();
		draw(*w, 3);
		const std::vector<uint32_t> screen = gl_window::read_screen();
		EXPECT_EQ(std::count_if(screen.begin(), screen.end(), [](uint32_t p) { return ((p >> 16) & 0xff) != 0; }), 0);
		// One play per draw: the frame still runs.
		EXPECT_EQ(a.plays(), t.has_frame ? 3 : 0);
	}
}

TEST_F(AnimationWidgetGl, DrawsScaledToFitAboveItsLabel)
{
	// The label's height follows the font; the preview area is 100 x 100.
	const int label_h = gui::label("whole", 16).height();
	const std::string size = "\"width\": 100, \"height\": " + std::to_string(100 + label_h);
	const gui::widget_ptr w = make(R"({"type": "animation_widget", "x": 20, "y": 10, "animation": )" +
	                               std::string(WHOLE) + ", " + size + "}");
	gl_window::clear_frame();
	w->draw();
	std::vector<uint32_t> screen = gl_window::read_screen();
	// 100 / 32 = 3: 96 x 96 with its corner at (22, 12), each image pixel
	// about six screen pixels (the texture is sampled a tenth of a pixel in).
	const struct {
		int x, y;
		uint32_t colour;
	} pixels[] = {
	    {22, 12, cell_two(0, 0)},
	    {24, 14, cell_two(0, 0)},
	    {31, 12, cell_two(1, 0)},
	    {117, 107, cell_two(15, 15)},
	    {21, 12, gui_image_fixture::BLACK},
	    {22, 11, gui_image_fixture::BLACK},
	    {118, 60, gui_image_fixture::BLACK},
	    {60, 108, gui_image_fixture::BLACK},
	};
	for(const auto &p : pixels) {
		EXPECT_EQ(pixel(screen, p.x, p.y), p.colour) << p.x << ", " << p.y;
	}
	// The label under the preview, centred.
	const rect label = yellow_box(screen);
	EXPECT_GE(label.y(), 110);
	EXPECT_LE(label.y2(), 110 + label_h);
	EXPECT_NEAR(label.x() + label.w() / 2, 70, 3);

	// The label goes with the widget's corner rounded down to even
	// coordinates: (7, 9) draws it where (6, 8) does.
	std::vector<rect> boxes;
	for(const char *xy : {"[6, 8]", "[7, 9]", "[8, 10]"}) {
		const gui::widget_ptr at = make(R"({"type": "animation_widget", "xy": )" + std::string(xy) +
		                                ", \"animation\": " + WHOLE + ", " + size + "}");
		gl_window::clear_frame();
		at->draw();
		boxes.push_back(yellow_box(gl_window::read_screen()));
	}
	EXPECT_EQ(boxes[1], boxes[0]);
	EXPECT_EQ(boxes[2].x(), boxes[0].x() + 2);
	EXPECT_EQ(boxes[2].y(), boxes[0].y() + 2);
}
} // namespace
