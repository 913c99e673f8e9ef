/*
 * Checks the preferences of the process: start values, screen sizes, url parsing, and the folders
 * for saves, user data and downloaded modules. Many tests change a setting and compare text,
 * either one entry of settings() or the differences that changes() finds between two snapshots.
 * Settings outlive the test that made them, so the tests that move folders begin and end with
 * restore_start_values, and the start values themselves are read in a separate process. Tests that
 * expand "~" also replace HOME, which the whole process shares.
 */
#include "core/preferences.hpp"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "support/preferences_dump.hpp"

namespace
{
using preferences_test::changes;
using preferences_test::settings;

// Other tests of this program change settings: the start values are read
// in a fresh run of it.
TEST(PreferencesDeathTest, StartValues)
{
	// This style runs the program again for the child. The other style only forks, and the child
	// would inherit settings changed by earlier tests.
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	EXPECT_EXIT(
	    {
		    const std::string got = preferences_test::text_of(settings());
		    const std::string expected = "allow_autopause=0\n"
		                                 "auto_save_file_path=~/.tarnwick/autosave.cfg\n"
		                                 "control_scheme=iphone_2d\n"
		                                 "debug=1\n"
		                                 "double_scale=1\n"
		                                 "edit_on_start=0\n"
		                                 "editor_save_to_user_preferences=0\n"
		                                 "force_difficulty=INT_MIN\n"
		                                 "frame_time_millis=20\n"
		                                 "fullscreen=0\n"
		                                 "level_path=data/level/\n"
		                                 "level_path_set=0\n"
		                                 "load_compiled=0\n"
		                                 "no_iphone_controls=0\n"
		                                 "no_music=0\n"
		                                 "no_sound=0\n"
		                                 "password=\n"
		                                 "power_of_two_textures_only=0\n"
		                                 "proportional_resize=0\n"
		                                 "relay_through_server=0\n"
		                                 "resizable=0\n"
		                                 "reverse_ab=0\n"
		                                 "run_failing_unit_tests=0\n"
		                                 "save_file_path=~/.tarnwick/save.cfg\n"
		                                 "screen=800x600 in 800x600 mask -1\n"
		                                 "screen_rotated=0\n"
		                                 "send_stats=1\n"
		                                 "serialize_bad_objects=0\n"
		                                 "server_url=http|localhost|23457||\n"
		                                 "show_debug_hitboxes=0\n"
		                                 "show_fps=0\n"
		                                 "show_iphone_controls=0\n"
		                                 "sim_iphone=0\n"
		                                 "stats_download_host=\n"
		                                 "stats_download_port=80\n"
		                                 "stats_upload_host=\n"
		                                 "stats_upload_port=5000\n"
		                                 "time_travel_enabled=0\n"
		                                 "use_16bpp_textures=0\n"
		                                 "use_joystick=1\n"
		                                 "use_pretty_scaling=0\n"
		                                 "user_data_path=~/.tarnwick/\n"
		                                 "username=\n";
		    if(got != expected) {
			    // The child reports through its exit code, since an EXPECT failing there would not
			    // reach the parent. The text on stderr is shown when the exit code is not the
			    // expected 0.
			    std::cerr << "START VALUES:\n" << got;
			    std::exit(1);
		    }
		    std::exit(0);
	    },
	    testing::ExitedWithCode(0), "");
}

TEST(Preferences, DlcPath)
{
	EXPECT_EQ(preferences::dlc_path().find("~"), std::string::npos);
	const std::string dlc = preferences::dlc_path();
	// 15 is the length of "/.tarnwick//dlc". The doubled slash comes from a folder that ends in a
	// slash and an added "/dlc"; comparing only the end keeps the test free of the actual home
	// folder.
	EXPECT_EQ(dlc.substr(dlc.size() - 15), "/.tarnwick//dlc");
}

TEST(Preferences, ScreenSizesAndTheDrawMask)
{
	using namespace preferences;
	// Each expected text reads: virtual size, window size, draw mask. In the widescreen case 600 x
	// 16 / 9 is 1066.67, and the fraction is dropped.
	const struct {
		const char *what;
		std::function<void()> run;
		const char *screen;
	} cases[] = {
	    {"a wider virtual screen makes the mask -2", [] { set_virtual_screen_width(1000); },
	     "1000x600 in 800x600 mask -2"},
	    {"the virtual height leaves the mask", [] { set_virtual_screen_height(5000); }, "800x5000 in 800x600 mask -1"},
	    {"a narrower window makes the mask -2", [] { set_actual_screen_width(640); }, "800x600 in 640x600 mask -2"},
	    {"widescreen from 800 x 600", [] { set_widescreen(); }, "1066x600 in 1066x600 mask -1"},
	    {"an override scope draws at window size and restores",
	     [] {
		     set_actual_screen_width(640);
		     set_actual_screen_height(480);
		     // While a scope is open, the virtual size reads as the window size.
		     const screen_dimension_override_scope outer;
		     EXPECT_EQ(virtual_screen_width(), 640);
		     EXPECT_EQ(virtual_screen_height(), 480);
		     const screen_dimension_override_scope inner;
		     // Changed after the inner scope opened: the virtual size follows the window and is
		     // not a copy taken at the start. Both scopes end with the lambda, before the settings
		     // are compared.
		     set_actual_screen_width(1024);
		     set_actual_screen_height(700);
		     EXPECT_EQ(virtual_screen_width(), 1024);
		     EXPECT_EQ(virtual_screen_height(), 700);
	     },
	     // The virtual size is back; the mask keeps its last value.
	     "800x600 in 1024x700 mask -1"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		// Every case starts from equal sizes and mask -1, so none depends on the one before.
		set_screen_mode(800, 600, 800, 600, -1);
		t.run();
		EXPECT_EQ(settings().at("screen"), t.screen);
	}
	set_screen_mode(800, 600, 800, 600, -1);
}

TEST(Preferences, ParseUrl)
{
	const struct {
		const char *url;
		const char *parts; // protocol|host|port|path|query
	} cases[] = {
	    {"", "||||"},
	    {"example:99/x?y=1", "|example|99|/x|?y=1"},
	    {"http://example.com/a/b", "http|example.com|80|/a/b|"},
	    {"http://example.com:8080?q", "http|example.com|8080||?q"},
	    {"https://h:1/p", "https|h|1|/p|"},
	    // The "?" comes before the first "/": no backwards path, and the host
	    // stops at the query.
	    {"host?a=/b", "|host|80||?a=/b"},
	    {"http://h:5?x/y", "http|h|5||?x/y"},
	    // Too short to hold "://" and a host: a host, an empty port.
	    {"a://", "|a||//|"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.url);
		const preferences::url_info u = preferences::parse_url(t.url);
		EXPECT_EQ(u.protocol + "|" + u.host + "|" + u.port + "|" + u.path + "|" + u.query, t.parts);
	}
}

TEST(Preferences, PreferencesDirectoryAndSaveFiles)
{
	// From the start values, whatever earlier tests of the process set.
	preferences_test::restore_start_values();
	using namespace preferences;
	const auto before = settings();
	// One call moves all three paths and adds the missing final slash. Comparing snapshots also
	// shows that no other setting in the dump changed.
	set_preferences_path("/tmp/prefs");
	EXPECT_EQ(changes(before, settings()), "auto_save_file_path=/tmp/prefs/autosave.cfg "
	                                       "save_file_path=/tmp/prefs/save.cfg user_data_path=/tmp/prefs/");
	// Replaces the file name only; the folder stays.
	set_save_file_name("slot2.cfg");
	EXPECT_EQ(settings().at("save_file_path"), "/tmp/prefs/slot2.cfg");
	// Moving the folder also resets the save file's name from slot2.cfg to save.cfg. The "~" is
	// stored as it is, to be expanded later.
	set_preferences_path_from_module("my_game-2");
	EXPECT_EQ(settings().at("user_data_path"), "~/.my_game-2/");
	EXPECT_EQ(settings().at("save_file_path"), "~/.my_game-2/save.cfg");

	// An id that would name another folder is refused and changes nothing.
	for(const char *id : {"", "../x", "a/b", "a b", ".hidden", "~"}) {
		SCOPED_TRACE(id);
		const auto unchanged = settings();
		// Lets the failed check arrive as an exception that the test can catch.
		const assert_recover_scope recover;
		try {
			set_preferences_path_from_module(id);
			ADD_FAILURE() << "accepted";
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find("Invalid id for the preferences directory: '" + std::string(id) +
			                     "': use only letters, digits, '_' and '-'"),
			          std::string::npos)
			    << e.msg;
		}
		EXPECT_EQ(changes(unchanged, settings()), "");
	}
	preferences_test::restore_start_values();
}

TEST(Preferences, ExpandPath)
{
	// From the start values, whatever earlier tests of the process set.
	preferences_test::restore_start_values();
	const char *saved = std::getenv("HOME");
	// Copied because setenv may invalidate the text that getenv returned. After that the pointer
	// only tells whether HOME was set.
	const std::string saved_home = saved ? saved : "";
	// With HOME unset, the expected home comes from the user database; if that has none either,
	// the path keeps its "~".
	const passwd *entry = getpwuid(getuid());
	const std::string database_home = entry && entry->pw_dir ? entry->pw_dir : "";
	// Only a leading "~" is expanded, so "data/~level" stays as it is.
	const struct {
		const char *home; // null: unset
		const char *path;
		std::string expanded;
	} cases[] = {
	    {"/home/x", "~/.tarnwick/", "/home/x/.tarnwick/"},
	    {"/home/x", "~", "/home/x"},
	    {"/home/x", "data/~level", "data/~level"},
	    {"/home/x", "", ""},
	    {nullptr, "~/.tarnwick/", database_home.empty() ? "~/.tarnwick/" : database_home + "/.tarnwick/"},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.path);
		if(t.home) {
			setenv("HOME", t.home, 1);
		} else {
			unsetenv("HOME");
		}
		std::string path = t.path;
		preferences::expand_path(path);
		EXPECT_EQ(path, t.expanded);
	}
	if(saved) {
		setenv("HOME", saved_home.c_str(), 1);
	}

	setenv("HOME", "/home/y", 1);
	// The stored paths still start with "~" here; expand_data_paths rewrites these three and
	// leaves the other settings alone.
	const auto before = settings();
	preferences::expand_data_paths();
	EXPECT_EQ(changes(before, settings()),
	          "auto_save_file_path=/home/y/.tarnwick/autosave.cfg "
	          "save_file_path=/home/y/.tarnwick/save.cfg user_data_path=/home/y/.tarnwick/");
	EXPECT_EQ(preferences::dlc_path(), "/home/y/.tarnwick//dlc");
	if(saved) {
		setenv("HOME", saved_home.c_str(), 1);
	}
	preferences_test::restore_start_values();
}

TEST(Preferences, ConfigPathHoldsTheDownloadedModules)
{
	// From the start values, whatever earlier tests of the process set.
	preferences_test::restore_start_values();
	const char *home = std::getenv("HOME");
	const std::string saved_home = home ? home : "";
	setenv("HOME", "/home/y", 1);
	// The cases run in order on the same state, and the last one needs the folder set by the
	// third. "/dlc" is added to whatever was given: "/srv/cfg" gives a single slash, while
	// "~/other/" gives "/home/y/other/" and then a doubled one.
	const struct {
		const char *config_path;
		const char *dlc;
	} cases[] = {
	    {"", "/home/y/.tarnwick//dlc"},
	    {"/srv/cfg", "/srv/cfg/dlc"},
	    {"~/other/", "/home/y/other//dlc"},
	    // An empty path keeps the folder given before.
	    {"", "/home/y/other//dlc"},
	};
	for(const auto &c : cases) {
		preferences::set_config_path_for_downloads(c.config_path);
		EXPECT_EQ(preferences::dlc_path(), c.dlc) << c.config_path;
	}
	// A module's own preferences directory does not move the downloads.
	preferences::set_preferences_path_from_module("somegame");
	EXPECT_EQ(preferences::dlc_path(), "/home/y/other//dlc");
	// An empty path would keep /home/y/other/, so the folder has to be named to put it back.
	preferences::set_config_path_for_downloads("~/.tarnwick/");
	setenv("HOME", saved_home.c_str(), 1);
	preferences_test::restore_start_values();
}

TEST(Preferences, UniqueUserIdIsMadeOnce)
{
	// The value is not known beforehand, so only its staying the same between calls can be
	// checked.
	const int id = preferences::get_unique_user_id();
	EXPECT_EQ(preferences::get_unique_user_id(), id);
	// An id set explicitly replaces the one already made.
	preferences::set_unique_user_id(42);
	EXPECT_EQ(preferences::get_unique_user_id(), 42);
}
} // namespace
