// Built-in benchmark of rotating a rectangle's corners, run by "--benchmarks".

#include "graphics/rectangle_rotation.hpp"

#include <cstdint>
#include <memory>

#include "core/geometry.hpp"
#include "core/test_registry.hpp"

namespace graphics
{
BENCHMARK(rect_rotation)
{
	const rect r(10, 10, 20, 30);
	// Read anew every iteration, so that the rotation cannot be hoisted out
	// of the loop; every corner joins the total, so that none is dropped.
	volatile float angle = 75.0f;
	short output[8];
	int64_t total = 0;
	while(benchmark_iterations--) {
		rotate_rect(r, angle, output);
		for(short c : output) {
			total += c;
		}
	}
	test::benchmark_sink(total);
}
} // namespace graphics
