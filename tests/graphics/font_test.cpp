/*
 * Tests TrueType text rendering: start-up, the texture cache, line layout, error reports and the
 * pixels drawn. A replacement TTF_Init lets one test force a failed start, while the others reach
 * the real library through it. The fixture shares one font manager across its suite and makes sure
 * of a window before each test.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "gl_window.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace
{
bool fail_ttf_init = false;
}

// Stands in for SDL_ttf's TTF_Init in this test program, so that a failed
// start can be shown; otherwise it passes the call on.
extern "C" int TTF_Init(void)
{
	if(fail_ttf_init) {
		return -1;
	}
	using init_function = int (*)();
	// RTLD_NEXT finds the definition that comes after this one in the search order; a plain lookup
	// could return this function and recurse without end. The result is kept, so the search runs
	// once.
	static const init_function real = reinterpret_cast<init_function>(dlsym(RTLD_NEXT, "TTF_Init"));
	return real();
}

namespace
{
using graphics::texture;

const SDL_Color WHITE = {255, 255, 255, 255};

// EXPECT_EXIT runs its statement in a child process, so the flag set there stays false for the
// other tests.
TEST(FontDeathTest, FailedStartEndsTheProgram)
{
	EXPECT_EXIT(
	    {
		    fail_ttf_init = true;
		    font::manager m;
	    },
	    testing::ExitedWithCode(255), "Could not initialize ttf");
}

// Runs the font tests with SDL_ttf started, as at program start-up.
class FontGl : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// SDL_ttf stays started once a manager has run: only a process in
		// which no test ran before this suite starts without it.
		const testing::UnitTest &run = *testing::UnitTest::GetInstance();
		if(run.successful_test_count() + run.failed_test_count() + run.skipped_test_count() == 0) {
			EXPECT_FALSE(font::is_initialized());
		}
		manager_ = std::make_unique<font::manager>();
	}
	static void TearDownTestSuite() { manager_.reset(); }
	void SetUp() override { gl_window::ensure(); }

	static std::unique_ptr<font::manager> manager_;
};
std::unique_ptr<font::manager> FontGl::manager_;

TEST_F(FontGl, CachedBySizeTextAndColour)
{
	EXPECT_TRUE(font::is_initialized());
	const texture a = font::render_text("hello", WHITE, 14);
	EXPECT_TRUE(font::render_text("hello", WHITE, 14).same_image(a));
	EXPECT_TRUE(font::render_text("hello", SDL_Color{255, 255, 255, 0}, 14).same_image(a)) << "fourth byte ignored";
	EXPECT_FALSE(font::render_text("hello", SDL_Color{255, 0, 0, 255}, 14).same_image(a));
	EXPECT_FALSE(font::render_text("hello", WHITE, 15).same_image(a));
	EXPECT_FALSE(font::render_text_uncached("hello", WHITE, 14).same_image(a));
	// Too big for the cache: made anew each time.
	const std::string wide(70, 'W');
	const texture big = font::render_text(wide, WHITE, 40);
	// Confirms that the texture really is over the size limit, or the next check would prove
	// nothing.
	EXPECT_GT(big.width() * big.height(), 65536);
	EXPECT_FALSE(font::render_text(wide, WHITE, 40).same_image(big));
	EXPECT_FALSE(font::render_text("", WHITE, 14).valid());
}

TEST_F(FontGl, CellsAndLines)
{
	const int w = font::char_width(16), h = font::char_height(16);
	EXPECT_GT(w, 4);
	EXPECT_GT(h, w);
	// The font has a fixed pitch, so twelve characters are exactly twelve cells wide.
	EXPECT_EQ(font::render_text("ABCDEFABCDEF", SDL_Color{0, 0, 0, 255}, 16).width() / 12, w);
	EXPECT_EQ(font::render_text(" a ", WHITE, 16).width(), 3 * w) << "a single line keeps its blanks";
	// With several lines, blanks at both ends are trimmed and blank lines are dropped, which
	// leaves "a" above "b": two cells high and one wide. A lone newline leaves no line at all.
	const texture two = font::render_text("  a  \n\n   \n b", WHITE, 16);
	EXPECT_EQ(two.height(), 2 * h);
	EXPECT_EQ(two.width(), w);
	EXPECT_FALSE(font::render_text("\n", WHITE, 16).valid());
}

// A line wider than a surface may be: the text and SDL's reason are told,
// as for a line of a longer text (which then throws).
TEST_F(FontGl, TextThatDoesNotRenderIsReported)
{
	// The report shows the first 80 characters and the full byte count. In the longer text it
	// names just the failing line, hence 3000 bytes there too, without "short".
	const std::string line(3000, 'x');
	const std::string shown = "FAILED TO RENDER STRING: '" + std::string(80, 'x') + "'... (3000 bytes): ";
	testing::internal::CaptureStderr();
	const texture t = font::render_text(line, WHITE, 12);
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(t.valid());
	EXPECT_EQ(said, shown + "Width or height is too large\n");

	testing::internal::CaptureStderr();
	EXPECT_THROW(font::render_text("short\n" + line, WHITE, 12), font::error);
	said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said, shown + "Width or height is too large\n");

	testing::internal::CaptureStderr();
	EXPECT_FALSE(font::render_text("", WHITE, 12).valid());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the empty text is no failure";
}

TEST_F(FontGl, TextOnScreenStaysInItsCells)
{
	gl_window::clear_frame();
	const int size = 20, w = font::char_width(size), h = font::char_height(size);
	const texture t = font::render_text("I-I", WHITE, size);
	graphics::blit_texture(t, 10, 10);
	const std::vector<uint32_t> screen = gl_window::read_screen();
	std::vector<int> lit_per_cell(3, 0);
	int outside = 0;
	for(int y = 0; y != gl_window::HEIGHT; ++y) {
		for(int x = 0; x != gl_window::WIDTH; ++x) {
			// The mask drops the alpha byte, so opaque black counts as unlit.
			if((screen[x + y * gl_window::WIDTH] & 0xffffff) == 0) {
				continue;
			}
			if(x < 10 || x >= 10 + 3 * w || y < 10 || y >= 10 + h) {
				++outside;
			} else {
				++lit_per_cell[(x - 10) / w];
			}
		}
	}
	EXPECT_EQ(outside, 0);
	// Each cell needs some lit pixels, so a glyph that is missing or drawn over its neighbour is
	// noticed.
	for(int n : lit_per_cell) {
		EXPECT_GT(n, 3);
	}
}

TEST_F(FontGl, MissingFontFile)
{
	const std::filesystem::path here = std::filesystem::current_path();
	// The font file is named without a directory, so it is looked for in the current one; from the
	// root it is not found.
	std::filesystem::current_path("/");
	std::string message;
	{
		assert_recover_scope scope;
		try {
			// No other test here uses size 33, so no cached texture can answer and the font file
			// has to be opened.
			font::render_text("x", WHITE, 33);
		} catch(const validation_failure_exception &e) {
			message = e.msg;
		}
	}
	// Restored before the checks, because the last one must find the font file again. It also
	// shows that a failed open is not remembered.
	std::filesystem::current_path(here);
	EXPECT_NE(message.find("ASSERTION FAILED: Failed to open font: UbuntuMono-R.ttf"), std::string::npos);
	EXPECT_TRUE(font::render_text("x", WHITE, 33).valid()) << "found again from the game folder";
}
} // namespace
