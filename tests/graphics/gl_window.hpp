#pragma once
// The OpenGL window of the tests that need one (suites named ...Gl, run by
// CTest under their own Xvfb), and the texture manager that lives with it.

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace gl_window
{
constexpr int WIDTH = 320, HEIGHT = 240;

// Opens the window at the given size, or changes its mode; the drawing space
// matches the window, one unit per pixel.
inline bool set_mode(int w, int h)
{
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	preferences::set_actual_screen_width(w);
	preferences::set_actual_screen_height(h);
	preferences::set_virtual_screen_width(w);
	preferences::set_virtual_screen_height(h);
	if(!graphics::set_video_mode(w, h)) {
		ADD_FAILURE() << "set_video_mode: " << SDL_GetError();
		return false;
	}
	// The GL drawable keeps its old size until the next buffer swap: before
	// it, drawing and read-back are clipped to the previous window, and a
	// larger window reads back black above that area.
	SDL_GL_SwapBuffers();
	graphics::prepare_raster();
	return true;
}

// The texture manager of the test process, made on first use: every suite
// that needs one (as start-up, before the window) asks here, since a second
// manager is an assertion.
inline void ensure_texture_manager()
{
	static graphics::texture::manager manager;
}

// Call first in every test that touches GL.
inline void ensure()
{
	// Video starts here, and again after a suite that stopped SDL (to see
	// what runs without it).
	if(SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) != 0) {
		GTEST_FAIL() << "SDL_Init: " << SDL_GetError();
	}
	// The texture manager exists before the window, as at start-up.
	ensure_texture_manager();
	// Suites run before this one in the same process may have left another
	// window size, drawing space or a window without a stencil buffer
	// (clipping needs one): each test starts from this one.
	const SDL_Surface *screen = SDL_GetVideoSurface();
	GLint stencil_bits = 0;
	if(screen) {
		glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
	}
	if(!screen || stencil_bits < 8 || screen->w != WIDTH || screen->h != HEIGHT ||
	   preferences::actual_screen_width() != WIDTH || preferences::actual_screen_height() != HEIGHT ||
	   preferences::virtual_screen_width() != WIDTH || preferences::virtual_screen_height() != HEIGHT) {
		GTEST_ASSERT_TRUE(set_mode(WIDTH, HEIGHT));
	}
	// Lines and points as GL starts them: some drawing leaves its own sizes.
	glLineWidth(1.0f);
	glPointSize(1.0f);
}

// Black screen, drawing space and GL state as a frame starts.
inline void clear_frame()
{
	graphics::prepare_raster();
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The back buffer as RGBA words, row 0 at the top: pixel (x, y) is
// words[x + y * the window's width].
inline std::vector<uint32_t> read_screen()
{
	const int w = preferences::actual_screen_width(), h = preferences::actual_screen_height();
	std::vector<uint32_t> upside_down(size_t(w) * h), words(size_t(w) * h);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
	for(int y = 0; y != h; ++y) {
		std::copy(upside_down.begin() + (h - 1 - y) * w, upside_down.begin() + (h - y) * w, words.begin() + y * w);
	}
	return words;
}

// The level-0 image of a GL texture name, as RGBA words: the w x h corner
// of it. The whole image is read into a buffer of its own size, so a texture
// larger than expected shows as a wrong image, never as a write past the end.
inline std::vector<uint32_t> read_texture(unsigned int name, int w, int h)
{
	glBindTexture(GL_TEXTURE_2D, name);
	GLint tw = 0, th = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
	std::vector<uint32_t> whole(size_t(std::max(tw, 0)) * size_t(std::max(th, 0)));
	if(!whole.empty()) {
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
	}
	std::vector<uint32_t> words(size_t(w) * h);
	for(int y = 0; y < std::min(h, int(th)); ++y) {
		for(int x = 0; x < std::min(w, int(tw)); ++x) {
			words[size_t(y) * w + x] = whole[size_t(y) * tw + x];
		}
	}
	return words;
}
} // namespace gl_window
