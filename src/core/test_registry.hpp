#pragma once
// The registries of built-in unit tests, benchmarks and command-line
// utilities, the macros that fill them and the checks that test bodies make.
// Every layer registers here; the runners live in testing/unit_test.
//
// Components register their entries from static initialisation:
//
//   UNIT_TEST(rect_intersect) { CHECK_EQ(a, b); }
//   BENCHMARK(decimal_div_bench) { while(benchmark_iterations--) ...; }
//   UTILITY(sign_game_data) { for(const std::string& arg : args) ...; }
//
// The registries are function-local statics, filled before main runs and
// only read afterwards.

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test
{
// Thrown by a failed check after it has written its report line.
class failure_exception
{
};

// Thrown by a utility that has reported its own failure: the run ends with
// this exit status and nothing more is written.
struct utility_failure {
	int status;
};

using test_function = std::function<void()>;
using benchmark_function = std::function<void(int)>;
using command_line_benchmark_function = std::function<void(int, const std::string &)>;
using utility_function = std::function<void(const std::vector<std::string> &)>;

std::map<std::string, test_function> &get_test_registry();
std::map<std::string, benchmark_function> &get_benchmark_registry();
std::map<std::string, command_line_benchmark_function> &get_command_line_benchmark_registry();
std::map<std::string, utility_function> &get_utility_registry();
std::set<std::string> &get_utilities_without_video();

int register_test(const std::string &name, test_function fn);
int register_benchmark(const std::string &name, benchmark_function fn);
int register_command_line_benchmark(const std::string &name, command_line_benchmark_function fn);
int register_utility(const std::string &name, utility_function fn, bool needs_video);

bool utility_needs_video(const std::string &name);

// Times one benchmark; prints and returns its "BENCH ..." report. The
// "benchmark" script function times formulas with it too. With the
// environment variable TARNWICK_BENCHMARK_ITERATIONS set to a count, the
// benchmark runs once and then that many times, whatever it takes (a quick
// check that every benchmark runs).
std::string run_benchmark(const std::string &name, benchmark_function fn);

// What benchmarks keep between their runs (levels, objects) must go before
// the process's static state does: each registers a release, and the run
// of the benchmarks calls every release, newest first, before it returns.
int register_benchmark_release(std::function<void()> release);
void release_benchmark_state();

// Keeps a benchmark's result alive so the optimiser cannot drop the work.
void benchmark_sink(int64_t value);

namespace detail
{
template <typename T> void stream_value(std::ostream &s, const T &v)
{
	s << v;
}
inline void stream_value(std::ostream &s, bool v)
{
	s << (v ? 1 : 0);
}
} // namespace detail
} // namespace test

#define TARNWICK_CHECK_BINARY(a, b, holds, op)                                                                         \
	do {                                                                                                               \
		if(!((a)holds(b))) {                                                                                           \
			std::cerr << __FILE__ << ":" << __LINE__ << ": TEST CHECK FAILED: (" #a ") " op " (" #b << "): " #a ": ";  \
			test::detail::stream_value(std::cerr, (a));                                                                \
			std::cerr << "; " #b ": ";                                                                                 \
			test::detail::stream_value(std::cerr, (b));                                                                \
			std::cerr << "\n";                                                                                         \
			throw test::failure_exception();                                                                           \
		}                                                                                                              \
	} while(0)

#define CHECK_EQ(a, b) TARNWICK_CHECK_BINARY(a, b, ==, "==")
#define CHECK_NE(a, b) TARNWICK_CHECK_BINARY(a, b, !=, "!=")
#define CHECK_LE(a, b) TARNWICK_CHECK_BINARY(a, b, <=, "<=")
#define CHECK_GE(a, b) TARNWICK_CHECK_BINARY(a, b, >=, ">=")

#define CHECK(cond, msg)                                                                                               \
	do {                                                                                                               \
		if(!(cond)) {                                                                                                  \
			std::cerr << __FILE__ << ":" << __LINE__ << ": TEST CHECK FAILED: " #cond ": " << msg << "\n";             \
			throw test::failure_exception();                                                                           \
		}                                                                                                              \
	} while(0)

#define UNIT_TEST(name)                                                                                                \
	void TEST_##name();                                                                                                \
	static const int TEST_##name##_registered = test::register_test(#name, TEST_##name);                               \
	void TEST_##name()

#define BENCHMARK(name)                                                                                                \
	void BENCHMARK_##name(int benchmark_iterations);                                                                   \
	static const int BENCHMARK_##name##_registered = test::register_benchmark(#name, BENCHMARK_##name);                \
	void BENCHMARK_##name([[maybe_unused]] int benchmark_iterations)

#define TARNWICK_UTILITY(name, needs_video)                                                                            \
	void UTILITY_##name(const std::vector<std::string> &args);                                                         \
	static const int UTILITY_##name##_registered = test::register_utility(#name, UTILITY_##name, needs_video);         \
	void UTILITY_##name([[maybe_unused]] const std::vector<std::string> &args)

// A utility that runs before any video start-up.
#define UTILITY(name) TARNWICK_UTILITY(name, false)
// A utility that runs after video start-up and data loading.
#define VIDEO_UTILITY(name) TARNWICK_UTILITY(name, true)
