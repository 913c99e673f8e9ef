// Built-in benchmarks of running a formula over a surface's pixels and of a pixel lookup table, run by "--benchmarks".

#include "graphics/surface_formula.hpp"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"

namespace graphics
{
BENCHMARK(surface_formula)
{
	// The cached sheet is shared, so the formula runs on a private copy.
	const surface s = get_surface_from_cache("characters/tarnwick-spritesheet1.png");
	ASSERT_MSG(s.get(), "s.get()");
	// 32 bits per pixel gives the packed rows that run_formula needs.
	const surface target(SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, 32, RGBA_RED_MASK, RGBA_GREEN_MASK,
	                                          RGBA_BLUE_MASK, RGBA_ALPHA_MASK));
	SDL_BlitSurface(s.get(), nullptr, target.get(), nullptr);
	while(benchmark_iterations--) {
		// Works in place, so each pass starts from the last result: (1, 2, 3) becomes (3, 1, 2),
		// then (2, 3, 1), then (1, 2, 3) again.
		run_formula(target, "rgba(b,r,g,a)");
	}
}

BENCHMARK(pixel_table)
{
	std::vector<uint32_t> buffer(1000000);
	static const uint32_t SOURCES[] = {0xff00ffff, 0xffffffff, 0x9772ff13, 0xff002145, 0x00ffffff, 0x94ff28ff};
	for(size_t i = 0; i != buffer.size(); ++i) {
		// Neighbouring words differ, so the first pass looks up all six keys in turn: word 7 gets
		// SOURCES[1].
		buffer[i] = SOURCES[i % 6];
	}
	std::map<uint32_t, uint32_t> table = {
	    {0xff00ffff, 0x00ff0000}, {0xffffffff, 0xff00ffff}, {0x9772ff13, 0xffffffff},
	    {0xff002145, 0x9772ff13}, {0x00ffffff, 0xff002145}, {0x94ff28ff, 0x00ffffff},
	};
	while(benchmark_iterations--) {
		for(uint32_t &word : buffer) {
			word = table[word];
		}
	}
}
} // namespace graphics
