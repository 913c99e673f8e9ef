#include "ingame/draw_last_scene.hpp"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "gui/dialog.hpp"
#include "gui/gui_services.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/screen_effects.hpp"
#include "level/screen_position.hpp"
#include "support/fixture_level.hpp"
#include "values/json_parser.hpp"

namespace
{
// A dialog over the whole window whose background is the last scene.
boost::intrusive_ptr<gui::dialog> scene_dialog()
{
	return new gui::dialog(json::parse(R"({"rect": [0, 0, 320, 240], "clear_background_alpha": 0,
	                                       "background_draw": "last_scene"})",
	                                   json::JSON_PARSE_PLAIN),
	                       nullptr);
}

uint32_t red_at(int x, int y)
{
	return gl_window::read_screen()[x + y * gl_window::WIDTH] & 0xff;
}

TEST(DrawLastSceneGl, DialogsDrawTheCurrentLevelAtTheLastPosition)
{
	gl_window::ensure();
	gui_services::instance().draw_last_scene = nullptr;
	last_draw_position() = screen_position();
	const boost::intrusive_ptr<gui::dialog> d = scene_dialog();
	// Before start-up installs it, and with no level, nothing is drawn and
	// the camera is not placed.
	gl_window::clear_frame();
	d->draw();
	gui_services::instance().draw_last_scene = draw_last_scene;
	d->draw();
	EXPECT_FALSE(last_draw_position().init);
	EXPECT_EQ(red_at(160, 120), 0u);

	// Where the game's camera last stood, the level's overlays show through:
	// a red flash over the whole screen.
	// The current level holds its level by reference count.
	(new test_support::fixture_level(rect(0, 0, 320, 240)))->set_as_current_level();
	last_draw_position().init = true;
	screen_color_flash(graphics::color_transform(255, 0, 0, 255), graphics::color_transform(0, 0, 0, 0), 1);
	gl_window::clear_frame();
	d->draw();
	EXPECT_EQ(red_at(160, 120), 255u);
	EXPECT_EQ(screen_flash_count(), 0);
	level::clear_current_level();
	last_draw_position() = screen_position();
}
} // namespace
