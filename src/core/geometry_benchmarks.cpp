// Built-in benchmark of reading a rectangle from text, run by "--benchmarks".

#include "core/geometry.hpp"

#include <cstdint>
#include <string>

#include "core/test_registry.hpp"

namespace
{
BENCHMARK(benchmark_rect_str)
{
	const std::string text = "45,89,100, 120";
	int64_t sink = 0;
	while(benchmark_iterations--) {
		sink += rect(text).x2();
	}
	test::benchmark_sink(sink);
}
} // namespace
