#include "testing/unit_test.hpp"

#include <SDL.h>

#include "app/preferences.hpp"
#include "core/asserts.hpp"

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
	return get_utilities_without_video().count(name) == 0;
}

namespace
{
bool is_failing_test_name(const std::string &name)
{
	return name.size() > 5 && name.compare(name.size() - 5, 5, "FAILS") == 0;
}

template <typename Registry>
std::vector<std::string> missing_names(const Registry &registry, const std::vector<std::string> &names)
{
	std::vector<std::string> result;
	for(const std::string &name : names) {
		auto it = registry.find(name);
		if(it == registry.end() || !it->second) {
			result.push_back(name);
		}
	}
	return result;
}

// Scales a figure to at most four digits (or to seconds) with its unit.
std::string scaled(int64_t value)
{
	static const char *const units[] = {"ns", "us", "ms", "s"};
	int unit = 0;
	while(value > 10000 && unit < 3) {
		value /= 1000;
		++unit;
	}
	return std::to_string(value) + units[unit];
}
} // namespace

std::vector<std::string> unknown_tests(const std::vector<std::string> &names)
{
	return missing_names(get_test_registry(), names);
}

std::vector<std::string> unknown_benchmarks(const std::vector<std::string> &names)
{
	std::vector<std::string> plain, with_argument;
	for(const std::string &entry : names) {
		const auto colon = entry.find(':');
		(colon == std::string::npos ? plain : with_argument).push_back(entry.substr(0, colon));
	}
	std::vector<std::string> result = missing_names(get_benchmark_registry(), plain);
	for(const std::string &name : missing_names(get_command_line_benchmark_registry(), with_argument)) {
		result.push_back(name);
	}
	return result;
}

bool run_tests(const std::vector<std::string> *tests)
{
	const Uint32 start = SDL_GetTicks();
	std::vector<std::string> all;
	if(tests == nullptr) {
		for(const auto &entry : get_test_registry()) {
			all.push_back(entry.first);
		}
		tests = &all;
	}

	int passed = 0, failed = 0;
	for(const std::string &name : *tests) {
		if(!preferences::run_failing_unit_tests() && is_failing_test_name(name)) {
			continue;
		}
		auto it = get_test_registry().find(name);
		ASSERT_MSG(it != get_test_registry().end() && it->second, "Unknown unit test: '", name, "'");
		try {
			it->second();
			std::cerr << "TEST " << name << " PASSED\n";
			++passed;
		} catch(const failure_exception &) {
			std::cerr << "TEST " << name << " FAILED!!\n";
			++failed;
		}
	}

	if(failed != 0) {
		std::cerr << passed << " TESTS PASSED, " << failed << " TESTS FAILED\n";
		return false;
	}
	std::cerr << "ALL " << passed << " TESTS PASSED IN " << Uint32(SDL_GetTicks() - start) << "ms\n";
	return true;
}

std::string run_benchmark(const std::string &name, benchmark_function fn)
{
	fn(1);
	std::cerr << "RUNNING BENCHMARK " << name << "...\n";
	int64_t n = 10;
	int64_t elapsed = 0;
	for(;;) {
		const Uint32 start = SDL_GetTicks();
		// Past the largest count an int can hold the function gets that count.
		fn(n > 2147483647 ? 2147483647 : int(n));
		elapsed = Uint32(SDL_GetTicks() - start);
		if(elapsed >= 1000 || n > 1000000000) {
			break;
		}
		n *= 10;
	}
	const int64_t total = elapsed * 1000000;
	const int64_t per = total / n;
	const std::string report = "BENCH " + name + ": " + std::to_string(n) + " iterations, " + scaled(per) +
	                           "/iteration; total, " + scaled(total);
	std::cerr << report << "\n";
	return report;
}

void run_command_line_benchmark(const std::string &name, const std::string &argument)
{
	auto it = get_command_line_benchmark_registry().find(name);
	ASSERT_MSG(it != get_command_line_benchmark_registry().end() && it->second, "Unknown command-line benchmark: '",
	           name, "'");
	command_line_benchmark_function fn = it->second;
	run_benchmark(name, [fn, argument](int n) { fn(n, argument); });
}

void run_benchmarks(const std::vector<std::string> *benchmarks)
{
	std::vector<std::string> all;
	if(benchmarks == nullptr) {
		for(const auto &entry : get_benchmark_registry()) {
			all.push_back(entry.first);
		}
		benchmarks = &all;
	}
	for(const std::string &entry : *benchmarks) {
		const auto colon = entry.find(':');
		if(colon != std::string::npos) {
			run_command_line_benchmark(entry.substr(0, colon), entry.substr(colon + 1));
			continue;
		}
		auto it = get_benchmark_registry().find(entry);
		ASSERT_MSG(it != get_benchmark_registry().end() && it->second, "Unknown benchmark: '", entry, "'");
		run_benchmark(entry, it->second);
	}
}

void run_utility(const std::string &name, const std::vector<std::string> &args)
{
	auto it = get_utility_registry().find(name);
	if(it != get_utility_registry().end() && it->second) {
		it->second(args);
		return;
	}
	std::string known;
	for(const auto &entry : get_utility_registry()) {
		if(entry.second) {
			known += entry.first + " ";
		}
	}
	ASSERT_MSG(false, "Unknown utility: '", name, "'; known utilities: ", known);
}

void benchmark_sink(int64_t value)
{
	static volatile int64_t sink;
	sink = sink + value;
}
} // namespace test
