#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "app/preferences.hpp"
#include "core/asserts.hpp"
#include "core/utils.hpp"
#include "graphics/gl_window.hpp"
#include "support/system_tools.hpp"
#include "values/variant.hpp"

namespace
{
using test_support::file_contents;

// The pretty JSON of the stand-in level's document, with music when given.
std::string level_document_text(const char *music = nullptr)
{
	variant_map_type level;
	level[variant("id")] = variant("cave.cfg");
	if(music) {
		level[variant("music")] = variant(music);
	}
	return variant(std::move(level)).write_json(true);
}

TEST(Utils, ClampToByte)
{
	const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {1000, 255}};
	for(const auto &c : cases) {
		EXPECT_EQ(clamp_to_byte(c.first), c.second) << c.first;
	}
}

TEST(Utils, HttpDatetime)
{
	EXPECT_EQ(get_http_datetime(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
	EXPECT_EQ(get_http_datetime(0), "Thu, 01 Jan 1970 00:00:00 GMT");
	EXPECT_TRUE(std::regex_match(get_http_datetime(),
	                             std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] [A-Z][a-z]{2} [0-9]{4} "
	                                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT")));
}

class Autosave : public testing::Test
{
protected:
	void SetUp() override
	{
		path_ = dir_.path() + "/saves/autosave.cfg";
		preferences::set_auto_save_file_path(path_);
		autosave_hooks::current_level_document() = [] {
			variant_map_type level;
			level[variant("id")] = variant("cave.cfg");
			return variant(std::move(level));
		};
		testing::internal::CaptureStderr();
	}
	void TearDown() override
	{
		testing::internal::GetCapturedStderr();
		autosave_hooks::current_level_document() = nullptr;
		autosave_hooks::current_music() = nullptr;
	}
	test_support::temp_dir dir_;
	std::string path_;
};

TEST_F(Autosave, WritesTheLevelThenTheMarker)
{
	write_autosave();
	EXPECT_EQ(file_contents(path_), level_document_text());
	EXPECT_EQ(file_contents(path_ + ".stat"), "1");
	autosave_hooks::current_music() = [] { return std::string("overworld.ogg"); };
	write_autosave();
	EXPECT_EQ(file_contents(path_), level_document_text("overworld.ogg"));
	EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("GET AUTOSAVE FILE PATH: " + path_ + "\nGET AUTOSAVE FILE PATH: " + path_ + "\n"),
	          std::string::npos);
	testing::internal::CaptureStderr();
}

TEST_F(Autosave, FailedSaveKeepsTheEarlierOneAndWritesNoMarker)
{
	write_autosave();
	std::filesystem::remove(path_ + ".stat");
	// Writing the document fails (even for root): files may not grow past
	// a few bytes.
	autosave_hooks::current_music() = [] { return std::string("boss.ogg"); };
	{
		const test_support::file_size_limit limit(4);
		write_autosave();
	}
	EXPECT_EQ(file_contents(path_), level_document_text());
	EXPECT_FALSE(std::filesystem::exists(path_ + ".stat"));
}

TEST_F(Autosave, NoCurrentLevelIsAnAssertion)
{
	autosave_hooks::current_level_document() = nullptr;
	assert_recover_scope scope;
	try {
		write_autosave();
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("ASSERTION FAILED: Tried to query current level when there is none"), std::string::npos);
	}
	EXPECT_FALSE(std::filesystem::exists(path_));
}

// Runs under its own Xvfb (suites named ...Gl).
TEST(ToggleFullscreenGl, TwoTogglesRestoreThePreference)
{
	gl_window::ensure();
	const bool before = preferences::fullscreen();
	toggle_fullscreen();
	EXPECT_NE(preferences::fullscreen(), before);
	GTEST_ASSERT_TRUE(SDL_GetVideoSurface() != nullptr);
	EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, !before);
	toggle_fullscreen();
	EXPECT_EQ(preferences::fullscreen(), before);
	EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, before);
}
} // namespace
