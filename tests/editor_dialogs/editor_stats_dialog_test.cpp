/*
 * Checks the statistics page: its place and title, how Enter and Escape end it, and that it hides
 * what lies behind it. The first part runs the page modally once per key; the second draws a fresh
 * page over white and counts pixels in the screen read back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "editor_dialogs/editor_stats_dialog.hpp"
#include "graphics/raster.hpp"
#include "gui/label.hpp"
#include "panel_fixture.hpp"
#include "support/sdl_events.hpp"

class StatsPageGl : public PanelFixture
{
};

TEST_F(StatsPageGl, AnOpaqueFullScreenTitleThatEnterOrEscapeCloses)
{
	editor *e = opened("stats.cfg");
	for(SDLKey key : {SDLK_RETURN, SDLK_ESCAPE}) {
		boost::intrusive_ptr<gui::dialog> page = editor_dialogs::make_editor_stats_dialog(*e);
		EXPECT_EQ(page->x(), 0);
		EXPECT_EQ(page->y(), 0);
		EXPECT_EQ(page->width(), graphics::screen_width());
		EXPECT_EQ(page->height(), graphics::screen_height());
		ASSERT_EQ(page->children().size(), 1u);
		const gui::label &title = dynamic_cast<const gui::label &>(*page->children()[0]);
		EXPECT_EQ(title.text(), "Statistics (whole level)");
		EXPECT_EQ(title.size(), 36);
		EXPECT_EQ(title.x(), 0);
		EXPECT_EQ(title.y(), 0);

		// Queued before show_modal(), which does not return until the page is closed; without a
		// waiting key the test would hang.
		test_support::push_event(test_support::key_event(key));
		page->show_modal();
		EXPECT_EQ(page->cancelled(), key == SDLK_ESCAPE);
	}
	EXPECT_FALSE(e->has_unsaved_changes());

	// Drawn over a white screen: black everywhere but the title's letters.
	boost::intrusive_ptr<gui::dialog> page = editor_dialogs::make_editor_stats_dialog(*e);
	gl_window::clear_frame();
	graphics::draw_rect(rect(0, 0, gl_window::WIDTH, gl_window::HEIGHT), graphics::color(255, 255, 255, 255));
	page->draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	const gui::widget &title = *page->children()[0];
	int white_outside = 0, lit_inside = 0;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			// The mask drops the top byte, leaving the three colour channels. The title starts at
			// 0,0, so its width and height alone bound it.
			const uint32_t c = screen[x + y * gl_window::WIDTH] & 0xffffff;
			const bool in_title = x < title.width() && y < title.height();
			white_outside += !in_title && c != 0;
			lit_inside += in_title && c != 0;
		}
	}
	EXPECT_EQ(white_outside, 0);
	EXPECT_GT(lit_inside, 0);
}
