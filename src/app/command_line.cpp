/*
 * Turns raw program arguments into startup settings, in stages that share one growing list of
 * strings. The list is collected from argv, a master config file can put arguments in front of it,
 * and modules append theirs at the end after a check against the tables of permitted options. The
 * option parser then walks the list from front to back, storing some values in the startup options
 * and sending others straight to the global preferences. It passes over module arguments, so
 * modules have to be loaded before it runs for their arguments to count. Failures are printed to
 * standard error and returned to the caller.
 */
#include "app/command_line.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "app/preferences.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/variant.hpp"

namespace command_line
{
namespace
{
// Loaded by load_modules only when no "--module=" argument is found.
const char *const DEFAULT_MODULE = "tarnwick";

// Options a module may pass. Whole words first, then keys taking "=VALUE",
// then options whose value is the next argument.
const char *const MODULE_SWITCHES[] = {
    "--fullscreen",    "--windowed",     "--widescreen",
    "--bigscreen",     "--native",       "--wvga",
    "--resizable",     "--no-resizable", "--proportional-resize",
    "--scale",         "--potonly",      "--textures16",
    "--textures32",    "--fps",          "--no-fps",
    "--sound",         "--no-sound",     "--music",
    "--no-music",      "--joystick",     "--no-joystick",
    "--autopause",     "--no-autopause", "--no-iphone-controls",
    "--show-controls", "--time-travel",  "--compiled",
    "--no-compiled",
};
const char *const MODULE_KEYS[] = {"--set-fps", "--difficulty", "--textures32_if_kb_memory_at_least"};
const char *const MODULE_VALUE_OPTIONS[] = {"--width", "--height", "--level"};

// Takes the table as a reference to an array, so the loop knows its length without an end marker.
// The match is exact: "--fps=1" does not match "--fps".
template <typename Table> bool in_table(const Table &table, const std::string &text)
{
	for(const char *entry : table) {
		if(text == entry) {
			return true;
		}
	}
	return false;
}

// The whole text as a decimal int; false for anything else.
bool read_int(const std::string &text, int &out)
{
	// The empty text has to go first, since strtol would accept it as 0 with the end pointer on
	// the terminator.
	if(text.empty()) {
		return false;
	}
	errno = 0;
	char *end = nullptr;
	const long value = std::strtol(text.c_str(), &end, 10);
	// The end pointer must have reached the terminator, which refuses "80x" and a lone "-". ERANGE
	// catches what does not fit a long, and the INT limits what fits a long but not an int. strtol
	// skips leading blanks and takes a "+", so the first character is checked too: " 80" and "+80"
	// are refused, "-80" is read.
	if(*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX ||
	   (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) {
		return false;
	}
	out = static_cast<int>(value);
	return true;
}

// Checked before as_list_string is called on config data, so that a wrong type becomes an error
// message naming its source. An empty list passes.
bool is_list_of_strings(const variant &v)
{
	if(!v.is_list()) {
		return false;
	}
	for(int i = 0; i != v.num_elements(); ++i) {
		if(!v[static_cast<std::size_t>(i)].is_string()) {
			return false;
		}
	}
	return true;
}

// One option of the help text with up to five lines of description. Lines not given are null,
// which is how print_section finds the end.
struct usage_entry {
	const char *option;
	const char *lines[5];
};

// The usage tables feed print_usage alone and parse_options never reads them, so an option that is
// added or renamed must be changed in both places.
const usage_entry USER_OPTIONS[] = {
    {"--config-path=PATH", {"sets the path to the user config dir"}},
    {"--fullscreen", {"starts in fullscreen mode"}},
    {"--height NUM", {"sets the game window height to which contents", "are scaled"}},
    {"--host", {"set the game server host address"}},
    {"--[no-]joystick", {"enables/disables joystick support"}},
    {"--level LEVEL_FILE", {"starts the game using the specified level file,", "relative to the level path"}},
    {"--level-path=PATH", {"sets the path to the game level files"}},
    {"--[no-]music", {"enables/disables game music"}},
    {"--native", {"one pixel in-game equals one pixel on monitor"}},
    {"--relay", {"use the server as a relay in multiplayer rather", "than trying to initiate direct connections"}},
    {"--[no-]resizable", {"allows/disallows to resize the game window"}},
    {"--scale",
     {"enables an experimental pixel art interpolation", "algorithm for scaling the game graphics (some",
      "issues with this still have to be solved)"}},
    {"--[no-]send-stats", {"enables/disables sending game statistics over", "the network"}},
    {"--server=URL", {"sets the server to use for the TBS client based", "on the given url"}},
    {"--user=USERNAME", {"sets the username to use as part of the TBS", "server and module system"}},
    {"--pass=PASSWORD", {"sets the password to use as part of the TBS", "server and module system"}},
    {"--[no-]sound", {"enables/disables sound and music support"}},
    {"--widescreen", {"sets widescreen mode, increasing the game view", "area for wide screen displays"}},
    {"--width NUM", {"sets the game window width to which contents are", "scaled"}},
    {"--windowed", {"starts in windowed mode"}},
    {"--wvga", {"sets the display size to 800x480"}},
};
const usage_entry DIAGNOSTIC_OPTIONS[] = {
    {"--[no-]debug", {"enables/disables debug mode"}},
    {"--[no-]fps", {"enables/disables framerate display"}},
    {"--set-fps=FPS", {"sets the framerate to FPS"}},
    {"--potonly", {"use power of two-sized textures only"}},
    {"--textures16", {"use 16 bpp textures only (default on iPhone)"}},
    {"--textures32", {"use 32 bpp textures (default on PC/Mac)"}},
};
const usage_entry DEVELOPER_OPTIONS[] = {
    {"--benchmarks",
     {"runs all the engine's benchmarks (intended to", "measure the speed of certain low-level",
      "functions), only useful if you're actually", "hacking on the engine to optimize the speed", "of these"}},
    {"--benchmarks=NAME", {"runs a single named benchmark code"}},
    {"--[no-]compiled", {"enable or disable precompiled game data"}},
    {"--edit", {"starts the game in edit mode."}},
    {"--show-hitboxes", {"turns on the display of object hitboxes"}},
    {"--show-controls", {"turns on the display of iPhone control hitboxes"}},
    {"--simipad", {"changes various options to emulate an iPad", "environment"}},
    {"--simiphone", {"changes various options to emulate an iPhone", "environment"}},
    {"--no-autopause", {"Stops the game from pausing automatically", "when it loses focus"}},
    {"--tests", {"runs the game's unit tests and exits"}},
    {"--no-tests", {"skips the execution of unit tests on startup"}},
    {"--utility=NAME",
     {"runs the specified UTILITY( NAME ) code block,", "such as compile_levels or compile_objects,",
      "with the specified arguments"}},
};

// The rest of what the command line takes: main's own options, the limits
// on what content and scripts may cost, and the settings of the servers the
// game talks to.
const usage_entry OTHER_OPTIONS[] = {
    {"--module=NAME", {"plays the named module (several may be given;", "the first is on top)"}},
    {"--profile[=FILE]", {"samples where the time goes and writes the", "profile at exit"}},
    {"--help, -h", {"prints this text"}},
    {"--failing-tests", {"also runs the unit tests known to fail"}},
    {"--time-travel", {"keeps a snapshot each cycle; holding T plays", "the game backwards"}},
    {"--difficulty=NAME|NUM", {"forces a difficulty of data/difficulty.cfg"}},
    {"--autopause", {"pauses the game when it loses focus"}},
    {"--bigscreen", {"draws at the window's own size"}},
    {"--proportional-resize", {"lets the window resize, keeping its shape"}},
    {"--textures32_if_kb_memory_at_least=KB", {"32 bpp textures only when the machine has at", "least KB of memory"}},
    {"--no-iphone-controls", {"hides the touch controls"}},
    {"--serialize-bad-objects", {"writes a placeholder for objects that cannot", "be written as formula text"}},
    {"--editor_save_to_user_preferences", {"the editor saves levels into the preferences", "directory"}},
    {"--max-value-size=N", {"the most elements or bytes a formula value may", "reach (2^24)"}},
    {"--evaluation-time-limit=SECONDS", {"processor time of one formula evaluation (30)"}},
    {"--handler-time-limit=MS", {"processor time of one event handler in play", "(50)"}},
    {"--cycle-time-limit=MS",
     {"processor time of all the handlers of one cycle", "of play together (half a frame's length)"}},
    {"--tbs-handler-time-limit=MS", {"processor time of one turn-based game event", "on the server (100)"}},
    {"--max-file-size=BYTES", {"the largest content file read (256 MiB)"}},
    {"--max-request-body=BYTES", {"the largest request body the servers take", "(16 MiB)"}},
    {"--max-response-size=BYTES", {"the largest reply the HTTP client takes", "(64 MiB)"}},
    {"--max-layer-tiles=N", {"the most cells of one tile layer, or of a level's hex maps together", "(2^20)"}},
    {"--max-package-size=BYTES", {"the most bytes a module package may unpack to", "(256 MiB)"}},
    {"--request-time-limit=SECONDS", {"how long the servers wait for one whole", "request (60)"}},
    {"--port-scan", {"a networked start tries the ports around the", "one the rendezvous server saw"}},
    {"--module-server-host=HOST", {"the module server of the module client and", "utilities (localhost)"}},
    {"--module-server-port=PORT", {"its port"}},
    {"--stats-upload-host=HOST", {"where play statistics are sent (none)"}},
    {"--stats-upload-port=PORT", {"its port"}},
    {"--stats-download-host=HOST", {"where the editor's \"Refresh stats\" fetches a", "level's statistics (none)"}},
    {"--stats-download-port=PORT", {"its port (80)"}},
};

// Pads the option to 25 characters after an indent of 6, so descriptions start at column 31 and
// their further lines at column 33.
template <typename Table> void print_section(std::ostream &out, const char *header, const Table &entries)
{
	out << header;
	for(const usage_entry &entry : entries) {
		std::string option = entry.option;
		// A name too long for its column stands on a line of its own.
		if(option.size() > 23) {
			out << "      " << option << "\n";
			// Emptied here, the option becomes 25 blanks in the resize below, which puts the
			// description under the usual column on the next line.
			option.clear();
		}
		option.resize(25, ' ');
		out << "      " << option << entry.lines[0] << "\n";
		// The bound of 5 matters for an entry such as "--benchmarks" that fills all five lines and
		// so has no null to stop at.
		for(int i = 1; i != 5 && entry.lines[i]; ++i) {
			out << std::string(33, ' ') << entry.lines[i] << "\n";
		}
	}
}
} // namespace

// Starts at 1 to leave out the program name. The debug flag is dropped together with its value as
// soon as the "YES" after it arrives, so "--fps -NSDocumentRevisionsDebugMode YES" leaves just
// "--fps". A "YES" after anything else is kept.
std::vector<std::string> collect_arguments(int argc, const char *const *argv)
{
	std::vector<std::string> args;
	for(int i = 1; i < argc; ++i) {
		args.push_back(argv[i]);
		const std::size_t n = args.size();
		if(n >= 2 && args[n - 2] == "-NSDocumentRevisionsDebugMode" && args[n - 1] == "YES") {
			args.resize(n - 2);
		}
	}
	return args;
}

// Splits at the first "=", so "--a=b=c" gives "--a" and "b=c". Without an "=" both results are
// empty, even the key: callers that accept a bare option must compare the whole argument, as
// parse_options does for "--profile". An empty value with a key set means the argument ended in
// "=".
void split_argument(const std::string &arg, std::string &key, std::string &value)
{
	const std::string::size_type equals = arg.find('=');
	if(equals == std::string::npos) {
		key.clear();
		value.clear();
		return;
	}
	key = arg.substr(0, equals);
	value = arg.substr(equals + 1);
}

// Builds the text for the log, with a space before each argument. The values of "--user" and
// "--pass" are masked: "--user=ann" and "--fps" become " --user=**** --fps". A new option that
// carries a secret has to be added to this test.
std::string describe_arguments(const std::vector<std::string> &args)
{
	std::string result;
	for(const std::string &arg : args) {
		std::string key, value;
		split_argument(arg, key, value);
		result += " ";
		result += (key == "--user" || key == "--pass") ? key + "=****" : arg;
	}
	return result;
}

// Returns false only for a file that does not parse or holds an invalid "id" or "arguments". A
// missing file, or a document that is not a map, counts as nothing to apply. The id is acted on
// before the arguments are checked, so a failure there leaves the preferences path already
// changed.
bool apply_master_config(const std::string &path, std::vector<std::string> &args)
{
	if(!sys::file_exists(path)) {
		return true;
	}
	std::cerr << "LOADING CONFIGURATION FROM " << path << std::endl;
	variant config;
	try {
		config = json::parse_from_file(path);
	} catch(const json::parse_error &e) {
		std::cerr << "ERROR PARSING " << path << ": " << e.error_message() << "\n";
		return false;
	}
	if(!config.is_map()) {
		return true;
	}
	const variant id = config["id"];
	if(!id.is_null()) {
		// The id is checked before it is used to choose the preferences path.
		if(!id.is_string() || !module::is_valid_module_id(id.as_string())) {
			std::cerr << "ERROR IN " << path << ": \"id\" must be a module id (letters, digits, '_' and '-')\n";
			return false;
		}
		std::cerr << "SETTING MODULE PATH FROM " << path << ": " << id.as_string() << std::endl;
		preferences::set_preferences_path_from_module(id.as_string());
	}
	const variant arguments = config["arguments"];
	if(!arguments.is_null()) {
		if(!is_list_of_strings(arguments)) {
			std::cerr << "ERROR IN " << path << ": \"arguments\" must be a list of strings\n";
			return false;
		}
		const std::vector<std::string> added = arguments.as_list_string();
		// Put in front, so what the user typed is read later. Where the last value wins, as in
		// config_path_argument, the user's choice beats the file's.
		args.insert(args.begin(), added.begin(), added.end());
		std::cerr << "ADDING ARGUMENTS FROM " << path << ":" << describe_arguments(added) << std::endl;
	}
	return true;
}

// Switches and options with a separate value must match whole, while the keys need an "=":
// "--set-fps=60" is allowed, "--set-fps" alone is not. For an argument without "=" the key is
// empty and matches no entry.
bool module_argument_allowed(const std::string &arg)
{
	if(in_table(MODULE_SWITCHES, arg) || in_table(MODULE_VALUE_OPTIONS, arg)) {
		return true;
	}
	std::string key, value;
	split_argument(arg, key, value);
	return in_table(MODULE_KEYS, key);
}

module_load_result load_module_and_arguments(const std::string &name, std::vector<std::string> &args)
{
	variant config;
	// The name is checked first and the config is fetched only if it passes, so an invalid name
	// and a module without a config both end as MODULE_MISSING.
	if(!module::is_valid_module_id(name) || (config = module::get_module_config(name)).is_null()) {
		return MODULE_MISSING;
	}
	module::reload(name);
	const variant arguments = config["arguments"];
	if(!arguments.is_null()) {
		if(!is_list_of_strings(arguments)) {
			std::cerr << "ERROR IN MODULE " << name << ": \"arguments\" must be a list of strings\n";
			return MODULE_BAD_ARGUMENTS;
		}
		const std::vector<std::string> added = arguments.as_list_string();
		for(std::size_t i = 0; i != added.size(); ++i) {
			if(!module_argument_allowed(added[i])) {
				// A refused argument is reported and skipped, and the module still loads. Only a
				// list of the wrong type makes the load fail.
				std::cerr << "MODULE " << name << " MAY NOT SET '" << added[i] << "': argument ignored\n";
				continue;
			}
			args.push_back(added[i]);
			// The value of "--width" and its kind is the next argument.
			if(in_table(MODULE_VALUE_OPTIONS, added[i]) && i + 1 != added.size()) {
				args.push_back(added[++i]);
			}
		}
	}
	// Uses the name the module system reports after the reload, not the name passed in. With
	// several modules this runs after each one, so the last call decides the path.
	preferences::set_preferences_path_from_module(module::get_module_name());
	return MODULE_LOADED;
}

bool load_modules(std::vector<std::string> &args)
{
	bool module_given = false;
	// Modules append arguments, which may name further modules.
	for(std::size_t i = 0; i < args.size(); ++i) {
		// The pieces are copies, which matters because loading a module appends to args and may
		// move its strings while value is still in use. The loop reads the size afresh each time
		// for the same reason.
		std::string key, value;
		split_argument(args[i], key, value);
		if(key != "--module") {
			continue;
		}
		module_given = true;
		const module_load_result result = load_module_and_arguments(value, args);
		if(result == MODULE_MISSING) {
			std::cerr << "FAILED TO LOAD MODULE: " << value << "\n";
		}
		// The first module that fails ends the loading. A missing one is reported above, while bad
		// arguments were already reported where they were found.
		if(result != MODULE_LOADED) {
			return false;
		}
	}
	if(!module_given) {
		const module_load_result result = load_module_and_arguments(DEFAULT_MODULE, args);
		if(result == MODULE_MISSING) {
			std::cerr << "FAILED TO LOAD MODULE: " << DEFAULT_MODULE << "\n";
		}
		return result == MODULE_LOADED;
	}
	return true;
}

// Finds the path without applying any other option. The last non-empty "--config-path=" wins, and
// an empty result means none was given.
std::string config_path_argument(const std::vector<std::string> &args)
{
	std::string path;
	for(const std::string &arg : args) {
		std::string key, value;
		split_argument(arg, key, value);
		if(key == "--utility") {
			// Whatever follows the utility belongs to it, just as parse_options hands it the rest
			// of the list.
			break;
		}
		if(key == "--config-path" && !value.empty()) {
			path = value;
		}
	}
	return path;
}

// Settings take effect as they are read, so those ahead of a bad argument or of "--help" stay
// applied when this returns early.
option_result parse_options(const std::vector<std::string> &args, const std::string &program, startup_options &options,
                            std::ostream &usage_out)
{
	for(std::size_t i = 0; i != args.size(); ++i) {
		const std::string &arg = args[i];
		std::string key, value;
		split_argument(arg, key, value);
		const bool has_next = i + 1 != args.size();
		// Already handled by load_modules, and not an error here.
		if(key == "--module") {
			continue;
		}
		// Covers both forms: "--profile=out" stores "out", while the bare word has an empty value
		// and so stores an empty output name.
		if(key == "--profile" || arg == "--profile") {
			options.profile = true;
			options.profile_output = value;
		} else if(key == "--utility") {
			options.utility = value;
			// Takes all remaining arguments unread, so options meant for the program must come
			// before "--utility=".
			options.utility_args.assign(args.begin() + i + 1, args.end());
			break;
		} else if(arg == "--benchmarks") {
			options.run_benchmarks = true;
		} else if(key == "--benchmarks") {
			options.benchmark_names = split(value, ',', REMOVE_EMPTY | STRIP_SPACES);
			options.run_benchmarks = true;
		} else if(arg == "--tests") {
			options.tests_only = true;
		} else if(arg == "--no-tests") {
			options.skip_tests = true;
		} else if((arg == "--width" || arg == "--height") && has_next) {
			int number = 0;
			if(!read_int(args[i + 1], number) || number <= 0) {
				std::cerr << arg << " needs a positive whole number, not '" << args[i + 1] << "'\n";
				return OPTIONS_FAILED;
			}
			if(arg == "--width") {
				preferences::set_actual_screen_width(number);
			} else {
				preferences::set_actual_screen_height(number);
			}
			// Steps over the number, which would otherwise be read as an option of its own.
			++i;
		} else if(arg == "--level" && has_next) {
			options.level_override = args[++i];
		} else if(arg == "--host" && has_next) {
			options.host = args[++i];
		} else if(arg == "--compiled" || arg == "--no-compiled") {
			preferences::set_load_compiled(arg == "--compiled");
		} else if(arg == "--edit") {
			preferences::set_edit_on_start(true);
		} else if(arg == "--help" || arg == "-h") {
			print_usage(usage_out, program);
			return OPTIONS_HELP;
		} else {
			// Anything not matched above is offered to the preferences. False from there means the
			// argument is unknown, while a failed assertion means its value was refused, and
			// either one stops the parsing.
			bool taken = false;
			try {
				// A bad option value is the option's own message, not a crash.
				const assert_recover_scope recover;
				taken = preferences::parse_arg(arg);
			} catch(const validation_failure_exception &) {
				return OPTIONS_FAILED;
			}
			if(!taken) {
				std::cerr << "unrecognized arg: '" << arg << "'\n";
				return OPTIONS_FAILED;
			}
		}
	}
	return OPTIONS_OK;
}

void print_usage(std::ostream &out, const std::string &program)
{
	out << "Usage: " << program << " [OPTIONS]\n\n";
	print_section(out, "User options:\n", USER_OPTIONS);
	out << "\n";
	print_section(out, "Diagnostic options:\n", DIAGNOSTIC_OPTIONS);
	out << "\n";
	print_section(out, "Developer options:\n", DEVELOPER_OPTIONS);
	out << "\n";
	print_section(out, "Other options:\n", OTHER_OPTIONS);
}
} // namespace command_line
