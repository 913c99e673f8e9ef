#include "ingame/pause_game_dialog.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "audio/sound.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/slider.hpp"
#include "ingame/controls_dialog.hpp"
#include "ingame/screen_effects.hpp"
#include "level/screen_position.hpp"
#include "support/fixture_level.hpp"
#include "support/sdl_events.hpp"

namespace
{
const char *const TEXTS[] = {"Music Volume:", "Sound Volume:",         "Resume",
                             "Controls...",   "Return to Titlescreen", "Exit Game"};

// "door_label" with every character of the menu 8 x 20: a label at size 2
// is 40 high; the fixture's slider button makes a slider 20 high.
variant menu_font()
{
	std::set<char> chars;
	for(const char *t : TEXTS) {
		chars.insert(t, t + std::string(t).size());
	}
	std::string glyphs;
	for(char c : chars) {
		glyphs += std::string(glyphs.empty() ? "" : ",") + "{\"chars\": \"" + c + "\", \"rect\": [0, 0, 7, 19]}";
	}
	return json::parse("{\"font\": [{\"id\": \"door_label\", \"texture\": \"font_sheet.png\", \"chars\": [" + glyphs +
	                   "]}]}");
}

// The text of a label, or of a button's label.
std::string text_of(const gui::widget_ptr &w)
{
	if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
		return b->label()->get_value("text").as_string();
	}
	if(dynamic_cast<const gui::slider *>(w.get())) {
		return "slider";
	}
	return w->get_value("text").as_string();
}

using test_support::drain_found_quit;
constexpr auto key = &test_support::key_event;
using widget_test::motion;

class PauseGameDialogGl : public text_widget_fixture::text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_fixture::text_widget_test::SetUp();
		ASSERT_NO_FATAL_FAILURE(text_widget_fixture::open_menu_window(menu_font()));
		sound::set_music_volume(1.0f);
		sound::set_sound_volume(1.0f);
		drain_found_quit();
	}
	void TearDown() override
	{
		drain_found_quit();
		level::clear_current_level();
		last_draw_position() = screen_position();
		while(screen_flash_count() > 0) {
			age_screen_effects();
		}
		preferences::set_virtual_screen_height(600);
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
	}
	// The running menu's result, from the events queued before it opens.
	static PAUSE_GAME_RESULT run(const std::vector<SDL_Event> &events)
	{
		for(SDL_Event e : events) {
			SDL_PushEvent(&e);
		}
		return show_pause_game_dialog();
	}
};

TEST_F(PauseGameDialogGl, LayoutFollowsTheVirtualHeight)
{
	struct placed {
		const char *text;
		int x, y;
	};
	const struct {
		int virtual_height;
		rect area;
		std::vector<placed> children;
	} layouts[] = {
	    {600,
	     rect(244, 30, 312, 540),
	     {{"Music Volume:", 40, 40},
	      {"slider", 40, 84},
	      {"Sound Volume:", 40, 140},
	      {"slider", 40, 184},
	      {"Resume", 40, 240},
	      {"Controls...", 40, 310},
	      {"Return to Titlescreen", 40, 380},
	      {"Exit Game", 40, 450}}},
	    // Two columns, the second at 40 + 232 + 20; y 149 rounds down to even.
	    {599,
	     rect(118, 148, 564, 300),
	     {{"Music Volume:", 40, 40},
	      {"slider", 40, 84},
	      {"Resume", 40, 140},
	      {"Controls...", 40, 210},
	      {"Sound Volume:", 292, 40},
	      {"slider", 292, 84},
	      {"Return to Titlescreen", 292, 140},
	      {"Exit Game", 292, 210}}},
	};
	for(const auto &layout : layouts) {
		SCOPED_TRACE(layout.virtual_height);
		preferences::set_virtual_screen_height(layout.virtual_height);
		PAUSE_GAME_RESULT result = PAUSE_GAME_EXIT;
		const boost::intrusive_ptr<gui::dialog> d = make_pause_game_dialog(&result);
		EXPECT_EQ(rect(d->x(), d->y(), d->width(), d->height()), layout.area);
		GTEST_ASSERT_EQ(d->children().size(), layout.children.size());
		for(size_t i = 0; i != layout.children.size(); ++i) {
			const gui::widget_ptr &w = d->children()[i];
			SCOPED_TRACE(layout.children[i].text);
			EXPECT_EQ(text_of(w), layout.children[i].text);
			EXPECT_EQ(w->x(), layout.children[i].x);
			EXPECT_EQ(w->y(), layout.children[i].y);
			if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
				EXPECT_EQ(w->width(), 232);
				EXPECT_EQ(w->height(), 50);
				EXPECT_EQ(b->resolution(), gui::button::BUTTON_SIZE_DOUBLE_RESOLUTION);
				EXPECT_EQ(b->style() == gui::button::BUTTON_STYLE_DEFAULT, text_of(w) == "Exit Game");
				EXPECT_EQ(b->label()->get_value("font").as_string(), "door_label");
			} else if(!dynamic_cast<const gui::slider *>(w.get())) {
				EXPECT_EQ(w->get_value("font").as_string(), "door_label");
				EXPECT_EQ(w->height(), 40);
			} else {
				EXPECT_EQ(w->height(), 20);
			}
		}
	}
}

// The menu drawn over the frozen level: the level's red flash round it, the
// frame "empty_window" on its edges, 312 x 540 at (244, 30).
TEST_F(PauseGameDialogGl, FrameOverTheFrozenLevel)
{
	// The current level holds its level by reference count.
	(new test_support::fixture_level(rect(0, 0, 800, 600)))->set_as_current_level();
	last_draw_position().init = true;
	screen_color_flash(graphics::color_transform(255, 0, 0, 255), graphics::color_transform(0, 0, 0, 0), 1000);
	PAUSE_GAME_RESULT result = PAUSE_GAME_EXIT;
	const boost::intrusive_ptr<gui::dialog> d = make_pause_game_dialog(&result);
	gl_window::clear_frame();
	d->draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	const auto at = [&](int x, int y) { return screen[size_t(x + y * 800)]; };
	const uint32_t red = 0xff0000ffu;
	// Just outside and just inside each corner, and the frame image's pixel
	// drawn there.
	const struct {
		int outside_x, outside_y, inside_x, inside_y, image_x, image_y;
	} edges[] = {
	    {243, 30, 244, 30, 0, 0}, {556, 30, 555, 30, 63, 0}, {244, 29, 244, 30, 0, 0}, {555, 570, 555, 569, 63, 63}};
	for(const auto &e : edges) {
		SCOPED_TRACE(testing::Message() << e.inside_x << ", " << e.inside_y);
		EXPECT_EQ(at(e.outside_x, e.outside_y), red);
		EXPECT_EQ(at(e.inside_x, e.inside_y) & 0xffffff,
		          gui_image_fixture::image_colour(e.image_x, e.image_y) & 0xffffff);
	}
	EXPECT_EQ(at(100, 300), red);
}

TEST_F(PauseGameDialogGl, Results)
{
	// The Controls... button at (284, 340) on the screen, the music slider's
	// track from x 292 to 492 at y 114 to 134.
	const SDL_Event controls_down = text_widget_fixture::press(400, 365),
	                controls_up = text_widget_fixture::release(400, 365);
	const SDL_Event grab = text_widget_fixture::press(494, 124), halfway = motion(392, 124),
	                drop = text_widget_fixture::release(392, 124);
	const SDL_Event quit = test_support::quit_event();
	const struct {
		const char *what;
		std::vector<SDL_Event> events;
		PAUSE_GAME_RESULT result;
		float music;
		bool quit_queued, controls_shown;
	} cases[] = {
	    {"Escape resumes", {key(SDLK_ESCAPE)}, PAUSE_GAME_RESUME, 1.0f, false, false},
	    {"Return is Exit Game", {key(SDLK_RETURN)}, PAUSE_GAME_EXIT, 1.0f, false, false},
	    {"closing the window exits", {quit}, PAUSE_GAME_EXIT, 1.0f, true, false},
	    // Escape closes the key-binding dialog; the close request, put back
	    // by it, then reaches the menu, which is still open.
	    {"Controls... keeps the menu open",
	     {controls_down, controls_up, key(SDLK_ESCAPE), quit},
	     PAUSE_GAME_EXIT,
	     1.0f,
	     true,
	     true},
	    {"a slider moved, then resumed",
	     {grab, halfway, drop, key(SDLK_ESCAPE)},
	     PAUSE_GAME_RESUME,
	     0.5f,
	     false,
	     false},
	    {"a slider moved, then exited", {grab, halfway, drop, key(SDLK_RETURN)}, PAUSE_GAME_EXIT, 0.5f, false, false},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		sound::set_music_volume(1.0f);
		// The key-binding dialog makes its key buttons anew when it opens.
		// The old first button is held, so that a new one cannot take its
		// address.
		const gui::key_button_ptr before =
		    controls_dialog_buttons().empty() ? nullptr : controls_dialog_buttons().front();
		EXPECT_EQ(run(c.events), c.result);
		EXPECT_FLOAT_EQ(sound::get_music_volume(), c.music);
		EXPECT_FLOAT_EQ(sound::get_sound_volume(), 1.0f);
		const gui::key_button *after =
		    controls_dialog_buttons().empty() ? nullptr : controls_dialog_buttons().front().get();
		EXPECT_EQ(before.get() != after, c.controls_shown);
		EXPECT_EQ(drain_found_quit(), c.quit_queued);
	}
}
} // namespace
