// Built-in benchmark of assigning values, run by "--benchmarks".

#include "values/variant.hpp"

#include <memory>
#include <vector>

#include "core/test_registry.hpp"
BENCHMARK(variant_assign)
{
	std::vector<variant> values(1000);
	while(benchmark_iterations--) {
		for(variant &v : values) {
			v = variant(4);
		}
		test::benchmark_sink(values.back().as_int());
	}
}
