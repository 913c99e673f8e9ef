/*
 * Drives heads-up displays through their life: creation by name, new_level, process, draw and
 * gui_event. The displays' formulas count in the variables of their script object or colour a
 * pixel, and the tests read those back to see which formulas ran and how often. A display has to
 * be processed once after new_level before its on_load has run and its buttons answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula/formula_variable_storage.hpp"
#include "graphics/gl_window.hpp"
#include "object_functions/gui_fixture.hpp"
#include "objects/custom_object.hpp"

namespace
{
class GuiAlgorithmGl : public GuiFixture
{
protected:
	// Returns the text "no object" when the display has no script object, so that this case cannot
	// pass for an unset variable, which reads as null.
	static variant var(const gui_algorithm &h, const std::string &name)
	{
		const custom_object *obj = dynamic_cast<const custom_object *>(h.get_value("object").as_callable());
		return obj ? obj->vars()->get_value(name) : variant("no object");
	}
	static SDL_Event mouse(Uint8 type, int x, int y)
	{
		SDL_Event e = {};
		e.type = type;
		// Motion and button events use different members of SDL's event union, so the position has
		// to go into the one that fits the type.
		if(type == SDL_MOUSEMOTION) {
			e.motion.x = x;
			e.motion.y = y;
		} else {
			e.button.x = x;
			e.button.y = y;
			e.button.button = SDL_BUTTON_LEFT;
		}
		return e;
	}
	// The red of the pixel the display's on_draw colours at (5, 5).
	int red_drawn(gui_algorithm &h)
	{
		gl_window::clear_frame();
		h.draw(level_);
		// Red is the low byte of a pixel, and row 5 starts at 5 * WIDTH.
		return int(gl_window::read_screen()[5 + 5 * gl_window::WIDTH] & 0xff);
	}
};

TEST_F(GuiAlgorithmGl, FormulasRunAtHalfRateAndIncludesFollow)
{
	// An unset variable is null, so "or 0" lets the first run count from zero.
	const char *const count = "set(object.vars.%s, (object.vars.%s or 0) + 1)";
	auto counter = [count](const std::string &name) {
		std::string s = count;
		// Replaces both places; the loop ends because the names put in contain no placeholder
		// themselves.
		for(size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s")) {
			s.replace(at, 2, name);
		}
		return s;
	};
	hud("rate_inner", "{on_process: '" + counter("inner") + "'}");
	const gui_algorithm_ptr h =
	    hud("rate_outer", "{includes: ' rate_inner , ,', on_load: '" + counter("loads") + "', on_process: '" +
	                          counter("outer") + "', on_draw: '[color(cycle * 40, 0, 0, 255), draw_circle(5, 5, 4)]'}");
	// A second request gives the same display, not a new one.
	EXPECT_EQ(gui_algorithm::get("rate_outer"), h);
	EXPECT_EQ(h->get_value("cycle"), variant(0));
	EXPECT_TRUE(h->get_value("level").is_null());
	EXPECT_TRUE(h->get_value("mouse_x").is_null());

	int reds[4];
	// The display is drawn after each process call, so reds[n] belongs to cycle n + 1.
	for(int n = 0; n != 4; ++n) {
		h->process(level_);
		reds[n] = red_drawn(*h);
	}
	// Odd cycles replay the held result; the first has none yet.
	EXPECT_EQ(h->get_value("level").as_callable(), level_.script_object());
	// Cycles 1, 2 and 4 evaluate on_draw and give 40, 80 and 160; cycle 3 shows the 80 held from
	// cycle 2.
	EXPECT_EQ(reds[0], 40);
	EXPECT_EQ(reds[1], 80);
	EXPECT_EQ(reds[2], 80);
	EXPECT_EQ(reds[3], 160);
	EXPECT_EQ(var(*h, "loads"), variant(1));
	// Four calls to process, but on_process runs in every second one.
	EXPECT_EQ(var(*h, "outer"), variant(2));
	// The included display shares the object and keeps its own cycle.
	EXPECT_EQ(var(*h, "inner"), variant(2));
	EXPECT_EQ(gui_algorithm::get("rate_inner")->get_value("cycle"), variant(4));

	h->new_level();
	EXPECT_EQ(h->get_value("cycle"), variant(0));
	// new_level discards the variables with the old object. The next process runs on_load again,
	// so loads is 1 and not 2.
	EXPECT_TRUE(var(*h, "outer").is_null());
	h->process(level_);
	EXPECT_EQ(var(*h, "loads"), variant(1));
}

TEST_F(GuiAlgorithmGl, ButtonsClaimTheMouseWhenTheirHandlerSwallowsIt)
{
	const gui_algorithm_ptr h =
	    hud("buttons", "{on_load: 'null', buttons: ["
	                   "{id: 'ok', hit_rect: [0, 0, 50, 50],"
	                   " on_mouse_down: '[set(object.vars.clicked, in_hitrect), swallow_mouse_event()]',"
	                   " on_mouse_move: 'set(object.vars.button, mouse_button)'},"
	                   "{id: 'blank', hit_rect: '[0, 0, 10 * 10, 1]', on_mouse_up: ''}]}");
	// new_level comes first and process runs on_load, after which the buttons exist; the events
	// below rely on both.
	h->new_level();
	h->process(level_);

	// The result tells whether the display claimed the event, which here comes from
	// swallow_mouse_event in the handler.
	EXPECT_TRUE(h->gui_event(level_, mouse(SDL_MOUSEBUTTONDOWN, 10, 10)));
	EXPECT_EQ(var(*h, "clicked"), variant(1));
	// The handler decides by in_hitrect: outside, it still runs and claims.
	EXPECT_TRUE(h->gui_event(level_, mouse(SDL_MOUSEBUTTONDOWN, 60, 10)));
	EXPECT_EQ(var(*h, "clicked"), variant(0));

	// The move handler runs but swallows nothing, so the event is left to others. A motion has no
	// button, and mouse_button is null.
	EXPECT_FALSE(h->gui_event(level_, mouse(SDL_MOUSEMOTION, 10, 10)));
	EXPECT_TRUE(var(*h, "button").is_null());
	// An empty handler runs nothing.
	EXPECT_FALSE(h->gui_event(level_, mouse(SDL_MOUSEBUTTONUP, 10, 0)));
	SDL_Event key = {};
	key.type = SDL_KEYDOWN;
	EXPECT_FALSE(h->gui_event(level_, key));

	// Without on_load the buttons are never set up.
	const gui_algorithm_ptr unloaded = hud("buttons_unloaded", "{buttons: {id: 'ok', hit_rect: [0, 0, 50, 50],"
	                                                           " on_mouse_down: 'swallow_mouse_event()'}}");
	unloaded->new_level();
	unloaded->process(level_);
	// The same event at the same point was claimed by the first display.
	EXPECT_FALSE(unloaded->gui_event(level_, mouse(SDL_MOUSEBUTTONDOWN, 10, 10)));
}

TEST_F(GuiAlgorithmGl, RefusedNames)
{
	// Two documents that include each other, and below one that includes itself. The message names
	// the display that was asked for.
	file("data/gui/loop_b.cfg", "{includes: 'loop_c'}");
	file("data/gui/loop_c.cfg", "{includes: 'loop_b'}");
	file("data/gui/self.cfg", "{includes: 'self'}");
	const struct {
		const char *name, *message;
	} cases[] = {
	    {"loop_b", "heads-up display 'loop_b' includes itself"},
	    {"self", "heads-up display 'self' includes itself"},
	    {"../secret", "bad heads-up display name '../secret'"},
	    {"/etc/passwd", "bad heads-up display name '/etc/passwd'"},
	    {"a b", "bad heads-up display name 'a b'"},
	};
	for(const auto &c : cases) {
		const std::string failure = object_type_fixture::failure_of([&] { gui_algorithm::get(c.name); });
		EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
	}
	// A failed creation is tried again once the document is mended.
	file("data/gui/self.cfg", "{}");
	EXPECT_TRUE(gui_algorithm::get("self"));
}
} // namespace
