/*
 * Checks the on-screen debug messages: the length limit, a failed rendering, and how many are kept
 * and drawn. Each message is held as a texture, so the tests tell messages apart by width, in
 * multiples of one character's width. The list, the debug preference and the display hook are
 * global, and the fixture resets them around each test.
 */
#include "ingame/debug_messages.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "core/core_services.hpp"
#include "core/debug_console.hpp"
#include "graphics/font.hpp"

namespace
{
class DebugMessagesGl : public text_widget_fixture::text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_fixture::text_widget_test::SetUp();
		debug_console::clear_messages();
		core_services::instance().message_display = debug_console::show_message;
		debug_ = preferences::debug();
		// With debug off add_message drops its text, so the tests need it on.
		preferences::set_debug(true);
		cw_ = font::char_width(14);
	}
	void TearDown() override
	{
		gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT);
		debug_console::clear_messages();
		core_services::instance().message_display = nullptr;
		preferences::set_debug(debug_);
	}
	std::vector<int> widths() const
	{
		std::vector<int> w;
		for(const graphics::texture &t : debug_console::message_list()) {
			w.push_back(t.width());
		}
		return w;
	}
	bool debug_ = true;
	int cw_ = 0;
};

TEST_F(DebugMessagesGl, LongMessagesAreCut)
{
	debug_console::add_message(std::string(100, 'x'));
	debug_console::add_message(std::string(101, 'x'));
	// 100 characters stay whole, while one more cuts the texture to the width of 93.
	EXPECT_EQ(widths(), (std::vector<int>{100 * cw_, 93 * cw_}));
	preferences::set_debug(false);
	debug_console::add_message("dropped");
	EXPECT_EQ(debug_console::message_list().size(), 2u);
}

// A line SDL_ttf renders as nothing (a byte-order mark alone) in a text of
// several fails: it is reported and nothing is added.
TEST_F(DebugMessagesGl, FontFailureAddsNothing)
{
	debug_console::add_message("kept");
	testing::internal::CaptureStderr();
	debug_console::add_message("a\n\xef\xbb\xbf");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("FAILED TO ADD MESSAGE DUE TO FONT RENDERING FAILURE\n"), std::string::npos) << err;
	EXPECT_EQ(debug_console::message_list().size(), 1u);
}

// Ten messages of 1 to 10 characters: the newest 8 stay, drawn oldest first
// from y 100 on boxes of black at half opacity, 10 wider and 5 higher than
// their text and 2 above it.
TEST_F(DebugMessagesGl, TheNewestEightOnBoxes)
{
	for(int n = 1; n <= 10; ++n) {
		debug_console::add_message(std::string(size_t(n), 'i'));
	}
	std::vector<int> expected;
	// The first two of the ten messages are pushed out, leaving lengths 3 to 10.
	for(int n = 3; n <= 10; ++n) {
		expected.push_back(n * cw_);
	}
	EXPECT_EQ(widths(), expected);

	ASSERT_TRUE(gl_window::set_mode(800, 600));
	gl_window::clear_frame();
	// On white, a half-opaque black box reads about 127 and bare background 255. The clear colour
	// is OpenGL state that outlives the call, hence the return to black.
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glClearColor(0, 0, 0, 1);
	debug_console::draw_messages();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	const auto red = [&](int x, int y) { return int(screen[size_t(x + y * 800)] & 0xff); };
	int y = 100;
	for(const graphics::texture &t : debug_console::message_list()) {
		SCOPED_TRACE(y);
		const int right = t.width() + 10;
		EXPECT_NEAR(red(right - 1, y - 2), 127, 1);
		EXPECT_EQ(red(right, y - 2), 255);
		EXPECT_NEAR(red(1, y + t.height() + 2), 127, 1);
		// A box covers y - 2 to y + height + 2 and the next begins one row lower, so the boxes
		// touch without overlapping; an overlap would read darker than 127.
		y += t.height() + 5;
	}
	// The first box starts at 100 - 2 = 98, so row 97 is still background.
	EXPECT_EQ(red(1, 97), 255);
	EXPECT_EQ(red(1, y - 2), 255);
}
} // namespace
