#pragma once
// Small surfaces drawn in code for the graphics tests.

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/surface.hpp"

namespace test_surfaces
{
// A w x h RGBA surface whose pixel (x, y) is words[x + y * w].
inline graphics::surface make(int w, int h, const std::vector<uint32_t> &words)
{
	graphics::surface s = graphics::surface::create_rgba(w, h);
	for(int y = 0; y != h; ++y) {
		std::memcpy(static_cast<uint8_t *>(s->pixels) + y * s->pitch, &words[y * w], w * 4);
	}
	return s;
}

// A w x h RGBA surface filled by fn(x, y).
inline graphics::surface make(int w, int h, const std::function<uint32_t(int, int)> &fn)
{
	std::vector<uint32_t> words(w * h);
	for(int y = 0; y != h; ++y) {
		for(int x = 0; x != w; ++x) {
			words[x + y * w] = fn(x, y);
		}
	}
	return make(w, h, words);
}

// The 32-bit word at (x, y), found through the pitch.
inline uint32_t word_at(const graphics::surface &s, int x, int y)
{
	return reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch)[x];
}

// The four bytes of pixel (x, y) of a 32-bit surface, in memory order.
inline std::vector<int> bytes_at(const graphics::surface &s, int x, int y)
{
	const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * 4;
	return {p[0], p[1], p[2], p[3]};
}
} // namespace test_surfaces
