// The animation preview on a sheet of six bordered frames (two rows of
// three, 10 x 8 inside, pad 4), at (0, 0) and 500 x 400: the image is shown
// at zoom level 0, one image pixel as 2 x 2 screen pixels from (0, 0).
#include "editor_dialogs/animation_preview_widget.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../editing_widgets/factory_widget.hpp"
#include "../editing_widgets/text_editor_fixture.hpp"
#include "../gui/test_widget.hpp"
#include "code_panel_fixture.hpp"
#include "support/failure_message.hpp"

namespace
{
using text_editor_fixture::mouse;

// Drives the animation preview through real drawing passes and synthetic mouse events, then checks
// its zoom, its outlines on screen, and the edits it reports. The fixture's handlers append each
// reported edit to one list, so a test sees both the values and their order. They never feed an
// edit back, so the preview keeps its document after a drag. Drawing comes before the mouse input
// because the image's place and the edge under the pointer are settled while drawing.
const char *const SHEET = "{id: 'stand', image: 'sheet6.png', rect: [1, 1, 10, 8], frames: 6, frames_per_row: 3, "
                          "pad: 4, duration: 5}";

class AnimationPreviewGl : public code_panel_fixture
{
protected:
	void SetUp() override
	{
		code_panel_fixture::SetUp();
		GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
		preview_.reset(new gui::animation_preview_widget(json::parse(SHEET)));
		// Rectangles are reported by their inclusive corners: 10 x 8 at (1, 1) reads "1,1,10,8".
		preview_->set_rect_handler([this](rect r) { reports_.push_back("rect " + r.to_string()); });
		preview_->set_pad_handler([this](int v) { reports_.push_back("pad " + std::to_string(v)); });
		preview_->set_num_frames_handler([this](int v) { reports_.push_back("frames " + std::to_string(v)); });
		preview_->set_frames_per_row_handler([this](int v) { reports_.push_back("per_row " + std::to_string(v)); });
		preview_->set_loc(0, 0);
		preview_->set_dim(500, 400);
		preview_->init();
	}
	// One drawing pass with the pointer at (x, y).
	void draw_with_mouse_at(int x, int y)
	{
		// The warp may queue a motion event of its own; the loop below discards it, so the widget
		// gets only the events a test sends.
		SDL_WarpMouse(Uint16(x), Uint16(y));
		SDL_PumpEvents();
		SDL_Event ignored;
		while(SDL_PollEvent(&ignored)) {
		}
		gl_window::clear_frame();
		preview_->draw();
	}
	bool send(const SDL_Event &e)
	{
		// What the widget logs while handling events gathers in log_ across calls, for tests that
		// look for a message.
		testing::internal::CaptureStderr();
		const bool claimed = preview_->process_event(e, false);
		log_ += testing::internal::GetCapturedStderr();
		return claimed;
	}
	static SDL_Event drag_to(int x, int y)
	{
		SDL_Event e = mouse(SDL_MOUSEMOTION, x, y);
		// A motion event carries the buttons held during it; without the left one this would be a
		// plain move, not a drag.
		e.motion.state = SDL_BUTTON(SDL_BUTTON_LEFT);
		return e;
	}

	gui::animation_preview_widget_ptr preview_;
	std::vector<std::string> reports_;
	std::string log_;
};

TEST_F(AnimationPreviewGl, ZoomLevelsAndTheFit)
{
	const struct {
		int level;
		const char *label;
	} cases[] = {{0, "Zoom: 100%"}, {1, "Zoom: 200%"}, {-1, "Zoom: 50%"}, {-3, "Zoom: 12%"}, {-4, "Zoom: 6%"}};
	// The labels are read before any drawing, which would raise -3 and -4. Percentages are cut to
	// whole numbers: level -3 is 12.5%, shown as 12%.
	for(const auto &c : cases) {
		while(preview_->scale() < c.level) {
			preview_->zoom_in();
		}
		while(preview_->scale() > c.level) {
			preview_->zoom_out();
		}
		EXPECT_EQ(preview_->zoom_label()->text(), c.label) << c.level;
	}
	// Below -2 the next drawing pass raises the level back.
	draw_with_mouse_at(700, 500);
	EXPECT_EQ(preview_->scale(), -2);
	EXPECT_EQ(preview_->zoom_label()->text(), "Zoom: 25%");
	while(preview_->scale() < 0) {
		preview_->zoom_in();
	}
	draw_with_mouse_at(700, 500);
	// Three frames of 10 with two pads of 4 and a border of 1 at each side make 40; two rows of 8
	// with one pad and the borders make 22.
	EXPECT_EQ(preview_->src_rect(), rect(0, 0, 40, 22));
	EXPECT_EQ(preview_->dst_rect(), rect(0, 0, 80, 44));
}

TEST_F(AnimationPreviewGl, OutlinesFramesOnTheImage)
{
	draw_with_mouse_at(700, 500);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	// The index assumes the 800 pixel width set in SetUp, with rows counted from the top. Red is
	// the lowest byte, so yellow reads 0x00ffff.
	const auto at = [&](int x, int y) { return screen[size_t(x + y * 800)]; };
	// Frame 0, shown now, in full yellow; frame 1 in white of alpha 136
	// over the sprite's (20, 90, 200).
	EXPECT_EQ(at(2, 2) & 0xffffff, 0x00ffffu);
	// Frame 1 starts at image x = 1 + 10 + 4 = 15, which is screen x 30.
	const uint32_t dim = at(30, 2);
	// For red, 20 + 235 * 136 / 255 gives 145; the tolerance of 2 leaves room for rounding.
	const auto blend = [](int under) { return under + (255 - under) * 136 / 255; };
	EXPECT_NEAR(int(dim & 0xff), blend(20), 2);
	EXPECT_NEAR(int(dim >> 8 & 0xff), blend(90), 2);
	EXPECT_NEAR(int(dim >> 16 & 0xff), blend(200), 2);
}

TEST_F(AnimationPreviewGl, MouseEditsAndDetection)
{
	// A click inside the first frame detects the sheet.
	draw_with_mouse_at(700, 500);
	// Screen (12, 10) is image pixel (6, 5). Detection reports all four values, even those equal
	// to the document's.
	EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 12, 10)));
	EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONUP, 12, 10)));
	EXPECT_EQ(reports_, (std::vector<std::string>{"rect 1,1,10,8", "pad 4", "frames 6", "per_row 3"}));
	EXPECT_NE(log_.find("SETTING NUM FRAMES TO 6"), std::string::npos);

	// A wheel step over the image is no click.
	reports_.clear();
	send(mouse(SDL_MOUSEBUTTONDOWN, 12, 10, SDL_BUTTON_WHEELDOWN));
	send(mouse(SDL_MOUSEBUTTONUP, 12, 10, SDL_BUTTON_WHEELDOWN));
	EXPECT_EQ(reports_, std::vector<std::string>());

	// Pressed in the image, released outside: nothing.
	send(mouse(SDL_MOUSEBUTTONDOWN, 12, 10));
	// (300, 300) lies within the widget but beyond the 80 x 44 image.
	send(drag_to(300, 300));
	send(mouse(SDL_MOUSEBUTTONUP, 300, 300));
	EXPECT_EQ(reports_, std::vector<std::string>());

	// Dragged out inside the image: a new rectangle.
	send(mouse(SDL_MOUSEBUTTONDOWN, 12, 10));
	send(drag_to(40, 30));
	send(mouse(SDL_MOUSEBUTTONUP, 40, 30));
	// The release at (40, 30) is image point (20, 15), which is exclusive, so the last pixel is
	// (19, 14).
	EXPECT_EQ(reports_, std::vector<std::string>{"rect 6,5,19,14"});

	// The left edge dragged beyond the right one stops at width 1.
	reports_.clear();
	// The frame's left edge is at image x = 1, so the pointer at screen x 2 picks it up in this
	// pass.
	draw_with_mouse_at(2, 10);
	EXPECT_EQ(preview_->dragging_sides(), gui::animation_preview_widget::LEFT_SIDE);
	send(mouse(SDL_MOUSEBUTTONDOWN, 2, 10));
	buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
	send(drag_to(60, 10));
	buttons = 0;
	send(mouse(SDL_MOUSEBUTTONUP, 60, 10));
	// The pointer reaches image x 30, but the left edge stops at the right one, 10.
	EXPECT_EQ(reports_, std::vector<std::string>{"rect 10,1,10,8"});

	reports_.clear();
	preview_->reset_rect();
	// An empty rectangle at the origin has its inclusive corner at 0 + 0 - 1 = -1.
	EXPECT_EQ(reports_, std::vector<std::string>{"rect 0,0,-1,-1"});
}

TEST_F(AnimationPreviewGl, AnEqualDocumentKeepsThePreviewsTime)
{
	draw_with_mouse_at(700, 500);
	draw_with_mouse_at(700, 500);
	// Each drawing pass moves the cycle on by one.
	EXPECT_EQ(preview_->cycle(), 2);
	preview_->set_object(json::parse(SHEET));
	EXPECT_EQ(preview_->cycle(), 2);
	// A rectangle holding a string cannot be used; the animation shown goes on undisturbed.
	preview_->set_value("object", json::parse("{id: 'stand', image: 'sheet6.png', rect: [1, 1, 'x', 8]}"));
	EXPECT_EQ(preview_->cycle(), 2);
	// A valid document that differs replaces the animation, and its time starts again from 0.
	preview_->set_object(json::parse("{id: 'stand', image: 'sheet6.png', rect: [1, 1, 10, 8], frames: 2}"));
	EXPECT_EQ(preview_->cycle(), 0);
	EXPECT_EQ(preview_->animation().num_frames(), 2);
}

TEST_F(AnimationPreviewGl, BuiltFromADocumentItRunsItsFormulas)
{
	const std::string document = R"({"type": "animation_preview", "id": "stand", "image": "sheet6.png",
		"rect": [1, 1, 10, 8], "frames": 6, "frames_per_row": 3, "pad": 4,
		"on_rect_change": "['rect', new_rect]", "on_pad_change": "['pad', new_pad]",
		"on_frames_change": "['frames', new_frames]", "on_frames_per_row_change": "['per_row', new_frames_per_row]",
		"on_solid_change": "['solid', new_solidx, new_solidy]"})";
	EXPECT_NE(test_support::failure_of([&] {
		          editing_widget_test::factory_widget<gui::animation_preview_widget>(document, nullptr);
	          }).find("You must specify a callable environment"),
	          std::string::npos);

	const boost::intrusive_ptr<widget_test::recording_environment> env(new widget_test::recording_environment);
	const gui::animation_preview_widget_ptr w =
	    editing_widget_test::factory_widget<gui::animation_preview_widget>(document, env.get());
	GTEST_ASSERT_TRUE(w);
	// init() has not been called on this widget, so it has no children and no zoom label, yet it
	// still draws and handles clicks below.
	EXPECT_TRUE(w->children().empty());
	EXPECT_FALSE(w->zoom_label());
	w->reset_rect();
	EXPECT_EQ(env->commands, "['rect', [0, 0, -1, -1]] ");
	w->set_loc(0, 0);
	w->set_dim(500, 400);
	// The drawing and event helpers work on preview_, so the new widget takes the fixture's place
	// there.
	preview_ = w;
	draw_with_mouse_at(700, 500);
	env->commands.clear();
	send(mouse(SDL_MOUSEBUTTONDOWN, 12, 10));
	send(mouse(SDL_MOUSEBUTTONUP, 12, 10));
	EXPECT_EQ(env->commands, "['rect', [1, 1, 10, 8]] ['pad', 4] ['frames', 6] ['per_row', 3] ");
}
} // namespace
