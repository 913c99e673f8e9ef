#pragma once
// The runners of the built-in unit tests, benchmarks and command-line
// utilities that components register through core/test_registry.

#include <string>
#include <vector>

namespace test
{
// Runs the named tests (all when null); true when none failed.
bool run_tests(const std::vector<std::string> *tests = nullptr);
// Runs the named benchmarks ("name" or "name:argument"; all when null).
void run_benchmarks(const std::vector<std::string> *benchmarks = nullptr);
void run_command_line_benchmark(const std::string &name, const std::string &argument);
void run_utility(const std::string &name, const std::vector<std::string> &args);

// Names in `names` that have no entry in the registry, for orderly errors.
std::vector<std::string> unknown_tests(const std::vector<std::string> &names);
std::vector<std::string> unknown_benchmarks(const std::vector<std::string> &names);
} // namespace test
