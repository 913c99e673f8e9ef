#include <gtest/gtest.h>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/raster.hpp"
#include "graphics/statusbar_image.hpp"
#include "graphics/statusbar_number.hpp"

namespace
{
using statusbar_image::digit_colour;
const uint32_t BLACK = 0xff000000;

// Draws the number at (0, 0) on a black screen and reads it back.
std::vector<uint32_t> drawn(int value, int ndigits)
{
	gl_window::clear_frame();
	graphics::blit_queue q;
	draw_statusbar_number(q, value, ndigits, 0, 0);
	q.do_blit();
	return gl_window::read_screen();
}

uint32_t at(const std::vector<uint32_t> &s, int x, int y)
{
	return s[x + y * gl_window::WIDTH];
}

TEST(StatusbarNumberGl, DigitsStillAndRolling)
{
	gl_window::ensure();
	scoped_image_dir dir;
	statusbar_image::write();

	const std::vector<uint32_t> still = drawn(1200, 3);
	for(int i = 0; i != 3; ++i) {
		EXPECT_EQ(at(still, 9 + 18 * i, 3), digit_colour(i)) << i;
		EXPECT_EQ(at(still, 9 + 18 * i, 11), digit_colour(i)) << i;
	}
	EXPECT_EQ(at(still, 60, 7), BLACK);
	EXPECT_EQ(at(still, 9, 16), BLACK);

	// Half way from 12 to 13: the last digit shows the lower half of the 2
	// above the upper half of the 3; the others do not move.
	const std::vector<uint32_t> rolling = drawn(1250, 3);
	EXPECT_EQ(at(rolling, 9, 3), digit_colour(0));
	EXPECT_EQ(at(rolling, 27, 11), digit_colour(1));
	EXPECT_EQ(at(rolling, 45, 3), digit_colour(2));
	EXPECT_EQ(at(rolling, 45, 11), digit_colour(3));
}

TEST(StatusbarNumberGl, DigitCountClamped)
{
	gl_window::ensure();
	scoped_image_dir dir;
	statusbar_image::write();

	const std::vector<uint32_t> none = drawn(1200, -3);
	EXPECT_EQ(std::count(none.begin(), none.end(), BLACK), long(none.size()));
	// At most ten digits, however many are asked for.
	const std::vector<uint32_t> many = drawn(1200, 50);
	EXPECT_EQ(at(many, 9 + 18 * 9, 7), digit_colour(2));
	EXPECT_EQ(at(many, 9 + 18 * 10, 7), BLACK);
}
} // namespace
