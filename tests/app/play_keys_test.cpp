/*
 * Checks which action a key press selects during play, and what a quick save leaves on disk. The
 * first half is a table of key, modifier bits and editor flag against the expected action. The
 * second saves a small level into a temporary folder, once over an existing file and once onto a
 * path that cannot take one, and reads back both the file and stderr.
 */
#include "app/play_keys.hpp"

#include <SDL.h>

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/filesystem.hpp"
#include "support/fixture_level.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
TEST(PlayKeys, TheKeyTable)
{
	const int none = KMOD_NONE, ctrl = KMOD_LCTRL, rctrl = KMOD_RCTRL, alt = KMOD_LALT, ralt = KMOD_RALT;
	// With ctrl and alt both held, p pauses and s saves, so ctrl wins over alt. In the editor ctrl
	// with s means nothing, so the same chord there gives alt's screenshot instead.
	const struct {
		int key, modifiers;
		bool editor;
		play_key_action action;
	} cases[] = {
	    {SDLK_ESCAPE, none, false, PLAY_KEY_ESCAPE},
	    {SDLK_ESCAPE, ctrl | alt, true, PLAY_KEY_ESCAPE},
	    {SDLK_d, ctrl, false, PLAY_KEY_CONSOLE},
	    {SDLK_d, none, false, PLAY_KEY_NONE},
	    {SDLK_e, rctrl, false, PLAY_KEY_EDITOR},
	    {SDLK_f, ctrl, false, PLAY_KEY_FULLSCREEN},
	    {SDLK_l, ctrl, false, PLAY_KEY_SCALING_CLEAR},
	    {SDLK_m, ctrl, false, PLAY_KEY_MUTE},
	    {SDLK_m, alt, false, PLAY_KEY_NONE},
	    {SDLK_p, ctrl, false, PLAY_KEY_PAUSE},
	    {SDLK_p, ctrl | alt, false, PLAY_KEY_PAUSE},
	    {SDLK_p, ralt, false, PLAY_KEY_SCALING_REFRESH},
	    {SDLK_p, none, false, PLAY_KEY_NONE},
	    {SDLK_r, ctrl, false, PLAY_KEY_NONE},
	    {SDLK_r, ctrl, true, PLAY_KEY_RESET_PLAYING_LEVEL},
	    {SDLK_s, alt, false, PLAY_KEY_SCREENSHOT},
	    {SDLK_s, ctrl | alt, true, PLAY_KEY_SCREENSHOT},
	    {SDLK_s, ctrl | alt, false, PLAY_KEY_QUICK_SAVE},
	    {SDLK_s, ctrl, false, PLAY_KEY_QUICK_SAVE},
	    {SDLK_s, ctrl, true, PLAY_KEY_NONE},
	    {SDLK_s, none, false, PLAY_KEY_NONE},
	    {SDLK_t, ctrl, false, PLAY_KEY_NONE},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(classify_play_key(c.key, c.modifiers, c.editor), c.action)
		    << c.key << " with " << c.modifiers << (c.editor ? " in the editor" : "");
	}
}

TEST(PlayKeys, QuickSaveReplacesTheFileWholeOrReportsTheFailure)
{
	const test_support::temp_dir dir;
	const boost::intrusive_ptr<test_support::fixture_level> lvl(new test_support::fixture_level(rect(0, 0, 320, 240)));
	const std::string path = dir.path() + "/save.cfg";
	// The text has no id, so the one found below can come only from the new save.
	GTEST_ASSERT_TRUE(sys::write_file(path, "old"));

	testing::internal::CaptureStderr();
	EXPECT_TRUE(quick_save(*lvl, path));
	EXPECT_EQ(testing::internal::GetCapturedStderr().compare(0, 10, "SAVING...\n"), 0);
	const variant saved = json::parse(sys::read_file(path), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(saved["id"].as_string(), "fixture.cfg");

	// A directory in the way: the old file stays and the failure is said.
	const std::string blocked = dir.path() + "/blocked.cfg";
	// A file can be neither written over a directory nor renamed onto one, so this fails whatever
	// the user's rights.
	GTEST_ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(quick_save(*lvl, blocked));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("SAVE FAILED: " + blocked + "\n"), std::string::npos) << err;
	EXPECT_EQ(sys::read_file(path).substr(0, 1), "{");
}
} // namespace
