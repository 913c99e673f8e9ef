#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "graphics/image_dir.hpp"
#include "level/level_files.hpp"
#include "values/json_parser.hpp"

namespace
{
using strings = std::vector<std::string>;

// A scratch game folder (the core module) under a module "mymod"
// (abbreviation "mm"), with the preferences directory inside it.
class LevelFiles : public testing::Test
{
protected:
	void SetUp() override
	{
		module::module_record mod;
		mod.name = "mymod";
		mod.abbreviation = "mm";
		mod.base_path[0] = "modules/mymod/";
		mod.base_path[1] = "user/mymod/";
		module::loaded_modules().assign(1, module::core_module());
		module::loaded_modules().insert(module::loaded_modules().begin(), mod);
		preferences::set_preferences_path(dir_.root() + "/prefs/");
		file("data/level/a.cfg", "{where: 'core'}");
		file("modules/mymod/data/level/a.cfg", "{where: 'mymod'}");
		file("data/level/deep/b.cfg", "{where: 'deep', sum: '@eval 1 + 2'}");
		file("data/level/notes.txt", "x");
		file("data/compiled/level/c.cfg", "{where: 'compiled'}");
		file("prefs/save3.cfg", "{where: 'save3', sum: '@eval 1 + 2'}");
		file("prefs/autosave.cfg", "{where: 'autosave'}");
		file("secret.cfg", "{where: 'outside'}");
		reload_level_paths();
		clear_level_index_cache();
	}
	void TearDown() override
	{
		preferences::set_load_compiled(false);
		preferences::set_level_path("data/level/", false);
		module::loaded_modules().assign(1, module::core_module());
		reload_level_paths();
		clear_level_index_cache();
	}

	void file(const std::string &path, const std::string &text) { ASSERT_TRUE(sys::write_file(path, text)); }

	static std::string failure_of(const std::string &name)
	{
		assert_recover_scope scope;
		try {
			get_level_path(name);
		} catch(const validation_failure_exception &e) {
			return e.msg;
		}
		return "";
	}

	scoped_image_dir dir_;
};

TEST_F(LevelFiles, PathsPreferTheTopModule)
{
	EXPECT_EQ(get_level_path("a.cfg"), "modules/mymod/data/level/a.cfg");
	EXPECT_EQ(get_level_path("core:a.cfg"), "data/level/a.cfg");
	EXPECT_EQ(get_level_path("b.cfg"), "data/level/deep/b.cfg");
	for(const char *name : {"nope.cfg", "c.cfg", "../secret.cfg", "save/../../secret.cfg", "deep/b.cfg"}) {
		EXPECT_NE(failure_of(name).find(std::string("FILE NOT FOUND: ") + name), std::string::npos) << name;
		// The question start-up asks of a level on its command line.
		EXPECT_FALSE(level_file_exists(name)) << name;
	}
	for(const char *name : {"a.cfg", "core:a.cfg", "b.cfg", "save.cfg", "save3.cfg"}) {
		EXPECT_TRUE(level_file_exists(name)) << name;
	}

	// New files join on load_level_paths; reload forgets what is gone.
	file("data/level/new.cfg", "{}");
	EXPECT_NE(failure_of("new.cfg"), "");
	load_level_paths();
	EXPECT_EQ(get_level_path("new.cfg"), "data/level/new.cfg");
	GTEST_ASSERT_EQ(sys::remove_file("data/level/new.cfg"), 0);
	load_level_paths();
	EXPECT_EQ(get_level_path("new.cfg"), "data/level/new.cfg");
	reload_level_paths();
	EXPECT_NE(failure_of("new.cfg"), "");

	// Compiled data has a directory of its own.
	preferences::set_load_compiled(true);
	reload_level_paths();
	EXPECT_EQ(get_level_path("c.cfg"), "data/compiled/level/c.cfg");
	EXPECT_NE(failure_of("core:a.cfg"), "");
}

TEST_F(LevelFiles, Documents)
{
	EXPECT_EQ(load_level_document("a.cfg")["where"].as_string(), "mymod");
	// Level files run the preprocessor; saved games do not.
	EXPECT_EQ(load_level_document("b.cfg")["sum"].as_int(), 3);
	const variant save = load_level_document("save3.cfg");
	EXPECT_EQ(save["where"].as_string(), "save3");
	EXPECT_EQ(save["sum"].as_string(), "@eval 1 + 2");
	EXPECT_EQ(preferences::save_file_path(), dir_.root() + "/prefs/save3.cfg");
	EXPECT_EQ(load_level_document("autosave.cfg")["where"].as_string(), "autosave");

	const struct {
		const char *name;
		bool save;
	} names[] = {
	    {"save.cfg", true},      {"save12.cfg", true},     {"autosave.cfg", true},      {"mysave.cfg", false},
	    {"savegame.cfg", false}, {"save1.cfgx", false},    {"save/../../x.cfg", false}, {"save.cfg.cfg", false},
	    {"save-1.cfg", false},   {"autosave2.cfg", false},
	};
	for(const auto &n : names) {
		EXPECT_EQ(is_save_file_name(n.name), n.save) << n.name;
	}

	// Any other name is a level name: it never reaches the save path.
	assert_recover_scope scope;
	EXPECT_THROW(load_level_document("save/../../secret.cfg"), validation_failure_exception);
	EXPECT_EQ(preferences::save_file_path(), dir_.root() + "/prefs/save3.cfg");
	EXPECT_THROW(load_level_document("mysave.cfg"), validation_failure_exception);
}

TEST_F(LevelFiles, ListsLevelFilesSorted)
{
	file("modules/mymod/data/level/0.cfg", "{}");
	file("data/level/x", "{}");
	EXPECT_EQ(list_level_files(), (strings{"core:a.cfg", "core:b.cfg", "mm:0.cfg", "mm:a.cfg"}));

	// A level directory given on the command line: every file below it.
	file("elsewhere/z.cfg", "{}");
	file("elsewhere/sub/y.cfg", "{}");
	file("elsewhere/sub/readme", "{}");
	preferences::set_level_path("elsewhere/");
	EXPECT_EQ(list_level_files(), (strings{"y.cfg", "z.cfg"}));
}

// A level directory given on the command line: its levels, found by file
// name anywhere below it, play before the modules' own; names it lacks
// still come from the modules; a level saved there later is found.
TEST_F(LevelFiles, GivenLevelDirectoryComesFirst)
{
	file("elsewhere/a.cfg", "{where: 'given'}");
	file("elsewhere/sub/d.cfg", "{where: 'given deep'}");
	preferences::set_level_path("elsewhere/", true);
	EXPECT_EQ(get_level_path("a.cfg"), "elsewhere/a.cfg");
	EXPECT_EQ(load_level_document("a.cfg")["where"].as_string(), "given");
	EXPECT_EQ(get_level_path("d.cfg"), "elsewhere/sub/d.cfg");
	EXPECT_EQ(get_level_path("b.cfg"), "data/level/deep/b.cfg");
	EXPECT_TRUE(level_file_exists("d.cfg"));
	EXPECT_FALSE(level_file_exists("e.cfg"));
	file("elsewhere/e.cfg", "{}");
	load_level_paths();
	EXPECT_EQ(get_level_path("e.cfg"), "elsewhere/e.cfg");
	// Without the option, the modules' levels only.
	preferences::set_level_path("data/level/", false);
	EXPECT_EQ(get_level_path("a.cfg"), "modules/mymod/data/level/a.cfg");
	EXPECT_NE(failure_of("d.cfg").find("FILE NOT FOUND: d.cfg"), std::string::npos);
}

TEST_F(LevelFiles, LevelIndex)
{
	typedef std::pair<std::string, std::string> info;
	// A missing index fails each time it is asked for.
	EXPECT_THROW(get_level_index_info("a.cfg"), json::parse_error);
	file("data/compiled/level_index.cfg", "{level: {level: 'a.cfg', title: 'A', music: 'a.ogg'}}");
	EXPECT_EQ(get_level_index_info("a.cfg"), info("a.ogg", "A"));
	EXPECT_EQ(get_level_index_info("b.cfg"), info());

	clear_level_index_cache();
	file("data/compiled/level_index.cfg", "{level: [{level: 'a.cfg', title: '', music: ''}, "
	                                      "{level: 'b.cfg', title: 'Bee', music: 'b.ogg'}]}");
	EXPECT_EQ(get_level_index_info("b.cfg"), info("b.ogg", "Bee"));
	EXPECT_EQ(get_level_index_info("a.cfg"), info());
	// Read once: a changed file is not seen.
	file("data/compiled/level_index.cfg", "{level: []}");
	EXPECT_EQ(get_level_index_info("b.cfg"), info("b.ogg", "Bee"));
}
} // namespace
