/*
 * Presses editor keys and checks the view, the levels, the undo history and the files written.
 * Changes to objects are looked up both in get_level(), the edited level, and in the last entry of
 * get_level_list(), the playing copy, because a command has to reach both. The first test is one
 * long sequence of keys on a single editor; the others open levels of their own. The text that
 * key() returns is the output of the press, which the saving test searches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "editor/editor_panels.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_tools_fixture.hpp"
#include "graphics/raster.hpp"

namespace
{
typedef std::vector<std::string> ids_t;

} // namespace

class EditorKeysGl : public EditorToolsFixture
{
protected:
	void select_both(editor *e)
	{
		e->get_level().editor_select_object(e->get_level().get_entity_by_label("hero"));
		e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	}
	// The object's drawing order in each level of the editor, in list order. The label has to
	// exist in all of them, as the lookup is not tested for null.
	std::vector<int> zsub(editor *e, const std::string &label)
	{
		std::vector<int> orders;
		for(const level_ptr &lvl : e->get_level_list()) {
			orders.push_back(lvl->get_entity_by_label(label)->zsub_order());
		}
		return orders;
	}
};

TEST_F(EditorKeysGl, TheKeysInTheirOrder)
{
	editor *e = opened("keys.cfg");
	// before may be left empty, check may not. before runs, then the key is pressed, then check
	// runs.
	struct key_case {
		const char *what;
		SDLKey key;
		int mod;
		std::function<void()> before;
		std::function<void()> check;
	};
	const size_t start = e->undo_depth();
	// What the O keys asked of the level chooser, and the chooser they replace.
	std::string asked;
	std::function<std::string(const std::string &)> chooser;
	bool facing = e->face_right();
	// The cases form one sequence. The box selected for the plain 1 is what Ctrl+1 then
	// duplicates, and zoom goes from 4 to 2 with Ctrl+Z and back to 4 with X. Moving or removing a
	// case changes what the following ones find.
	const std::vector<key_case> cases = {
	    {"F flips the foreground display and the facing", SDLK_f, KMOD_NONE, nullptr,
	     [&] {
		     EXPECT_FALSE(e->get_level().show_foreground());
		     EXPECT_TRUE(e->get_level_list().back()->show_foreground());
		     EXPECT_EQ(e->face_right(), !facing);
	     }},
	    {"a second F restores both", SDLK_f, KMOD_NONE, nullptr,
	     [&] {
		     EXPECT_TRUE(e->get_level().show_foreground());
		     EXPECT_EQ(e->face_right(), facing);
	     }},
	    {"B flips the background display", SDLK_b, KMOD_LSHIFT, nullptr,
	     [&] { EXPECT_FALSE(e->get_level().show_background()); }},
	    {"Ctrl+Z zooms in", SDLK_z, KMOD_LCTRL, [&] { zoom_to(*e, 4); }, [&] { EXPECT_EQ(e->zoom(), 2); }},
	    {"X zooms out", SDLK_x, KMOD_NONE, nullptr, [&] { EXPECT_EQ(e->zoom(), 4); }},
	    {"a plain 1 does nothing", SDLK_1, KMOD_NONE,
	     [&] { e->get_level().editor_select_object(e->get_level().get_entity_by_label("box")); },
	     [&] {
		     EXPECT_EQ(e->get_level().get_chars().size(), 2u);
		     EXPECT_EQ(e->undo_depth(), start);
	     }},
	    {"Ctrl+1 duplicates", SDLK_1, KMOD_RCTRL, nullptr,
	     [&] {
		     EXPECT_EQ(e->get_level().get_chars().size(), 3u);
		     EXPECT_EQ(e->get_level_list().back()->get_chars().size(), 3u);
	     }},
	    {"Ctrl+U undoes", SDLK_u, KMOD_LCTRL, nullptr,
	     [&] {
		     EXPECT_EQ(e->get_level().get_chars().size(), 2u);
		     EXPECT_EQ(e->redo_depth(), 1u);
	     }},
	    {"R redoes", SDLK_r, KMOD_NONE, nullptr, [&] { EXPECT_EQ(e->get_level().get_chars().size(), 3u); }},
	    {"keypad 6 nudges the selection in one step", SDLK_KP6, KMOD_NONE,
	     [&] {
		     // Undoes the redone duplicate, so the depth is back at start and the nudge alone
		     // gives start + 1.
		     e->undo_command();
		     e->get_level().editor_clear_selection();
		     e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	     },
	     [&] {
		     EXPECT_EQ(e->get_level().get_entity_by_label("box")->x(), 502);
		     EXPECT_EQ(e->get_level_list().back()->get_entity_by_label("box")->x(), 502);
		     EXPECT_EQ(e->undo_depth(), start + 1);
		     e->undo_command();
		     EXPECT_EQ(e->get_level().get_entity_by_label("box")->x(), 500);
	     }},
	    {"a plain S does nothing", SDLK_s, KMOD_NONE, nullptr, [&] { EXPECT_EQ(e->undo_depth(), start); }},
	    {"Ctrl+R with the edited level shown does nothing", SDLK_r, KMOD_LCTRL,
	     [&] { e->get_level_list().back()->get_entity_by_label("box")->set_value("x", variant(900)); },
	     [&] { EXPECT_EQ(e->get_level_list().back()->get_entity_by_label("box")->x(), 900); }},
	    {"Ctrl+O opens the level chooser; left without a choice, the level stays", SDLK_o, KMOD_LCTRL,
	     [&] {
		     chooser = editor_panels::get_factories().choose_level;
		     editor_panels::get_factories().choose_level = [&](const std::string &title) {
			     asked = title;
			     return std::string();
		     };
	     },
	     [&] {
		     // The factories are shared beyond this case, so the chooser is put back before
		     // anything is checked. The replacement also refers to local variables of this
		     // function.
		     editor_panels::get_factories().choose_level = chooser;
		     EXPECT_EQ(asked, "Open Level");
		     EXPECT_FALSE(e->done());
	     }},
	    {"Alt+E leaves with a playing level", SDLK_e, KMOD_LALT, nullptr, [&] { EXPECT_TRUE(e->done()); }},
	};
	for(const key_case &c : cases) {
		if(c.before) {
			c.before();
		}
		key(c.key, c.mod);
		c.check();
		// Later cases build on the state left here, so the run stops at the first failure and
		// names the case it followed.
		if(testing::Test::HasFailure()) {
			ADD_FAILURE() << "after: " << c.what;
			break;
		}
	}
	editor::get_editor(e->filename().c_str());
	zoom_to(*e, 1);
	// B left the background hidden, while the second F had already restored the foreground.
	e->get_level().set_show_background(true);
}

TEST_F(EditorKeysGl, MinusAndEqualsRotateTheDrawingOrder)
{
	editor *e = opened("keys_zsub.cfg");
	for(const level_ptr &lvl : e->get_level_list()) {
		lvl->get_entity_by_label("hero")->set_zsub_order(3);
		lvl->get_entity_by_label("box")->set_zsub_order(7);
	}
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("hero"));
	key(SDLK_EQUALS, KMOD_LSHIFT);
	EXPECT_EQ(zsub(e, "hero"), (std::vector<int>{3, 3})) << "one object: nothing";
	select_both(e);
	// Shift is never tested: Shift+= is "=".
	key(SDLK_EQUALS, KMOD_LSHIFT);
	// Equals lifts the lowest selected object just above the highest: the hero goes from 3 to 7 +
	// 1 = 8. Minus does the reverse, putting the highest just below the lowest, so the hero goes
	// on to 7 - 1 = 6.
	EXPECT_EQ(zsub(e, "hero"), (std::vector<int>{8, 8}));
	key(SDLK_MINUS);
	EXPECT_EQ(zsub(e, "hero"), (std::vector<int>{6, 6}));
	EXPECT_EQ(zsub(e, "box"), (std::vector<int>{7, 7}));
	e->undo_command();
	e->undo_command();
	EXPECT_EQ(zsub(e, "hero"), (std::vector<int>{3, 3}));
}

TEST_F(EditorKeysGl, DeleteTakesObjectsOnlyInAnObjectTool)
{
	editor *e = opened("keys_delete.cfg");
	e->add_tile_rect(0, "c", 0, 0, 0, 0);
	settle();
	e->set_selection({point(0, 0)});
	const size_t steps = e->undo_depth();
	// A tile tool: the tiles go, the objects stay.
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	key(SDLK_DELETE);
	EXPECT_EQ(e->undo_depth(), steps + 1);
	EXPECT_EQ(e->get_level().get_chars().size(), 2u);
	EXPECT_EQ(both(0, 0, 0, 0, 0), ids_t(1, ""));
	e->undo_command();

	// An object tool, even with Alt making it the picker: two steps, the
	// objects' first.
	e->change_tool(editor::TOOL_SELECT_OBJECT);
	e->get_level().editor_clear_selection();
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	// SDL's global modifier state is set besides the modifier given to key(). It would outlast the
	// press, so it is cleared right after.
	SDL_SetModState(KMOD_LALT);
	key(SDLK_BACKSPACE, KMOD_LALT);
	SDL_SetModState(KMOD_NONE);
	EXPECT_EQ(e->undo_depth(), steps + 2);
	EXPECT_EQ(e->get_level().get_chars().size(), 1u);
	EXPECT_EQ(e->get_level_list().back()->get_chars().size(), 1u);
	EXPECT_EQ(both(0, 0, 0, 0, 0), ids_t(1, ""));
	// Undo runs backwards: the tile "c" returns first while the box is still gone, and the second
	// undo brings the box back.
	e->undo_command();
	EXPECT_EQ(both(0, 0, 0, 0, 0), ids_t(1, "c"));
	EXPECT_EQ(e->get_level().get_chars().size(), 1u);
	e->undo_command();
	EXPECT_EQ(e->get_level().get_chars().size(), 2u);
}

TEST_F(EditorKeysGl, CCentresOnTheFirstStuckObject)
{
	editor *e = opened("keys_centre.cfg");
	e->add_tile_rect(0, "g", 64, 64, 64, 64);
	settle();
	e->set_pos(7, 9);
	key(SDLK_c);
	EXPECT_EQ(e->xpos(), 7) << "nothing stuck yet";
	// Here the box overlaps the tile laid at (64, 64), which makes it stuck.
	e->get_level().get_entity_by_label("box")->set_pos(70, 70);
	key(SDLK_c);
	// The position is the view's top left corner, so half a screen is taken off to put the object
	// in the middle.
	EXPECT_EQ(e->xpos(), 70 - graphics::screen_width() / 2);
	EXPECT_EQ(e->ypos(), 70 - graphics::screen_height() / 2);
}

TEST_F(EditorKeysGl, AltSSavesAScreenshotAndCtrlSTheLevel)
{
	const std::string saved_path = preferences::user_data_path();
	// File names are appended to this path as they are, so the closing slash is needed.
	const std::string dir = std::filesystem::current_path().string() + "/prefs/";
	std::filesystem::create_directories(dir);
	preferences::set_user_data_path(dir);
	opened("keys_save.cfg");
	const std::string alt = key(SDLK_s, KMOD_LALT);
	EXPECT_NE(alt.find("SAVED SCREENSHOT TO "), std::string::npos) << alt;
	EXPECT_EQ(alt.find("WRITE_LEVEL: "), std::string::npos) << alt;
	EXPECT_TRUE(std::filesystem::exists(dir + "screenshot.png"));
	// Removed so that the file of the first press cannot satisfy the check after the second.
	std::filesystem::remove(dir + "screenshot.png");
	const std::string both_keys = key(SDLK_s, KMOD_LALT | KMOD_RCTRL);
	EXPECT_LT(both_keys.find("SAVED SCREENSHOT TO "), both_keys.find("WRITE_LEVEL: ")) << both_keys;
	EXPECT_TRUE(std::filesystem::exists(dir + "screenshot.png"));
	preferences::set_user_data_path(saved_path);
}

TEST_F(EditorKeysGl, AltELeavesOnlyWithAPlayingLevel)
{
	level_file("keys_alone.cfg");
	editor *e = open("keys_alone.cfg");
	// This editor is opened directly, with no playing copy, so the fixture's editor_ is set by
	// hand.
	editor_ = e;
	testing::internal::CaptureStderr();
	e->setup_for_editing();
	testing::internal::GetCapturedStderr();
	key(SDLK_e, KMOD_LALT);
	EXPECT_FALSE(e->done());
}
