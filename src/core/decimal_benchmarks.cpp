// Built-in benchmark of decimal division, run by "--benchmarks".

#include "core/decimal.hpp"

#include <cstdint>
#include <memory>

#include "core/test_registry.hpp"

namespace
{
BENCHMARK(decimal_div_bench)
{
	int64_t sink = 0;
	while(benchmark_iterations--) {
		for(int64_t n = 1000099000000; n >= 101000000; n -= 1000000) {
			sink += (decimal::from_raw_value(1000100000000 - n) / decimal::from_raw_value(n)).value();
		}
	}
	test::benchmark_sink(sink);
}
} // namespace
