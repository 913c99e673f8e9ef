// custom_object's built-in benchmarks, run by "--benchmarks".

#include "objects/custom_object.hpp"

#include "core/test_registry.hpp"
#include "values/variant.hpp"

#include <string>

namespace
{
// Reads one name of an object of the benchmark's ant type, made once.
void time_name_read(int iterations, const std::string &name)
{
	// Made once; released with the other benchmarks' state.
	static custom_object_ptr ant;
	[[maybe_unused]] static const int released = test::register_benchmark_release([] { ant.reset(); });
	if(!ant) {
		ant.reset(new custom_object("ant_black", 0, 0, false));
	}
	while(iterations--) {
		test::benchmark_sink(ant->get_value(name).is_null() ? 0 : 1);
	}
}

const int EASY_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr easy_lookup",
                                                           [](int iterations) { time_name_read(iterations, "x"); });
// No field, property or variable has this name: every step of the lookup runs.
const int HARD_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr hard_lookup",
                                                           [](int iterations) { time_name_read(iterations, "xxxx"); });
} // namespace
