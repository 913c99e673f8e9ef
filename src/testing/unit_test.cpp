/*
 * Looks up tests, benchmarks and utilities by name in the registries and runs them. A null list
 * stands for the whole registry, and an entry without a function counts as unknown. The runners
 * assert on an unknown name when they reach it, perhaps after others have run, so callers can pass
 * their list through unknown_tests or unknown_benchmarks first.
 */
#include "testing/unit_test.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"

#include <functional>
#include <iostream>
#include <map>
#include <utility>

namespace test
{
namespace
{
bool is_failing_test_name(const std::string &name)
{
	// The size test keeps size() - 5 from wrapping around on short names; the bare name "FAILS"
	// does not match.
	return name.size() > 5 && name.compare(name.size() - 5, 5, "FAILS") == 0;
}

// Works for any map from names to functions, whatever their signature; order and duplicates of the
// input are kept.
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
} // namespace

std::vector<std::string> unknown_tests(const std::vector<std::string> &names)
{
	return missing_names(get_test_registry(), names);
}

std::vector<std::string> unknown_benchmarks(const std::vector<std::string> &names)
{
	std::vector<std::string> plain, with_argument;
	for(const std::string &entry : names) {
		// Splits at the first colon, as run_benchmarks does, and drops the argument: "load:a:b" is
		// checked as "load".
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
		// Applies to tests asked for by name too; a skipped test counts as neither passed nor
		// failed.
		if(!preferences::run_failing_unit_tests() && is_failing_test_name(name)) {
			continue;
		}
		auto it = get_test_registry().find(name);
		// Stands outside the try, so an unknown name is not counted as a failed test.
		ASSERT_MSG(it != get_test_registry().end() && it->second, "Unknown unit test: '", name, "'");
		try {
			it->second();
			std::cerr << "TEST " << name << " PASSED\n";
			++passed;
		} catch(const failure_exception &) {
			// Only failure_exception is handled here; any other exception ends the whole run.
			std::cerr << "TEST " << name << " FAILED!!\n";
			++failed;
		}
	}

	if(failed != 0) {
		std::cerr << passed << " TESTS PASSED, " << failed << " TESTS FAILED\n";
		return false;
	}
	// Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 is 16
	// ms.
	std::cerr << "ALL " << passed << " TESTS PASSED IN " << Uint32(SDL_GetTicks() - start) << "ms\n";
	return true;
}

void run_command_line_benchmark(const std::string &name, const std::string &argument)
{
	auto it = get_command_line_benchmark_registry().find(name);
	ASSERT_MSG(it != get_command_line_benchmark_registry().end() && it->second, "Unknown command-line benchmark: '",
	           name, "'");
	command_line_benchmark_function fn = it->second;
	// Binds the argument by value, leaving the function of one count that run_benchmark takes.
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
	release_benchmark_state();
}

void run_utility(const std::string &name, const std::vector<std::string> &args)
{
	auto it = get_utility_registry().find(name);
	if(it != get_utility_registry().end() && it->second) {
		it->second(args);
		return;
	}
	// Reached only when the lookup failed; lists just the entries that could be run.
	std::string known;
	for(const auto &entry : get_utility_registry()) {
		if(entry.second) {
			known += entry.first + " ";
		}
	}
	ASSERT_MSG(false, "Unknown utility: '", name, "'; known utilities: ", known);
}

} // namespace test
