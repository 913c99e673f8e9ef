/*
 * Feeds command-line options to preferences::parse_arg and checks what each one does to the
 * process-wide settings. The first test walks a table in a fixed order and compares a snapshot of
 * the settings from before and after each call. The tests after it read numeric limits back
 * through their getters, and the last one checks the version. The settings outlive a test, so each
 * test that changes them puts values back at its end.
 */
#include "app/preferences.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "support/preferences_dump.hpp"
#include "values/code_editor_settings.hpp"
#include "values/difficulty.hpp"
#include "values/engine_version.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
using preferences_test::changes;
using preferences_test::settings;

// One string holds all three outcomes, so the test can turn a change, a refusal or a caught
// failure into the same form and compare once.
struct option_case {
	const char *arg;
	// What the option changed, as "name=value" of each changed setting;
	// "not taken" when parse_arg refused it, or the start of the assertion
	// message it failed with.
	const char *effect;
	// Part of what it writes to standard error, or "".
	const char *output = "";
	// Starts from an 800 x 600 window and drawing space.
	bool from_800x600 = false;
};

// The options in an order in which each one changes something.
const option_case OPTIONS[] = {
    {"--level-path=levels/", "level_path=levels// level_path_set=1"},
    {"--level-path", "not taken"},
    {"--editor_save_to_user_preferences", "editor_save_to_user_preferences=1"},
    {"--show-hitboxes", "show_debug_hitboxes=1"},
    {"--show-controls", "show_iphone_controls=1"},
    {"--scale", "use_pretty_scaling=1"},
    {"--no-sound", "no_sound=1"},
    {"--no-music", "no_music=1"},
    {"--sound", "no_sound=0"},
    {"--music", "no_music=0"},
    {"--fullscreen", "fullscreen=1"},
    {"--windowed", "fullscreen=0"},
    {"--proportional-resize", "proportional_resize=1 resizable=1"},
    {"--no-resizable", "resizable=0"},
    {"--resizable", "resizable=1"},
    {"--widescreen", "screen=1066x600 in 1066x600 mask -1", "", true},
    {"--potonly", "power_of_two_textures_only=1"},
    {"--textures16", "use_16bpp_textures=1"},
    {"--textures32", "use_16bpp_textures=0"},
    {"--textures32_if_kb_memory_at_least=2147483647", "use_16bpp_textures=1",
     "USING 16bpp TEXTURES BECAUSE SYSTEM HAS "},
    {"--textures32_if_kb_memory_at_least=1", "use_16bpp_textures=0", "USING 32bpp TEXTURES BECAUSE SYSTEM HAS "},
    {"--no-debug", "debug=0"},
    {"--debug", "debug=1"},
    {"--simiphone", "double_scale=0 screen=960x640 in 480x320 mask -2 sim_iphone=1 use_16bpp_textures=1", "", true},
    {"--textures32", "use_16bpp_textures=0"},
    {"--simipad", "control_scheme=ipad_2d screen=1024x768 in 1024x768 mask -1", "", true},
    {"--no-iphone-controls", "no_iphone_controls=1"},
    {"--wvga", "screen=800x480 in 800x480 mask -1", "", true},
    {"--native", "double_scale=0 screen=1600x1200 in 800x600 mask -2", "", true},
    {"--bigscreen", "screen=800x600 in 800x600 mask -2"},
    {"--fps", "show_fps=1"},
    {"--fps=1", "not taken"},
    {"--no-fps", "show_fps=0"},
    {"--set-fps=50", "", "FPS: 50 = 20ms/frame\n"},
    {"--set-fps=40", "frame_time_millis=25", "FPS: 40 = 25ms/frame\n"},
    {"--set-fps", "not taken"},
    {"--set-fps=", "not taken"},
    {"--set-fps=0", "--set-fps needs a positive whole number of frames per second, not '0'"},
    {"--set-fps=-5", "--set-fps needs a positive whole number of frames per second, not '-5'"},
    {"--set-fps=fast", "--set-fps needs a positive whole number of frames per second, not 'fast'"},
    {"--set-fps=99999999999", "--set-fps needs a positive whole number of frames per second, not '99999999999'"},
    {"--config-path=/tmp/prefs",
     "auto_save_file_path=/tmp/prefs/autosave.cfg save_file_path=/tmp/prefs/save.cfg user_data_path=/tmp/prefs/",
     "SET PREFERENCES PATH: /tmp/prefs\n"},
    {"--config-path=", "not taken"},
    {"--no-send-stats", "send_stats=0"},
    {"--send-stats", "send_stats=1"},
    {"--stats-upload-host=127.0.0.1", "stats_upload_host=127.0.0.1"},
    {"--stats-upload-port=5001", "stats_upload_port=5001"},
    {"--stats-download-host=127.0.0.1", "stats_download_host=127.0.0.1"},
    {"--stats-download-port=5002", "stats_download_port=5002"},
    {"--stats-download-host", "not taken"},
    {"--time-travel", "time_travel_enabled=1"},
    {"--no-joystick", "use_joystick=0"},
    {"--joystick", "use_joystick=1"},
    {"--server=example:99/x?y=1", "server_url=|example|99|/x|?y=1"},
    {"--server=http://host", "server_url=http|host|80||"},
    {"--server=", "server_url=||||"},
    {"--server", "not taken"},
    {"--user=bob", "username=bob"},
    {"--pass=hunter2", "password=hunter2"},
    {"--relay", "relay_through_server=1"},
    {"--failing-tests", "run_failing_unit_tests=1"},
    {"--serialize-bad-objects", "serialize_bad_objects=1"},
    {"--autopause", "allow_autopause=1"},
    {"--no-autopause", "allow_autopause=0"},
    {"--difficulty=-1", "force_difficulty=-1"},
    {"--difficulty=hard", "force_difficulty=4"},
    {"--difficulty=0", "force_difficulty=0"},
    {"--difficulty=", "not taken"},
    {"--difficulty=Hard",
     "Unrecognised difficulty value: \"Hard\", please see the file data/difficulty.cfg for a list"},
    {"--difficulty=99999999999", "--difficulty: the number '99999999999' is out of range"},
    {"--tests", "not taken"},
    {"--nonsense=1", "not taken"},
};

// Each row starts from the settings the row before it left. "--sound" reports no_sound=0 only
// because "--no-sound" ran earlier, and "--bigscreen" reports a change only because "--native"
// left a 1600x1200 screen. Moving or removing a row can therefore change what later rows must
// expect.
TEST(PreferencesOptions, EachOptionAndWhatItChanges)
{
	// From the start values, whatever earlier tests of the process set.
	preferences_test::restore_start_values();
	// The names "--difficulty=" is looked up in: "hard" becomes 4, while "Hard" is refused because
	// the lookup minds the case. Numbers such as -1 and 0 are taken without a name.
	load_difficulties(json::parse(R"({"difficulties": [{"text": "casual", "value": 0}, {"text": "hard", "value": 4}]})",
	                              json::JSON_PARSE_PLAIN));
	for(const option_case &t : OPTIONS) {
		// The rows share the same checks, so a failure needs the option's name to be told apart.
		SCOPED_TRACE(t.arg);
		// Rows that compute a screen size need a known start, or their result would hang on the
		// size an earlier row left. From 800 x 600, "--widescreen" keeps the height and gives 600
		// * 16 / 9 = 1066, cut to a whole number.
		if(t.from_800x600) {
			preferences::set_screen_mode(800, 600, 800, 600, -1);
		}
		// Taken after the window is reset, so that the reset itself does not show up as a change
		// made by the option.
		const auto before = settings();
		std::string effect;
		// gtest allows one capture of standard error at a time, so each pass must end its capture
		// before the next one begins.
		testing::internal::CaptureStderr();
		{
			// While this lives, a failed assertion on this thread throws instead of ending the
			// process. It covers the parse alone and is gone before the results are checked.
			const assert_recover_scope recover;
			try {
				// The condition is evaluated first, so the second settings() sees what the option
				// did. A taken option may still change nothing: "--set-fps=50" gives an empty
				// effect because the frame time is 20 ms already.
				effect = preferences::parse_arg(t.arg) ? changes(before, settings()) : "not taken";
			} catch(const validation_failure_exception &e) {
				const std::size_t text = e.msg.find("ASSERTION FAILED: ");
				// Cuts out the text between the 18 characters of "ASSERTION FAILED: " and the
				// final newline. With the marker at 30 in a message of 60 characters, it takes 11
				// characters from position 48, up to 58, and leaves the newline at 59.
				effect = e.msg.substr(text + 18, e.msg.size() - text - 19);
				EXPECT_EQ(changes(before, settings()), "") << "a refused value changes nothing";
			}
		}
		const std::string output = testing::internal::GetCapturedStderr();
		EXPECT_EQ(effect, t.effect);
		// An empty expected output is found in any text, so rows without one do not check what was
		// printed.
		EXPECT_NE(output.find(t.output), std::string::npos) << output;
		// The password never reaches the output.
		EXPECT_EQ(output.find("hunter2"), std::string::npos) << output;
	}
	// Later tests in the process read the same settings, the frame time among them.
	preferences_test::restore_start_values();
}

// The limits on what content and scripts may cost: a malformed number is no
// such option.
TEST(PreferencesOptions, Limits)
{
	// The loop below overwrites all four limits, so the values found here are kept to be put back
	// at the end.
	const size_t value_size = preferences::max_value_size();
	const int64_t time_limit = preferences::evaluation_time_limit_ms();
	const uint64_t file_size = preferences::max_content_file_size();
	const uint64_t body_size = preferences::max_request_body_size();
	// All four limits go into one string, so a row shows both that its option set its own limit
	// and that it left the other three alone.
	const auto limits = [] {
		return std::to_string(preferences::max_value_size()) + " " +
		       std::to_string(preferences::evaluation_time_limit_ms()) + " " +
		       std::to_string(preferences::max_content_file_size()) + " " +
		       std::to_string(preferences::max_request_body_size());
	};
	// The time limit is given in seconds and read in milliseconds, so 5 becomes 5000. Its largest
	// accepted value is 1000000000; one more is refused. Zero is a valid size, while a sign,
	// trailing text, an empty value or a number too large for the type is refused.
	const struct {
		const char *arg;
		const char *limits; // value size, time in ms, file size, request body; "not taken"
	} cases[] = {
	    {"--max-value-size=100", "100 30000 268435456 16777216"},
	    {"--max-value-size=0", "0 30000 268435456 16777216"},
	    {"--evaluation-time-limit=5", "16777216 5000 268435456 16777216"},
	    {"--evaluation-time-limit=1000000000", "16777216 1000000000000 268435456 16777216"},
	    {"--max-file-size=10", "16777216 30000 10 16777216"},
	    {"--max-request-body=1000", "16777216 30000 268435456 1000"},
	    {"--max-value-size=lots", "not taken"},
	    {"--max-value-size=", "not taken"},
	    {"--max-value-size", "not taken"},
	    {"--max-value-size=-1", "not taken"},
	    {"--max-value-size=+5", "not taken"},
	    {"--max-value-size=5=6", "not taken"},
	    {"--max-file-size=99999999999999999999999", "not taken"},
	    {"--evaluation-time-limit=1000000001", "not taken"},
	    {"--evaluation-time-limit=", "not taken"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.arg);
		// Every row starts from the same values, 16777216, 30000, 268435456 and 16777216, so
		// unlike the options table these rows can stand in any order.
		preferences::set_max_value_size(size_t(1) << 24);
		preferences::set_evaluation_time_limit_ms(30000);
		preferences::set_max_content_file_size(uint64_t(256) << 20);
		preferences::set_max_request_body_size(uint64_t(16) << 20);
		const std::string before = limits();
		// Stored first, because the limits must be read only after the option has been parsed.
		const bool taken = preferences::parse_arg(t.arg);
		EXPECT_EQ(taken ? limits() : "not taken", t.limits);
		if(!taken) {
			// A refusal must leave every limit as it was, not just the one the option names.
			EXPECT_EQ(limits(), before);
		}
	}
	preferences::set_max_value_size(value_size);
	preferences::set_evaluation_time_limit_ms(time_limit);
	preferences::set_max_content_file_size(file_size);
	preferences::set_max_request_body_size(body_size);
}

// The limits of play, replies and tile layers: each option sets its own.
TEST(PreferencesOptions, PlayAndContentLimits)
{
	// These values serve twice: they are checked as the defaults and put back at the end. The
	// checks hold only while no earlier test has left one of these limits changed.
	const int64_t handler = preferences::handler_time_limit_ms();
	const uint64_t response = preferences::max_response_size();
	const uint64_t cells = preferences::max_layer_tiles();
	const int64_t request = preferences::request_time_limit_ms();
	const uint64_t package = preferences::max_package_size();
	EXPECT_EQ(60000, request);
	EXPECT_EQ(uint64_t(256) << 20, package);
	EXPECT_EQ(50, handler);
	EXPECT_EQ(uint64_t(64) << 20, response);
	EXPECT_EQ(uint64_t(1) << 20, cells);
	// The units differ between options: the handler's limit is given in milliseconds, so 20 stays
	// 20, while the request's is given in seconds, so 5 reads back as 5000.
	EXPECT_TRUE(preferences::parse_arg("--handler-time-limit=20"));
	EXPECT_TRUE(preferences::parse_arg("--max-response-size=1000"));
	EXPECT_TRUE(preferences::parse_arg("--max-layer-tiles=77"));
	EXPECT_TRUE(preferences::parse_arg("--request-time-limit=5"));
	EXPECT_TRUE(preferences::parse_arg("--max-package-size=4096"));
	// Parsed after the valid value, so the 20 read next also shows that a refused number does not
	// disturb the limit already set.
	EXPECT_FALSE(preferences::parse_arg("--handler-time-limit=lots"));
	EXPECT_EQ(20, preferences::handler_time_limit_ms());
	EXPECT_EQ(1000u, preferences::max_response_size());
	EXPECT_EQ(77u, preferences::max_layer_tiles());
	EXPECT_EQ(5000, preferences::request_time_limit_ms());
	EXPECT_EQ(4096u, preferences::max_package_size());
	preferences::set_request_time_limit_ms(request);
	preferences::set_max_package_size(package);
	preferences::set_handler_time_limit_ms(handler);
	preferences::set_max_response_size(response);
	preferences::set_max_layer_tiles(cells);
}

// The cycle's budget is half the frame's length until set, leaving the
// other half to the frame's drawing; turn-based games have a limit of their
// own.
TEST(PreferencesOptions, CycleAndTurnBasedLimits)
{
	const int frame = preferences::frame_time_millis();
	EXPECT_EQ(frame / 2, preferences::cycle_time_limit_ms());
	EXPECT_EQ(100, preferences::tbs_handler_time_limit_ms());
	// With no budget of its own set, the cycle follows the frame time at once: 33 / 2 is 16 in
	// whole numbers.
	preferences::set_frame_time_millis(33);
	EXPECT_EQ(16, preferences::cycle_time_limit_ms());
	// Zero counts as a budget that was set, not as a missing one, so the getter returns 0 and no
	// longer half the frame.
	EXPECT_TRUE(preferences::parse_arg("--cycle-time-limit=0"));
	EXPECT_TRUE(preferences::parse_arg("--tbs-handler-time-limit=250"));
	EXPECT_FALSE(preferences::parse_arg("--cycle-time-limit=-5"));
	EXPECT_EQ(0, preferences::cycle_time_limit_ms());
	EXPECT_EQ(250, preferences::tbs_handler_time_limit_ms());
	// A negative budget means "not set" to the setter, though the option refuses one. This brings
	// back the half-frame rule, which the last check confirms once the frame time is restored.
	preferences::set_cycle_time_limit_ms(-1);
	preferences::set_tbs_handler_time_limit_ms(100);
	preferences::set_frame_time_millis(frame);
	EXPECT_EQ(frame / 2, preferences::cycle_time_limit_ms());
}

TEST(PreferencesOptions, Version)
{
	EXPECT_EQ(preferences::version(), "1.2");
	EXPECT_TRUE(preferences::version_decimal().is_decimal());
	// The decimal is held in millionths, so 1.2 is 1200000.
	EXPECT_EQ(preferences::version_decimal().as_decimal().value(), 1200000);
	EXPECT_TRUE(preferences::code_editor_settings().is_null());
}
} // namespace
