#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "gl_window.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture_frame_buffer.hpp"

namespace
{
namespace tfb = texture_frame_buffer;

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}

TEST(FrameBuffer, DefaultsBeforeInit)
{
	if(SDL_GetVideoSurface()) {
		// A suite before this one in the same process opened the window and
		// may have made the targets, which live until the process ends; a
		// run of this suite alone checks this.
		GTEST_SKIP() << "a window is open";
	}
	EXPECT_EQ(tfb::width(), 128);
	EXPECT_EQ(tfb::height(), 128);
	EXPECT_FALSE(tfb::unsupported());
	EXPECT_EQ(tfb::current_texture_name(), 0u);
}

// Fills the current target with black and draws a rectangle into it.
void draw_into_target(const SDL_Rect &r, const SDL_Color &c)
{
	tfb::render_scope scope;
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0, tfb::width(), tfb::height(), 0, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	graphics::draw_rect(r, c, 255);
}

// The current target's image, row 0 as GL stores it (the bottom row of the
// projection above).
std::vector<uint32_t> read_target()
{
	std::vector<uint32_t> words(size_t(tfb::width()) * tfb::height());
	glBindTexture(GL_TEXTURE_2D, tfb::current_texture_name());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, words.data());
	graphics::texture::forget_current_texture();
	return words;
}

int count_of(const std::vector<uint32_t> &words, uint32_t colour)
{
	int n = 0;
	for(uint32_t w : words) {
		n += w == colour;
	}
	return n;
}

TEST(FrameBufferGl, DrawIntoEitherTargetAndReadBack)
{
	gl_window::ensure();
	tfb::init(64, 32);
	GTEST_ASSERT_FALSE(tfb::unsupported());
	const unsigned int first = tfb::current_texture_name();
	tfb::switch_texture();
	const unsigned int second = tfb::current_texture_name();
	EXPECT_NE(first, second);
	tfb::switch_texture();
	EXPECT_EQ(tfb::current_texture_name(), first);

	draw_into_target(SDL_Rect{0, 0, 10, 4}, color_red());
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], gl_window::WIDTH) << "back on the screen's viewport";
	EXPECT_EQ(viewport[3], gl_window::HEIGHT);
	tfb::switch_texture();
	draw_into_target(SDL_Rect{0, 0, 64, 32}, color_blue());
	EXPECT_EQ(count_of(read_target(), rgba(0, 0, 255)), 64 * 32);
	tfb::switch_texture();
	const std::vector<uint32_t> red = read_target();
	EXPECT_EQ(count_of(red, rgba(255, 0, 0)), 40);
	EXPECT_EQ(red[(32 - 1) * 64], rgba(255, 0, 0)) << "the top-left of the drawing";

	// The screen shows nothing of it, and the target draws as a texture.
	gl_window::clear_frame();
	EXPECT_EQ(gl_window::read_screen()[0], rgba(0, 0, 0));
	tfb::set_as_current_texture();
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), first);
}

TEST(FrameBufferGl, TargetsAreRebuiltAfterAVideoModeChange)
{
	gl_window::ensure();
	tfb::init(16, 16);
	GTEST_ASSERT_TRUE(gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT + 20));
	EXPECT_FALSE(tfb::unsupported());
	EXPECT_EQ(tfb::width(), 16);
	draw_into_target(SDL_Rect{0, 0, 16, 16}, color_green());
	EXPECT_EQ(count_of(read_target(), rgba(0, 255, 0)), 16 * 16);
	GTEST_ASSERT_TRUE(gl_window::set_mode(gl_window::WIDTH, gl_window::HEIGHT));
}
} // namespace
