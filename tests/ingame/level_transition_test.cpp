/*
 * Runs the level transitions and checks their timing, their choice by name and the pixels they
 * leave. The fixture builds a white level and makes it current; a test then calls an effect with a
 * camera and a fraction, reads the window back and looks at single pixels, where white is scene
 * and black is cover. Several tests rely on what the buffer or the camera holds from the call
 * before, so the order of calls within them matters.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/level_transition.hpp"
#include "level/level.hpp"
#include "objects/object_type_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
typedef void (*effect_fn)(const level &, screen_position &, float);

// Red is the low byte of a pixel word. The pictures here are white, black or grey, so one channel
// is enough.
int red(uint32_t word)
{
	return int(word & 0xff);
}

// A level whose scene is white everywhere, with an invisible player (none
// for `with_player` false), on the 320 x 240 test window.
class LevelTransitionGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// The type must be on disk before make_level builds a character of it.
		type_file("data/objects/ghost.cfg", "ghost", "hidden_in_game: true");
	}
	void TearDown() override
	{
		level::clear_current_level();
		ObjectTypeFixture::TearDown();
	}
	level_ptr make_level(bool with_player)
	{
		const std::string hero =
		    with_player ? ", character: [{_addr: '0x1', type: 'ghost', x: 150, y: 100, is_human: true}]" : "";
		// Whatever loading reports on stderr is caught and dropped, to keep the test output short.
		testing::internal::CaptureStderr();
		level_ptr lvl(new level("white.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], "
		                                                 "dimensions: [0, 0, 1999, 999], "
		                                                 "background: {top: 'ffffff', bottom: 'ffffff'}" +
		                                                     hero + "}",
		                                                 json::JSON_PARSE_PLAIN)));
		lvl->finish_loading();
		testing::internal::GetCapturedStderr();
		lvl->set_as_current_level();
		return lvl;
	}
	// Gives the effects a known white picture to draw over, without drawing a level.
	static void clear_white()
	{
		graphics::prepare_raster();
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	static uint32_t at(const std::vector<uint32_t> &screen, int x, int y) { return screen[x + y * gl_window::WIDTH]; }
};

TEST_F(LevelTransitionGl, TwentyOneFramesOnTheSchedule)
{
	const level_ptr lvl = make_level(false);
	for(const bool out : {true, false}) {
		SCOPED_TRACE(out);
		std::vector<float> fractions;
		screen_position pos;
		const Uint32 start = SDL_GetTicks();
		transition_scene(*lvl, pos, out,
		                 [&](const level &, screen_position &, float fraction) { fractions.push_back(fraction); });
		// SDL_Delay counts in whole ticks, so the last wait may end up to a
		// tick early.
		EXPECT_GE(SDL_GetTicks() - start, Uint32(21 * preferences::frame_time_millis() - 1));
		GTEST_ASSERT_EQ(fractions.size(), 21u);
		EXPECT_FLOAT_EQ(fractions.front(), out ? 0.0f : 1.0f);
		// 21 frames make 20 steps of 0.05, so index 10 is the middle in both directions.
		EXPECT_FLOAT_EQ(fractions[10], 0.5f);
		EXPECT_FLOAT_EQ(fractions.back(), out ? 1.0f : 0.0f);
	}
}

TEST_F(LevelTransitionGl, NamesChooseTheEffect)
{
	struct row {
		const char *name;
		effect_fn effect;
	};
	// Case counts: "Fade" is not "fade" and falls back to the iris, as the empty name does. A null
	// effect here stands for an empty function.
	const row rows[] = {{"flip", flip_transition}, {"fade", fade_transition}, {"instant", nullptr},
	                    {"Fade", iris_transition}, {"", iris_transition},     {"iris", iris_transition}};
	for(const row &r : rows) {
		SCOPED_TRACE(r.name);
		const transition_effect effect = transition_for_name(r.name);
		if(!r.effect) {
			EXPECT_TRUE(effect.empty());
			continue;
		}
		// target gives null unless the stored function has exactly this pointer type, so the
		// pointer is checked before it is read.
		const effect_fn *target = effect.target<effect_fn>();
		GTEST_ASSERT_TRUE(target);
		EXPECT_EQ(*target, r.effect);
	}
}

TEST_F(LevelTransitionGl, FlipTurnsTheView)
{
	const level_ptr lvl = make_level(true);
	screen_position pos;
	// Places the camera first, so that the flip starts from a settled view.
	draw_scene(*lvl, pos);
	// Half way the level is squeezed to the middle 94 of its 320 columns.
	flip_transition(*lvl, pos, 0.5f);
	// flip_rotate is the fraction in thousandths.
	EXPECT_EQ(pos.flip_rotate, 500);
	const std::vector<uint32_t> half = gl_window::read_screen();
	// The 94 columns run from 113 up to 207, so 110 and 209 lie just outside and 116 and 203 just
	// inside.
	EXPECT_EQ(red(at(half, 110, 100)), 0);
	EXPECT_EQ(red(at(half, 116, 100)), 255);
	EXPECT_EQ(red(at(half, 203, 100)), 255);
	EXPECT_EQ(red(at(half, 209, 100)), 0);
	// At the end it is edge-on: nothing shows.
	flip_transition(*lvl, pos, 1.0f);
	EXPECT_EQ(pos.flip_rotate, 1000);
	EXPECT_EQ(red(at(gl_window::read_screen(), 160, 100)), 0);
}

// Each step lays black at fraction x 128 over what the buffer holds.
TEST_F(LevelTransitionGl, FadeAddsUpOverThePicture)
{
	const level_ptr lvl = make_level(true);
	screen_position pos;
	clear_white();
	fade_transition(*lvl, pos, 0.0f);
	EXPECT_EQ(red(at(gl_window::read_screen(), 5, 5)), 255);
	fade_transition(*lvl, pos, 0.5f);
	// Alpha 0.5 x 128 = 64 leaves 191 of 255; the tolerance allows for rounding.
	EXPECT_NEAR(red(at(gl_window::read_screen(), 5, 5)), 255 * (255 - 64) / 255, 2);
	fade_transition(*lvl, pos, 1.0f);
	// This step darkens the 191 left by the step before, not fresh white: about 95 remains.
	EXPECT_NEAR(red(at(gl_window::read_screen(), 300, 200)), 191 * (255 - 128) / 255, 2);
}

TEST_F(LevelTransitionGl, IrisClosesOnThePlayer)
{
	{
		const level_ptr empty = make_level(false);
		screen_position pos;
		clear_white();
		// With no player there is no centre to close on, and the picture stays as it was.
		iris_transition(*empty, pos, 0.5f);
		EXPECT_EQ(red(at(gl_window::read_screen(), 0, 0)), 255);
	}
	const level_ptr lvl = make_level(true);
	// The first frame of a camera only places it.
	screen_position pos;
	draw_scene(*lvl, pos);

	clear_white();
	// The radius is 0.01 x 0.01 x 500 = 0.05, less than a pixel, so even the centre is black.
	iris_transition(*lvl, pos, 0.99f);
	for(const uint32_t word : gl_window::read_screen()) {
		GTEST_ASSERT_EQ(word & 0xffffff, 0u);
	}

	// At 0 the disc of radius 500 holds the whole window.
	iris_transition(*lvl, pos, 0.0f);
	std::vector<uint32_t> screen = gl_window::read_screen();
	// The window's diagonal is 400, so all four corners are within 500 of a player anywhere on
	// screen.
	for(const point &p : {point(0, 0), point(319, 0), point(0, 239), point(319, 239)}) {
		EXPECT_EQ(red(at(screen, p.x, p.y)), 255) << p.x << "," << p.y;
	}

	// At 0.6 the radius is 0.4 x 0.4 x 500, about 80.
	iris_transition(*lvl, pos, 0.6f);
	screen = gl_window::read_screen();
	const point mid = lvl->player()->midpoint();
	// The midpoint is in level pixels and the camera in hundredths, hence the division.
	const int sx = mid.x - pos.x / 100, sy = mid.y - pos.y / 100;
	// Keeps the samples below, up to 86 columns to either side, inside the row; an index past its
	// end would read another row.
	ASSERT_TRUE(sx - 90 >= 0 && sx + 90 < 320) << sx;
	EXPECT_EQ(red(at(screen, sx, sy)), 255);
	EXPECT_EQ(red(at(screen, sx + 74, sy)), 255);
	EXPECT_EQ(red(at(screen, sx - 74, sy)), 255);
	EXPECT_EQ(red(at(screen, sx + 86, sy)), 0);
	EXPECT_EQ(red(at(screen, sx - 86, sy)), 0);
	// (60, 60) is about 85 from the centre: outside the disc, but inside a square of half side 80,
	// so this tells a circle from a box. It looks upwards when the row below would leave the
	// window.
	EXPECT_EQ(red(at(screen, sx + 60, sy + 60 < 240 ? sy + 60 : sy - 60)), 0);
	EXPECT_EQ(red(at(screen, 0, 0)), 0);
}

TEST_F(LevelTransitionGl, BothBuffersHoldTheFrame)
{
	const level_ptr lvl = make_level(true);
	screen_position pos;
	// Blackens both buffers first, so white found later can only come from fill_both_buffers.
	for(int i = 0; i != 2; ++i) {
		gl_window::clear_frame();
		SDL_GL_SwapBuffers();
	}
	fill_both_buffers(*lvl, pos);
	EXPECT_EQ(red(at(gl_window::read_screen(), 10, 10)), 255);
	// Swaps so that the second read sees the other buffer.
	SDL_GL_SwapBuffers();
	EXPECT_EQ(red(at(gl_window::read_screen(), 10, 10)), 255);
}
} // namespace
