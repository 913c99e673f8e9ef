// The level unit's benchmarks stay registered under the names the command
// line and the bench scripts give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/test_registry.hpp"
#include "testing/unit_test.hpp"

namespace
{
TEST(LevelBenchmarks, RegisteredUnderTheirNames)
{
	const std::vector<std::string> benchmarks = {"level_solid",         "load_lusk",
	                                             "load_all_levels",     "load_and_save_all_levels",
	                                             "custom_object_spike", "custom_object_handle_event ant_non_exist"};
	EXPECT_EQ(test::unknown_benchmarks(benchmarks), std::vector<std::string>());
	EXPECT_EQ(test::get_command_line_benchmark_registry().count("custom_object_handle_event"), 1u);
}
} // namespace
