#pragma once
// A stand-in "images/statusbar.png" whose digit cells are flat colours:
// digit d is digit_colour(d), everything else transparent black.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "core/png_writer.hpp"

namespace statusbar_image
{
constexpr uint32_t digit_colour(int d)
{
	return uint32_t(40 + 20 * d) | 100u << 8 | 0xffu << 24;
}

inline void write()
{
	std::filesystem::create_directories("images");
	SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 400, 104, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
	uint32_t *pixels = static_cast<uint32_t *>(s->pixels);
	for(int d = 0; d != 10; ++d) {
		for(int y = 60; y != 74; ++y) {
			for(int x = 234 + 9 * d; x != 243 + 9 * d; ++x) {
				pixels[x + y * s->pitch / 4] = digit_colour(d);
			}
		}
	}
	EXPECT_EQ(save_png_file("images/statusbar.png", s, 0), 0);
	SDL_FreeSurface(s);
}
} // namespace statusbar_image
