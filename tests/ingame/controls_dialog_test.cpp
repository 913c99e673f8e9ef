/*
 * Checks the controls dialog in two ways: where it places its widgets for two virtual screen
 * sizes, and when a new key binding reaches the global controls. The input test measures widgets
 * on one dialog, queues clicks and keys at those positions and then lets show_controls_dialog
 * consume them. Bindings and screen sizes are global state, so the fixture puts them back after
 * each test.
 */
#include "ingame/controls_dialog.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "gui/button.hpp"
#include "gui/graphical_font_label.hpp"
#include "input/controls.hpp"
#include "support/sdl_events.hpp"

namespace
{
// "door_label" with every printable character 8 x 20.
variant dialog_font()
{
	std::string glyphs;
	for(char c = '!'; c <= '~'; ++c) {
		// Quotes and backslashes need a backslash of their own, or the glyph list would not parse
		// as JSON.
		const std::string ch = c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
		// Corners are inclusive, so 0 to 7 is 8 wide and 0 to 19 is 20 high. All characters share
		// one cell, as only their size matters here.
		glyphs += std::string(glyphs.empty() ? "" : ",") + "{\"chars\": \"" + ch + "\", \"rect\": [0, 0, 7, 19]}";
	}
	return json::parse("{\"font\": [{\"id\": \"door_label\", \"texture\": \"font_sheet.png\", \"chars\": [" + glyphs +
	                       "]}]}",
	                   json::JSON_PARSE_PLAIN);
}

class ControlsDialogGl : public text_widget_fixture::text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_fixture::text_widget_test::SetUp();
		// A fatal assertion in a helper only leaves the helper; this wrapper makes SetUp stop as
		// well.
		ASSERT_NO_FATAL_FAILURE(text_widget_fixture::open_menu_window(dialog_font()));
		for(int i = 0; i < controls::NUM_CONTROLS; ++i) {
			saved_[i] = controls::get_keycode(i);
		}
		test_support::drain_found_quit();
	}
	void TearDown() override
	{
		for(int i = 0; i < controls::NUM_CONTROLS; ++i) {
			controls::set_keycode(i, saved_[i]);
		}
		test_support::drain_found_quit();
		preferences::set_virtual_screen_width(800);
		preferences::set_virtual_screen_height(600);
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
	}

	// Runs the dialog on the events queued before it opens.
	static void run(const std::vector<SDL_Event> &events)
	{
		for(SDL_Event e : events) {
			// All input is queued before the dialog opens, so the list has to end with what closes
			// it: escape or a click on "Back". The loop copies each event because SDL_PushEvent
			// takes a non-const pointer.
			SDL_PushEvent(&e);
		}
		show_controls_dialog();
	}

	// A click on the centre of a widget of the dialog at (dx, dy).
	static std::vector<SDL_Event> click(const gui::widget &w, int dx, int dy)
	{
		// Widget positions are relative to the dialog, mouse events to the screen. In the 800 x
		// 600 layout the jump key is clicked at x 200 + 85 + 70 / 2 = 320.
		const int x = dx + w.x() + w.width() / 2, y = dy + w.y() + w.height() / 2;
		return {text_widget_fixture::press(x, y), text_widget_fixture::release(x, y)};
	}

	int saved_[controls::NUM_CONTROLS] = {};
};

std::string text_of(const gui::widget_ptr &w)
{
	if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
		return b->label()->get_value("text").as_string();
	}
	if(dynamic_cast<const gui::key_button *>(w.get())) {
		// A fixed word, so the layout table does not depend on which keys are bound.
		return "key";
	}
	return w->get_value("text").as_string();
}
} // namespace

TEST_F(ControlsDialogGl, LayoutFollowsTheVirtualScreen)
{
	struct placed {
		const char *text;
		int x;
	};
	const struct {
		int width, height;
		rect area;
		// The leading children in the order they were added; later ones may be left out, as in the
		// second layout.
		std::vector<placed> children;
	} layouts[] = {
	    // W 400: left and its labels at 400/2 - 105 - 10, up and "Grab" at
	    // 200 - 35, "Attack" at 200 + 35 + 10, "Back" at 200 - 115; down and
	    // right follow left a padding apart, over the three action columns.
	    {800,
	     600,
	     rect(200, 60, 400, 480),
	     {{"Directions", 85},
	      {"key", 165},
	      {"key", 85},
	      {"key", 165},
	      {"key", 245},
	      {"Jump", 85},
	      {"key", 85},
	      {"Grab", 165},
	      {"key", 165},
	      {"Attack", 245},
	      {"key", 245},
	      {"Back", 85}}},
	    {640, 480, rect(200, 10, 240, 460), {{"Directions", 5}, {"key", 85}, {"key", 5}}},
	};
	// In the 640 x 480 layout the dialog is 240 wide, which puts left at 240 / 2 - 115 = 5 and up
	// at 120 - 35 = 85.
	for(const auto &layout : layouts) {
		SCOPED_TRACE(layout.height);
		preferences::set_virtual_screen_width(layout.width);
		preferences::set_virtual_screen_height(layout.height);
		const boost::intrusive_ptr<gui::dialog> d = make_controls_dialog();
		EXPECT_EQ(rect(d->x(), d->y(), d->width(), d->height()), layout.area);
		for(size_t i = 0; i != layout.children.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_EQ(text_of(d->children()[i]), layout.children[i].text);
			EXPECT_EQ(d->children()[i]->x(), layout.children[i].x);
		}
		for(const gui::key_button_ptr &b : controls_dialog_buttons()) {
			EXPECT_EQ(b->width(), 70);
			EXPECT_EQ(b->height(), 60);
		}
	}
	// The up key centred above the row of left, down and right; the action
	// keys under their labels.
	const boost::intrusive_ptr<gui::dialog> d = make_controls_dialog();
	const auto &keys = controls_dialog_buttons();
	// 60 is the height of a key button and 10 the padding below it.
	EXPECT_EQ(keys[controls::CONTROL_UP]->y() + 60 + 10, keys[controls::CONTROL_LEFT]->y());
	EXPECT_EQ(keys[controls::CONTROL_LEFT]->y(), keys[controls::CONTROL_RIGHT]->y());
	EXPECT_EQ(keys[controls::CONTROL_JUMP]->y(), keys[controls::CONTROL_ATTACK]->y());
}

TEST_F(ControlsDialogGl, OnlyBackStoresTheBindings)
{
	const int old_jump = controls::get_keycode(controls::CONTROL_JUMP);
	const SDL_Event space = test_support::key_event(SDLK_SPACE), escape = test_support::key_event(SDLK_ESCAPE);
	const auto rebind_jump = [&](bool back) {
		// This dialog only supplies positions. They hold for the one run() opens because the
		// screen size does not change in between.
		const boost::intrusive_ptr<gui::dialog> d = make_controls_dialog();
		std::vector<SDL_Event> events = click(*controls_dialog_buttons()[controls::CONTROL_JUMP], d->x(), d->y());
		events.push_back(space);
		if(back) {
			// "Back" is the twelfth child, as in the layout table; the check below catches a
			// change of order.
			const gui::widget_ptr &back_button = d->children()[11];
			EXPECT_EQ("Back", text_of(back_button));
			for(const SDL_Event &e : click(*back_button, d->x(), d->y())) {
				events.push_back(e);
			}
		} else {
			events.push_back(escape);
		}
		run(events);
		// The button shows the new key however the dialog was closed; the two ways differ only in
		// what reaches the controls.
		EXPECT_EQ(SDLK_SPACE, controls_dialog_buttons()[controls::CONTROL_JUMP]->get_key());
	};
	// Escape has to come first: once "Back" has stored the space key, old_jump is no longer the
	// current binding.
	rebind_jump(false);
	EXPECT_EQ(old_jump, controls::get_keycode(controls::CONTROL_JUMP));
	rebind_jump(true);
	EXPECT_EQ(SDLK_SPACE, controls::get_keycode(controls::CONTROL_JUMP));
	// A new opening shows the bindings as they are now.
	make_controls_dialog();
	EXPECT_EQ(SDLK_SPACE, controls_dialog_buttons()[controls::CONTROL_JUMP]->get_key());
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_UP), controls_dialog_buttons()[controls::CONTROL_UP]->get_key());
}
