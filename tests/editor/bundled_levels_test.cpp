// The bundled game's levels in the level editor: each one opened and saved
// before any edit is written back exactly as it stands in the game's files
// (scripts/make_game_levels.py writes them through the engine's level
// writer), so an author's first save changes only what the author changed.
// Runs from the repository root under Xvfb, the game loaded as start-up
// loads it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/panel_setup.hpp"
#include "graphics/font.hpp"
#include "level/level.hpp"
#include "support/bundled_game.hpp"
#include "support/system_tools.hpp"

class BundledLevelsEditorGl : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		bundled_game::load();
		editor_dialogs::install_panels();
		// The labels of the editor's menu bar and panels.
		static font::manager ttf;
	}
	static void TearDownTestSuite()
	{
		preferences::set_level_path("data/level/", false);
		level::clear_current_level();
		module::loaded_modules().assign(1, module::core_module());
	}
};

TEST_F(BundledLevelsEditorGl, ASaveBeforeAnyEditWritesEachLevelAsItStands)
{
	const std::string game_levels = "modules/tarnwick/data/level";
	std::vector<std::string> files;
	sys::list_directory(game_levels, &files, nullptr, 0);
	GTEST_ASSERT_GE(files.size(), 6u);
	const test_support::temp_dir saved;
	for(const std::string &file : files) {
		const std::string name = file.substr(file.rfind('/') + 1);
		SCOPED_TRACE(name);
		testing::internal::CaptureStderr();
		preferences::set_level_path("data/level/", false);
		editor *e = editor::get_editor(name.c_str());
		// The save goes to the scratch folder, the game's file stays.
		preferences::set_level_path(saved.path() + "/", true);
		const bool written = e->save_level();
		const std::string err = testing::internal::GetCapturedStderr();
		ASSERT_TRUE(written) << err;
		EXPECT_EQ(sys::read_file(saved.path() + "/" + name), sys::read_file(game_levels + "/" + name));
	}
}
