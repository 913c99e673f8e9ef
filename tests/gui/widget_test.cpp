/*
 * Checks what widgets have in common, through a small test widget: reading documents, hit tests,
 * event coordinates, disabled input, tooltip placement, script fields and the handler run each
 * frame. The table tests turn a result or an assertion's message into text, so good and bad input
 * stand side by side in one table. In the script tests the rows share one widget and run in order,
 * each starting from the state the last one left. The event test changes the screen mode for the
 * whole program and sets it back at its end.
 */
#include "gui/widget.hpp"

#include <functional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "gui/tooltip.hpp"
#include "test_widget.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
using widget_test::doc;
using widget_test::test_widget;

// "x y w h" of the drawn rectangle, or the assertion's text.
std::string built(const std::string &document, std::function<std::string(const test_widget &)> what = nullptr)
{
	// This has to exist before the widget is built: it makes a failed assertion throw, and the
	// catch below turns that into text.
	const assert_recover_scope recover;
	try {
		boost::intrusive_ptr<test_widget> w(new test_widget(doc(document), nullptr));
		// An empty function counts as false, so rows without their own reader fall through to the
		// rectangle.
		if(what) {
			return what(*w);
		}
		return std::to_string(w->x()) + " " + std::to_string(w->y()) + " " + std::to_string(w->width()) + " " +
		       std::to_string(w->height());
	} catch(const validation_failure_exception &e) {
		// Type failures come in two wordings. Both are folded into one result, so the rows do not
		// depend on which check failed.
		if(e.msg.find("must be a") != std::string::npos || e.msg.find("type error") != std::string::npos) {
			return "type error";
		}
		// The marker is 18 characters long. The length is 19 less than what remains from the
		// marker on, so the message's last character is cut off too.
		const std::size_t at = e.msg.find("ASSERTION FAILED: ");
		return e.msg.substr(at + 18, e.msg.size() - at - 19);
	}
}

TEST(Widget, DocumentKeysInTheirOrder)
{
	// A document's opacity wraps at 256, so 300 becomes 300 - 256 = 44. A script's value is
	// clamped instead, as the flags table further down shows.
	const auto opacity = [](const test_widget &w) { return std::to_string(w.disabled_opacity()); };
	// The flags go by truth, not by type: 0 counts as false, while the text "no" is not empty and
	// so counts as true.
	const auto flags = [](const test_widget &w) {
		return std::string(w.visible() ? "visible" : "hidden") + (w.disabled() ? " disabled" : " enabled");
	};
	// A tooltip may be a string or a map. Without a size of its own it gets 18, in either form.
	const auto tooltip = [](const test_widget &w) {
		return w.tooltip() ? w.tooltip()->text + "/" + std::to_string(w.tooltip()->font_size) : "none";
	};
	// "wh" wins over "width", and "x" over "rect". Alignment then moves the widget from the
	// requested point: centring a width of 31 gives 100 - 15 = 85, and right alignment 100 - 31 =
	// 69. A height of -5 halves to -2, so the middle of y 50 is 52. Numbers are cut to integers,
	// so 6.9 becomes 6, and true counts as 1.
	const struct {
		const char *document;
		std::function<std::string(const test_widget &)> what;
		const char *result;
	} cases[] = {
	    {"{}", nullptr, "0 0 0 0"},
	    {R"({"width": 5, "height": 6.9, "x": 3, "y": true})", nullptr, "3 1 5 6"},
	    {R"({"width": 5, "wh": [7, 8]})", nullptr, "0 0 7 8"},
	    {R"({"wh": [7]})", nullptr, "WH attribute must be 2 integer elements."},
	    {R"({"rect": [1, 2, 3, 4]})", nullptr, "1 2 3 4"},
	    {R"({"rect": [0, 0, 10]})", nullptr, "Four values must be supplied to the rect attribute"},
	    {R"({"draw_area": [1, 2, 3, 4, 5]})", nullptr, "Four values must be supplied to the rect attribute"},
	    {R"({"rect": [1, 2, 3, 4], "x": 9})", nullptr, "9 2 3 4"},
	    {R"({"xy": [1, 2, 3]})", nullptr, "XY attribute must be 2 integer elements."},
	    {R"({"x": 100, "width": 31, "align_h": "center"})", nullptr, "85 0 31 0"},
	    {R"({"x": 100, "width": 31, "align_h": "centre"})", nullptr, "85 0 31 0"},
	    {R"({"x": 100, "width": 31, "align_h": "right"})", nullptr, "69 0 31 0"},
	    {R"({"x": 100, "width": 31, "align_h": "Center"})", nullptr, "Invalid align_h attribute given: Center"},
	    {R"({"y": 50, "height": -5, "align_v": "middle"})", nullptr, "0 52 0 -5"},
	    {R"({"y": 50, "height": 10, "align_v": "bottom"})", nullptr, "0 40 0 10"},
	    {R"({"align_v": "Top"})", nullptr, "Invalid align_v attribute given: Top"},
	    {R"({"width": "wide"})", nullptr, "type error"},
	    {R"({"disabled_opacity": 300})", opacity, "44"},
	    {R"({})", opacity, "127"},
	    {R"({})", flags, "visible enabled"},
	    {R"({"visible": false, "enabled": 0})", flags, "hidden disabled"},
	    {R"({"visible": "no", "enabled": false})", flags, "visible disabled"},
	    {R"({"tooltip": "Hello"})", tooltip, "Hello/18"},
	    {R"({"tooltip": "Hello", "tooltip_size": 12})", tooltip, "Hello/12"},
	    {R"({"tooltip": {"text": "Hi"}})", tooltip, "Hi/18"},
	    {R"({"tooltip": {"text": "Hi", "size": 14}})", tooltip, "Hi/14"},
	    {R"({"tooltip": 5})", tooltip,
	     "Specify the tooltip as a string, e.g. \"tooltip\":\"Text to display on mouseover\", or a map, e.g. "
	     "\"tooltip\":{\"text\":\"Text to display.\", \"size\":14}"},
	    // A key set to null is there: it reads as 0, or as no list at all.
	    {R"({"rect": [5, 5, 10, 10], "x": null})", nullptr, "0 5 10 10"},
	    {R"({"rect": [5, 5, 10, 10], "y": null})", nullptr, "5 0 10 10"},
	    {R"({"wh": null})", nullptr, "type error"},
	    {R"({"rect": null})", nullptr, "type error"},
	    {R"({"draw_area": null})", nullptr, "type error"},
	    {R"({"xy": null})", nullptr, "type error"},
	    {R"({"tooltip": null})", tooltip,
	     "Specify the tooltip as a string, e.g. \"tooltip\":\"Text to display on mouseover\", or a map, e.g. "
	     "\"tooltip\":{\"text\":\"Text to display.\", \"size\":14}"},
	    {R"({"id": "ok", "zorder": 3})", [](const test_widget &w) { return w.id() + std::to_string(w.zorder()); },
	     "ok3"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.document);
		EXPECT_EQ(built(t.document, t.what), t.result);
	}
}

TEST(Widget, HitTestAndEventNormalisation)
{
	test_widget w;
	w.set_loc(10, 10);
	w.set_dim(20, 20);
	// All four edges are outside for the hit test: from 10 with size 20, columns 11 to 29 are
	// inside. This is stricter than the tooltip's test, which includes the edges.
	const struct {
		int x, y;
		bool inside;
	} points[] = {{10, 15, false}, {30, 15, false}, {15, 10, false}, {15, 30, false}, {11, 11, true}, {29, 29, true}};
	for(const auto &p : points) {
		EXPECT_EQ(w.in_widget(p.x, p.y), p.inside) << p.x << "," << p.y;
	}
	test_widget negative;
	negative.set_loc(-5, -5);
	negative.set_dim(10, 10);
	// An unsigned 16-bit event field holds -1 as 65535. The hit test has to read it as -1, which
	// lies between -5 and 5.
	EXPECT_TRUE(negative.in_widget(65535, 65535));

	// The window is twice the size of the screen the widgets are laid out on, so event coordinates
	// are halved before the widget's position is taken off.
	preferences::set_screen_mode(800, 600, 1600, 1200, -1);
	test_widget target;
	target.set_loc(100, 50);
	SDL_Event e = {};
	e.type = SDL_MOUSEBUTTONDOWN;
	e.button.x = 400;
	e.button.y = 300;
	target.normalize_event(&e);
	// 400 / 2 - 100 = 100, and below it 300 / 2 - 50 = 100.
	EXPECT_EQ(e.button.x, 100);
	EXPECT_EQ(e.button.y, 100);
	e = {};
	e.type = SDL_MOUSEMOTION;
	// 100 / 2 - 100 = -50 and 40 / 2 - 50 = -30. The event's fields are unsigned with 16 bits, so
	// these are stored as 65536 less 50 and 65536 less 30.
	e.motion.x = 100;
	e.motion.y = 40;
	target.normalize_event(&e);
	// Left of and above the widget: wrapped.
	EXPECT_EQ(e.motion.x, 65536 - 50);
	EXPECT_EQ(e.motion.y, 65536 - 30);
	EXPECT_TRUE(target.in_widget(e.motion.x, e.motion.y) == false);
	e = {};
	// A key event carries no position, so it has to come through unchanged.
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = SDLK_a;
	target.normalize_event(&e);
	EXPECT_EQ(e.key.keysym.sym, SDLK_a);
	// Both sizes equal again, so that events in later tests are not scaled.
	preferences::set_screen_mode(800, 600, 800, 600, -1);
}

TEST(Widget, DisabledWidgetsIgnoreInput)
{
	test_widget w(doc(R"({"enabled": false, "wh": [10, 10]})"), nullptr);
	const SDL_Event e = widget_test::motion(5, 5);
	// A disabled widget hands back the claimed flag it was given and does not pass the event on,
	// so the counter stays at 0.
	EXPECT_TRUE(w.process_event(e, true));
	EXPECT_FALSE(w.process_event(e, false));
	EXPECT_EQ(w.events, 0);
	w.set_value("enable", variant(1));
	EXPECT_FALSE(w.process_event(e, false));
	EXPECT_EQ(w.events, 1);
}

TEST(Widget, TooltipPlacement)
{
	// The box is the text plus 20 each way, and its bottom sits at the pointer: 300 - 40 = 260,
	// held at 0 when 10 - 40 would be negative. On the right it is pushed back to 800 - 120 = 680.
	// A box wider than the screen still ends at the right edge and so starts at 800 - 920 = -120.
	const struct {
		int mx, my, tw, th;
		gui::tooltip_box box;
	} cases[] = {
	    {795, 300, 100, 20, {680, 260, 120, 40}},
	    {50, 10, 100, 20, {0, 0, 120, 40}},
	    {400, 300, 900, 20, {-120, 260, 920, 40}},
	};
	for(const auto &t : cases) {
		const gui::tooltip_box b = gui::place_tooltip(t.mx, t.my, t.tw, t.th, 800, 600);
		// Joined into one string, so that a failure shows all four numbers at once.
		EXPECT_EQ(std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.w) + " " +
		              std::to_string(b.h),
		          std::to_string(t.box.x) + " " + std::to_string(t.box.y) + " " + std::to_string(t.box.w) + " " +
		              std::to_string(t.box.h));
	}
}

TEST(WidgetScriptFields, ReadAndWrittenFromFormulas)
{
	boost::intrusive_ptr<game_logic::map_formula_callable> vars(new game_logic::map_formula_callable());
	boost::intrusive_ptr<test_widget> w(
	    new test_widget(doc(R"({"id": "w", "rect": [10, 20, 30, 40], "tooltip": "tip"})"), nullptr));
	// Formulas reach the widget under this name.
	vars->add("w", variant(w.get()));
	// Runs one formula and gives its value as text. Assertion messages are cut as in built()
	// above.
	const auto run = [&](const std::string &text) -> std::string {
		const assert_recover_scope recover;
		try {
			const variant result = game_logic::formula(variant(text)).execute(*vars);
			// Searching backwards from position 0 can match at the start alone, so this asks
			// whether the text begins with a set call.
			if(text.rfind("set(", 0) == 0 || text.rfind("[set(", 0) == 0) {
				// Evaluating a set call yields a command and changes nothing yet. It takes effect
				// here, and the rectangle is then read back as the row's result.
				vars->execute_command(result);
				return game_logic::formula(variant("w.draw_area")).execute(*vars).to_debug_string();
			}
			return result.to_debug_string();
		} catch(const validation_failure_exception &e) {
			if(e.msg.find("must be a") != std::string::npos || e.msg.find("type error") != std::string::npos) {
				return "type error";
			}
			const std::size_t at = e.msg.find("ASSERTION FAILED: ");
			return e.msg.substr(at + 18, e.msg.size() - at - 19);
		}
	};
	// Order matters, since each set row works on the rectangle left by the one before. With the
	// corner at (1, 2), a right bottom of [50, 60] gives the size 49 by 58. From (10, 20), a right
	// of 100 gives the width 90 and a bottom of 100 the height 80: the corner stays and the size
	// changes.
	const struct {
		const char *formula;
		const char *result;
	} cases[] = {
	    {"w.draw_area", "[10, 20, 30, 40]"},
	    {"w.tooltip", "'tip'"},
	    {"w.is_visible", "true"},
	    {"w.id", "'w'"},
	    {"w.zorder", "null"},
	    {"set(w.left, 5)", "[5, 20, 30, 40]"},
	    // Setting the size aligns again: back to the requested x.
	    {"set(w.wh, [31, 41])", "[10, 20, 31, 41]"},
	    {"set(w.xy, [1, 2])", "[1, 2, 31, 41]"},
	    {"set(w.right_bottom, [50, 60])", "[1, 2, 49, 58]"},
	    {"set(w.rect, [10, 20, 30, 40])", "[10, 20, 30, 40]"},
	    {"set(w.right, 100)", "[10, 20, 90, 40]"},
	    {"set(w.bottom, 100)", "[10, 20, 90, 80]"},
	    {"set(w.width, 7)", "[10, 20, 7, 80]"},
	    {"set(w.xy, [1])", "Two values must be supplied to the X, Y attribute"},
	    {"set(w.wh, [1, 2, 3])", "Two values must be supplied to the W, H attribute"},
	    {"set(w.right_bottom, [1])", "Two values must be supplied to the R, B attribute"},
	    {"set(w.rect, [1, 2])", "Four values must be supplied to the rect attribute"},
	    {"set(w.draw_area, [1, 2, 3])", "Four values must be supplied to the rect attribute"},
	    {"set(w.id, 5)", "type error"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.formula);
		EXPECT_EQ(run(t.formula), t.result);
	}

	// The state carries over here too: the opacity stays 0 after the third row, and the last row
	// is still disabled by the one before it. Scripts have their opacity clamped, 1000 to 255 and
	// -3 to 0, and null reads as 0. An empty list counts as false, so it enables the widget.
	const struct {
		const char *key;
		variant value;
		int opacity;
		bool disabled, visible;
	} flags[] = {
	    {"disabled_opacity", variant(1000), 255, false, true},
	    {"disabled_opacity", variant(-3), 0, false, true},
	    {"disabled_opacity", variant(), 0, false, true},
	    {"enable", variant(0), 0, true, true},
	    {"disable", doc("[]"), 0, false, true},
	    {"disable", variant("x"), 0, true, true},
	    {"visible", variant(0), 0, true, false},
	};
	for(const auto &t : flags) {
		SCOPED_TRACE(t.key);
		w->set_value(t.key, t.value);
		EXPECT_EQ(w->disabled_opacity(), t.opacity);
		EXPECT_EQ(w->disabled(), t.disabled);
		EXPECT_EQ(w->visible(), t.visible);
	}

	// Right and bottom aligned: the requested corner is the bottom right.
	test_widget aligned(doc(R"({"align_h": "right", "align_v": "bottom"})"), nullptr);
	// The top left corner becomes 10 - 30 = -20 and 20 - 40 = -20.
	aligned.set_value("rect", doc("[10, 20, 30, 40]"));
	EXPECT_EQ(aligned.get_value("draw_area").to_debug_string(), "[-20, -20, 30, 40]");
}

// An environment that counts the commands it is given.
struct environment : game_logic::map_formula_callable {
	// Takes the place of the normal handling, so a handler's result is recorded as text and not
	// carried out.
	bool execute_command(const variant &v) override
	{
		commands += v.to_debug_string() + " ";
		return true;
	}
	std::string commands;
};

TEST(WidgetScriptFields, OnProcessRunsEachFrame)
{
	boost::intrusive_ptr<environment> env(new environment);
	env->add("n", variant(4));
	test_widget w(doc(R"({"on_process": "n * 2"})"), env.get());
	// With n at 4 the handler yields 8, which is passed to the environment once for each call.
	w.process();
	w.process();
	EXPECT_EQ(env->commands, "8 8 ");

	// A handler set to null is a handler too.
	for(const char *handler : {R"({"on_process": "n * 2"})", R"({"on_process": null})"}) {
		test_widget lonely(doc(handler), nullptr);
		for(int frame = 0; frame != 2; ++frame) {
			// A new capture for each frame shows that the message is written every time, and once
			// per frame.
			testing::internal::CaptureStderr();
			lonely.process();
			EXPECT_EQ(testing::internal::GetCapturedStderr(),
			          "widget::process_delegate() called without environment!\n")
			    << handler;
		}
	}
	// With an environment the null is compiled, and is no formula text.
	{
		const assert_recover_scope recover;
		// The failure comes from the constructor, before a frame has been processed.
		EXPECT_THROW(test_widget(doc(R"({"on_process": null})"), env.get()), validation_failure_exception);
	}
	// Without "on_process" processing does nothing.
	test_widget plain;
	testing::internal::CaptureStderr();
	plain.process();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
} // namespace
