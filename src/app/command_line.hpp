#pragma once
// The program's command line: the arguments collected from argv, from
// "master-config.cfg" in the working directory (in front) and from the
// loaded modules (appended), main's own options and the usage text.
//
// Everything here reports on standard error (the usage text goes to the
// stream it is given) and changes the preferences only through their
// setters and preferences::parse_arg.

#include <iosfwd>
#include <string>
#include <vector>

namespace command_line
{
// argv[1] .. argv[argc - 1], without the adjacent pair
// "-NSDocumentRevisionsDebugMode" "YES" that some launchers add.
std::vector<std::string> collect_arguments(int argc, const char *const *argv);

// The argument split at its first "=": key and value, both empty without
// an "=".
void split_argument(const std::string &arg, std::string &key, std::string &value);

// The arguments as one line for the log: each preceded by a blank, the
// values of "--user" and "--pass" replaced by "****".
std::string describe_arguments(const std::vector<std::string> &args);

// Reads the configuration file when it exists: its "id" names the
// preferences directory, its "arguments" (a list of strings) go in front of
// args. A document that is not a map is ignored. False, after a message
// naming the file, when it does not parse, its "id" is not a plain module
// id or its "arguments" are not a list of strings.
bool apply_master_config(const std::string &path, std::vector<std::string> &args);

// Whether a content module may pass this argument: display and gameplay
// options only. What a module ships must not choose what the program runs,
// where it keeps the user's files, whom it talks to or whose login it uses.
bool module_argument_allowed(const std::string &arg);

enum module_load_result {
	MODULE_LOADED = 0,
	// The module has no module.cfg (or its name is not a module id).
	MODULE_MISSING = -1,
	// Its "arguments" are not a list of strings; the message was written.
	MODULE_BAD_ARGUMENTS = -2,
};
// Puts the module (with its dependencies) on the module stack, appends the
// allowed strings of its "arguments" to args (refusing the others with a
// message) and takes the preferences directory from the module's id.
module_load_result load_module_and_arguments(const std::string &name, std::vector<std::string> &args);
// Every "--module=NAME" of args in turn, walking arguments appended on the
// way too, or the default module "tarnwick" when none is given. False after
// "FAILED TO LOAD MODULE: " and the name, or a bad "arguments" message.
bool load_modules(std::vector<std::string> &args);

// The value of the last "--config-path=PATH" in args, empty when none.
std::string config_path_argument(const std::vector<std::string> &args);

// What main's own options chose.
struct startup_options {
	std::string level_override;
	// Empty until "--host": a networked start needs an explicit host.
	std::string host;
	bool profile = false;
	std::string profile_output;
	std::string utility;
	std::vector<std::string> utility_args;
	bool run_benchmarks = false;
	std::vector<std::string> benchmark_names;
	bool tests_only = false;
	bool skip_tests = false;
};

enum option_result {
	OPTIONS_OK,
	// "--help" or "-h": the usage text was printed to the given stream.
	OPTIONS_HELP,
	// An unrecognized argument or a bad value; the message was written.
	OPTIONS_FAILED,
};
// Walks the arguments in order (the first matching rule wins), filling
// options and handing what main does not know to preferences::parse_arg.
// "--utility" takes every later argument unparsed and ends the walk.
option_result parse_options(const std::vector<std::string> &args, const std::string &program, startup_options &options,
                            std::ostream &usage_out);

void print_usage(std::ostream &out, const std::string &program);
} // namespace command_line
