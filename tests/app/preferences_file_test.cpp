/*
 * Runs the preferences through saving, loading and editing by hand, against a real file in a
 * temporary folder. The settings live in process-wide state spread over sound, controls, the
 * registry and the preferences themselves, so the fixture resets them before and after a test.
 * Calling TearDown in the middle of a test stands for a new run: memory goes back to start values,
 * and what appears after loading must have come from the file. The user data path has to be set
 * again after such a reset and before the load.
 */
#include "app/preferences_file.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/preferences.hpp"
#include "audio/sound.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "formula/game_registry.hpp"
#include "input/controls.hpp"
#include "support/preferences_dump.hpp"
#include "support/system_tools.hpp"
#include "values/code_editor_settings.hpp"
#include "values/engine_version.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
// Both arrays are indexed by control number, 0 to 6, and must stay in step: entry 6 is key_grab
// with 115, the one CONTROL_GRAB changes. Left comes before right, which is why 276 stands before
// 275.
const char *const KEYS[] = {"key_up", "key_down", "key_left", "key_right", "key_attack", "key_jump", "key_grab"};
const int DEFAULT_KEYS[] = {273, 274, 276, 275, 100, 97, 115};

// Keeps one temporary folder per test and the path where the preferences are expected in it.
class PreferencesFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// From the start values, whatever earlier tests of the process set.
		TearDown();
		// Set after the reset, so that whatever the reset does to the path, saving and loading use
		// the temporary folder.
		preferences::set_user_data_path(dir_.path() + "/prefs/");
		path_ = dir_.path() + "/prefs/preferences.cfg";
		// Opening an output stream does not create missing folders, so write() needs this one to
		// exist.
		std::filesystem::create_directories(dir_.path() + "/prefs");
	}
	// Every setting the file keeps back at its start value.
	void TearDown() override
	{
		preferences_test::restore_start_values();
		sound::set_music_volume(1.0f);
		sound::set_sound_volume(1.0f);
		for(int control = 0; control != 7; ++control) {
			controls::set_keycode(control, DEFAULT_KEYS[control]);
		}
		game_registry::instance().set_contents(variant());
		preferences::set_code_editor_settings(variant());
		// Zero stands for no id yet: a save made from this state is expected to write a nonzero
		// one.
		preferences::set_unique_user_id(0);
	}
	// The stream is a temporary, closed at the end of the statement, so a load that follows sees
	// the whole text.
	void write(const std::string &text) { std::ofstream(path_) << text; }
	// Saves the current settings and returns the file parsed. The captured line also proves that
	// the save went to path_ and not to some other folder.
	variant saved()
	{
		testing::internal::CaptureStdout();
		EXPECT_TRUE(preferences::save_preferences());
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "WRITE PREFS: " + path_ + "\n");
		return json::parse(test_support::file_contents(path_));
	}

	test_support::temp_dir dir_;
	std::string path_;
};

TEST_F(PreferencesFileTest, SavingWritesEveryKeyWithItsKind)
{
	sound::set_sound_volume(0.5f);
	// Volumes are stored as whole thousandths, cut and not rounded: 0.9999 gives 999.9, which is
	// written as 999 and not 1000.
	sound::set_music_volume(0.9999f);
	preferences::set_no_music(true);
	controls::set_keycode(controls::CONTROL_GRAB, 32);
	game_registry::instance().set_value("coins", variant(7));
	const variant doc = saved();
	EXPECT_EQ(doc["sound_volume"], variant(500));
	EXPECT_EQ(doc["music_volume"], variant(999));
	EXPECT_TRUE(doc["user_id"].is_int());
	EXPECT_NE(doc["user_id"].as_int(), 0);
	// The id made up for the file must also be the one kept in memory, or the next save would
	// write another.
	EXPECT_EQ(doc["user_id"].as_int(), preferences::get_unique_user_id());
	for(const char *key :
	    {"no_sound", "no_music", "allow_autopause", "reverse_ab", "joystick", "show_iphone_controls"}) {
		// Flags must be written as true or false, since a 0 or 1 would parse as a number.
		EXPECT_TRUE(doc[key].is_bool()) << key;
	}
	EXPECT_EQ(doc["no_music"], variant::from_bool(true));
	EXPECT_EQ(doc["joystick"], variant::from_bool(true));
	for(int control = 0; control != 7; ++control) {
		EXPECT_EQ(doc[KEYS[control]], variant(control == 6 ? 32 : DEFAULT_KEYS[control])) << KEYS[control];
	}
	EXPECT_EQ(doc["registry"]["coins"], variant(7));
	// Null editor settings leave the key out altogether; once they are set below, it appears.
	EXPECT_FALSE(doc.has_key("code_editor"));

	preferences::set_code_editor_settings(json::parse("{font_size: 12}"));
	EXPECT_EQ(saved()["code_editor"]["font_size"], variant(12));
}

TEST_F(PreferencesFileTest, WhatWasSavedAndEditedComesBackInTheNextRun)
{
	sound::set_sound_volume(0.25f);
	controls::set_keycode(controls::CONTROL_JUMP, 122);
	preferences::set_reverse_ab(true);
	game_registry::instance().set_value("level_reached", variant(3));
	const int id = saved()["user_id"].as_int();

	// The user edits the music volume between runs.
	std::string text = test_support::file_contents(path_);
	const std::size_t at = text.find("\"music_volume\": 1000");
	// Stops here if the text is missing, because replace() throws when given npos as its position.
	GTEST_ASSERT_NE(at, std::string::npos) << text;
	// The 20 characters replaced are the quoted key, the colon, the space and 1000.
	text.replace(at, 20, "\"music_volume\": 300");
	write(text);

	// The next run starts from the start values.
	TearDown();
	preferences::set_user_data_path(dir_.path() + "/prefs/");
	preferences::load_preferences();
	EXPECT_FLOAT_EQ(sound::get_music_volume(), 0.3f);
	EXPECT_FLOAT_EQ(sound::get_sound_volume(), 0.25f);
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_JUMP), 122);
	EXPECT_TRUE(preferences::reverse_ab());
	EXPECT_EQ(preferences::get_unique_user_id(), id);
	EXPECT_EQ(game_registry::instance().get_value("level_reached"), variant(3));
	// 300 was read as 0.3 and must go back as 300: the cut to thousandths may not lose one on each
	// run.
	EXPECT_EQ(saved()["music_volume"], variant(300));
}

TEST_F(PreferencesFileTest, AbsentKeysTakeTheirStartValues)
{
	// Values unlike the start ones, so that a key missing from the file shows whether loading
	// resets its setting or leaves it.
	sound::set_music_volume(0.3f);
	controls::set_keycode(controls::CONTROL_UP, 119);
	preferences::set_use_joystick(false);
	write("{\"no_sound\": true, \"sound_volume\": 0.7}");
	preferences::load_preferences();
	EXPECT_FLOAT_EQ(sound::get_music_volume(), 1.0f);
	// The file counts in whole thousandths, so 0.7 loses its fraction and becomes 0; a volume of
	// 0.7 would be written as 700.
	EXPECT_FLOAT_EQ(sound::get_sound_volume(), 0.0f);
	EXPECT_TRUE(preferences::no_sound());
	// Unlike the volume and the keys, an absent joystick entry leaves the value set before the
	// load.
	EXPECT_FALSE(preferences::use_joystick());
	for(int control = 0; control != 7; ++control) {
		EXPECT_EQ(controls::get_keycode(control), DEFAULT_KEYS[control]);
	}
}

TEST_F(PreferencesFileTest, KeysOfTheWrongKindTakeTheirDefaults)
{
	// Strings and lists are refused, while other kinds convert: true counts as 1 and so as volume
	// 0.001, 1 as true, and 12.9 is cut to 12. Column 19, counted from one, is the first letter of
	// loud, so a change to the text before it moves the number expected below.
	write("{\"music_volume\": \"loud\", \"key_left\": [1], \"sound_volume\": true, \"joystick\": \"no\","
	      " \"no_music\": 1, \"user_id\": 12.9}");
	testing::internal::CaptureStderr();
	preferences::load_preferences();
	const std::string errors = testing::internal::GetCapturedStderr();
	// Each names where the value stands.
	EXPECT_NE(errors.find(path_ + " 1 (column 19): \"music_volume\" must be a number, not \"loud\""), std::string::npos)
	    << errors;
	EXPECT_NE(errors.find("\"key_left\" must be a number"), std::string::npos) << errors;
	EXPECT_FLOAT_EQ(sound::get_music_volume(), 1.0f);
	EXPECT_FLOAT_EQ(sound::get_sound_volume(), 0.001f);
	EXPECT_EQ(controls::get_keycode(controls::CONTROL_LEFT), 276);
	EXPECT_TRUE(preferences::use_joystick());
	EXPECT_TRUE(preferences::no_music());
	EXPECT_EQ(preferences::get_unique_user_id(), 12);
}

TEST_F(PreferencesFileTest, AnUnreadableFileIsKeptAsideAndChangesNothing)
{
	sound::set_music_volume(0.4f);
	// The object is never closed, so parsing fails although the volume in it is readable; 300 must
	// not be applied.
	write("{\"music_volume\": 300,");
	testing::internal::CaptureStderr();
	preferences::load_preferences();
	const std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find("PARSE ERROR"), std::string::npos) << errors;
	EXPECT_NE(errors.find("UNREADABLE PREFERENCES KEPT AS " + path_ + ".bak"), std::string::npos) << errors;
	EXPECT_FLOAT_EQ(sound::get_music_volume(), 0.4f);
	// The file is moved and not copied, so the load further down finds none.
	EXPECT_FALSE(sys::file_exists(path_));
	EXPECT_EQ(test_support::file_contents(path_ + ".bak"), "{\"music_volume\": 300,");

	// No file: nothing happens.
	preferences::load_preferences();
	EXPECT_FLOAT_EQ(sound::get_music_volume(), 0.4f);
}

// The file's exact text for a state, and the same text again after it is
// read back into fresh start values and saved: a change to how the settings
// are listed must not change a byte of what users have on disk.
TEST_F(PreferencesFileTest, TheSameSettingsWriteTheSameBytesAndReadBackToThem)
{
	// Calls saved() for the write and its checks, and returns the raw text, since a parsed
	// document would hide changes in order or spacing.
	const auto save_text = [this] {
		saved();
		return test_support::file_contents(path_);
	};
	const auto read_back_and_save = [this, &save_text] {
		TearDown();
		preferences::set_user_data_path(dir_.path() + "/prefs/");
		preferences::load_preferences();
		return save_text();
	};

	// A fixed id, because one made up during the save could not be written into the expected text.
	preferences::set_unique_user_id(424242);
	const std::string start_values = save_text();
	// Keys come in alphabetical order, an empty registry still takes two lines, and no code_editor
	// entry appears.
	EXPECT_EQ(start_values, "{\n"
	                        "\t\"allow_autopause\": false,\n"
	                        "\t\"joystick\": true,\n"
	                        "\t\"key_attack\": 100,\n"
	                        "\t\"key_down\": 274,\n"
	                        "\t\"key_grab\": 115,\n"
	                        "\t\"key_jump\": 97,\n"
	                        "\t\"key_left\": 276,\n"
	                        "\t\"key_right\": 275,\n"
	                        "\t\"key_up\": 273,\n"
	                        "\t\"music_volume\": 1000,\n"
	                        "\t\"no_music\": false,\n"
	                        "\t\"no_sound\": false,\n"
	                        "\t\"registry\": {\n"
	                        "\t},\n"
	                        "\t\"reverse_ab\": false,\n"
	                        "\t\"show_iphone_controls\": false,\n"
	                        "\t\"sound_volume\": 1000,\n"
	                        "\t\"user_id\": 424242\n"
	                        "}");
	EXPECT_EQ(read_back_and_save(), start_values);

	// From here each flag is flipped and the other settings move off their start values, so that
	// one dropped in saving or loading changes the text. The negative id checks that the sign
	// survives.
	preferences::set_unique_user_id(-17);
	preferences::set_no_sound(true);
	preferences::set_no_music(true);
	preferences::set_allow_autopause(true);
	preferences::set_reverse_ab(true);
	preferences::set_use_joystick(false);
	preferences::set_show_iphone_controls(true);
	sound::set_sound_volume(0.5f);
	sound::set_music_volume(0.25f);
	for(int control = 0; control != 7; ++control) {
		// Seven different codes, 40 to 46 by control number, so two swapped controls would show:
		// key_left is control 2 and gets 42.
		controls::set_keycode(control, 40 + control);
	}
	preferences::set_code_editor_settings(json::parse("{font_size: 12, theme: \"dark\"}"));
	game_registry::instance().set_value("coins", variant(7));
	game_registry::instance().set_value("name", variant("Ann"));
	const std::string changed = save_text();
	EXPECT_EQ(changed, "{\n"
	                   "\t\"allow_autopause\": true,\n"
	                   "\t\"code_editor\": {\n"
	                   "\t\t\"font_size\": 12,\n"
	                   "\t\t\"theme\": \"dark\"\n"
	                   "\t},\n"
	                   "\t\"joystick\": false,\n"
	                   "\t\"key_attack\": 44,\n"
	                   "\t\"key_down\": 41,\n"
	                   "\t\"key_grab\": 46,\n"
	                   "\t\"key_jump\": 45,\n"
	                   "\t\"key_left\": 42,\n"
	                   "\t\"key_right\": 43,\n"
	                   "\t\"key_up\": 40,\n"
	                   "\t\"music_volume\": 250,\n"
	                   "\t\"no_music\": true,\n"
	                   "\t\"no_sound\": true,\n"
	                   "\t\"registry\": {\n"
	                   "\t\t\"coins\": 7,\n"
	                   "\t\t\"name\": \"Ann\"\n"
	                   "\t},\n"
	                   "\t\"reverse_ab\": true,\n"
	                   "\t\"show_iphone_controls\": true,\n"
	                   "\t\"sound_volume\": 500,\n"
	                   "\t\"user_id\": -17\n"
	                   "}");
	// The reset inside wipes these values first, so equal text means that the file alone was
	// enough to bring them back.
	EXPECT_EQ(read_back_and_save(), changed);
}
} // namespace
