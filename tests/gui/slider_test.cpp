#include "gui/slider.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "gui/gui_section.hpp"
#include "gui_image_fixture.hpp"
#include "support/failure_message.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using text_widget_fixture::press;
using text_widget_fixture::release;
using widget_test::doc;
using widget_test::motion;

using environment = widget_test::recording_environment;

// The fixture's pieces: ends 8 x 8 and a 20 x 20 button at scale 2.
class SliderGl : public gui_image_fixture::gui_image_test
{
protected:
	void SetUp() override
	{
		gui_image_fixture::gui_image_test::SetUp();
		gui_section::init(gui_image_fixture::gui_document());
	}
	std::string failure(const std::string &document, game_logic::formula_callable *e)
	{
		testing::internal::CaptureStderr();
		const std::string message =
		    test_support::failure_of([&] { gui::slider_ptr s(new gui::slider(doc(document), e)); }, "no failure");
		testing::internal::GetCapturedStderr();
		return test_support::assertion_text(message);
	}
	boost::intrusive_ptr<environment> env_{new environment};
};

TEST_F(SliderGl, SizeAndHitZone)
{
	std::vector<double> changes;
	gui::slider s(
	    200, [&](double v) { changes.push_back(v); }, 0.5);
	EXPECT_EQ(s.width(), 216);
	EXPECT_EQ(s.height(), 20);
	s.set_loc(100, 50);
	// C = 100 + 8 + 100 = 208: 39 pixels left of it, the button and 39 more
	// right of it, 9 above and below.
	const struct {
		int x, y;
		bool hits;
	} presses[] = {
	    {169, 50, true}, {168, 50, false}, {267, 50, true}, {268, 50, false},
	    {208, 41, true}, {208, 40, false}, {208, 79, true}, {208, 80, false},
	};
	for(const auto &p : presses) {
		SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
		EXPECT_EQ(s.process_event(press(p.x, p.y), false), p.hits);
		EXPECT_EQ(s.dragging(), p.hits);
		// A release ends a drag and is claimed; otherwise it passes.
		EXPECT_EQ(s.process_event(release(p.x, p.y), false), p.hits);
		EXPECT_FALSE(s.dragging());
	}
	EXPECT_TRUE(changes.empty());
	EXPECT_EQ(s.position(), 0.5);
}

// At either end of the track the zone stops at the slider's own edge: a
// press just beside it belongs to the widget there.
TEST_F(SliderGl, TheHitZoneEndsWithTheSlider)
{
	gui::slider s(
	    200, [](double) {}, 1.0);
	s.set_loc(100, 50);
	const struct {
		double position;
		int x;
		bool hits;
	} presses[] = {
	    {1.0, 315, true}, {1.0, 316, false}, {1.0, 340, false}, {0.0, 100, true}, {0.0, 99, false}, {0.0, 70, false},
	};
	for(const auto &p : presses) {
		SCOPED_TRACE(std::to_string(p.position) + " " + std::to_string(p.x));
		s.set_position(p.position);
		EXPECT_EQ(s.process_event(press(p.x, 60), false), p.hits);
		s.process_event(release(p.x, 60), false);
	}
}

TEST_F(SliderGl, Drag)
{
	std::vector<double> changes, ends;
	gui::slider s(
	    200, [&](double v) { changes.push_back(v); }, 0.5);
	s.set_drag_end([&](double v) { ends.push_back(v); });
	s.set_loc(100, 50);
	const struct {
		SDL_Event event;
		bool claimed_before;
		bool claims;
		double position;
		size_t changes;
	} steps[] = {
	    {motion(150, 55), false, false, 0.5, 0},  // not dragging yet
	    {press(208, 55), false, true, 0.5, 0},    // a press does not move it
	    {motion(50, 55), false, true, 0.0, 1},    // past the left end
	    {motion(20, 55), false, true, 0.0, 1},    // still 0: claimed, no call
	    {motion(400, 55), false, true, 1.0, 2},   // past the right end
	    {motion(500, 10), false, true, 1.0, 2},   // still 1
	    {motion(158, 55), false, true, 0.25, 3},  // a quarter
	    {release(1000, 0), false, true, 0.25, 3}, // the release reports 1
	    {motion(108, 55), false, false, 0.25, 3}, // the drag is over
	    {press(158, 55), false, true, 0.25, 3},
	    {motion(108, 55), true, true, 0.25, 3}, // a claimed event ends the drag
	    {motion(108, 55), false, false, 0.25, 3},
	};
	for(size_t i = 0; i != sizeof(steps) / sizeof(steps[0]); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(s.process_event(steps[i].event, steps[i].claimed_before), steps[i].claims);
		EXPECT_EQ(s.position(), steps[i].position);
		EXPECT_EQ(changes.size(), steps[i].changes);
	}
	EXPECT_EQ(ends, std::vector<double>{1.0});
	// Code and scripts may set any value; the button follows at the next draw.
	s.set_value("position", doc("1.5"));
	EXPECT_EQ(s.get_value("position").to_debug_string(), "1.5");
	s.draw();
}

TEST_F(SliderGl, Documents)
{
	testing::internal::CaptureStderr();
	gui::slider_ptr s(new gui::slider(
	    doc(R"({"width": 300, "on_change": "position", "on_drag_end": "[position]", "x": 10, "y": 10})"), env_.get()));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(s->track_width(), 300);
	EXPECT_EQ(s->width(), 316);
	// Track from 18 to 318: a drag to 118 is a third.
	s->process_event(press(18, 10), false);
	s->process_event(motion(118, 10), false);
	s->process_event(release(118, 10), false);
	EXPECT_EQ(s->get_value("position").to_debug_string(), "0.333333");
	EXPECT_EQ(env_->commands, "0.333333 [0.333333] ");

	// Without "width" the track is the 200 of the engine's own sliders.
	gui::slider_ptr plain(new gui::slider(doc(R"({"on_change": "1", "position": 0.25})"), env_.get()));
	EXPECT_EQ(plain->track_width(), 200);
	EXPECT_EQ(plain->position(), 0.25);

	const struct {
		const char *document;
		bool with_environment;
		const char *message;
	} failures[] = {
	    {R"({"on_change": "1", "width": 0})", true, "Slider \"width\" must be at least 1, found 0\n"},
	    {R"({"on_change": "1"})", false, "You must specify a callable environment\n"},
	    {R"({"on_change": "1", "slider_button": {"type": "no_such_widget"}})", true,
	     "Unknown widget type 'no_such_widget' for \"slider_button\" at  1 (column 21)\n"},
	};
	for(const auto &t : failures) {
		SCOPED_TRACE(t.document);
		EXPECT_EQ(failure(t.document, t.with_environment ? env_.get() : nullptr), t.message);
	}
	// No "on_change": the type error of the missing handler text.
	EXPECT_NE(failure("{}", env_.get()).find("type error:  expected string but found null"), std::string::npos)
	    << failure("{}", env_.get());

	// A code slider has no environment for the document handlers.
	gui::slider code(100, [](double) {});
	testing::internal::CaptureStderr();
	code.change_delegate(0.5);
	code.dragend_delegate(0.5);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "slider::change_delegate() called without environment!\n"
	                                                  "slider::dragend_delegate() called without environment!\n");
}
} // namespace
