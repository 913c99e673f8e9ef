/*
 * Checks a button's size, document keys, lookups and reaction to the mouse. The fixture gives each
 * frame image its own red value, so drawing the button and reading one pixel tells which state it
 * shows. Buttons built in code report a click through a C++ function, those built from documents
 * by running their on_click in a recording environment. The mouse test feeds events one by one and
 * looks at the claim and the frame after each, then at the number of clicks.
 */
#include "gui/button.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "gui/label.hpp"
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

// The frames of the fixture, told apart by the red of their cells.
enum frame { NORMAL = 30, PRESSED = 60, FOCUS = 90, DEFAULT_NORMAL = 120 };

class ButtonGl : public text_widget_fixture::framed_widget_test
{
protected:
	// The red of the frame drawn at the button's top-left inner corner.
	static int drawn_frame(const gui::widget &b)
	{
		// The screen is cleared first so that the pixel cannot come from an earlier draw.
		gl_window::clear_frame();
		b.draw();
		// Two pixels in from the corner lies on the frame and, with the usual padding, clear of
		// the label. Red is the lowest byte of a screen word.
		return int(pixel(gl_window::read_screen(), b.x() + 2, b.y() + 2) & 0xff);
	}
	// What a document fails with, from the text after "FAILED: ".
	std::string failure(const std::string &document, game_logic::formula_callable *e)
	{
		testing::internal::CaptureStderr();
		// The pointer owns the button should the construction succeed; the text "no failure" then
		// stands for the missing message.
		const std::string message =
		    test_support::failure_of([&] { gui::button_ptr b(new gui::button(doc(document), e)); }, "no failure");
		testing::internal::GetCapturedStderr();
		return test_support::assertion_text(message);
	}
	gui::widget_ptr sized_label(int w, int h)
	{
		gui::widget_ptr l(new widget_test::test_widget);
		l->set_dim(w, h);
		return l;
	}
	// Buttons are handed the raw pointer from env_.get(), and this reference keeps the environment
	// alive for the whole test.
	boost::intrusive_ptr<environment> env_{new environment};
};

TEST_F(ButtonGl, SizeAndDocumentKeys)
{
	int clicks = 0;
	gui::button ok(sized_label(20, 14), [&] { ++clicks; });
	// The default padding is 10 at each side and 4 above and below: 20 + 2 * 10 = 40 and 14 + 2 *
	// 4 = 22.
	EXPECT_EQ(ok.width(), 40);
	EXPECT_EQ(ok.height(), 22);

	// The "button" section of the fixture is 16 x 16.
	const std::string label = R"("label": {"type": "section", "name": "button"}, "on_click": "'hit'")";
	// "padding" wins over "hpad": 16 + 2 * 6 = 28, not 20. With "hpad" and "vpad" alone the size
	// is 16 + 2 * 2 = 20 by 16 + 2 * 3 = 22, and "width" has no effect. A document without "style"
	// gets the default button's frame.
	const struct {
		const char *keys;
		int w, h;
		int frame; // 0: not read
	} cases[] = {
	    // The label covers the whole frame.
	    {R"("padding": [0, 0])", 16, 16, 0},
	    {R"("hpad": 2, "padding": [6, 8])", 28, 32, DEFAULT_NORMAL},
	    {R"("hpad": 2, "vpad": 3, "width": 500)", 20, 22, DEFAULT_NORMAL},
	    {R"("style": "normal")", 36, 24, NORMAL},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.keys);
		testing::internal::CaptureStderr();
		gui::button_ptr b(new gui::button(doc("{" + label + ", " + t.keys + "}"), env_.get()));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(b->width(), t.w);
		EXPECT_EQ(b->height(), t.h);
		// With no padding the label hides the pixel that drawn_frame reads.
		if(t.frame != 0) {
			EXPECT_EQ(drawn_frame(*b), t.frame);
		}
	}

	// Without "label": "Button" in white at 14.
	gui::button_ptr plain(new gui::button(doc(R"({"on_click": "'hit'"})"), env_.get()));
	const game_logic::formula_callable *text_label = plain->get_value("label").as_callable();
	EXPECT_EQ(text_label->get_value("text").as_string(), "Button");
	EXPECT_EQ(text_label->get_value("size").as_int(), 14);
	EXPECT_EQ(text_label->get_value("color").to_debug_string(), "[255, 255, 255, 255]");
	plain->click();
	// The buttons before this one were never clicked, so the record holds this single command.
	EXPECT_EQ(env_->commands, "'hit' ");

	const struct {
		const char *document;
		bool with_environment;
		const char *message;
	} failures[] = {
	    {R"({"on_click": "1", "padding": [3]})", true, "Incorrect number of padding elements specifed.1\n"},
	    {R"({})", true, "Button must be supplied with an on_click handler\n"},
	    {R"({"on_click": "1"})", false, "You must specify a callable environment\n"},
	    {R"({"on_click": "1", "label": {"type": "no_such_widget"}})", true,
	     "Unknown widget type 'no_such_widget' for \"label\" at  1 (column 20)\n"},
	};
	for(const auto &t : failures) {
		SCOPED_TRACE(t.document);
		EXPECT_EQ(failure(t.document, t.with_environment ? env_.get() : nullptr), t.message);
	}

	// Anything inside the label is found as the label itself.
	testing::internal::CaptureStderr();
	gui::button_ptr framed(
	    new gui::button(doc(R"({"id": "b", "on_click": "1", "label": {"type": "dialog", "id": "inner",
	           "children": [{"type": "section", "name": "button", "id": "deep"}]}})"),
	                    env_.get()));
	testing::internal::GetCapturedStderr();
	// The id belongs to a widget nested in the dialog, but the button answers with its label, not
	// with the nested widget.
	EXPECT_EQ(framed->get_widget_by_id("deep"), framed->label());
	EXPECT_EQ(framed->get_widget_by_id("inner"), framed->label());
	EXPECT_EQ(framed->get_widget_by_id("b"), framed);
	EXPECT_EQ(framed->get_widget_by_id("none"), nullptr);

	testing::internal::CaptureStderr();
	// This constructor is given a function and no environment, and click() reports the missing
	// environment on stderr.
	gui::button("OK", [] {}).click();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "button::click() called without environment!\n");
}

TEST_F(ButtonGl, PressDragAndRelease)
{
	// The button covers (50, 50) to (90, 72); inside is strictly within.
	const SDL_Event wheel_down = press(60, 60, SDL_BUTTON_WHEELDOWN), wheel_up = release(60, 60, SDL_BUTTON_WHEELUP);
	// One event with its claimed flag on the way in, then the expected return value and the frame
	// drawn afterwards.
	struct step {
		SDL_Event event;
		bool claimed_before;
		bool claims;
		int frame;
	};
	// A click needs a press and a release that both fall inside; leaving and coming back in
	// between is allowed. Points on the edge, x = 50 or x = 90, count as outside. Motion changes
	// the frame but is not claimed, and an event that arrives claimed is returned as claimed.
	const struct {
		const char *what;
		std::vector<step> steps;
		int clicks;
	} cases[] = {
	    {"press in, drag out and back, release in",
	     {{press(60, 60), false, true, PRESSED},
	      {motion(10, 10), false, false, NORMAL},
	      {motion(61, 61), false, false, PRESSED},
	      {release(61, 61), false, true, FOCUS}},
	     1},
	    {"press in, release out", {{press(60, 60), false, true, PRESSED}, {release(100, 60), false, false, NORMAL}}, 0},
	    {"press out, release in", {{press(50, 60), false, false, NORMAL}, {release(60, 60), false, false, NORMAL}}, 0},
	    {"hover", {{motion(60, 60), false, false, FOCUS}, {motion(90, 60), false, false, NORMAL}}, 0},
	    {"the right button",
	     {{press(60, 60, SDL_BUTTON_RIGHT), false, true, PRESSED},
	      {release(60, 60, SDL_BUTTON_RIGHT), false, true, FOCUS}},
	     1},
	    {"the wheel", {{wheel_down, false, false, NORMAL}, {wheel_up, false, false, NORMAL}}, 0},
	    {"a claimed release resets the press",
	     {{press(60, 60), false, true, PRESSED}, {release(60, 60), true, true, NORMAL}},
	     0},
	    {"a claimed motion resets the press",
	     {{press(60, 60), false, true, PRESSED},
	      {motion(60, 60), true, true, FOCUS},
	      {release(60, 60), false, false, FOCUS}},
	     0},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		int clicks = 0;
		// A new button for each case, so no press or focus carries over. Made in code, it rests in
		// the NORMAL frame, not the default one that documents give.
		gui::button b(sized_label(20, 14), [&] { ++clicks; });
		b.set_loc(50, 50);
		for(size_t i = 0; i != t.steps.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_EQ(b.process_event(t.steps[i].event, t.steps[i].claimed_before), t.steps[i].claims);
			// Drawn after every step, because a wrong state in the middle of a sequence need not
			// change the final click count.
			EXPECT_EQ(drawn_frame(b), t.steps[i].frame);
		}
		EXPECT_EQ(clicks, t.clicks);
	}
}

TEST_F(ButtonGl, LabelDrawnCentred)
{
	gui::widget_ptr l = sized_label(20, 14);
	gui::button b(l, [] {});
	b.set_loc(31, 40);
	// Called for the draw alone; the frame it returns is not needed.
	drawn_frame(b);
	// The button is 40 x 22, so the label sits (40 - 20) / 2 = 10 in and (22 - 14) / 2 = 4 down:
	// 31 + 10 = 41 and 40 + 4 = 44.
	EXPECT_EQ(l->x(), 41);
	EXPECT_EQ(l->y(), 44);
}
} // namespace
