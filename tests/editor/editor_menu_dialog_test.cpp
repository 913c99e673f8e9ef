/*
 * Drives the editor's menu bar with simulated presses and events and checks the menu shown, the
 * editor's state and whether the editor ends. A test opens a level, brings up a menu by its index
 * on the bar (0 is File, 5 is Scripts) and picks an item by its text; menu_dialog() then tells
 * whether a context menu is still up. A menu is built when it opens, so its labels and values
 * belong to that moment. The grid setting and the last edited level are static in editor and
 * outlive a single editor.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/module.hpp"
#include "core/preferences.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_menu_test_support.hpp"

using namespace editor_menu_test;

class EditorMenuGl : public EditorMenuFixture
{
};

TEST_F(EditorMenuGl, TheBarHasSixMenusAndTheCodeButtonNearItsRightEnd)
{
	editor *e = opened("bar.cfg");
	editor_menu_dialog &menu = e->menu_dialog();
	std::vector<std::string> names;
	for(const gui::widget_ptr &b : bar_of(menu).cells()) {
		names.push_back(label_text(dynamic_cast<const gui::button &>(*b).label()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "View", "Window", "Statistics", "Scripts"}));

	const int xres = e->xres();
	// The button's left edge keeps 612 pixels from the right end: 1600 - 612 = 988 and 1200 - 612
	// = 588. A width of 0 gives the same place as 1200.
	for(const std::pair<int, int> &c : std::vector<std::pair<int, int>>{{0, 588}, {1600, 988}, {1200, 588}}) {
		editor_test_access::set_xres(*e, c.first);
		menu.init();
		ASSERT_TRUE(menu.code_button()) << c.first;
		EXPECT_EQ(menu.code_button()->x(), c.second) << c.first;
		EXPECT_EQ(menu.code_button()->y(), 4);
		EXPECT_EQ(menu.code_button_text(), "Code ->");
	}
	editor_test_access::set_xres(*e, xres);

	// The same text makes no new button; "" takes it off; a new text puts a
	// new one on.
	const boost::intrusive_ptr<gui::button> first = menu.code_button();
	menu.set_code_button_text("Code ->");
	EXPECT_EQ(menu.code_button(), first);
	// Compares by pointer and wants exactly one match, so a button added twice fails as well.
	const auto on_bar = [&menu](const gui::widget_ptr &w) {
		return std::count(menu.children().begin(), menu.children().end(), w) == 1;
	};
	EXPECT_TRUE(on_bar(first));
	menu.set_code_button_text("");
	EXPECT_FALSE(on_bar(first));
	menu.set_code_button_text("edit box");
	// first still owns the removed button, so a new button cannot get the same address by chance.
	EXPECT_NE(menu.code_button(), first);
	EXPECT_TRUE(on_bar(menu.code_button()));
	EXPECT_EQ(label_text(menu.code_button()->label()), "edit box");
	menu.init();
}

TEST_F(EditorMenuGl, MenusPopUpAtTheMouseWithTheStateOfTheirOpening)
{
	editor *e = opened("menus.cfg");
	mouse_at mouse;
	const editor_menu_dialog &menu = e->menu_dialog();

	open_menu(*e, mouse, 0);
	ASSERT_TRUE(menu.context_menu());
	EXPECT_EQ(menu.context_menu()->x(), mouse.x);
	EXPECT_EQ(menu.context_menu()->y(), mouse.y);
	EXPECT_EQ(menu_texts(menu),
	          (std::vector<std::string>{"New...", "Open...", "Save", "Save As...", "Create New Module...",
	                                    "Edit Module Properties...", "Create New Object...", "Exit"}));
	// Cells run label, shortcut, label, shortcut: cells 0 and 1 belong to "New...", 2 and 3 to
	// "Open...".
	EXPECT_EQ(label_text(menu.context_menu()->cells()[3]), "ctrl+o");

	// Edit: seven items, and "Duplicate Object(s)" while objects are selected.
	click(*e, mouse, 700, 500);
	e->get_level().editor_clear_selection();
	open_menu(*e, mouse, 1);
	EXPECT_EQ(menu_texts(menu).size(), 7u);
	click(*e, mouse, 700, 500);
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	open_menu(*e, mouse, 1);
	GTEST_ASSERT_EQ(menu_texts(menu).size(), 8u);
	EXPECT_EQ(menu_texts(menu).back(), "Duplicate Object(s)");
	EXPECT_TRUE(choose(*e, mouse, "Duplicate Object(s)"));
	EXPECT_FALSE(menu.context_menu());
	EXPECT_EQ(e->undo_depth(), 1u);
	e->get_level().editor_clear_selection();

	// View: the labels of this moment; an item keeps the value it was made
	// with (F pressed while the menu is open changes nothing of it).
	open_menu(*e, mouse, 2);
	std::vector<std::string> view = menu_texts(menu);
	EXPECT_EQ(view[2], "Hide Foreground");
	EXPECT_EQ(view[4], "Show Stats");
	EXPECT_EQ(view[5], "Hide Grid");
	// The open menu's item was made to hide the foreground. Hiding it here first shows that
	// choosing the item sets hidden again instead of flipping back to shown.
	e->get_level().set_show_foreground(false);
	EXPECT_TRUE(choose(*e, mouse, "Hide Foreground"));
	EXPECT_FALSE(e->get_level().show_foreground());
	open_menu(*e, mouse, 2);
	EXPECT_TRUE(choose(*e, mouse, "Hide Grid"));
	EXPECT_FALSE(editor::show_grid());
	open_menu(*e, mouse, 2);
	view = menu_texts(menu);
	EXPECT_EQ(view[2], "Show Foreground");
	EXPECT_EQ(view[5], "Show Grid");
	// Turns the grid on again, as the setting would otherwise stay off for editors opened later.
	EXPECT_TRUE(choose(*e, mouse, "Show Grid"));
	EXPECT_TRUE(editor::show_grid());
	e->get_level().set_show_foreground(true);
	open_menu(*e, mouse, 2);
	EXPECT_TRUE(choose(*e, mouse, "Zoom Out"));
	EXPECT_EQ(e->zoom(), 2);
	zoom_to(*e, 1);
	EXPECT_FALSE(editor::show_stats());
}

TEST_F(EditorMenuGl, APressOffTheRowsOnlyClosesTheMenu)
{
	editor *e = opened("closing.cfg");
	mouse_at mouse;
	const editor_menu_dialog &menu = e->menu_dialog();
	struct press_case {
		const char *what;
		int x, y;
		Uint8 button;
	};
	const std::vector<press_case> cases = {
	    {"a right click on the level", 600, 400, SDL_BUTTON_RIGHT},
	    {"a click on the level", 600, 400, SDL_BUTTON_LEFT},
	    {"a click on the bar beside the menu", 500, 20, SDL_BUTTON_LEFT},
	};
	for(const press_case &c : cases) {
		open_menu(*e, mouse, 0);
		ASSERT_TRUE(menu.context_menu()) << c.what;
		// Taken before the press, to show that the press does not go on to change the tool behind
		// the menu.
		const int tool = e->chosen_tool();
		click(*e, mouse, c.x, c.y, c.button);
		EXPECT_FALSE(menu.context_menu()) << c.what;
		EXPECT_FALSE(e->done()) << c.what;
		EXPECT_EQ(e->chosen_tool(), tool) << c.what;
		EXPECT_EQ(e->undo_depth(), 0u) << c.what;
	}

	// "File" pressed while Edit is shown closes Edit, and opens nothing.
	open_menu(*e, mouse, 1);
	open_menu(*e, mouse, 0);
	EXPECT_FALSE(menu.context_menu());
	open_menu(*e, mouse, 0);
	EXPECT_EQ(menu_texts(menu).front(), "New...");

	// An empty Scripts menu still closes on the next press.
	click(*e, mouse, 600, 400);
	// Index 5 is Scripts, which has no items here; the context menu exists all the same.
	open_menu(*e, mouse, 5);
	ASSERT_TRUE(menu.context_menu());
	EXPECT_TRUE(menu_texts(menu).empty());
	click(*e, mouse, 600, 400);
	EXPECT_FALSE(menu.context_menu());
}

TEST_F(EditorMenuGl, TheWindowMenuListsTheEditedLevelsAndMarksTheLastEdited)
{
	opened("win_a.cfg");
	editor *b = opened("win_b.cfg");
	mouse_at mouse;
	open_menu(*b, mouse, 3);
	const std::vector<std::string> texts = menu_texts(b->menu_dialog());
	std::vector<std::string> names = texts;
	// The mark is cut off before the order is tested, since the list is sorted by name: "win_b.cfg
	// *" counts as "win_b.cfg".
	for(std::string &n : names) {
		if(n.size() > 2 && n.compare(n.size() - 2, 2, " *") == 0) {
			n.resize(n.size() - 2);
		}
	}
	EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
	// Entries are searched for rather than compared as a whole list, so further edited levels in
	// the menu do no harm.
	const auto a_at = std::find(texts.begin(), texts.end(), "win_a.cfg");
	const auto b_at = std::find(texts.begin(), texts.end(), "win_b.cfg *");
	EXPECT_NE(a_at, texts.end());
	EXPECT_NE(b_at, texts.end());
	EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
	                        [](const std::string &t) { return t.find(" *") != std::string::npos; }),
	          1);

	// The current level's entry does nothing; another one asks for it.
	EXPECT_TRUE(choose(*b, mouse, "win_b.cfg *"));
	EXPECT_FALSE(b->done());
	EXPECT_EQ(editor::last_edited_level(), "win_b.cfg");
	open_menu(*b, mouse, 3);
	EXPECT_TRUE(choose(*b, mouse, "win_a.cfg"));
	EXPECT_TRUE(b->done());
	// Choosing another level ends this editor and leaves the choice in last_edited_level(), which
	// can be read without an editor.
	EXPECT_EQ(editor::last_edited_level(), "win_a.cfg");
	EXPECT_FALSE(b->menu_dialog().context_menu());

	// Saved under another name: listed under its module-qualified name.
	testing::internal::CaptureStderr();
	ASSERT_TRUE(b->save_level_as("win_copy.cfg"));
	testing::internal::GetCapturedStderr();
	open_menu(*b, mouse, 3);
	const std::vector<std::string> after = menu_texts(b->menu_dialog());
	// make_module_id gives the name to expect, so the test does not depend on which module is
	// loaded. The mark belongs to the copy now, and the old name is gone from the list.
	const std::string copy = module::make_module_id("win_copy.cfg") + " *";
	EXPECT_NE(std::find(after.begin(), after.end(), copy), after.end()) << copy;
	EXPECT_EQ(std::find(after.begin(), after.end(), "win_b.cfg"), after.end());
}

// A quit request ends the editor while a menu is shown; Escape closes the
// menu only, and the next Escape ends the editor.
TEST_F(EditorMenuGl, AQuitRequestEndsTheEditorAndEscapeClosesTheMenuShown)
{
	struct quit_case {
		const char *what;
		SDL_Event event;
		bool ends;
	};
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_Event escape = {};
	escape.type = SDL_KEYDOWN;
	escape.key.type = SDL_KEYDOWN;
	escape.key.keysym.sym = SDLK_ESCAPE;
	// Counts on across both events, so the twelve editors get separate files, quit_menu0.cfg to
	// quit_menu11.cfg. A fresh editor is needed each time because every round leaves its editor
	// done.
	int level = 0;
	for(const quit_case &c : std::vector<quit_case>{{"a quit request", quit, true}, {"Escape", escape, false}}) {
		for(int n = 0; n != 6; ++n) {
			editor *e = opened("quit_menu" + std::to_string(level++) + ".cfg");
			mouse_at mouse;
			editor::get_editor(e->filename().c_str());
			open_menu(*e, mouse, n);
			ASSERT_TRUE(e->menu_dialog().context_menu()) << c.what << " " << n;
			// A quit request has to pass the menu unclaimed and still end the editor, while the
			// first Escape is used up by the menu and leaves the editor running.
			const bool claimed = e->handle_event(c.event, false);
			EXPECT_EQ(e->done(), c.ends) << c.what << " with menu " << n;
			// The level runner ends the run on a quit request nobody claimed.
			if(c.event.type == SDL_QUIT) {
				EXPECT_FALSE(claimed) << "menu " << n;
				continue;
			}
			EXPECT_TRUE(claimed) << "menu " << n;
			EXPECT_FALSE(e->menu_dialog().context_menu()) << "menu " << n;
			// With the menu gone the same event reaches the editor itself, which has nothing to
			// save and so closes without a question.
			e->handle_event(c.event, false);
			EXPECT_TRUE(e->done()) << "the second Escape, menu " << n;
		}
	}
}
