// The program's entry: runs the built-in tests, benchmarks and utilities.

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/preferences.hpp"
#include "app/preferences_file.hpp"
#include "app/video_session.hpp"
#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "testing/unit_test.hpp"
#include "values/checksum.hpp"
#include "values/difficulty.hpp"
#include "values/json_parser.hpp"

namespace
{
void print_help()
{
	std::cout << "usage: tarnwick [OPTION]...\n"
	             "  --tests                    run the built-in unit tests and exit\n"
	             "  --benchmarks[=NAME,...]    run all (or the named) benchmarks and exit\n"
	             "  --utility=NAME [ARGS...]   run a command-line utility with the arguments after it\n"
	             "  --compiled, --no-compiled  levels from their compiled copies (off by default)\n"
	             "  --failing-tests            also run tests that are known to fail\n"
	             "  --serialize-bad-objects    write unwritable objects as a placeholder\n"
	             "  --max-value-size=N         most elements or bytes a formula value may grow to\n"
	             "  --evaluation-time-limit=S  seconds one formula evaluation may take (0: no limit)\n"
	             "  --max-file-size=BYTES      largest content file that is read\n"
	             "  --help                     show this text\n";
}

// Runs a utility the registry knows; an allocation failure inside it ends
// the run with a message instead of a crash.
int run_known_utility(const std::string &name, const std::vector<std::string> &args)
{
	try {
		test::run_utility(name, args);
	} catch(const std::bad_alloc &) {
		std::cerr << "utility '" << name << "' ran out of memory\n";
		return 1;
	}
	return 0;
}

// An unknown name is a mistake on the command line, not a crash: the
// registry's message (which lists the known utilities) and status 1.
int report_unknown_utility(const std::string &name)
{
	const assert_recover_scope recover;
	try {
		test::run_utility(name, {});
	} catch(const validation_failure_exception &) {
		// The exception wrote the message when it was made.
	}
	return 1;
}

// Options and documents name difficulties, so the table is read before
// anything else, "--help" included. False when the file is missing or
// broken; the failure has been reported in one line.
bool load_difficulty_table()
{
	try {
		const assert_recover_scope recover;
		const difficulty_manager difficulties;
		return true;
	} catch(const json::parse_error &) {
	} catch(const validation_failure_exception &) {
	}
	return false;
}

// Reports names no registry knows; true when there were none.
bool check_known(const std::vector<std::string> &unknown, const char *what)
{
	for(const std::string &name : unknown) {
		std::cerr << "Unknown " << what << ": '" << name << "'\n";
	}
	return unknown.empty();
}
} // namespace

int main(int argc, char **argv)
{
	std::cerr << "Tarnwick engine version " << preferences::version() << "\n";
	init_i18n();
	if(!load_difficulty_table()) {
		return -1;
	}

	// What the user kept from the last run; the options override it.
	preferences::load_preferences();

	std::vector<std::string> args(argv + 1, argv + argc);
	bool tests = false, benchmarks = false;
	std::vector<std::string> benchmark_names;
	std::string utility;
	bool utility_given = false;
	std::vector<std::string> utility_args;
	for(std::size_t i = 0; i != args.size(); ++i) {
		const std::string &arg = args[i];
		if(arg == "--help") {
			print_help();
			return 0;
		} else if(arg == "--tests") {
			tests = true;
		} else if(arg == "--benchmarks") {
			benchmarks = true;
		} else if(arg.compare(0, 13, "--benchmarks=") == 0) {
			benchmarks = true;
			benchmark_names = split(arg.substr(13), ',', REMOVE_EMPTY);
		} else if(arg == "--compiled" || arg == "--no-compiled") {
			// Levels and tiles from their compiled copies under data/compiled/.
			preferences::set_load_compiled(arg == "--compiled");
		} else if(arg.compare(0, 10, "--utility=") == 0) {
			utility = arg.substr(10);
			utility_given = true;
			utility_args.assign(args.begin() + i + 1, args.end());
			break;
		} else {
			bool taken = false;
			try {
				// A bad option value ends the run with its message, not a
				// crash report.
				const assert_recover_scope recover;
				taken = preferences::parse_arg(arg);
			} catch(const validation_failure_exception &) {
				return -1;
			}
			if(!taken) {
				std::cerr << "unrecognized option: '" << arg << "'\n";
				print_help();
				return 1;
			}
		}
	}

	// Paths given with "~" (the defaults among them) name the home directory
	// from here on.
	preferences::expand_data_paths();

	// Reports the session's verdict on every orderly exit from here on.
	const checksum_manager checksums;

	if(utility_given && utility.empty()) {
		std::cerr << "--utility= needs the name of a utility\n";
		return 1;
	}
	if(!utility.empty() && !test::get_utility_registry().count(utility)) {
		return report_unknown_utility(utility);
	}
	if(!utility.empty() && !test::utility_needs_video(utility)) {
		return run_known_utility(utility, utility_args);
	}
	if(tests) {
		return test::run_tests() ? 0 : 1;
	}
	if(benchmarks && !check_known(test::unknown_benchmarks(benchmark_names), "benchmark")) {
		return 1;
	}
	if(benchmarks || !utility.empty()) {
		// Benchmarks and video utilities run with video started.
		const video_session video;
		if(!utility.empty() && !video.ok()) {
			return 1;
		}
		if(!video.ok()) {
			std::cerr << "Benchmarks run without video; those that draw will fail\n";
		}
		if(!utility.empty()) {
			return run_known_utility(utility, utility_args);
		} else {
			test::run_benchmarks(benchmark_names.empty() ? nullptr : &benchmark_names);
		}
		return 0;
	}
	print_help();
	return 0;
}
