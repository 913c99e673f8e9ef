// The formula language's built-in tests and benchmarks: registered under
// their exact names, passing, and each benchmark body sound for one pass
// (the sort and recursion benchmarks check their results).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "testing/unit_test.hpp"

namespace
{
const std::vector<std::string> FORMULA_TESTS = {
    "recursive_call_lambda",
    "formula_slice",
    "formula_in",
    "formula_fn",
    "array_index",
    "dot_precedence",
    "short_circuit",
    "formula_decimal",
    "formula_quotes",
    "map_to_maps_FAILS",
    "formula_test_recursion",
    "formula_test_recurse_sort",
    "formula_where_map",
    "formula_function_default_args",
    "formula_list_comprehension",
    "formula",
};

const std::vector<std::string> FORMULA_BENCHMARKS = {
    "formula_list_comprehension_bench",
    "formula_map_bench",
    "formula_recurse_sort",
    "formula_recursion",
    "formula_if",
    "formula_add",
    "construct_int_variant",
    "formula integer",
    "formula where",
    "formula add",
    "formula arithmetic",
    "formula read_input",
    "formula read_input_sub",
    "formula array",
    "formula array_str",
    "formula string",
    "formula null_function",
    "formula if_function",
};

TEST(FormulaTests, RegisteredUnderTheirNames)
{
	EXPECT_EQ(test::unknown_tests(FORMULA_TESTS), std::vector<std::string>());
	EXPECT_EQ(test::unknown_benchmarks(FORMULA_BENCHMARKS), std::vector<std::string>());
}

TEST(FormulaTests, PassAndSkipTheKnownFailure)
{
	testing::internal::CaptureStderr();
	const bool passed = test::run_tests(&FORMULA_TESTS);
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(passed) << out;
	EXPECT_NE(out.find("ALL 15 TESTS PASSED IN "), std::string::npos) << out;
	EXPECT_EQ(out.find("map_to_maps_FAILS"), std::string::npos) << out;
}

TEST(FormulaTests, EveryBenchmarkBodyRunsOnce)
{
	const assert_recover_scope recover;
	// A benchmark body is long work, not a runaway: under the sanitizers the
	// 100,000-element sort alone takes longer than the evaluation budget.
	const int64_t saved_limit = preferences::evaluation_time_limit_ms();
	preferences::set_evaluation_time_limit_ms(0);
	testing::internal::CaptureStderr();
	for(const std::string &name : FORMULA_BENCHMARKS) {
		EXPECT_NO_THROW(test::get_benchmark_registry().at(name)(1)) << name;
	}
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_EQ(out.find("TEST CHECK FAILED"), std::string::npos) << out;
	preferences::set_evaluation_time_limit_ms(saved_limit);
}
} // namespace
