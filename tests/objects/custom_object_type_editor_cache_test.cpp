#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/reload_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

class ObjectEditorCacheGl : public ReloadFixture
{
protected:
	typedef std::map<std::string, custom_object_type::editor_summary> summaries;

	std::string cache_path() const { return preferences::user_data_path() + "/editor_cache.cfg"; }
	variant cache() const { return json::parse(sys::read_file(cache_path()), json::JSON_PARSE_PLAIN); }
	// Sets the file's modification time `seconds` away from its current one.
	static void shift_time(const std::string &path, int seconds)
	{
		std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
	}
	// New text that keeps the file's modification time, as if it had not
	// changed.
	static void replace_keeping_time(const std::string &path, const std::string &text)
	{
		const auto time = std::filesystem::last_write_time(path);
		ASSERT_TRUE(sys::write_file(path, text));
		std::filesystem::last_write_time(path, time);
	}
	static summaries editor_info(std::string *err)
	{
		testing::internal::CaptureStderr();
		summaries result = custom_object_type::get_all_editor_info();
		*err = testing::internal::GetCapturedStderr();
		return result;
	}

	const std::string creature_ = "data/objects/creature.cfg";
	const std::string pebble_ = "data/objects/pebble.cfg";
	const std::string beast_ = "data/object_prototypes/beast.cfg";
};
} // namespace

TEST_F(ObjectEditorCacheGl, EntriesAreReusedUntilTheirFilesAreTouched)
{
	std::string err;
	const summaries first = editor_info(&err);
	ASSERT_EQ(first.size(), 2u);
	EXPECT_EQ(first.at("core:creature").category, "monsters");
	EXPECT_EQ(first.at("core:creature").help, "Walks about.");
	EXPECT_EQ(first.at("core:creature").first_frame["id"], variant("stand"));
	// A single animation map is the first.
	EXPECT_EQ(first.at("core:pebble").help, "Rolls.");
	EXPECT_EQ(first.at("core:pebble").first_frame["rect"], json::parse("[0, 0, 7, 7]"));
	// "nest" has no editor information: cached, not listed.
	const variant written = cache();
	EXPECT_TRUE(written.has_key("core:nest"));
	EXPECT_EQ(written["core:creature"]["prototype_paths"], json::parse("['" + beast_ + "']"));
	EXPECT_TRUE(written["prototype_info"].has_key(beast_));

	// Documents edited without a newer time are not read again, and an
	// unchanged cache is not written again.
	replace_keeping_time(pebble_, "{id: 'pebble', broken: [");
	replace_keeping_time(creature_, edited(sys::read_file(creature_), "Walks about.", "Runs about."));
	shift_time(cache_path(), -100);
	const auto cache_time = std::filesystem::last_write_time(cache_path());
	EXPECT_EQ(editor_info(&err).at("core:creature").help, "Walks about.");
	EXPECT_EQ(std::filesystem::last_write_time(cache_path()), cache_time);

	// A touched prototype rebuilds the types that merged it, and only those.
	shift_time(beast_, 10);
	const summaries third = editor_info(&err);
	EXPECT_EQ(third.at("core:creature").help, "Runs about.");
	EXPECT_EQ(third.at("core:pebble").category, "props");
	EXPECT_NE(std::filesystem::last_write_time(cache_path()), cache_time);
}

TEST_F(ObjectEditorCacheGl, DoubtfulTypesAndCacheEntriesAreLeftOutOrRebuilt)
{
	type_file("data/objects/prototype_info.cfg", "prototype_info", "editor_info: {category: 'clash'}");
	file("data/objects/bare.cfg", "{id: 'bare', animation: [], editor_info: {category: 'props'}}");
	custom_object_type::load_file_paths();
	// Listed by the directories, not yet known to the registry.
	type_file("data/objects/late.cfg", "late", "editor_info: {category: 'props'}");

	// A cache entry that names a file no module holds is not trusted.
	const int pebble_time = static_cast<int>(sys::file_mod_time(pebble_));
	ASSERT_TRUE(sys::write_file(cache_path(), "{'core:pebble': {mod: " + std::to_string(pebble_time) +
	                                              ", prototype_paths: ['/etc/hostname'], category: 'forged'}, "
	                                              "prototype_info: {'/etc/hostname': 0}}"));
	std::string err;
	summaries result = editor_info(&err);
	EXPECT_EQ(result.at("core:pebble").category, "props");
	for(const char *id : {"core:prototype_info", "core:bare", "core:late"}) {
		EXPECT_EQ(result.count(id), 0u) << id;
	}
	EXPECT_TRUE(contains(err, "OBJECT TYPE 'core:prototype_info' LEFT OUT OF THE EDITOR CACHE")) << err;
	EXPECT_TRUE(contains(err, "OBJECT TYPE 'core:bare' LEFT OUT OF THE EDITOR CACHE: IT HAS NO ANIMATIONS")) << err;
	EXPECT_TRUE(contains(err, "NO FILE FOR OBJECT 'core:late'")) << err;
	EXPECT_TRUE(cache()["prototype_info"].is_map());
	EXPECT_FALSE(cache()["prototype_info"].has_key("/etc/hostname"));

	// A corrupt cache is replaced; one that cannot be written is reported.
	ASSERT_TRUE(sys::write_file(cache_path(), "{not json"));
	EXPECT_EQ(editor_info(&err).size(), 2u);
	EXPECT_TRUE(cache().is_map());
	const std::string old_user = preferences::user_data_path();
	ASSERT_TRUE(sys::write_file("plain_file", "x"));
	preferences::set_user_data_path("plain_file");
	result = editor_info(&err);
	preferences::set_user_data_path(old_user);
	EXPECT_EQ(result.size(), 2u);
	EXPECT_TRUE(contains(err, "EDITOR CACHE NOT SAVED: plain_file")) << err;
}
