// Built-in benchmark of copying a cached texture, run by "--benchmarks".

#include "core/test_registry.hpp"
#include "graphics/texture.hpp"

#include <memory>

namespace graphics
{
BENCHMARK(texture_copy_ctor)
{
	const texture t = texture::get("characters/tarnwick-spritesheet1.png", 0);
	while(benchmark_iterations--) {
		const texture copy(t);
		(void)copy;
	}
}
} // namespace graphics
