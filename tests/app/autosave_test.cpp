#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/autosave.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "support/system_tools.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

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

} // namespace
