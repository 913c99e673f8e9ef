/*
 * Checks the installed scene hooks: the debug rectangle hook must be the game's own function, and
 * the scroll drawer must move a copy of the shared camera. One drawer is made, run for three
 * frames on a fixture level, and the shared camera is then compared with its starting values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "ingame/draw_scene.hpp"
#include "level/screen_position.hpp"
#include "object_functions/level_geometry_functions.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
TEST(ObjectFunctionSceneHooksGl, ScrollFramesMoveACopyOfTheCamera)
{
	gl_window::ensure();
	scoped_image_dir images;
	ASSERT_TRUE(object_function_hooks::debug_rect());
	ASSERT_TRUE(object_function_hooks::scroll_camera());
	// target gives null unless the stored callable has exactly this pointer type, so a lambda
	// wrapped round the function would fail here.
	const auto *debug = object_function_hooks::debug_rect().target<void (*)(const rect &)>();
	ASSERT_TRUE(debug);
	EXPECT_EQ(*debug, &add_debug_rect);

	const boost::intrusive_ptr<test_support::fixture_level> lvl(
	    new test_support::fixture_level(rect(0, 0, 4000, 4000)));
	const std::shared_ptr<frame> body(new frame(
	    json::parse("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}", json::JSON_PARSE_PLAIN)));
	const entity_ptr target(new test_support::test_entity(body, 2000, 2000, true));
	lvl->add_character(target);

	screen_position &game_camera = last_draw_position();
	const screen_position saved = game_camera;
	game_camera = screen_position();
	game_camera.init = true;
	// Far from the target at (2000, 2000), so a drawer that scrolled the shared camera itself
	// would show in the checks.
	game_camera.x = 10000;
	game_camera.y = 20000;
	const object_function_hooks::scroll_frame draw = object_function_hooks::scroll_camera()();
	for(int n = 0; n != 3; ++n) {
		draw(*lvl, target.get());
	}
	// The game's camera is where it was; the next drawer starts from it.
	EXPECT_EQ(game_camera.x, 10000);
	EXPECT_EQ(game_camera.y, 20000);
	game_camera = saved;
}
} // namespace
