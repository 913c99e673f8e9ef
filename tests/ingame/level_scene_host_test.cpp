/*
 * Checks that a level_scene_host reports the very performance object that is current, and that the
 * scroll drawer it hands out leaves the game's shared camera alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/level_scene_host.hpp"
#include "ingame/performance_data.hpp"
#include "level/screen_position.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
// The frame figures scripts read are the play cycle's last ones.
TEST(LevelSceneHost, PerformanceIsTheLastFramesFigures)
{
	performance_data::set_current(performance_data(60, 50, 1, 2, 3, 4, 77, 5, "text"));
	const variant figures = level_scene_host().performance();
	// Compares the objects' identity, so a copy with equal figures would fail.
	EXPECT_EQ(figures.as_callable(), performance_data::current());
	EXPECT_EQ(performance_data::current()->get_value("cycle"), variant(77));
}

TEST(LevelSceneHostGl, ScrollFramesMoveACopyOfTheCamera)
{
	gl_window::ensure();
	scoped_image_dir images;
	level_scene_host host;

	const boost::intrusive_ptr<test_support::fixture_level> lvl(
	    new test_support::fixture_level(rect(0, 0, 4000, 4000)));
	const std::shared_ptr<frame> body(new frame(
	    json::parse("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}", json::JSON_PARSE_PLAIN)));
	const entity_ptr target(new test_support::test_entity(body, 2000, 2000, true));
	lvl->add_character(target);

	screen_position &game_camera = last_draw_position();
	// last_draw_position gives a reference to shared state, so the old camera is kept here and put
	// back at the end.
	const screen_position saved = game_camera;
	game_camera = screen_position();
	game_camera.init = true;
	// Camera positions are hundredths of a pixel: this is (100, 200), far from the target at
	// (2000, 2000), so a drawer that scrolled this camera would change the numbers.
	game_camera.x = 10000;
	game_camera.y = 20000;
	const scene_host::scroll_frame draw = host.scroll_camera();
	for(int n = 0; n != 3; ++n) {
		draw(*lvl, target.get());
	}
	// The game's camera is where it was; the next drawer starts from it.
	EXPECT_EQ(game_camera.x, 10000);
	EXPECT_EQ(game_camera.y, 20000);
	game_camera = saved;
}
} // namespace
