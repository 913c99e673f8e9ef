// The map editor of the object type dialog: what it starts from, the text
// box of string entries with its keys, and that a cancelled run leaves the
// caller's value untouched.
#include "editor_dialogs/item_edit_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.hpp"
#include "gui/label.hpp"
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::item_edit_dialog;
using editor_dialogs::item_edit_dialog_ptr;

SDL_Event key(SDLKey sym, int mods = 0, char typed = 0)
{
	SDL_Event e{};
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = SDLMod(mods);
	e.key.keysym.unicode = Uint16(typed);
	return e;
}

std::string json_of(const variant &v)
{
	return v.write_json(false);
}

class ItemEditDialogGl : public DialogFixture
{
protected:
	item_edit_dialog_ptr made(const variant &value, const std::string &title = "Variables Editor")
	{
		item_edit_dialog_ptr d(new item_edit_dialog(0, 0, 800, 600, title, value));
		d->show();
		return d;
	}
	// Starts editing the string entry of that key, as the tree's "Edit"
	// command does.
	void edit_entry(item_edit_dialog &d, const std::string &entry)
	{
		gui::tree_editor_widget &tree = *d.tree();
		testing::internal::CaptureStderr();
		for(int row = 0; row != tree.nrows(); ++row) {
			if(tree.get_selection_key(row) == variant(entry)) {
				tree.context_menu_handler(row, {"Edit"}, 0);
				break;
			}
		}
		testing::internal::GetCapturedStderr();
	}
	// The text of the dialog's first label (the title).
	static std::string title_of(const item_edit_dialog &d)
	{
		for(const gui::widget_ptr &w : d.children()) {
			if(const gui::label *l = dynamic_cast<const gui::label *>(w.get())) {
				return l->text();
			}
		}
		return "";
	}
};

// Only a map is edited; anything else starts as an empty map, and the title
// falls back to "Edit".
TEST_F(ItemEditDialogGl, StartsFromAMapOnly)
{
	struct start_case {
		const char *value, *title, *tree, *shown_title;
	} cases[] = {
	    {"null", "", "{}", "Edit"},
	    {"[1, 2]", "Variables Editor", "{}", "Variables Editor"},
	    {"'text'", "Editor Info", "{}", "Editor Info"},
	    {"{a: 1, b: 'x'}", "", "{\"a\":1,\"b\":\"x\"}", "Edit"},
	};
	for(const start_case &c : cases) {
		const item_edit_dialog_ptr d = made(json::parse(c.value), c.title);
		EXPECT_EQ(json_of(d->get_tree()), c.tree) << c.value;
		EXPECT_EQ(title_of(*d), c.shown_title) << c.value;
		EXPECT_FALSE(d->text_buttons()->visible()) << c.value;
	}
}

// Ctrl+S in the text box stores the text and is not typed; "s" alone is
// typed; Escape in the box puts the old text back and the dialog stays
// open; the text buttons show only while a string entry is edited.
TEST_F(ItemEditDialogGl, TheTextBoxOfAStringEntry)
{
	const item_edit_dialog_ptr d = made(json::parse("{n: 1, name: 'old'}"));
	// Before any string entry: Ctrl+S does nothing.
	d->process_event(key(SDLK_s, KMOD_LCTRL), false);
	EXPECT_EQ(json_of(d->get_tree()), "{\"n\":1,\"name\":\"old\"}");

	edit_entry(*d, "name");
	EXPECT_TRUE(d->text_buttons()->visible());
	EXPECT_EQ(d->text_editor()->text(), "old");
	EXPECT_TRUE(d->text_editor()->has_focus());
	// Typed where the cursor starts: at the beginning.
	EXPECT_TRUE(d->process_event(key(SDLK_s, 0, 's'), false));
	EXPECT_EQ(d->text_editor()->text(), "sold");
	EXPECT_TRUE(d->process_event(key(SDLK_s, KMOD_RCTRL, 's'), false));
	EXPECT_EQ(d->text_editor()->text(), "sold") << "Ctrl+S is not typed";
	EXPECT_EQ(json_of(d->get_tree()), "{\"n\":1,\"name\":\"sold\"}");
	EXPECT_FALSE(d->text_buttons()->visible());

	edit_entry(*d, "name");
	d->process_event(key(SDLK_x, 0, 'x'), false);
	EXPECT_EQ(d->text_editor()->text(), "xsold");
	EXPECT_TRUE(d->process_event(key(SDLK_ESCAPE), false));
	EXPECT_TRUE(d->opened()) << "the box claims Escape";
	EXPECT_FALSE(d->cancelled());
	EXPECT_EQ(json_of(d->get_tree()), "{\"n\":1,\"name\":\"sold\"}");
	EXPECT_FALSE(d->text_buttons()->visible());

	// With the box gone, Escape cancels the dialog.
	d->process_event(key(SDLK_ESCAPE), false);
	EXPECT_TRUE(d->cancelled());
}

// The entry's setter stays with the dialog: a later "Save Text" or
// "Discard Text" stores into the same entry again, after the rebuild that
// the first store made.
TEST_F(ItemEditDialogGl, LaterSavesStoreIntoTheSameEntry)
{
	const item_edit_dialog_ptr d = made(json::parse("{inner: {word: 'a'}, n: 1}"));
	edit_entry(*d, "word");
	testing::internal::CaptureStderr();
	for(const char *text : {"first", "second"}) {
		d->text_editor()->set_text(text);
		d->save_text();
		EXPECT_EQ(json_of(d->get_tree()), std::string("{\"inner\":{\"word\":\"") + text + "\"},\"n\":1}");
	}
	d->discard_text();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(json_of(d->get_tree()), "{\"inner\":{\"word\":\"a\"},\"n\":1}");
	EXPECT_EQ(err.find("not stored"), std::string::npos) << err;
}

// The dialog edits a copy of its own: stores into nested entries, new and
// deleted entries never reach the caller's value.
TEST_F(ItemEditDialogGl, EditsNeverReachTheCallersValue)
{
	const variant caller = json::parse("{inner: {word: 'a'}, list: ['x', 'y'], n: 1}");
	const std::string before = json_of(caller);
	const item_edit_dialog_ptr d = made(caller);
	edit_entry(*d, "word");
	d->text_editor()->set_text("changed");
	d->save_text();
	gui::tree_editor_widget &tree = *d->tree();
	testing::internal::CaptureStderr();
	for(int row = 0; row != tree.nrows(); ++row) {
		if(tree.get_selection_key(row) == variant("n")) {
			tree.context_menu_handler(row, {"Delete"}, 0);
			break;
		}
	}
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(json_of(d->get_tree()), "{\"inner\":{\"word\":\"changed\"},\"list\":[\"x\",\"y\"]}");
	EXPECT_EQ(json_of(caller), before);
}

// The "Properties Editor" colours its text as a formula, the others as
// document text.
TEST_F(ItemEditDialogGl, FormulaModeColoursTheText)
{
	std::string colours[2];
	for(int formula = 0; formula != 2; ++formula) {
		const item_edit_dialog_ptr d = made(json::parse("{on_create: 'x + 1'}"), "Properties Editor");
		d->set_formula_mode(formula == 1);
		edit_entry(*d, "on_create");
		for(const std::vector<graphics::color> &row : d->text_editor()->colors()) {
			for(const graphics::color &c : row) {
				colours[formula] +=
				    std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b()) + " ";
			}
		}
	}
	EXPECT_NE(colours[0], colours[1]);
}
} // namespace
