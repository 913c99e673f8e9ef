/*
 * Drives gui::scrollbar_widget with made-up SDL events and checks the window position, the calls
 * to its scroll handler, the text on stderr and the layout of its pieces. The fixture loads the
 * GUI sections that give those pieces their sizes and answers the mouse button query from held_,
 * so a test decides whether a button counts as down. Code-built scrollbars report to a lambda;
 * document-built ones run a formula whose result goes to a recording environment. A scrollbar gets
 * its range, location and size before an event, since hits and drags are worked out from the
 * laid-out pieces.
 */
#include "gui/scrollbar_widget.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../values/value_test_support.hpp"
#include "gui/gui_section.hpp"
#include "gui/widget_factory.hpp"
#include "gui_image_fixture.hpp"
#include "input/input.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"

namespace
{
using text_widget_fixture::press;
using text_widget_fixture::release;
using widget_test::doc;
using widget_test::motion;

using environment = widget_test::recording_environment;

// The fixture's pieces: arrows 16 x 8, handle 10 x 8, caps 10 x 2 and a
// 12 x 8 background. A scrollbar 116 pixels tall has a track of 100.
class ScrollbarGl : public gui_image_fixture::gui_image_test
{
protected:
	void SetUp() override
	{
		gui_image_fixture::gui_image_test::SetUp();
		gui_section::init(gui_image_fixture::gui_document());
		held_ = 0;
		// The lambda holds this fixture's address, so TearDown has to clear it before the fixture
		// is destroyed.
		input::mouse_button_state() = [this] { return held_; };
	}
	void TearDown() override
	{
		input::mouse_button_state() = nullptr;
		gui_image_fixture::gui_image_test::TearDown();
	}
	// A document scrollbar, or the failure's text after "FAILED: ".
	static std::string failure(const std::string &document, game_logic::formula_callable *e)
	{
		// Captured only to keep the output of a failing construction out of the test log; the text
		// itself is dropped.
		testing::internal::CaptureStderr();
		const std::string text =
		    test_support::failure_of([&] { gui::widget_ptr w(new gui::scrollbar_widget(doc(document), e)); });
		testing::internal::GetCapturedStderr();
		const auto at = text.find("FAILED: ");
		// "FAILED: " is 8 characters long. Text without that marker comes back whole, so an
		// unexpected outcome still shows in the comparison.
		return at == std::string::npos ? text : text.substr(at + 8);
	}
	int held_ = 0;
	// GoogleTest builds a new fixture for each test, so the recorded commands start empty every
	// time.
	boost::intrusive_ptr<environment> env_{new environment};
};

TEST_F(ScrollbarGl, EventsMoveTheWindowAndReportIt)
{
	const Uint8 LEFT = SDL_BUTTON_LEFT, WHEEL_UP = SDL_BUTTON_WHEELUP, WHEEL_DOWN = SDL_BUTTON_WHEELDOWN;
	const struct {
		const char *what;
		// With a total of 100 over a track of 100, one unit is one pixel. A press beside the
		// handle jumps by the window less one step, 40 - 10 = 30: from 50 up to 20, or down to 80,
		// which is cut to 100 - 40 = 60.
		int total, window, step, position, height;
		SDL_Event event;
		int held;
		int expected;
		bool claimed;
		// What the handler is told. A claimed event that leaves the position alone, such as the up
		// arrow at 0 or the third wheel notch, must not call it.
		std::vector<int> calls;
		// Left presses inside the scrollbar print the handle's y and height as they were before
		// the move; the other events print nothing.
		const char *printed;
	} cases[] = {
	    // The handle is at 8 + 50 and 40 long.
	    {"below the handle", 100, 40, 10, 50, 116, press(5, 100, LEFT), 0, 60, true, {60}, "HANDLE: 58, 40\n"},
	    {"above the handle", 100, 40, 10, 50, 116, press(5, 30, LEFT), 0, 20, true, {20}, "HANDLE: 58, 40\n"},
	    {"up arrow at 0", 100, 40, 10, 0, 116, press(5, 3, LEFT), 0, 0, true, {}, "HANDLE: 8, 40\n"},
	    {"down arrow", 100, 40, 10, 0, 116, press(5, 110, LEFT), 0, 10, true, {10}, "HANDLE: 8, 40\n"},
	    {"bottom-right corner is inside",
	     100,
	     40,
	     10,
	     0,
	     116,
	     press(16, 116, LEFT),
	     0,
	     10,
	     true,
	     {10},
	     "HANDLE: 8, 40\n"},
	    {"right of it", 100, 40, 10, 0, 116, press(17, 50, LEFT), 0, 0, false, {}, ""},
	    {"below it", 100, 40, 10, 0, 116, press(5, 117, LEFT), 0, 0, false, {}, ""},
	    {"wheel down", 100, 40, 10, 0, 116, press(5, 50, WHEEL_DOWN), 0, 30, true, {30}, ""},
	    {"second notch", 100, 40, 10, 30, 116, press(5, 50, WHEEL_DOWN), 0, 60, true, {60}, ""},
	    {"third notch", 100, 40, 10, 60, 116, press(5, 50, WHEEL_DOWN), 0, 60, true, {}, ""},
	    {"wheel up", 100, 40, 10, 60, 116, press(5, 50, WHEEL_UP), 0, 30, true, {30}, ""},
	    {"step 0: the arrows change nothing", 100, 40, 0, 0, 116, press(5, 3, LEFT), 0, 0, true, {}, "HANDLE: 8, 40\n"},
	    {"step 0: beside the handle a whole window",
	     100,
	     40,
	     0,
	     0,
	     116,
	     press(5, 80, LEFT),
	     0,
	     40,
	     true,
	     {40},
	     "HANDLE: 8, 40\n"},
	    // Motion and release are never claimed; without a drag nothing moves.
	    {"motion", 100, 40, 10, 0, 116, motion(5, 80), 1, 0, false, {}, ""},
	    {"release", 100, 40, 10, 0, 116, release(5, 3), 0, 0, false, {}, ""},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<int> calls;
		gui::scrollbar_widget s([&](int pos) { calls.push_back(pos); });
		s.set_step(c.step);
		// The range goes in before the position because set_range itself moves a position that
		// lies outside it. None of these setters calls the handler, so the list holds only what
		// the event caused.
		s.set_range(c.total, c.window);
		s.set_window_pos(c.position);
		s.set_loc(0, 0);
		s.set_dim(10, c.height);
		// Read after set_dim, which lays out the pieces, to have a value to compare with after the
		// event.
		const int handle_y = s.handle()->y();
		held_ = c.held;
		testing::internal::CaptureStderr();
		EXPECT_EQ(s.process_event(c.event, false), c.claimed);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
		EXPECT_EQ(s.window_pos(), c.expected);
		EXPECT_EQ(calls, c.calls);
		// The pieces are laid out again exactly when the position changed.
		EXPECT_EQ(s.handle()->y() != handle_y, c.expected != c.position);
		// Already claimed: claimed, and nothing else.
		EXPECT_TRUE(s.process_event(c.event, true));
		// An unclaimed second "wheel down" would go on from 30 to 60, so an unmoved position shows
		// that the claimed flag was obeyed.
		EXPECT_EQ(s.window_pos(), c.expected);
	}
}

TEST_F(ScrollbarGl, DragSnapsToTheStep)
{
	std::vector<int> calls;
	gui::scrollbar_widget s([&](int pos) { calls.push_back(pos); });
	s.set_step(10);
	// The handle is 100 x 200 / 1000 = 20 pixels long and starts at 8, so the press at 10 lands on
	// it and becomes the anchor of the drag.
	s.set_range(1000, 100);
	s.set_loc(0, 0);
	s.set_dim(10, 216); // a track of 200
	testing::internal::CaptureStderr();
	EXPECT_TRUE(s.process_event(press(5, 10), false));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "HANDLE: 8, 20\n");
	EXPECT_TRUE(s.dragging());
	// Must be set before the first motion, because a motion with no button held ends the drag.
	held_ = 1;
	// 13 x 1000 / 200 = 65, toward zero to 60; then back above the anchor.
	const struct {
		// Each move counts from the anchor at 10, not from the last motion, so a repeated 23 gives
		// 60 again. At 12 it is 2 x 5 = 10; at 0 it is -50, raised to 0; at 300 it is 1450, cut to
		// 1000 - 100 = 900.
		int y, position;
	} moves[] = {{23, 60}, {23, 60}, {12, 10}, {0, 0}, {300, 900}};
	for(const auto &m : moves) {
		SCOPED_TRACE(m.y);
		EXPECT_FALSE(s.process_event(motion(5, m.y), false));
		EXPECT_EQ(s.window_pos(), m.position);
	}
	// Every motion while dragging reports, changed or not.
	EXPECT_EQ(calls, (std::vector<int>{60, 60, 10, 0, 900}));
	// A claimed release does not end the drag; a motion with no button does.
	EXPECT_TRUE(s.process_event(release(5, 10), true));
	EXPECT_TRUE(s.dragging());
	held_ = 0;
	EXPECT_FALSE(s.process_event(motion(5, 30), false));
	EXPECT_FALSE(s.dragging());
	// The motion that ends the drag reports nothing: had it counted, 20 x 5 = 100 would be a sixth
	// call.
	EXPECT_EQ(calls.size(), 5u);

	// Over a track of no height a drag changes nothing.
	gui::scrollbar_widget flat([&](int pos) { calls.push_back(pos); });
	flat.set_range(1000, 100);
	flat.set_loc(0, 0);
	// The two arrows of 8 use up the whole 16 pixels, leaving a track of 0, by which the drag's
	// pixel conversion cannot divide.
	flat.set_dim(10, 16);
	testing::internal::CaptureStderr();
	flat.process_event(press(5, 8), false);
	testing::internal::GetCapturedStderr();
	held_ = 1;
	flat.process_event(motion(5, 50), false);
	EXPECT_EQ(flat.window_pos(), 0);
	EXPECT_EQ(calls.size(), 5u);
}

TEST_F(ScrollbarGl, Layout)
{
	const struct {
		const char *what;
		int total, window, position, height;
		// In the first row the handle starts at 8 + 50 = 58. With a total of 0 there is no ratio
		// to scale by, so the handle keeps its section's height of 8 and stays at 0, while arrows
		// and background are still placed.
		int handle_y, handle_height, bottom_y;
	} cases[] = {
	    {"window of 40 at 50", 100, 40, 50, 116, 58, 40, 58 + 40 - 2 + 1},
	    // L = 20 x 100 / 1000 = 2: the handle is 6 long, the cap follows L.
	    {"never under 6 pixels", 1000, 20, 0, 116, 8, 6, 8 + 2 - 2 + 1},
	    {"total 0 leaves the handle pieces", 0, 0, 0, 116, 0, 8, 0},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		gui::scrollbar_widget s([](int) {});
		s.set_range(c.total, c.window);
		s.set_window_pos(c.position);
		s.set_loc(0, 0);
		s.set_dim(10, c.height);
		// The requested width of 10 gives way to the 16 of the arrows.
		EXPECT_EQ(s.width(), 16);
		EXPECT_EQ(s.height(), c.height);
		EXPECT_EQ(s.handle()->y(), c.handle_y);
		EXPECT_EQ(s.handle()->height(), c.handle_height);
		EXPECT_EQ(s.handle_top()->y(), c.handle_y);
		EXPECT_EQ(s.handle_bottom()->y(), c.bottom_y);
		EXPECT_EQ(s.up_arrow()->y(), 0);
		EXPECT_EQ(s.down_arrow()->y(), c.height - 8);
		EXPECT_EQ(s.background()->y(), 8);
		EXPECT_EQ(s.background()->height(), c.height - 16);
	}
	// set_range corrects a position out of range, even to a negative one;
	// clamping makes it 0 and then the negative again.
	gui::scrollbar_widget s([](int) {});
	// The highest position is total less window, 50 - 100 = -50, so even the starting 0 is too
	// high and is pulled down.
	s.set_range(50, 100);
	EXPECT_EQ(s.window_pos(), -50);
	// The order of the two limits shows here: raising to 0 first and then cutting to -50 gives
	// -50, while the reverse would end at 0.
	s.set_value("position", variant(0));
	EXPECT_EQ(s.window_pos(), -50);
	s.draw();
}

TEST_F(ScrollbarGl, Documents)
{
	testing::internal::CaptureStderr();
	const gui::widget_ptr w = widget_factory::create(
	    doc(R"({"type": "scrollbar", "id": "bar", "x": 4, "y": 6, "on_scroll": "[yscroll]", "range": [100, 40],
	        "handle": {"type": "section", "name": "scrollbar-vertical-up-arrow"}})"),
	    env_.get());
	testing::internal::GetCapturedStderr();
	// A borrowed pointer: w owns the widget and has to outlive s.
	gui::scrollbar_widget *s = dynamic_cast<gui::scrollbar_widget *>(w.get());
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->id(), "bar");
	EXPECT_EQ(s->get_value("range").to_debug_string(), "[100, 40]");
	// The fixture's own handle is 10 wide, so 16 shows that the document's section replaced it.
	EXPECT_EQ(s->handle()->width(), 16);
	s->set_loc(4, 6);
	s->set_dim(10, 116);
	EXPECT_EQ(s->x(), 4);
	EXPECT_EQ(s->y(), 6);
	// A document scrollbar has step 0: beside the handle is a whole window.
	testing::internal::CaptureStderr();
	// Placed at y 6, the handle covers 14 to 54 and the down arrow starts at 114, so 100 is on the
	// track below the handle. The formula sees the new position as yscroll, and its list [40] is
	// the command recorded.
	EXPECT_TRUE(s->process_event(press(5, 100), false));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(s->get_value("position").to_debug_string(), "40");
	EXPECT_EQ(env_->commands, "[40] ");
	s->set_value("range", doc("[10, 40]"));
	// The script field corrects the position just as set_range does: 10 - 40 = -30.
	EXPECT_EQ(s->window_pos(), -30);

	// The second document gets an environment so that the unknown widget type is what stops it.
	const struct {
		const char *document;
		bool with_environment;
		const char *message;
	} failures[] = {
	    {R"({"on_scroll": "1"})", false, "You must specify a callable environment\n"},
	    {R"({"on_scroll": "1", "background": {"type": "no_such_widget"}})", true,
	     "Unknown widget type 'no_such_widget' for \"background\" at  1 (column 21)\n"},
	};
	for(const auto &t : failures) {
		SCOPED_TRACE(t.document);
		EXPECT_EQ(failure(t.document, t.with_environment ? env_.get() : nullptr), t.message);
	}
	testing::internal::CaptureStderr();
	// The failure helper would cut the text after "FAILED: " and lose the words "ASSERT EQ", so
	// the whole text is kept here.
	const std::string three = test_support::failure_of([&] {
		gui::widget_ptr w(new gui::scrollbar_widget(doc(R"({"on_scroll": "1", "range": [1, 2, 3]})"), env_.get()));
	});
	testing::internal::GetCapturedStderr();
	EXPECT_NE(three.find("ASSERT EQ FAILED: range.size() != 2u: 3 != 2"), std::string::npos) << three;
	// "on_scroll" is required: left out, it reads as null, which is not accepted as a string.
	const std::string missing = failure("{}", env_.get());
	EXPECT_NE(missing.find("type error:  expected string but found null"), std::string::npos) << missing;

	// A code scrollbar has no environment for "on_scroll".
	gui::scrollbar_widget code([](int) {});
	const std::string no_env = test_support::failure_of([&] { code.set_value("on_scroll", doc("\"1\"")); });
	EXPECT_NE(no_env.find("You must specify a callable environment"), std::string::npos) << no_env;
}

TEST_F(ScrollbarGl, DocumentHandlerWithoutEnvironment)
{
	gui::scrollbar_widget code([](int) {});
	testing::internal::CaptureStderr();
	// Called directly, the document handler only prints a message and returns, whereas setting
	// "on_scroll" without an environment is a failure.
	code.handler_delegate(5);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "scrollbar_widget::handler_delegate() called without environment!\n");
}
} // namespace
