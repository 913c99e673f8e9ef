/*
 * Drives the test, benchmark and utility registries with small made-up entries. Entries are
 * registered, picked by lists of names, and judged by the return value, the counters or strings
 * their lambdas change, and the text captured from stderr. Nothing here unregisters an entry, so a
 * new one needs a name of its own. Each stderr capture has to be ended before the next starts,
 * because GoogleTest allows only one at a time.
 */
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "testing/unit_test.hpp"

namespace
{
TEST(Registries, OrderedByteWise)
{
	// Bytes decide the order: 'Z' (0x5A) comes before 'b' (0x62), and a name that is a prefix of
	// another, as "formula" is, comes first.
	std::map<std::string, int> order{
	    {"formula_decimal", 0}, {"formula", 0}, {"Zeta", 0}, {"base64_encode", 0}, {"base64_decode", 0}};
	std::vector<std::string> names;
	for(const auto &e : order) {
		names.push_back(e.first);
	}
	EXPECT_EQ(names,
	          (std::vector<std::string>{"Zeta", "base64_decode", "base64_encode", "formula", "formula_decimal"}));
}

TEST(Registries, RunTestsCountsAndSkipsFailing)
{
	int runs = 0;
	test::register_test("zz_pass", [&] { ++runs; });
	test::register_test("zz_fail", [] { CHECK_EQ(1, 2); });
	test::register_test("zz_known_FAILS", [&] { ++runs; });
	// The bare name is not taken for a known failure: it runs and is counted, which with zz_pass
	// makes the 2 runs expected below.
	test::register_test("FAILS", [&] { ++runs; });

	testing::internal::CaptureStderr();
	const std::vector<std::string> passing = {"zz_pass", "zz_known_FAILS", "FAILS"};
	EXPECT_TRUE(test::run_tests(&passing));
	std::string out = testing::internal::GetCapturedStderr();
	EXPECT_EQ(runs, 2);
	EXPECT_NE(out.find("TEST zz_pass PASSED\n"), std::string::npos);
	EXPECT_EQ(out.find("zz_known_FAILS"), std::string::npos);
	EXPECT_NE(out.find("ALL 2 TESTS PASSED IN "), std::string::npos);

	testing::internal::CaptureStderr();
	// The failing test comes first, so the one pass in the summary proves that the run goes on
	// after a failure.
	const std::vector<std::string> failing = {"zz_fail", "zz_pass"};
	EXPECT_FALSE(test::run_tests(&failing));
	out = testing::internal::GetCapturedStderr();
	EXPECT_NE(out.find(": TEST CHECK FAILED: (1) == (2): 1: 1; 2: 2\n"), std::string::npos) << out;
	EXPECT_NE(out.find("TEST zz_fail FAILED!!\n"), std::string::npos);
	EXPECT_NE(out.find("1 TESTS PASSED, 1 TESTS FAILED\n"), std::string::npos);

	testing::internal::CaptureStderr();
	// An empty list selects nothing rather than everything: zz_fail is still registered and would
	// turn the result to false.
	const std::vector<std::string> none;
	EXPECT_TRUE(test::run_tests(&none));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ALL 0 TESTS PASSED IN "), std::string::npos);
}

TEST(Registries, CheckMessage)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(CHECK(1 > 2, "one is " << 1), test::failure_exception);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(": TEST CHECK FAILED: 1 > 2: one is 1\n"), std::string::npos);
}

TEST(Registries, BenchmarkReport)
{
	int calls = 0;
	testing::internal::CaptureStderr();
	// Work that takes no measurable time runs up to the largest count.
	const std::string report = test::run_benchmark("zz_empty", [&](int) { ++calls; });
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(report, "BENCH zz_empty: 10000000000 iterations, 0ns/iteration; total, 0ns");
	// The body ignores its argument and counts its own calls, so 11 is the number of rounds, not
	// of iterations.
	EXPECT_EQ(calls, 11);
}

TEST(Registries, CommandLineBenchmarkGetsItsArgument)
{
	std::string seen;
	test::register_command_line_benchmark("zz_cl", [&](int, const std::string &arg) { seen = arg; });
	testing::internal::CaptureStderr();
	// The name ends at the first colon and the rest is the argument, further colons included:
	// "zz_cl:a:b" hands over "a:b".
	const std::vector<std::string> entries = {"zz_cl:a:b"};
	test::run_benchmarks(&entries);
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_EQ(seen, "a:b");
	EXPECT_NE(out.find("BENCH zz_cl: "), std::string::npos);
	// Lookup drops the argument first, so "zz_cl:x" is known and an unknown entry is reported by
	// its bare name.
	EXPECT_EQ(test::unknown_benchmarks({"zz_cl:x", "nope", "zz_empty_unregistered:y"}),
	          (std::vector<std::string>{"nope", "zz_empty_unregistered"}));
}

TEST(Registries, UnknownUtilityListsKnownOnes)
{
	test::register_utility(
	    "zz_tool", [](const std::vector<std::string> &) {}, false);
	test::register_utility(
	    "zz_video_tool", [](const std::vector<std::string> &) {}, true);
	EXPECT_FALSE(test::utility_needs_video("zz_tool"));
	EXPECT_TRUE(test::utility_needs_video("zz_video_tool"));
	// A name that is not registered counts as needing video.
	EXPECT_TRUE(test::utility_needs_video("not registered at all"));

	// While this scope lives a failed assertion throws, which lets the test read its message.
	assert_recover_scope scope;
	testing::internal::CaptureStderr();
	try {
		test::run_utility("no_such_tool", {});
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("Unknown utility: 'no_such_tool'; known utilities: "), std::string::npos);
		EXPECT_NE(e.msg.find("zz_video_tool \n"), std::string::npos) << e.msg;
	}
	testing::internal::GetCapturedStderr();
}
} // namespace
