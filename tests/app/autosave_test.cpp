/*
 * Runs write_autosave on a small level and checks what it leaves on disk: the level's JSON at the
 * autosave path, then a ".stat" marker beside it. The fixture points the preference at a temporary
 * directory, makes the level current and captures stderr. Tests compare the saved file with text
 * built from the same level, then make the document, the marker or the current level fail in turn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/autosave.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "level/level.hpp"
#include "support/sound_module.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
using test_support::file_contents;

class Autosave : public testing::Test
{
protected:
	void SetUp() override
	{
		path_ = dir_.path() + "/saves/autosave.cfg";
		preferences::set_auto_save_file_path(path_);
		lvl_.reset(
		    new level("cave.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]}", json::JSON_PARSE_PLAIN)));
		lvl_->set_as_current_level();
		// The capture stays open for the whole test because TearDown collects it. A test that
		// reads it early must start another before it ends.
		testing::internal::CaptureStderr();
	}
	void TearDown() override
	{
		testing::internal::GetCapturedStderr();
		level::clear_current_level();
		// True only after play_music has run. Shutting down here makes the next play_music start
		// the module again, on its own test's directory.
		if(sound::sound_ok()) {
			sound::sound_shutdown();
			SDL_QuitSubSystem(SDL_INIT_AUDIO);
			module::loaded_modules().assign(1, module::core_module());
		}
	}
	// The pretty JSON of the current level's document, with music when
	// given.
	std::string level_document_text(const char *music = nullptr) const
	{
		variant document = lvl_->write();
		if(music) {
			document = document.add_attr(variant("music"), variant(music));
		}
		return document.write_json(true);
	}
	// Plays a track of that name on the silent driver.
	void play_music(const std::string &name)
	{
		const std::string base = dir_.path() + "/module/";
		test_support::prepare_sound_folders(base);
		test_support::write_wav(base + "music/" + name, 1000);
		if(!sound::sound_ok()) {
			test_support::start_sound_module(base, "autosave");
		}
		sound::play_music(name);
		// A mismatch returns from this helper only; the calling test runs on.
		GTEST_ASSERT_EQ(sound::current_music(), name);
	}
	test_support::temp_dir dir_;
	std::string path_;
	level_ptr lvl_;
};

TEST_F(Autosave, WritesTheLevelThenTheMarker)
{
	write_autosave();
	EXPECT_EQ(file_contents(path_), level_document_text());
	EXPECT_EQ(file_contents(path_ + ".stat"), "1");
	play_music("overworld.wav");
	write_autosave();
	EXPECT_EQ(file_contents(path_), level_document_text("overworld.wav"));
	EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
	const std::string err = testing::internal::GetCapturedStderr();
	// One line for each of the two saves, with nothing printed between them.
	EXPECT_NE(err.find("GET AUTOSAVE FILE PATH: " + path_ + "\nGET AUTOSAVE FILE PATH: " + path_ + "\n"),
	          std::string::npos);
	testing::internal::CaptureStderr();
}

TEST_F(Autosave, FailedSaveKeepsTheEarlierOneAndWritesNoMarker)
{
	write_autosave();
	// With the first marker gone, one found later could only come from the second save.
	std::filesystem::remove(path_ + ".stat");
	// Writing the document fails (even for root): files may not grow past
	// a few bytes.
	play_music("boss.wav");
	{
		// Set after play_music, whose WAV is larger than 4 bytes. The new track also makes the
		// second document differ, so the text without music below proves the first save survived.
		const test_support::file_size_limit limit(4);
		write_autosave();
	}
	EXPECT_EQ(file_contents(path_), level_document_text());
	EXPECT_FALSE(std::filesystem::exists(path_ + ".stat"));
}

TEST_F(Autosave, FailedMarkerIsReported)
{
	// The marker cannot replace a directory of its name.
	std::filesystem::create_directories(path_ + ".stat");
	write_autosave();
	EXPECT_EQ(file_contents(path_), level_document_text());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("FAILED TO WRITE AUTOSAVE " + path_ + ".stat\n"), std::string::npos) << err;
	testing::internal::CaptureStderr();
}

TEST_F(Autosave, NoCurrentLevelIsAnAssertion)
{
	level::clear_current_level();
	assert_recover_scope scope;
	try {
		write_autosave();
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("ASSERTION FAILED: Tried to query current level when there is none"), std::string::npos);
	}
	// The assertion struck before anything was written.
	EXPECT_FALSE(std::filesystem::exists(path_));
}

} // namespace
