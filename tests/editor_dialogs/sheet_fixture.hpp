#pragma once
// Sprite sheets drawn in code for the frame detection and the preview:
// transparent background, frames ringed by the border colour, opaque
// sprites.

#include <cstdint>
#include <vector>

#include "../graphics/test_surfaces.hpp"
#include "core/geometry.hpp"
#include "graphics/surface.hpp"

namespace sheet_fixture
{
// RGBA bytes in memory order as one little-endian word.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
constexpr uint32_t BORDER = rgba(249, 48, 61);
constexpr uint32_t SPRITE = rgba(20, 90, 200);
constexpr uint32_t CLEAR = 0;

struct sheet {
	int w, h;
	std::vector<uint32_t> words;

	sheet(int w, int h) : w(w), h(h), words(size_t(w * h), CLEAR) {}
	void set(int x, int y, uint32_t c)
	{
		if(x >= 0 && y >= 0 && x < w && y < h) {
			words[size_t(x + y * w)] = c;
		}
	}
	void fill(const rect &r, uint32_t c)
	{
		for(int y = r.y(); y < r.y2(); ++y) {
			for(int x = r.x(); x < r.x2(); ++x) {
				set(x, y, c);
			}
		}
	}
	// A one-pixel border ring around the inner rectangle, which is filled
	// when `inside` is not CLEAR.
	void frame(const rect &inner, uint32_t inside = SPRITE)
	{
		const rect ring(inner.x() - 1, inner.y() - 1, inner.w() + 2, inner.h() + 2);
		for(int x = ring.x(); x < ring.x2(); ++x) {
			set(x, ring.y(), BORDER);
			set(x, ring.y2() - 1, BORDER);
		}
		for(int y = ring.y(); y < ring.y2(); ++y) {
			set(ring.x(), y, BORDER);
			set(ring.x2() - 1, y, BORDER);
		}
		if(inside != CLEAR) {
			fill(inner, inside);
		}
	}
	graphics::surface surface() const { return test_surfaces::make(w, h, words); }
};

// cols x rows frames of the inner size w x h, inner rectangles pad apart,
// the image ending at the last border.
inline sheet bordered_grid(int cols, int rows, int w, int h, int pad)
{
	sheet s(1 + cols * w + (cols - 1) * pad + 1, 1 + rows * h + (rows - 1) * pad + 1);
	for(int r = 0; r != rows; ++r) {
		for(int c = 0; c != cols; ++c) {
			s.frame(rect(1 + c * (w + pad), 1 + r * (h + pad), w, h));
		}
	}
	return s;
}
} // namespace sheet_fixture
