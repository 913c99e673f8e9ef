#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "formula/profiler.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/surface_palette.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "objects/frame.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

// Making a level current: the asserting query, the level's palettes on every
// animation frame, and the window switched to the level's resolution and
// back. The palette image comes from tests/data/make_frame_images.py.
namespace
{
level_ptr make_level(const std::string &keys)
{
	testing::internal::CaptureStderr();
	level_ptr lvl(new level("current.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]" + keys + "}")));
	testing::internal::GetCapturedStderr();
	return lvl;
}

// Makes the level current; what it printed. The frame buffer's line at a
// mode change (once an earlier test in the process made the frame buffer)
// is left out.
std::string make_current(level &lvl)
{
	testing::internal::CaptureStderr();
	lvl.set_as_current_level();
	std::string text = testing::internal::GetCapturedStderr();
	const std::string noise = "FRAME BUFFER OBJECT IS SUPPORTED\n";
	for(size_t pos; (pos = text.find(noise)) != std::string::npos;) {
		text.erase(pos, noise.size());
	}
	return text;
}
} // namespace

TEST(LevelCurrent, QueryWithNoneIsAnAssertion)
{
	level::clear_current_level();
	EXPECT_EQ(level::current_ptr(), nullptr);
	EXPECT_NE(
	    test_support::failure_of([] { level::current(); }).find("Tried to query current level when there is none"),
	    std::string::npos);
	const level_ptr lvl = make_level("");
	make_current(*lvl);
	EXPECT_EQ(&level::current(), lvl.get());
	level::clear_current_level();
}

class LevelCurrentGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	void TearDown() override
	{
		level::clear_current_level();
		frame::set_palette_for_all(0);
		if(preferences::actual_screen_width() != gl_window::WIDTH ||
		   preferences::actual_screen_height() != gl_window::HEIGHT) {
			gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
		}
	}
	scoped_image_dir images_;
};

TEST_F(LevelCurrentGl, PalettesGoToEveryFrame)
{
	const int blue = get_palette_id("frames_blue");
	const std::unique_ptr<frame> f(
	    new frame(json::parse("{id: 'p', image: 'frames/palette_sprite.png', palettes: 'frames_blue'}")));
	const level_ptr tinted = make_level(", palettes: 'frames_blue'"), plain = make_level("");
	make_current(*tinted);
	EXPECT_EQ(f->current_palette(), blue);
	make_current(*plain);
	EXPECT_EQ(f->current_palette(), -1);
}

// From the 320 x 240 test window: a level with its own resolution switches
// the window with a message, one without it gives the window back; the
// editor's level and a scaled window keep the window as it is.
TEST_F(LevelCurrentGl, WindowTakesTheLevelsResolutionAndComesBack)
{
	const level_ptr small = make_level(", x_resolution: 200, y_resolution: 150");
	const level_ptr wide = make_level(", x_resolution: 400");
	const level_ptr plain = make_level("");

	EXPECT_EQ(make_current(*small), "RESETTING VIDEO MODE: 200, 150\n");
	EXPECT_EQ(preferences::actual_screen_width(), 200);
	EXPECT_EQ(preferences::virtual_screen_height(), 150);
	// From one level's resolution to another's: an unset height is the
	// window's height before the first switch.
	EXPECT_EQ(make_current(*wide), "RESETTING VIDEO MODE: 400, 240\n");
	EXPECT_EQ(make_current(*wide), "");
	EXPECT_EQ(make_current(*plain), "RESETTING VIDEO MODE: 320, 240\n");
	EXPECT_EQ(preferences::actual_screen_width(), 320);
	EXPECT_EQ(preferences::virtual_screen_width(), 320);
	EXPECT_EQ(make_current(*plain), "");

	small->set_editor(true);
	EXPECT_EQ(make_current(*small), "");
	small->set_editor(false);
	preferences::set_virtual_screen_width(640);
	EXPECT_EQ(make_current(*small), "");
	EXPECT_EQ(preferences::actual_screen_width(), 320);
	preferences::set_virtual_screen_width(320);
}

TEST_F(LevelCurrentGl, ProcessingIsProfiled)
{
	const level_ptr lvl = make_level("");
	make_current(*lvl);
	testing::internal::CaptureStderr();
	{
		profiler_manager manager("");
		frame_instrumentation_report();
		lvl->process(screen_position());
		frame_instrumentation_report();
	}
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(std::regex_search(err, std::regex("INSTRUMENTS: LEVEL_PROCESS: [0-9]+us \\([0-9]+%\\) in 1 calls; ")))
	    << err;
}
