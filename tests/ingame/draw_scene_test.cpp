#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "core/debug_console.hpp"
#include "core/decimal.hpp"
#include "functions/achievements.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/level_scene_host.hpp"
#include "ingame/performance_data.hpp"
#include "ingame/screen_effects.hpp"
#include "level/level_services.hpp"
#include "level/level_speech_dialog.hpp"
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

TEST_F(SceneCameraGl, InTheEditorTheViewEndsAboveTheCodeBar)
{
	// The editor's part as the start-up would fill it, with a code bar of 100.
	struct editor_hooks {
		std::function<int()> sidebar = level_services::instance().editor_sidebar_width,
		                     codebar = level_services::instance().editor_codebar_height;
		editor_hooks()
		{
			level_services::instance().editor_sidebar_width = [] { return 0; };
			level_services::instance().editor_codebar_height = [] { return 100; };
		}
		~editor_hooks()
		{
			level_services::instance().editor_sidebar_width = sidebar;
			level_services::instance().editor_codebar_height = codebar;
		}
	} hooks;
	// A level lower than the view is centred in the part above the bar.
	test_support::fixture_level low(rect(0, 0, 4000, 400));
	entity_ptr e = make_object(2000, 200);
	for(const bool editing : {true, false}) {
		low.set_editor(editing);
		screen_position pos;
		update_camera(low, pos, e.get());
		EXPECT_EQ(pos.y, (200 - (editing ? 250 : 300)) * 100) << editing;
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

struct waiting_dialog : level_speech_dialog {
	bool process() override { return false; }
};

// A view 500 high: rise 100, and with a dialog open the target drops by
// (600 - 500) / 2, but not below the lowest centre the level allows.
TEST_F(SceneCameraGl, SpeechDialogLowersAShortView)
{
	preferences::set_virtual_screen_height(500);
	const struct {
		int level_height, lowered_target;
	} rows[] = {{4000, 1950}, {2180, 1930}};
	for(const auto &r : rows) {
		SCOPED_TRACE(r.level_height);
		test_support::fixture_level lvl(rect(0, 0, 4000, r.level_height));
		entity_ptr e = make_object(2000, 2000);
		screen_position pos;
		update_camera(lvl, pos, e.get());
		EXPECT_EQ(pos.y, (e->feet_y() - 100 - 250) * 100);
		lvl.add_speech_dialog(std::make_shared<waiting_dialog>());
		pos.init = false;
		update_camera(lvl, pos, e.get());
		EXPECT_EQ(pos.y, (r.lowered_target - 250) * 100);
	}
	preferences::set_virtual_screen_height(600);
	test_support::fixture_level tall(rect(0, 0, 4000, 4000));
	tall.add_speech_dialog(std::make_shared<waiting_dialog>());
	entity_ptr e = make_object(2000, 2000);
	screen_position pos;
	update_camera(tall, pos, e.get());
	EXPECT_EQ(pos.y, goal_y(*e)) << "a view of 600 or more is not moved";
}

// Fonts over the fixture sheet: "default" and "door_label" draw "A" as the
// white cell, 4 x 10 (8 x 20 on screen); "door_label" draws "1" as the red
// 8 x 10 cell; "white_outline" draws "A" as the green 8 x 10 cell. No
// kerning.
const char *const SCENE_FONTS = R"({font: [
	{id: "default", texture: "font_sheet.png", kerning: 0, chars: [{chars: "A", rect: [30, 0, 33, 9]}]},
	{id: "door_label", texture: "font_sheet.png", kerning: 0, chars: [{chars: "A", rect: [30, 0, 33, 9]},
	                                                      {chars: "1", rect: [0, 0, 7, 9]}]},
	{id: "white_outline", texture: "font_sheet.png", kerning: 0, chars: [{chars: "A", rect: [10, 0, 17, 9]}]}]})";

// Runs first: no suite before it in this program registers a font.
TEST(SceneTitleNoFontGl, TitleWithoutTheDefaultFontFails)
{
	gl_window::ensure();
	if(graphical_font::get("default")) {
		GTEST_SKIP() << "an earlier suite in this process registered the font \"default\"";
	}
	scoped_image_dir images;
	test_support::fixture_level lvl(rect(0, 0, 320, 240));
	screen_position pos;
	set_scene_title("A", 10);
	const std::string failure = value_test::failure_body(test_support::failure_of([&] { render_scene(lvl, pos); }));
	EXPECT_EQ(failure.substr(0, 27), "COULD NOT LOAD DEFAULT FONT") << failure;
	set_scene_title("", 0);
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
		graphical_font::init(json::parse(SCENE_FONTS));
	}
	void TearDown() override { gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT); }

	void frame_once(screen_position &pos, bool read = true)
	{
		gl_window::clear_frame();
		draw_scene(lvl_, pos, focus_.get());
		if(read) {
			screen_ = gl_window::read_screen();
		}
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

// Rendering shows the effects as they stand; only ageing moves them on.
TEST_F(SceneDrawGl, RenderingAloneDoesNotAgeTheEffects)
{
	using graphics::color_transform;
	screen_position pos;
	frame_once(pos, false);
	screen_color_flash(color_transform(255, 0, 0, 255), color_transform(0, 0, 0, 0), 1);
	set_scene_title("AA", 5);
	for(int n = 0; n != 2; ++n) {
		render_scene(lvl_, pos);
	}
	EXPECT_EQ(screen_flash_count(), 1);
	EXPECT_EQ(scene_title_duration(), 5);
	age_screen_effects();
	EXPECT_EQ(screen_flash_count(), 0);
	EXPECT_EQ(scene_title_duration(), 4);
	set_scene_title("", 0);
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

// The title "AA" (16 x 20) is centred at (392, 290) over a blue flash; its
// shadow is 2 pixels right and down. Each row: the duration set, the shadow
// and text alphas of the first drawn frame.
TEST_F(SceneDrawGl, TitleFadesOverItsLastTenFrames)
{
	using graphics::color_transform;
	const struct {
		int duration, shadow_alpha, text_alpha;
	} rows[] = {{10, 115, 229}, {150, 128, 255}};
	for(const auto &r : rows) {
		SCOPED_TRACE(r.duration);
		screen_position pos;
		set_scene_title("AA", r.duration);
		screen_color_flash(color_transform(0, 0, 255, 255), color_transform(0, 0, 0, 0), 2);
		frame_once(pos);
		EXPECT_EQ(scene_title_duration(), r.duration) << "the placing frame does not age it";
		frame_once(pos);
		EXPECT_EQ(scene_title_duration(), r.duration - 1);
		const uint32_t text = uint32_t(r.text_alpha);
		EXPECT_TRUE(near(rgb(393, 291), text << 16 | text << 8 | 255)) << "text only";
		EXPECT_TRUE(near(rgb(409, 300), uint32_t(255 - r.shadow_alpha))) << "shadow only";
		EXPECT_EQ(rgb(391, 300), 0x0000ffu);
		EXPECT_EQ(rgb(410, 300), 0x0000ffu);
		set_scene_title("", 0);
		frame_once(pos);
	}
}

TEST_F(SceneDrawGl, AchievementBannerForTwoHundredFiftyFrames)
{
	gui_section::init(json::parse(R"({section: [
		{id: "achievements_left", rect: [0, 0, 7, 7], image: "images/gui_64x64.png"},
		{id: "achievements_right", rect: [8, 0, 15, 7], image: "images/gui_64x64.png"},
		{id: "achievements_main", rect: [16, 0, 23, 7], image: "images/gui_64x64.png"}]})"));
	screen_position pos;
	frame_once(pos, false);
	EXPECT_FALSE(achievement_displayed());
	// As the achievement command shows it.
	level_scene_host().display_achievement(
	    achievement_ptr(new achievement(doc("{id: 'a', name: 'A', description: 'A'}"))));
	EXPECT_TRUE(achievement_displayed());
	// Widest text: the heading's one "A" at 16; plus 8 makes the middle 24
	// wide, so the banner starts at 800 - 16 - 16 - 24 - 16 = 728.
	frame_once(pos);
	EXPECT_EQ(rgb(730, 20), 0x0000ffu) << "left section";
	EXPECT_EQ(rgb(765, 20), 0x3c00ffu) << "middle section";
	EXPECT_EQ(rgb(770, 20), 0x1e00ffu) << "right section";
	EXPECT_EQ(rgb(750, 20), 0x00ff00u) << "heading";
	EXPECT_EQ(rgb(746, 50), 0xffffffu) << "name";
	EXPECT_EQ(rgb(746, 74), 0x00ff00u) << "description";
	EXPECT_EQ(rgb(727, 20), 0u);
	EXPECT_EQ(rgb(785, 20), 0u);
	for(int n = 0; n != 243; ++n) {
		frame_once(pos, false);
	}
	frame_once(pos); // 5 frames left: half faded
	EXPECT_TRUE(near(rgb(730, 20), 0x000080));
	for(int n = 0; n != 5; ++n) {
		frame_once(pos);
	}
	EXPECT_FALSE(achievement_displayed());
	EXPECT_EQ(rgb(730, 20), 0u);
}

// "door_label" draws only the 1s: "1/1fps; " puts two red glyphs at x 10
// and 26 of the line at y 60; the text line follows 5 pixels below it.
TEST_F(SceneDrawGl, FrameRateOverlayNeedsDebugAndItsFont)
{
	const bool debug = preferences::debug();
	const performance_data figures(1, 1, 0, 0, 0, 0, 0, 0, "1");
	const struct {
		bool debug;
		bool text;
		uint32_t line, text_line;
	} rows[] = {{true, true, 0xff0000, 0xff0000}, {true, false, 0xff0000, 0}, {false, true, 0, 0}};
	for(const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << r.debug << r.text);
		preferences::set_debug(r.debug);
		gl_window::clear_frame();
		draw_fps(lvl_, r.text ? figures : performance_data(1, 1, 0, 0, 0, 0, 0, 0, ""));
		screen_ = gl_window::read_screen();
		EXPECT_EQ(rgb(12, 65), r.line);
		EXPECT_EQ(rgb(30, 65), r.line);
		EXPECT_EQ(rgb(44, 65), 0u);
		EXPECT_EQ(rgb(12, 90), r.text_line);
	}
	preferences::set_debug(debug);
}

// A text wider than the window is broken after "; " into lines that keep
// to it: nothing is drawn in the last 10 pixels, and a second text line
// follows the first.
TEST_F(SceneDrawGl, FrameRateOverlayKeepsToTheWindow)
{
	const bool debug = preferences::debug();
	preferences::set_debug(true);
	std::string text;
	for(int i = 0; i < 12; ++i) {
		text += "1111111111; ";
	}
	gl_window::clear_frame();
	draw_fps(lvl_, performance_data(1, 1, 0, 0, 0, 0, 0, 0, text));
	screen_ = gl_window::read_screen();
	preferences::set_debug(debug);
	const auto red_in = [this](int x1, int x2, int y1, int y2) {
		for(int y = y1; y < y2; ++y) {
			for(int x = x1; x < x2; ++x) {
				if(rgb(x, y) == 0xff0000) {
					return true;
				}
			}
		}
		return false;
	};
	EXPECT_FALSE(red_in(790, 800, 0, 600));
	EXPECT_TRUE(red_in(10, 790, 85, 110));
	EXPECT_TRUE(red_in(10, 790, 110, 160));
}

// A rotation of 90 degrees turns level point (60, -110) onto screen point
// (110, 60).
TEST_F(SceneDrawGl, CameraRotationTurnsTheLevel)
{
	const level_ptr turned(new level("turned.cfg", doc("{preloads: '', auto_move_camera: [0, 0], "
	                                                   "dimensions: [0, 0, 799, 599], camera_rotation: '90000'}")));
	screen_position pos;
	update_camera(*turned, pos, focus_.get());
	add_debug_rect(rect(50, -120, 20, 20));
	gl_window::clear_frame();
	render_scene(*turned, pos);
	screen_ = gl_window::read_screen();
	EXPECT_TRUE(near(rgb(110, 60), 0x0000af));
	EXPECT_EQ(rgb(60, 60), 0u);
	lvl_.advance_cycle();
	render_scene(lvl_, pos); // drops the rectangle

	const level_ptr bad(new level("bad.cfg", doc("{preloads: '', auto_move_camera: [0, 0], "
	                                             "dimensions: [0, 0, 799, 599], camera_rotation: \"'up'\"}")));
	EXPECT_NE(test_support::failure_of([&] { render_scene(*bad, pos); }), "");
}
} // namespace

// The developer's charts (and messages) lie over the level and under what
// comes after them: the side bars of a level flip cover them.
TEST_F(SceneDrawGl, DebugChartsOverTheLevelUnderTheFlip)
{
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	static font::manager ttf;
	debug_console::reset_charts();
	debug_console::add_graph_sample("speed", 1000000);
	screen_position pos;
	frame_once(pos, false);
	frame_once(pos);
	EXPECT_EQ(rgb(49, 150), 0u);
	EXPECT_EQ(rgb(50, 150), 0x404040u);
	// Halfway through a flip the bars are 282 pixels wide.
	pos.flip_rotate = 500;
	frame_once(pos);
	EXPECT_EQ(rgb(50, 150), 0u);
	debug_console::reset_charts();
}
