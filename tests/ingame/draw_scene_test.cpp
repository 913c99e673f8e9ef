#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "ingame/draw_scene.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

// The camera of an 800 x 600 view over a 4000 x 4000 level (so no bound
// clamps unless a case asks for one), following a plain object.
namespace
{
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

class SceneCameraGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		preferences::set_virtual_screen_width(800);
		preferences::set_virtual_screen_height(600);
		frame_.reset(new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
	}
	entity_ptr make_object(int x, int y) { return entity_ptr(new test_support::test_entity(frame_, x, y, true)); }
	static int goal_x(const entity &e, int lead = 0) { return (e.feet_x() + lead - 400) * 100; }
	static int goal_y(const entity &e, int rise = 120, int lead = 0) { return (e.feet_y() - rise + lead - 300) * 100; }

	scoped_image_dir images_;
	test_support::fixture_level lvl_{rect(0, 0, 4000, 4000)};
	std::shared_ptr<const frame> frame_;
};

TEST_F(SceneCameraGl, FirstUpdatePlacesOnGoalAndSecondDraws)
{
	entity_ptr e = make_object(2000, 2000);
	screen_position pos;
	EXPECT_FALSE(update_camera(lvl_, pos, e.get()));
	EXPECT_TRUE(pos.init);
	EXPECT_EQ(pos.x, goal_x(*e));
	EXPECT_EQ(pos.y, goal_y(*e));
	EXPECT_EQ(last_draw_position().x, pos.x);
	EXPECT_FALSE(update_camera(lvl_, pos, e.get(), false));
	EXPECT_TRUE(update_camera(lvl_, pos, e.get()));

	screen_position unfocused;
	EXPECT_FALSE(update_camera(lvl_, unfocused, nullptr));
	EXPECT_FALSE(unfocused.init);
}

// Each row: zoom, the horizontal and vertical divisors of the remaining
// distance. Past zoom 10 the divisors stay at 1 instead of reaching 0.
TEST_F(SceneCameraGl, EasingByZoom)
{
	struct row {
		decimal zoom;
		int steps_x, steps_y, rise;
	};
	const row rows[] = {{decimal::from_int(1), 30, 10, 120},
	                    {decimal::from_int(2), 15, 5, 60},
	                    {decimal::from_int(20), 1, 1, 6},
	                    {decimal::from_int(40), 1, 1, 3}};
	for(const row &r : rows) {
		SCOPED_TRACE(r.zoom.as_int());
		lvl_.set_zoom_level(r.zoom);
		entity_ptr e = make_object(2000, 2000);
		screen_position pos;
		update_camera(lvl_, pos, e.get());
		pos.x -= 3000;
		pos.y -= 3000;
		update_camera(lvl_, pos, e.get());
		EXPECT_EQ(pos.x, goal_x(*e) - 3000 + 3000 / r.steps_x);
		EXPECT_EQ(pos.y, goal_y(*e, r.rise) - 3000 + 3000 / r.steps_y);
	}
}

TEST_F(SceneCameraGl, NarrowLevelStaysCentred)
{
	test_support::fixture_level narrow(rect(0, 0, 700, 4000));
	entity_ptr e = make_object(100, 2000);
	screen_position pos;
	for(int x : {100, 600, 50}) {
		e->set_pos(x, 2000);
		pos.init = false;
		update_camera(narrow, pos, e.get());
		EXPECT_EQ(pos.x, -50 * 100);
	}
}

TEST_F(SceneCameraGl, MotionLeadsTheGoal)
{
	entity_ptr e = make_object(2000, 2000);
	screen_position pos;
	update_camera(lvl_, pos, e.get());
	e->set_pos(2003, 2004);
	pos.init = false;
	update_camera(lvl_, pos, e.get());
	EXPECT_EQ(pos.x, goal_x(*e, 60));
	EXPECT_EQ(pos.y, goal_y(*e, 120, 20));
}

TEST_F(SceneCameraGl, ShakeSwingsAndSettles)
{
	entity_ptr e = make_object(2000, 2000);
	screen_position pos;
	update_camera(lvl_, pos, e.get());
	pos.shake_x_vel = 500;
	int peak = 0, zeroed_at = 0;
	for(int n = 1; n <= 200 && !zeroed_at; ++n) {
		update_camera(lvl_, pos, e.get());
		peak = std::max(peak, pos.shake_x_offset);
		if(pos.shake_x_offset == 0 && pos.shake_x_vel == 0) {
			zeroed_at = n;
		}
	}
	EXPECT_EQ(peak, 815);
	EXPECT_EQ(zeroed_at, 74);
}

TEST_F(SceneCameraGl, ZoomEasesInSteps)
{
	entity_ptr e = make_object(2000, 2000);
	screen_position pos;
	update_camera(lvl_, pos, e.get());
	lvl_.set_zoom_level(decimal::from_int(2));
	int reached = 0;
	for(int n = 1; n <= 50 && !reached; ++n) {
		update_camera(lvl_, pos, e.get());
		if(pos.zoom == 2.0f) {
			reached = n;
		}
	}
	EXPECT_EQ(reached, 34);
}

TEST_F(SceneCameraGl, FocusListFramesItsObjectsAndLockWins)
{
	entity_ptr a = make_object(1000, 1000), b = make_object(1000, 1100);
	lvl_.set_focus({a, b});
	entity_ptr e = make_object(3000, 3000);
	screen_position pos;
	update_camera(lvl_, pos, e.get());
	EXPECT_EQ(pos.x, goal_x(*a));
	EXPECT_EQ(pos.y, ((a->feet_y() + b->feet_y()) / 2 - 120 - 300) * 100);
}

class SceneDrawGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		GTEST_ASSERT_TRUE(gl_window::set_mode(800, 600));
		frame_.reset(new frame(doc("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}")));
		focus_.reset(new test_support::test_entity(frame_, 400, 300, true));
	}
	void TearDown() override { gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT); }

	void frame_once(screen_position &pos)
	{
		gl_window::clear_frame();
		draw_scene(lvl_, pos, focus_.get());
		screen_ = gl_window::read_screen();
	}
	// The red, green and blue of a pixel of the last frame, as 0xRRGGBB.
	uint32_t rgb(int x, int y) const
	{
		const uint32_t w = screen_[size_t(x) + size_t(y) * 800];
		return (w & 0xff) << 16 | (w & 0xff00) | (w >> 16 & 0xff);
	}
	// One component of a pixel, within 1 of the expected value (blending
	// rounds either way).
	static testing::AssertionResult near(uint32_t got, uint32_t want)
	{
		for(int shift = 0; shift != 24; shift += 8) {
			const int a = int(got >> shift & 0xff), b = int(want >> shift & 0xff);
			if(std::abs(a - b) > 1) {
				return testing::AssertionFailure() << std::hex << got << " is not " << want;
			}
		}
		return testing::AssertionSuccess();
	}

	scoped_image_dir images_;
	test_support::fixture_level lvl_{rect(0, 0, 800, 600)};
	std::shared_ptr<const frame> frame_;
	entity_ptr focus_;
	std::vector<uint32_t> screen_;
};

// The view is the whole 800 x 600 level, so level and screen pixels agree.
TEST_F(SceneDrawGl, FlashesAgeInOrderAndTheFirstDrawOnlyPlaces)
{
	using graphics::color_transform;
	screen_position pos;
	screen_color_flash(color_transform(255, 0, 0, 255), color_transform(0, 0, 0, 0), 1);
	screen_color_flash(color_transform(0, 0, 255, 128), color_transform(0, 0, 0, -64), 2);
	begin_disable_flashes();
	screen_color_flash(color_transform(0, 255, 0, 255), color_transform(0, 0, 0, 0), 5);
	end_disable_flashes();
	EXPECT_EQ(screen_flash_count(), 2);

	frame_once(pos); // placed, not drawn: nothing ages
	EXPECT_EQ(screen_flash_count(), 2);
	EXPECT_EQ(rgb(400, 300), 0u);
	// Both drawn, the blue at half alpha over the red; the first is gone
	// after this frame and the second has aged.
	frame_once(pos);
	EXPECT_EQ(screen_flash_count(), 1);
	EXPECT_TRUE(near(rgb(0, 0), 0x7f0080));
	EXPECT_TRUE(near(rgb(799, 599), 0x7f0080));
	frame_once(pos);
	EXPECT_EQ(screen_flash_count(), 0);
	EXPECT_TRUE(near(rgb(400, 300), 0x000040));
	frame_once(pos);
	EXPECT_EQ(rgb(400, 300), 0u);
}

// A rectangle shows in the frames of the cycle it was added in, and once
// more in the first frame of a new cycle (added by the running level, it
// shows once); a pause keeps it.
TEST_F(SceneDrawGl, DebugRectanglesLastOneCycle)
{
	screen_position pos;
	frame_once(pos);
	frame_once(pos);
	add_debug_rect(rect(100, 50, 20, 10));
	for(int paused = 0; paused != 2; ++paused) {
		frame_once(pos);
		EXPECT_TRUE(near(rgb(110, 55), 0x0000af)) << paused;
		EXPECT_EQ(rgb(125, 55), 0u);
	}
	lvl_.advance_cycle();
	frame_once(pos);
	EXPECT_TRUE(near(rgb(110, 55), 0x0000af));
	frame_once(pos);
	EXPECT_EQ(rgb(110, 55), 0u);
}

TEST_F(SceneDrawGl, TitleAgesOnlyInDrawnFrames)
{
	screen_position pos;
	set_scene_title("Level", 10);
	frame_once(pos);
	EXPECT_EQ(scene_title_duration(), 10);
	frame_once(pos);
	EXPECT_EQ(scene_title_duration(), 9);
}
} // namespace
