#pragma once
// The OpenGL window of the tests that need one (suites named ...Gl, run by
// CTest under their own Xvfb), and the texture manager that lives with it.

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/texture.hpp"

namespace gl_window
{
constexpr int WIDTH = 320, HEIGHT = 240;

// Opens the window (once per process) at the given size, or changes its mode.
inline bool set_mode(int w, int h)
{
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	if(!SDL_SetVideoMode(w, h, 0, SDL_OPENGL)) {
		ADD_FAILURE() << "SDL_SetVideoMode: " << SDL_GetError();
		return false;
	}
	return glewInit() == GLEW_OK;
}

// Call first in every test that touches GL.
inline void ensure()
{
	static const bool ready = [] {
		if(SDL_Init(SDL_INIT_VIDEO) != 0) {
			ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
			return false;
		}
		return set_mode(WIDTH, HEIGHT);
	}();
	static graphics::texture::manager manager;
	GTEST_ASSERT_TRUE(ready);
}

// The level-0 image of a GL texture name, as RGBA words.
inline std::vector<uint32_t> read_texture(unsigned int name, int w, int h)
{
	std::vector<uint32_t> words(size_t(w) * h);
	glBindTexture(GL_TEXTURE_2D, name);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, words.data());
	return words;
}
} // namespace gl_window
