/*
 * Holds the tables of tests, benchmarks and utilities by name, and times benchmarks. Each table is
 * a static inside its accessor, built on first use, so registrations may run during static
 * initialisation in whatever order. The register functions return 0, which lets a call initialise
 * a variable; registering a name again replaces its function.
 */
#include "core/test_registry.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace test
{
std::map<std::string, test_function> &get_test_registry()
{
	static std::map<std::string, test_function> registry;
	return registry;
}

std::map<std::string, benchmark_function> &get_benchmark_registry()
{
	static std::map<std::string, benchmark_function> registry;
	return registry;
}

std::map<std::string, command_line_benchmark_function> &get_command_line_benchmark_registry()
{
	static std::map<std::string, command_line_benchmark_function> registry;
	return registry;
}

std::map<std::string, utility_function> &get_utility_registry()
{
	static std::map<std::string, utility_function> registry;
	return registry;
}

std::set<std::string> &get_utilities_without_video()
{
	static std::set<std::string> names;
	return names;
}

int register_test(const std::string &name, test_function fn)
{
	get_test_registry()[name] = std::move(fn);
	return 0;
}

int register_benchmark(const std::string &name, benchmark_function fn)
{
	get_benchmark_registry()[name] = std::move(fn);
	return 0;
}

int register_command_line_benchmark(const std::string &name, command_line_benchmark_function fn)
{
	get_command_line_benchmark_registry()[name] = std::move(fn);
	return 0;
}

int register_utility(const std::string &name, utility_function fn, bool needs_video)
{
	get_utility_registry()[name] = std::move(fn);
	if(!needs_video) {
		get_utilities_without_video().insert(name);
	}
	return 0;
}

bool utility_needs_video(const std::string &name)
{
	// Only names registered without need of video are listed, so an unknown name also answers
	// true.
	return get_utilities_without_video().count(name) == 0;
}

namespace
{
// Scales a figure to at most four digits (or to seconds) with its unit.
std::string scaled(int64_t value)
{
	static const char *const units[] = {"ns", "us", "ms", "s"};
	int unit = 0;
	// Division truncates: 12345678 becomes 12345 us and then 12 ms, while 10000 stays in ns.
	while(value > 10000 && unit < 3) {
		value /= 1000;
		++unit;
	}
	return std::to_string(value) + units[unit];
}
} // namespace

namespace
{
std::vector<std::function<void()>> &benchmark_releases()
{
	static std::vector<std::function<void()>> releases;
	return releases;
}

// The count TARNWICK_BENCHMARK_ITERATIONS gives, or 0 when it gives none.
int64_t fixed_iterations()
{
	const char *text = std::getenv("TARNWICK_BENCHMARK_ITERATIONS");
	const long long n = text ? std::atoll(text) : 0;
	// Capped because benchmark functions take an int; negative or non-numeric text counts as no
	// setting.
	return n > 0 ? int64_t(std::min(n, 2147483647LL)) : 0;
}
} // namespace

int register_benchmark_release(std::function<void()> release)
{
	benchmark_releases().push_back(std::move(release));
	return 0;
}

void release_benchmark_state()
{
	std::vector<std::function<void()>> &releases = benchmark_releases();
	// The last registered runs first, so state that builds on earlier state goes before it. The
	// list is kept, and another call would run everything again.
	for(auto i = releases.rbegin(); i != releases.rend(); ++i) {
		(*i)();
	}
}

std::string run_benchmark(const std::string &name, benchmark_function fn)
{
	// An untimed first call keeps one-time set-up out of the measurement.
	fn(1);
	std::cerr << "RUNNING BENCHMARK " << name << "...\n";
	const int64_t fixed = fixed_iterations();
	int64_t n = fixed ? fixed : 10;
	int64_t elapsed = 0;
	for(;;) {
		const Uint32 start = SDL_GetTicks();
		// Past the largest count an int can hold the function gets that count.
		fn(n > 2147483647 ? 2147483647 : int(n));
		// Unsigned 32-bit subtraction stays right when the tick counter wraps between the two
		// readings.
		elapsed = Uint32(SDL_GetTicks() - start);
		// A fixed count is run once. Otherwise n grows tenfold from 10 until a round lasts 1000 ms
		// or n passes 1000000000, and only the last round is reported.
		if(fixed || elapsed >= 1000 || n > 1000000000) {
			break;
		}
		n *= 10;
	}
	// Converts milliseconds to nanoseconds, the unit scaled starts from: 1500 ms over 1000000
	// iterations reports 1500ns each.
	const int64_t total = elapsed * 1000000;
	const int64_t per = total / n;
	const std::string report = "BENCH " + name + ": " + std::to_string(n) + " iterations, " + scaled(per) +
	                           "/iteration; total, " + scaled(total);
	std::cerr << report << "\n";
	return report;
}

void benchmark_sink(int64_t value)
{
	static volatile int64_t sink;
	// The volatile access must be carried out, so the compiler cannot drop the work that produced
	// value.
	sink = sink + value;
}
} // namespace test
