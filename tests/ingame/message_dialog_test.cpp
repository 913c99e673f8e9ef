#include "ingame/message_dialog.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "graphics/font.hpp"
#include "support/sdl_events.hpp"

namespace
{
TEST(MessageDialog, Wrapping)
{
	const struct {
		const char *text;
		int cpl;
		std::vector<std::string> lines;
	} cases[] = {
	    {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
	    {"aaa bbb ccc", 7, {"aaa", "bbb", "ccc"}},
	    // A newline right after a word ends the line; after a space it stays.
	    {"aaa\nbbb", 20, {"aaa", "bbb"}},
	    {"aaa \nbbb", 20, {"aaa \nbbb"}},
	    // Whitespace that does not fit makes an empty last line.
	    {"aaa bbb ", 8, {"aaa bbb", ""}},
	    {"   ", 8, {""}},
	    {"abcdefghij kl", 4, {"abcdefghij", "kl"}},
	    {"a b", 0, {"a", "b"}},
	    {"", 8, {}},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.cpl);
		EXPECT_EQ(wrap_message_text(c.text, c.cpl), c.lines);
	}
}

using test_support::drain_found_quit;
constexpr auto key = &test_support::key_event;
constexpr auto push = &test_support::push_event;

class MessageDialogGl : public text_widget_fixture::text_widget_test
{
protected:
	void SetUp() override
	{
		text_widget_fixture::text_widget_test::SetUp();
		drain_found_quit();
		cw_ = font::char_width(22);
		lh_ = font::char_height(22);
	}
	void TearDown() override
	{
		message_dialog::clear();
		SDL_GetKeyState(nullptr)[SDLK_a] = 0;
		drain_found_quit();
	}
	// Runs the current box's frames.
	static void frames(int n)
	{
		for(int i = 0; i != n && message_dialog::get(); ++i) {
			message_dialog::get()->process();
		}
	}
	int cw_ = 0, lh_ = 0;
};

// One character every 3 frames, every frame while a key is held; the line
// of "abcd" is typed with its fourth.
TEST_F(MessageDialogGl, TypingSpeed)
{
	const struct {
		int held_frames, free_frames, typing_line, typed_chars;
	} cases[] = {
	    {0, 2, 0, 0}, {0, 3, 0, 1}, {0, 8, 0, 2}, {0, 9, 0, 3}, {0, 12, 1, 0},
	    {1, 0, 0, 1}, {3, 0, 0, 3}, {4, 0, 1, 0}, {2, 3, 0, 3},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.held_frames << " frames with a key held, then " << c.free_frames);
		message_dialog::show("abcd", nullptr);
		SDL_GetKeyState(nullptr)[SDLK_a] = 1;
		frames(c.held_frames);
		SDL_GetKeyState(nullptr)[SDLK_a] = 0;
		frames(c.free_frames);
		EXPECT_EQ(message_dialog::get()->typing_line(), c.typing_line);
		EXPECT_EQ(message_dialog::get()->typed_chars(), c.typed_chars);
	}
}

TEST_F(MessageDialogGl, Keys)
{
	const std::vector<std::string> choices = {"one", "two", "three"};
	// Up and Down wrap round, also while the text types; other keys wait for
	// the text.
	message_dialog::show("ab", &choices);
	message_dialog *box = message_dialog::get();
	const struct {
		SDLKey key;
		int selected;
	} moves[] = {{SDLK_UP, 2}, {SDLK_DOWN, 0}, {SDLK_DOWN, 1}, {SDLK_DOWN, 2}, {SDLK_DOWN, 0}, {SDLK_SPACE, 0}};
	for(const auto &m : moves) {
		push(key(m.key));
		box->process();
		EXPECT_EQ(box->selected_option(), m.selected) << m.key;
	}
	EXPECT_EQ(message_dialog::get(), box);
	frames(6);
	ASSERT_TRUE(box->all_typed());
	push(key(SDLK_DOWN));
	box->process();
	EXPECT_EQ(message_dialog::get(), box);
	push(key(SDLK_SPACE));
	box->process();
	EXPECT_EQ(message_dialog::get(), nullptr);

	// Without choices Up is any key; show replaces a current box.
	message_dialog::show("ab", nullptr);
	box = message_dialog::get();
	message_dialog::show("a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f", nullptr);
	EXPECT_GT(message_dialog::get()->num_lines(), 1u);
	message_dialog::show("", nullptr);
	push(key(SDLK_UP));
	frames(1);
	EXPECT_EQ(message_dialog::get(), nullptr);
}

// Mended: a line of no width (a text ending in whitespace that did not fit)
// is typed, so the box can close; a close request goes back on the queue;
// empty texts and choices draw.
TEST_F(MessageDialogGl, EmptyLinesCloseRequestsAndEmptyTexts)
{
	message_dialog::show("   ", nullptr);
	GTEST_ASSERT_EQ(message_dialog::get()->num_lines(), 1u);
	frames(3);
	EXPECT_TRUE(message_dialog::get()->all_typed());
	push(test_support::quit_event());
	frames(1);
	EXPECT_NE(message_dialog::get(), nullptr);
	EXPECT_TRUE(drain_found_quit());

	const std::vector<std::string> empty_choices = {"", ""};
	message_dialog::show("", &empty_choices);
	gl_window::clear_frame();
	message_dialog::get()->draw();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	push(key(SDLK_RETURN));
	frames(1);
	EXPECT_EQ(message_dialog::get(), nullptr);
}

TEST_F(MessageDialogGl, Pixels)
{
	const std::vector<std::string> choices = {"yes", "no"};
	const rect area(40, 30, 8 * cw_, lh_);
	const message_dialog box("W", area, &choices);
	gl_window::clear_frame();
	box.draw();
	std::vector<uint32_t> screen = gl_window::read_screen();
	const auto at = [&](int x, int y) { return screen[size_t(x + y * gl_window::WIDTH)] & 0xffffff; };
	const uint32_t rim = 162 | 100 << 8 | 118 << 16, panel = 190 | 162 << 8 | 143 << 16;
	EXPECT_EQ(at(area.x() - 15, area.y() + 5), 0u);
	EXPECT_EQ(at(area.x() - 14, area.y() + 5), rim);
	EXPECT_EQ(at(area.x() - 11, area.y() + 5), rim);
	EXPECT_EQ(at(area.x() - 10, area.y() + 5), panel);
	EXPECT_EQ(at(area.x() + 5, area.y() - 11), rim);
	EXPECT_EQ(at(area.x() + 5, area.y() - 10), panel);
	// Nothing typed yet: the text area is all panel.
	const auto count_black = [&](const rect &r) {
		int n = 0;
		for(int y = r.y(); y != r.y2(); ++y) {
			for(int x = r.x(); x != r.x2(); ++x) {
				n += at(x, y) == 0 ? 1 : 0;
			}
		}
		return n;
	};
	EXPECT_EQ(count_black(rect(area.x(), area.y(), cw_, lh_)), 0);

	// Typed, with the choices below the right end, the first highlighted.
	message_dialog typed("W", area, &choices);
	for(int i = 0; i != 3; ++i) {
		typed.process();
	}
	ASSERT_TRUE(typed.all_typed());
	gl_window::clear_frame();
	typed.draw();
	screen = gl_window::read_screen();
	EXPECT_GT(count_black(rect(area.x(), area.y(), cw_, lh_)), 10);
	const int cx = area.x2() - 100, cy = area.y2(), mid = cy + lh_ / 2;
	EXPECT_EQ(at(cx - 14, cy + 2), rim);
	EXPECT_EQ(at(cx - 5, cy + 2), panel);
	// The triangle's columns: 2 high at its tip, 16 at its base.
	EXPECT_EQ(at(cx + 8, mid - 1), 0u);
	EXPECT_EQ(at(cx + 7, mid - 3), panel);
	EXPECT_EQ(at(cx + 1, mid - 8), 0u);
	EXPECT_EQ(at(cx + 1, mid + 7), 0u);
	EXPECT_EQ(at(cx + 1, mid + 8), panel);
	EXPECT_EQ(at(cx, mid), panel);
}
} // namespace
