/*
 * Checks how a key button captures a key press, how key codes become captions and key names become
 * codes, and how a button is built from a document. The capture test sends hand-made SDL events to
 * a new button and compares the returned claim, the caption, the key and the frame after each one.
 * A press and release inside the button start a capture, and the next ordinary key ends it.
 */
#include "gui/key_button.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../values/value_test_support.hpp"
#include "formula/formula_constants.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/widget_factory.hpp"
#include "input/controls.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"
#include "values/variant.hpp"

namespace
{
using text_widget_fixture::press;
using text_widget_fixture::release;
using widget_test::doc;
using widget_test::motion;

// A key press with just its type and symbol set; the other fields stay zero, so no modifiers are
// held.
SDL_Event key(SDLKey sym)
{
	SDL_Event e = {};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	return e;
}

// Runs f and reduces the failure it raises to its message, which the tests compare whole, with the
// closing newline.
std::string failure_body(const std::function<void()> &f)
{
	return value_test::failure_body(test_support::failure_of(f));
}

enum frame { NORMAL, PRESSED, FOCUS };

// SDL names keys once video has started: every suite here opens the window.
class KeyButtonGl : public text_widget_fixture::framed_widget_test
{
protected:
	// Tells the frames apart by comparing with the registered elements. Whatever is neither the
	// pressed nor the focus frame counts as NORMAL, so that value does not prove which frame is
	// shown.
	static frame frame_of(const gui::key_button &b)
	{
		if(b.current_frame() == framed_gui_element::get("regular_button_pressed")) {
			return PRESSED;
		}
		return b.current_frame() == framed_gui_element::get("regular_button_focus") ? FOCUS : NORMAL;
	}
	// The cast to a reference throws std::bad_cast when the label is of another kind, so this
	// works just for buttons with a text label.
	static std::string caption(const gui::key_button &b)
	{
		return dynamic_cast<const gui::graphical_font_label &>(*b.label()).text();
	}
};

TEST_F(KeyButtonGl, KeyNamesAndCodes)
{
	const struct {
		int code;
		const char *caption;
	} names[] = {
	    {304, "LSHIFT"}, {305, "RCTRL"}, {302, "SLOCK"}, {97, "A"},     {282, "F1"},     {278, "HOME"}, {32, "SPACE"},
	    {27, "ESCAPE"},  {8, "BKSP"},    {35, "HASH"},   {60, "LESS"},  {62, "GREATER"}, {94, "CARET"}, {127, "DEL"},
	    {273, "↑"},      {274, "↓"},     {275, "→"},     {276, "←"},    {277, "INS"},    {280, "PGUP"}, {281, "PGDN"},
	    {300, "NUM"},    {301, "CAPS"},  {313, "ALTGR"}, {314, "COMP"},
	};
	for(const auto &t : names) {
		EXPECT_EQ(gui::get_key_name(SDLKey(t.code)), t.caption) << t.code;
	}

	// This is not the inverse of the table above. Code 97 has the caption "A", but the name "A"
	// gives 65, and the caption "SPACE" is not accepted as a name at all. Names are case
	// sensitive: "UP" gives 273, "up" fails. The number after "SDLK_F" must be plain digits to the
	// end and in range.
	const struct {
		const char *name;
		int code; // 0: fails "Unreconised key '<name>'"
	} codes[] = {
	    {"a", 97},          {"A", 65},         {"UP", 273},       {"↑", 273},
	    {"↓", 274},         {"←", 276},        {"RIGHT", 275},    {"PAGEDOWN", 281},
	    {"PGUP", 280},      {"HOME", 278},     {"END", 279},      {"SDLK_F1", 282},
	    {"SDLK_F12", 293},  {"SDLK_KP0", 256}, {"SDLK_KP5", 261}, {"KP_ENTER", 271},
	    {"SCROLLOCK", 302}, {"POWER", 320},    {"up", 0},         {"SPACE", 0},
	    {"SDLK_F", 0},      {"SDLK_Fx", 0},    {"SDLK_F1x", 0},   {"SDLK_F-1", 0},
	    {"SDLK_F+1", 0},    {"SDLK_KP", 0},    {"SDLK_KP5a", 0},  {"SDLK_F99999999999", 0},
	    {"SDLK_F100", 0},   {"", 0},
	};
	for(const auto &t : codes) {
		SCOPED_TRACE(t.name);
		if(t.code) {
			EXPECT_EQ(gui::get_key_from_name(t.name), t.code);
		} else {
			EXPECT_EQ(failure_body([&] { gui::get_key_from_name(t.name); }),
			          std::string("Unreconised key '") + t.name + "'\n");
		}
	}

	// The scripts' key constants name the bound keys with these captions.
	EXPECT_EQ(game_logic::get_constant("UP_KEY"), variant("↑"));
	EXPECT_EQ(game_logic::get_constant("JUMP_KEY"), variant("A"));
	controls::set_keycode(controls::CONTROL_GRAB, SDLK_LSHIFT);
	// Read after the rebinding, so the constant has to follow the current binding.
	EXPECT_EQ(game_logic::get_constant("GRAB_KEY"), variant("LSHIFT"));
	// The bindings outlive this test, so LSHIFT must not stay bound for the ones that follow.
	controls::set_keycode(controls::CONTROL_GRAB, SDLK_s);
}

TEST_F(KeyButtonGl, ClickingCapturesTheNextKey)
{
	// Key "a": the caption "A" is 18 x 16 at size 2, so the button at (50, 50)
	// is 38 x 24; inside is strictly within (50, 50) to (88, 74).
	struct step {
		SDL_Event event;
		// Passed on as the second argument of process_event: whether the event was already claimed
		// before it reached the button.
		bool claimed_before;
		const char *caption;
		int key;
		frame shown;
		// What process_event must return; the three members above are the state expected after the
		// event.
		bool claimed;
	};
	const SDL_Event in_press = press(60, 60), in_release = release(60, 60);
	// In the first case the press changes the frame alone. The release starts the capture: the
	// caption becomes "..." while the key is still 97. Space stores 32, ends the capture and is
	// claimed, so the following b is ignored and unclaimed. Escape and Return store their codes,
	// 27 and 13, at once, but stay unclaimed and leave the capture running.
	const struct {
		const char *what;
		std::vector<step> steps;
	} cases[] = {
	    {"press and release inside, then Space",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {motion(200, 200), false, "...", 97, FOCUS, false},
	      {key(SDLK_SPACE), false, "SPACE", 32, NORMAL, true},
	      {key(SDLK_b), false, "SPACE", 32, NORMAL, false}}},
	    {"Escape goes on capturing; a click elsewhere shows it",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {key(SDLK_ESCAPE), false, "...", 27, FOCUS, false},
	      {press(200, 200), false, "...", 27, FOCUS, false},
	      {release(200, 200), false, "ESCAPE", 27, NORMAL, false}}},
	    {"Return likewise",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {key(SDLK_RETURN), false, "...", 13, FOCUS, false}}},
	    {"press inside, release outside",
	     {{in_press, false, "A", 97, PRESSED, false}, {release(200, 60), false, "A", 97, NORMAL, false}}},
	    {"a release on the left edge is outside",
	     {{in_press, false, "A", 97, PRESSED, false}, {release(50, 60), false, "A", 97, NORMAL, false}}},
	    {"motion shows the focus frame inside only",
	     {{motion(60, 60), false, "A", 97, FOCUS, false}, {motion(88, 60), false, "A", 97, NORMAL, false}}},
	    {"claimed events reset the frame first",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {motion(60, 60), true, "A", 97, FOCUS, true},
	      {key(SDLK_b), true, "A", 97, NORMAL, true}}},
	    {"while capturing, a claimed motion leaves the normal frame",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {motion(60, 60), true, "...", 97, NORMAL, true},
	      {key(SDLK_b), false, "B", 98, NORMAL, true}}},
	    {"a press and release inside while capturing keeps capturing",
	     {{in_press, false, "A", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {in_press, false, "...", 97, PRESSED, false},
	      {in_release, false, "...", 97, FOCUS, true},
	      {key(SDLK_b), false, "B", 98, NORMAL, true}}},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		// Capturing, the key and the frame carry over from step to step, so each case needs a new
		// button.
		gui::key_button_ptr b(new gui::key_button(SDLK_a, 0));
		b->set_loc(50, 50);
		// The size is the caption's 18 x 16 plus 20 and 8. The assertion is fatal because the
		// steps' coordinates mean nothing on a button of another size.
		GTEST_ASSERT_EQ(b->width(), 38);
		GTEST_ASSERT_EQ(b->height(), 24);
		int n = 0;
		for(const step &s : t.steps) {
			// Adds the step's index, counted from 0, to a failure message.
			SCOPED_TRACE(n++);
			EXPECT_EQ(b->process_event(s.event, s.claimed_before), s.claimed);
			EXPECT_EQ(caption(*b), s.caption);
			EXPECT_EQ(b->get_key(), s.key);
			EXPECT_EQ(b->get_value("key"), variant(s.key));
			EXPECT_EQ(frame_of(*b), s.shown);
		}
		// The size is the first caption's, whatever is shown now.
		EXPECT_EQ(b->width(), 38);
		EXPECT_EQ(b->height(), 24);
	}
}

TEST_F(KeyButtonGl, Documents)
{
	// Whatever the creation prints is captured and dropped, to keep it out of the test output.
	testing::internal::CaptureStderr();
	const gui::widget_ptr w = widget_factory::create(
	    doc(R"({"type": "key_button", "key": "SDLK_F1", "id": "jump", "x": 50, "y": 50})"), nullptr);
	testing::internal::GetCapturedStderr();
	gui::key_button *b = dynamic_cast<gui::key_button *>(w.get());
	GTEST_ASSERT_NE(b, nullptr);
	// The name as written until the first capture; the font has no glyph of
	// it, so the button is 20 x 8.
	EXPECT_EQ(caption(*b), "SDLK_F1");
	EXPECT_EQ(b->get_key(), 282);
	EXPECT_EQ(b->id(), "jump");
	// An empty caption leaves just the margins: 38 - 18 = 20 and 24 - 16 = 8.
	EXPECT_EQ(b->width(), 20);
	EXPECT_EQ(b->height(), 8);
	// The button covers (50, 50) to (70, 58), so (60, 54) is inside; the vertical room is just 8
	// pixels.
	b->process_event(press(60, 54), false);
	b->process_event(release(60, 54), false);
	b->process_event(key(SDLK_F2), false);
	// After a capture the caption comes from the key code, so it is "F2" and not "SDLK_F2".
	EXPECT_EQ(caption(*b), "F2");
	EXPECT_EQ(b->get_key(), 283);
	b->set_value("xy", doc("[1, 2]"));
	EXPECT_EQ(b->x(), 1);

	// Built from a code, the button shows the short name from the start, unlike one built from the
	// name "SDLK_F1".
	EXPECT_EQ(caption(gui::key_button(282, 0)), "F1");

	// A label of another kind keeps its content through a capture.
	gui::key_button_ptr sectioned(
	    new gui::key_button(doc(R"({"key": "A", "label": {"type": "section", "name": "button"}})"), nullptr));
	// The section is 16 x 16, and the same margins apply: 16 + 20 and 16 + 8.
	EXPECT_EQ(sectioned->width(), 36);
	EXPECT_EQ(sectioned->height(), 24);
	sectioned->process_event(press(10, 10), false);
	sectioned->process_event(release(10, 10), false);
	// There is no text to turn into "..." here, so the state is asked for directly.
	EXPECT_TRUE(sectioned->capturing());
	sectioned->process_event(key(SDLK_b), false);
	EXPECT_EQ(sectioned->get_key(), 98);

	EXPECT_EQ(failure_body([] { gui::key_button(doc(R"({"key": "up"})"), nullptr); }), "Unreconised key 'up'\n");
	// Without "key", or with one that is not a string: the value's type error.
	for(const char *document : {R"({"id": "k"})", R"({"key": 5})"}) {
		const std::string error = value_test::value_error([&] { gui::key_button(doc(document), nullptr); });
		// The marker would show that the construction failed in some other way or not at all, so
		// its absence is the check.
		EXPECT_EQ(error.find("(not a value error)"), std::string::npos) << error;
	}
}
} // namespace
