// Built-in benchmark of scaling a sprite sheet, run by "--benchmarks".

#include "graphics/surface_scaling.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"

#include <memory>

namespace graphics
{
BENCHMARK(surface_scaling)
{
	const surface s = get_surface_from_cache("characters/tarnwick-spritesheet1.png");
	ASSERT_MSG(s.get(), "s.get()");
	const surface rgba = surface::create_rgba(s->w, s->h);
	SDL_BlitSurface(s.get(), nullptr, rgba.get(), nullptr);
	while(benchmark_iterations--) {
		scale_surface(rgba);
	}
}
} // namespace graphics
