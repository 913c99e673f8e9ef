/*
 * Checks how start-up arguments are gathered and acted on: raw argv is reduced to a list, a master
 * config and the loaded modules add to that list, and the parser turns it into options,
 * preferences, help text or an error. Most tests are tables whose rows pair an input with its
 * exact result or a piece of stderr. The preferences, the module list and the working directory
 * belong to the whole process, so two fixtures save them and put them back around each test. A
 * stderr capture has to be ended before the next begins, because GoogleTest allows one at a time.
 */
#include "app/command_line.hpp"
#include "app/preferences.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "support/system_tools.hpp"

namespace
{
using strings = std::vector<std::string>;

// The flag is dropped only together with a "YES" directly after it. With "--a" in between, or with
// "YES" in front, both words stay. The program name is left out in every row, so {"prog"} gives an
// empty list.
TEST(CommandLine, TheLauncherPairIsDroppedWhereverItStands)
{
	const struct {
		strings argv;
		strings expected;
	} cases[] = {
	    {{"prog", "-NSDocumentRevisionsDebugMode", "YES", "--tests"}, {"--tests"}},
	    {{"prog", "--a", "-NSDocumentRevisionsDebugMode", "YES"}, {"--a"}},
	    {{"prog", "-NSDocumentRevisionsDebugMode", "--a", "YES"}, {"-NSDocumentRevisionsDebugMode", "--a", "YES"}},
	    {{"prog", "YES", "-NSDocumentRevisionsDebugMode"}, {"YES", "-NSDocumentRevisionsDebugMode"}},
	    {{"prog"}, {}},
	};
	for(const auto &c : cases) {
		// The pointers borrow the strings of the table row, which outlives the call. No null
		// pointer ends this array, unlike main's argv, so collect_arguments has to go by the
		// count.
		std::vector<const char *> argv;
		for(const std::string &a : c.argv) {
			argv.push_back(a.c_str());
		}
		EXPECT_EQ(command_line::collect_arguments(static_cast<int>(argv.size()), argv.data()), c.expected);
	}
}

// main's options from a fresh set; the screen size is put back afterwards.
class Options : public ::testing::Test
{
protected:
	void TearDown() override
	{
		preferences::set_actual_screen_width(width_);
		preferences::set_actual_screen_height(height_);
		preferences::set_load_compiled(compiled_);
		preferences::set_edit_on_start(edit_);
	}
	// Clears the options and the usage text so that nothing carries over from the previous call,
	// and keeps stderr in errors_ for the caller. Preferences set by the parse are not reset here;
	// a test that parses repeatedly must do that itself.
	command_line::option_result parse(const strings &args)
	{
		options_ = command_line::startup_options();
		usage_.str("");
		testing::internal::CaptureStderr();
		const command_line::option_result result = command_line::parse_options(args, "prog", options_, usage_);
		errors_ = testing::internal::GetCapturedStderr();
		return result;
	}

	// Read while the fixture is constructed, before the test body can change anything. GoogleTest
	// builds a new fixture for each test, so TearDown restores the values from just before that
	// test.
	const int width_ = preferences::actual_screen_width(), height_ = preferences::actual_screen_height();
	const bool compiled_ = preferences::load_compiled(), edit_ = preferences::edit_on_start();
	command_line::startup_options options_;
	std::ostringstream usage_;
	std::string errors_;
};

// Each accepted row is turned back into one string of everything that was set, so a row also fails
// when an option sets something besides its own field.
TEST_F(Options, EachOptionAsOneTable)
{
	using command_line::OPTIONS_FAILED;
	using command_line::OPTIONS_HELP;
	using command_line::OPTIONS_OK;
	const struct {
		strings args;
		command_line::option_result result;
		// What the options chose, as "field=value ..." of those set.
		const char *chosen;
		// A piece that stderr must contain. An empty one is found in any output, so those rows do
		// not demand silence. A lone "--width" is reported as unrecognized, while a value such as
		// "wide" or "0" gets the message about whole numbers.
		const char *message;
	} cases[] = {
	    {{"--tests"}, OPTIONS_OK, "tests", ""},
	    {{"--no-tests"}, OPTIONS_OK, "no-tests", ""},
	    {{"--tests", "--no-tests"}, OPTIONS_OK, "tests no-tests", ""},
	    {{"--benchmarks"}, OPTIONS_OK, "benchmarks()", ""},
	    {{"--benchmarks=a, b,,c"}, OPTIONS_OK, "benchmarks(a,b,c)", ""},
	    {{"--utility=u", "--x", "--help"}, OPTIONS_OK, "utility=u(--x,--help)", ""},
	    // An empty name still takes the arguments after it away.
	    {{"--utility=", "--bogus"}, OPTIONS_OK, "utility=(--bogus)", ""},
	    {{"--module=m", "--profile"}, OPTIONS_OK, "profile=", ""},
	    {{"--profile=out.txt"}, OPTIONS_OK, "profile=out.txt", ""},
	    {{"--level", "x.cfg", "--host", "h"}, OPTIONS_OK, "level=x.cfg host=h", ""},
	    {{"--width", "1024", "--height", "700"}, OPTIONS_OK, "size=1024x700", ""},
	    {{"--width"}, OPTIONS_FAILED, "", "unrecognized arg: '--width'"},
	    {{"--width=1024"}, OPTIONS_FAILED, "", "unrecognized arg: '--width=1024'"},
	    {{"--width", "wide"}, OPTIONS_FAILED, "", "--width needs a positive whole number, not 'wide'"},
	    {{"--height", "0"}, OPTIONS_FAILED, "", "--height needs a positive whole number, not '0'"},
	    {{"--width", "12x"}, OPTIONS_FAILED, "", "not '12x'"},
	    {{"--level"}, OPTIONS_FAILED, "", "unrecognized arg: '--level'"},
	    {{"--module"}, OPTIONS_FAILED, "", "unrecognized arg: '--module'"},
	    {{"--bogus"}, OPTIONS_FAILED, "", "unrecognized arg: '--bogus'"},
	    {{"--compiled", "--edit"}, OPTIONS_OK, "compiled edit", ""},
	    {{"--no-sound", "-h", "--bogus"}, OPTIONS_HELP, "", ""},
	    {{"--help"}, OPTIONS_HELP, "", ""},
	};
	for(const auto &c : cases) {
		// Preferences outlive a row. Without this reset the 1024x700 row would still add a size to
		// the later "--compiled --edit" row. 800x600 is also the baseline below: a size is listed
		// only when it differs from it.
		preferences::set_actual_screen_width(800);
		preferences::set_actual_screen_height(600);
		preferences::set_load_compiled(false);
		preferences::set_edit_on_start(false);
		const std::string label = ::testing::PrintToString(c.args);
		EXPECT_EQ(parse(c.args), c.result) << label;
		EXPECT_NE(errors_.find(c.message), std::string::npos) << label << ": " << errors_;
		// "-h" ends the parse before "--bogus" is reached, so that row gives help and not a
		// failure. The 22 characters compared are the whole first usage line, newline included.
		if(c.result == OPTIONS_HELP) {
			EXPECT_EQ(usage_.str().compare(0, 22, "Usage: prog [OPTIONS]\n"), 0) << label;
		}
		// For failed and help rows the chosen column is not compared, so its empty text says
		// nothing about what was set before the parse stopped.
		if(c.result != OPTIONS_OK) {
			continue;
		}
		std::string chosen;
		// Joins the parts with single spaces. Their order is that of the checks below, not of the
		// arguments, and the table's strings must follow it.
		const auto add = [&chosen](const std::string &s) { chosen += (chosen.empty() ? "" : " ") + s; };
		if(options_.tests_only)
			add("tests");
		if(options_.skip_tests)
			add("no-tests");
		// Joining with bare commas makes the clean-up visible: "a, b,,c" has to come out as
		// "a,b,c", with the space trimmed and the empty entry gone. A kept empty entry would show
		// as a double comma.
		if(options_.run_benchmarks) {
			std::string names;
			for(const std::string &n : options_.benchmark_names)
				names += (names.empty() ? "" : ",") + n;
			add("benchmarks(" + names + ")");
		}
		// Testing both fields covers "--utility=", where the name is empty but "--bogus" was still
		// taken. Everything after the utility belongs to it, which is why "--help" ends up in its
		// list and does not ask for help.
		if(!options_.utility.empty() || !options_.utility_args.empty()) {
			std::string list;
			for(const std::string &a : options_.utility_args)
				list += (list.empty() ? "" : ",") + a;
			add("utility=" + options_.utility + "(" + list + ")");
		}
		// The flag is separate from the output name: a plain "--profile" sets the flag with no
		// name and shows as "profile=".
		if(options_.profile)
			add("profile=" + options_.profile_output);
		if(!options_.level_override.empty())
			add("level=" + options_.level_override);
		if(!options_.host.empty())
			add("host=" + options_.host);
		if(preferences::actual_screen_width() != 800 || preferences::actual_screen_height() != 600) {
			add("size=" + std::to_string(preferences::actual_screen_width()) + "x" +
			    std::to_string(preferences::actual_screen_height()));
		}
		if(preferences::load_compiled())
			add("compiled");
		if(preferences::edit_on_start())
			add("edit");
		EXPECT_EQ(chosen, c.chosen) << label;
	}
}

TEST_F(Options, UsageTextLaysOutEntriesAndContinuations)
{
	std::ostringstream out;
	command_line::print_usage(out, "./tarnwick");
	const std::string text = out.str();
	// Descriptions start after 31 columns and their wrapped lines after 33, so a continuation is
	// indented two further than the text it continues.
	const std::string pad33(33, ' ');
	const std::string head =
	    "Usage: ./tarnwick [OPTIONS]\n\nUser options:\n      --config-path=PATH       sets the path to the user";
	EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
	// Each piece spans a line break, which pins both where a description wraps and which heading
	// follows the last entry of a section.
	for(const std::string &piece : std::vector<std::string>{
	        "      --height NUM             sets the game window height to which contents\n" + pad33 + "are scaled\n",
	        "      --wvga                   sets the display size to 800x480\n\nDiagnostic options:\n",
	        "      --textures32             use 32 bpp textures (default on PC/Mac)\n\nDeveloper options:\n",
	        "hacking on the engine to optimize the speed\n" + pad33 + "of these\n",
	    }) {
		EXPECT_NE(text.find(piece), std::string::npos) << piece;
	}
	EXPECT_NE(text.find(pad33 + "with the specified arguments\n\nOther options:\n"), std::string::npos);
}

// Every option the command line takes is in the help text: main's own and
// every one the preferences take ("--[no-]x" stands for "--x" and "--no-x").
TEST_F(Options, UsageTextNamesEveryOption)
{
	std::ostringstream out;
	command_line::print_usage(out, "./tarnwick");
	const std::string text = out.str();
	// Looks for the name as written and in its combined form: "--no-sound" loses five characters
	// and "--tests" two, giving "--[no-]sound" and "--[no-]tests".
	const auto listed = [&text](const std::string &name) {
		const bool negative = name.compare(0, 5, "--no-") == 0;
		for(const std::string &form : {name, "--[no-]" + name.substr(negative ? 5 : 2)}) {
			// The six spaces tie a hit to an indented entry rather than a mention inside a
			// sentence. The search goes on after a rejected hit, because a longer option may come
			// first.
			for(std::size_t at = text.find("      " + form); at != std::string::npos;
			    at = text.find("      " + form, at + 1)) {
				// The name has to end here, or "--level" would be satisfied by "--level-path". If
				// the hit ends the text, the index equals its size and yields a null character,
				// which is not accepted.
				const char next = text[at + 6 + form.size()];
				if(next == ' ' || next == '=' || next == '[' || next == ',' || next == '\n') {
					return true;
				}
			}
		}
		return false;
	};
	// Options known to the preferences are picked up automatically, so a new one without help text
	// fails here. Those in the list below are kept by hand, and a new option of that kind must be
	// added to it.
	std::vector<std::string> names = preferences::option_names();
	for(const char *own : {"--module", "--profile", "--utility", "--benchmarks", "--tests", "--no-tests", "--width",
	                       "--height", "--level", "--host", "--compiled", "--no-compiled", "--edit", "--help"}) {
		names.push_back(own);
	}
	for(const std::string &name : names) {
		EXPECT_TRUE(listed(name)) << name << " is not in the help text";
	}
}

// The match includes the equals sign: "--password=x" begins like "--pass" but is printed
// unchanged. A space precedes each argument, the first one too.
TEST(CommandLine, DescriptionsMaskLogins)
{
	EXPECT_EQ(command_line::describe_arguments({"--no-sound", "--user=me", "--pass=secret", "--password=x"}),
	          " --no-sound --user=**** --pass=**** --password=x");
}

TEST(CommandLine, ConfigPathIsTheLastOneBeforeAUtility)
{
	// The later of two paths wins. In the last case the path stands after "--utility=u", so it
	// belongs to the utility and is not found.
	EXPECT_EQ(command_line::config_path_argument({"--config-path=a", "--x", "--config-path=b"}), "b");
	EXPECT_EQ(command_line::config_path_argument({"--config-path=", "--config-path"}), "");
	EXPECT_EQ(command_line::config_path_argument({"--utility=u", "--config-path=a"}), "");
}

// A shared beginning does not decide the matter: "--level" is allowed while "--level-path=/etc" is
// refused. "--profile" is refused with and without a value.
TEST(CommandLine, ModulesMayPassDisplayAndGameplayOptionsOnly)
{
	for(const char *allowed : {"--fullscreen", "--no-sound", "--width", "--level", "--set-fps=30", "--difficulty=hard",
	                           "--widescreen", "--no-joystick"}) {
		EXPECT_TRUE(command_line::module_argument_allowed(allowed)) << allowed;
	}
	for(const char *refused :
	    {"--utility=sign_game_data", "--config-path=/tmp", "--profile", "--profile=x", "--server=http://x", "--user=a",
	     "--pass=b", "--host", "--send-stats", "--module=other", "--tests", "--level-path=/etc"}) {
		EXPECT_FALSE(command_line::module_argument_allowed(refused)) << refused;
	}
}

// Runs in a fresh directory with a "modules/" folder and only the core
// module loaded; the preferences directory is put back.
class StartupFiles : public ::testing::Test
{
protected:
	// The old directory must be read before the change, since TearDown returns to it. A fatal
	// failure here skips the test body, but TearDown still runs. Afterwards the relative paths in
	// the tests resolve inside dir_.
	void SetUp() override
	{
		char cwd[4096];
		GTEST_ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
		old_cwd_ = cwd;
		GTEST_ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
		module::loaded_modules().assign(1, module::core_module());
	}
	// Runs before the members are destroyed, so the process has already left the temporary
	// directory when dir_ goes away.
	void TearDown() override
	{
		module::loaded_modules().assign(1, module::core_module());
		preferences::set_user_data_path(old_user_data_);
		GTEST_ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
	}
	void file(const std::string &path, const std::string &text) { EXPECT_TRUE(sys::write_file(path, text)) << path; }
	// The extra text is spliced in right after the version, so it has to begin with its own comma,
	// as in ", arguments: [...]".
	void make_module(const std::string &name, const std::string &extra = "")
	{
		file("modules/" + name + "/module.cfg", "{id: '" + name + "', min_engine_version: 1.0" + extra + "}");
	}

	test_support::temp_dir dir_;
	std::string old_cwd_;
	const std::string old_user_data_ = preferences::user_data_path();
};

TEST_F(StartupFiles, MasterConfigGoesInFrontAndMasksLogins)
{
	strings args{"--no-sound"};
	// The file does not exist yet. That counts as success and leaves the arguments as they were.
	EXPECT_TRUE(command_line::apply_master_config("master-config.cfg", args));
	EXPECT_EQ(args, strings{"--no-sound"});

	file("master-config.cfg", "{id: 'mygame', arguments: ['--sound', '--user=me', '--pass=secret']}");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(command_line::apply_master_config("master-config.cfg", args));
	const std::string out = testing::internal::GetCapturedStderr();
	// The file's arguments go in front, so those typed by the user are parsed after them. The list
	// keeps the real login values; only the log line below has them masked.
	EXPECT_EQ(args, (strings{"--sound", "--user=me", "--pass=secret", "--no-sound"}));
	EXPECT_NE(out.find("LOADING CONFIGURATION FROM master-config.cfg\n"), std::string::npos) << out;
	EXPECT_NE(out.find("SETTING MODULE PATH FROM master-config.cfg: mygame\n"), std::string::npos) << out;
	EXPECT_NE(out.find("ADDING ARGUMENTS FROM master-config.cfg: --sound --user=**** --pass=****\n"), std::string::npos)
	    << out;
	EXPECT_EQ(out.find("secret"), std::string::npos) << out;
	EXPECT_EQ(preferences::user_data_path(), "~/.mygame/");

	// Not a map: ignored. Unparsable or of the wrong kinds: refused.
	const struct {
		const char *text;
		bool ok;
		const char *message;
	} cases[] = {
	    {"['--fullscreen']", true, ""},
	    {"{arguments: ['--a'", false, "ERROR PARSING master-config.cfg: "},
	    {"{arguments: '--fullscreen'}", false, "\"arguments\" must be a list of strings"},
	    {"{arguments: ['--a', 3]}", false, "\"arguments\" must be a list of strings"},
	    {"{id: '../../etc'}", false, "\"id\" must be a module id"},
	    {"{id: 5}", false, "\"id\" must be a module id"},
	};
	for(const auto &c : cases) {
		file("master-config.cfg", c.text);
		strings unchanged{"--x"};
		testing::internal::CaptureStderr();
		EXPECT_EQ(command_line::apply_master_config("master-config.cfg", unchanged), c.ok) << c.text;
		const std::string err = testing::internal::GetCapturedStderr();
		// A refused file must add nothing, even when a valid entry comes first: ['--a', 3] may not
		// leave "--a" behind. Ids are checked because they become part of the user data path, as
		// "mygame" became "~/.mygame/".
		EXPECT_EQ(unchanged, strings{"--x"}) << c.text;
		EXPECT_NE(err.find(c.message), std::string::npos) << c.text << ": " << err;
	}
}

TEST_F(StartupFiles, ModulesAppendTheirAllowedArgumentsAndNameTheDirectory)
{
	make_module("tarnwick", ", arguments: ['--fullscreen', '--width', '1024', '--utility=sign_game_data', "
	                        "'--config-path=/tmp/x', '--host', 'evil.example', '--module=extra']");
	// This module exists, so "--module=extra" could be loaded if it were followed. The module name
	// staying "tarnwick" below shows that it was not.
	make_module("extra");
	strings args{"--no-sound"};
	testing::internal::CaptureStderr();
	EXPECT_TRUE(command_line::load_modules(args));
	const std::string out = testing::internal::GetCapturedStderr();
	// Module arguments go to the end, unlike those of the master config. "1024" stays with its
	// "--width", whereas the value after the refused "--host" is refused and reported as well.
	EXPECT_EQ(args, (strings{"--no-sound", "--fullscreen", "--width", "1024"}));
	for(const char *refused :
	    {"'--utility=sign_game_data'", "'--config-path=/tmp/x'", "'--host'", "'evil.example'", "'--module=extra'"}) {
		EXPECT_NE(out.find(std::string("MODULE tarnwick MAY NOT SET ") + refused), std::string::npos) << refused;
	}
	EXPECT_EQ(module::get_module_name(), "tarnwick");
	EXPECT_EQ(preferences::user_data_path(), "~/.tarnwick/");

	// Named modules are loaded in turn, the default one only without any.
	args = {"--module=extra"};
	testing::internal::CaptureStderr();
	// The test does not reset the module list after the first load, so "extra" has to supply the
	// name and the directory even though "tarnwick" was loaded before it.
	EXPECT_TRUE(command_line::load_modules(args));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(module::get_module_name(), "extra");
	EXPECT_EQ(preferences::user_data_path(), "~/.extra/");
}

TEST_F(StartupFiles, MissingAndMalformedModulesStopStartUp)
{
	// This module can be found and read, but its arguments are a single string. It gets a message
	// of its own, distinct from the one for modules that fail to load. No "tarnwick" folder is
	// made, so the default fails in the first row.
	make_module("listless", ", arguments: '--fullscreen'");
	const struct {
		strings args;
		const char *message;
	} cases[] = {
	    {{}, "FAILED TO LOAD MODULE: tarnwick\n"},
	    {{"--module=nowhere"}, "FAILED TO LOAD MODULE: nowhere\n"},
	    {{"--module=../up"}, "FAILED TO LOAD MODULE: ../up\n"},
	    {{"--module=listless"}, "ERROR IN MODULE listless: \"arguments\" must be a list of strings\n"},
	};
	for(const auto &c : cases) {
		// load_modules appends to the list it is given, so it needs a copy of the constant row.
		strings args = c.args;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(command_line::load_modules(args));
		const std::string out = testing::internal::GetCapturedStderr();
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
	}
}
} // namespace
