#include "editing_widgets/tree_editor_widget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing_widgets/dropdown_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "gui/grid.hpp"
#include "tree_widget_fixture.hpp"

namespace
{
using text_editor_fixture::key;
using text_editor_fixture::mouse;
using tree_widget_fixture::labels;
using tree_widget_fixture::stderr_of;

const std::vector<std::string> ADDS = {"Add Integer", "Add Decimal", "Add Boolean",
                                       "Add String",  "Add List",    "Add Map"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

const std::string SEP = "----------------";
const std::vector<std::string> EDITS = {
    SEP, "Edit As: Integer", "Edit As: Decimal", "Edit As: Boolean", "Edit As: String", SEP};

class TreeEditorTest : public tree_widget_fixture::tree_test
{
protected:
	static const int HEIGHT = 400;

	// An editor at (0, 0) of 300 x 400 with row selection on.
	gui::tree_editor_widget_ptr make(const variant &tree)
	{
		gui::tree_editor_widget_ptr t;
		log = stderr_of([&] { t.reset(new gui::tree_editor_widget(300, HEIGHT, tree)); });
		t->allow_selection(true);
		return t;
	}
	bool send(const gui::tree_editor_widget_ptr &t, const SDL_Event &e)
	{
		bool claimed = false;
		log += stderr_of([&] { claimed = t->process_event(e, false); });
		return claimed;
	}
	// The texts of the open context menu.
	static std::vector<std::string> menu_texts(const gui::tree_editor_widget &t)
	{
		std::vector<std::string> texts;
		if(const auto *g = dynamic_cast<const gui::grid *>(t.context_menu().get())) {
			for(const gui::widget_ptr &cell : g->cells()) {
				texts.push_back(static_cast<const gui::label *>(cell.get())->text());
			}
		}
		return texts;
	}
	// Right press on the row, then a press on the menu's row of the command.
	void command(const gui::tree_editor_widget_ptr &t, int row, const std::string &text)
	{
		send(t, mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(row), SDL_BUTTON_RIGHT));
		const std::vector<std::string> texts = menu_texts(*t);
		const auto it = std::find(texts.begin(), texts.end(), text);
		GTEST_ASSERT_TRUE(it != texts.end()) << text;
		press_menu_row(t, int(it - texts.begin()));
	}
	void press_menu_row(const gui::tree_editor_widget_ptr &t, int index)
	{
		const auto *g = dynamic_cast<const gui::grid *>(t->context_menu().get());
		send(t, mouse(SDL_MOUSEBUTTONDOWN, g->x() + 5, g->y() + index * g->row_height() + g->row_height() / 2));
	}
	// The text editor of the open popup.
	static gui::text_editor_widget *popup_editor(const gui::tree_editor_widget &t)
	{
		const auto *g = dynamic_cast<const gui::grid *>(t.edit_menu().get());
		return g && !g->cells().empty() ? dynamic_cast<gui::text_editor_widget *>(g->cells()[0].get()) : nullptr;
	}
	// Types the text over the popup editor's and presses Enter.
	void enter(const gui::tree_editor_widget_ptr &t, const std::string &text)
	{
		gui::text_editor_widget *e = popup_editor(*t);
		GTEST_ASSERT_TRUE(e != nullptr);
		e->set_text(text);
		send(t, key(SDLK_RETURN));
	}
	static std::string json(const gui::tree_editor_widget &t) { return t.get_tree().write_json(false); }

	std::string log;
};

TEST_F(TreeEditorTest, ContextMenuTextsByRowKind)
{
	const struct {
		const char *tree;
		int row;
		std::vector<std::string> texts;
	} cases[] = {
	    {"{a: 1}", 0, joined(joined({"Edit", "Edit Key"}, EDITS), joined(ADDS, {SEP, "Delete"}))},
	    {"{l: [1]}", 1, joined(joined({"Edit"}, EDITS), joined(ADDS, {SEP, "Delete"}))},
	    // The empty tree: row 0 stands for the top-level map.
	    {"{}", 0, ADDS},
	    // Below the last row: the top-level map as well.
	    {"{a: 1}", 4, ADDS},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.tree);
		const auto t = make(widget_test::doc(c.tree));
		send(t, mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(c.row), SDL_BUTTON_RIGHT));
		EXPECT_EQ(menu_texts(*t), c.texts);
	}
}

TEST_F(TreeEditorTest, CommandsChangeTheTree)
{
	const struct {
		const char *tree;
		int row;
		const char *command;
		const char *result;
	} cases[] = {
	    {"{}", 0, "Add Integer", R"({"a_new_integer":0})"},
	    {"{a: 1}", 0, "Add String", R"({"a":1,"a_new_string":""})"},
	    {"{l: [1]}", 1, "Add String", R"({"l":[1,"a string"]})"},
	    {"{l: [1]}", 0, "Add Boolean", R"({"l":[1,false]})"},
	    {"{a: 1}", 0, "Add List", R"({"a":1,"a_new_list":["a string"]})"},
	    {"{l: []}", 0, "Add List", R"({"l":[["a string"]]})"},
	    {"{a: 1}", 0, "Add Map", R"({"a":1,"a_new_map":{"a_key":"a string"}})"},
	    {"{m: {x: 1}}", 0, "Add Decimal", R"({"m":{"a_new_decimal":0.0,"x":1}})"},
	    {"{m: {x: 1}}", 1, "Add Integer", R"({"m":{"a_new_integer":0,"x":1}})"},
	    {"{a: 1}", 4, "Add Integer", R"({"a":1,"a_new_integer":0})"},
	    {"{a: 1, b: 2}", 0, "Delete", R"({"b":2})"},
	    // Only the chosen element goes, not the equal ones.
	    {"{l: [1, 2, 1]}", 3, "Delete", R"({"l":[1,2]})"},
	    {"{l: [1, 2, 1]}", 1, "Delete", R"({"l":[2,1]})"},
	    {"{m: {x: [1]}}", 0, "Delete", R"({})"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::string(c.tree) + " " + std::to_string(c.row) + " " + c.command);
		const auto t = make(widget_test::doc(c.tree));
		command(t, c.row, c.command);
		EXPECT_EQ(json(*t), c.result);
		EXPECT_FALSE(t->context_menu());
		// The rows are those of the new tree.
		const auto fresh = make(t->get_tree());
		EXPECT_EQ(labels(*t), labels(*fresh));
		EXPECT_EQ(t->nrows(), fresh->nrows());
	}
	const auto one = make(widget_test::doc("{}"));
	command(one, 0, "Add Integer");
	EXPECT_EQ(one->nrows(), 1);
	EXPECT_NE(log.find("Tree selection: 0\n"), std::string::npos) << log;
}

TEST_F(TreeEditorTest, MenuStaysForSeparatorsAndClosesOffItsRows)
{
	const auto t = make(widget_test::doc("{a: 1}"));
	send(t, mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(0), SDL_BUTTON_RIGHT));
	GTEST_ASSERT_TRUE(t->context_menu());
	press_menu_row(t, 2); // the first separator
	EXPECT_TRUE(t->context_menu());
	EXPECT_NE(log.find("Tree selection: 0\n"), std::string::npos);
	const auto *g = dynamic_cast<const gui::grid *>(t->context_menu().get());
	// Taken by the menu, which closes; the tree is left alone.
	EXPECT_TRUE(send(t, mouse(SDL_MOUSEBUTTONDOWN, g->x() + g->width() + 50, 150)));
	EXPECT_FALSE(t->context_menu());
	EXPECT_EQ(json(*t), R"({"a":1})");

	// Commands the top-level map's menu does not offer leave it alone.
	const auto empty = make(widget_test::doc("{}"));
	for(const char *text : {"Delete", "Edit As: Integer", "Edit Key", "Edit"}) {
		log += stderr_of([&] { empty->context_menu_handler(0, {text}, 0); });
		EXPECT_EQ(json(*empty), "{}") << text;
	}
}

TEST_F(TreeEditorTest, MenuNearTheBottomOpensAboveItsRow)
{
	std::string entries;
	for(int i = 10; i != 60; ++i) {
		entries += "k" + std::to_string(i) + ": " + std::to_string(i) + ", ";
	}
	auto t = make(widget_test::doc("{" + entries + "}"));
	send(t, mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(0), SDL_BUTTON_RIGHT));
	GTEST_ASSERT_TRUE(t->context_menu());
	EXPECT_EQ(t->context_menu()->y(), 0);
	t = make(widget_test::doc("{" + entries + "}"));
	const int row = HEIGHT / row_height - 1;
	send(t, mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(row), SDL_BUTTON_RIGHT));
	const gui::widget_ptr menu = t->context_menu();
	GTEST_ASSERT_TRUE(menu);
	EXPECT_EQ(menu->y() + menu->height(), row * row_height);
}

TEST_F(TreeEditorTest, EditingValuesAndKeys)
{
	// Retyped to a decimal: the editor shows 0.0; the text is read exactly.
	auto t = make(widget_test::doc("{a: 1}"));
	command(t, 0, "Edit As: Decimal");
	GTEST_ASSERT_TRUE(popup_editor(*t));
	EXPECT_EQ(popup_editor(*t)->text(), "0.0");
	EXPECT_FALSE(t->context_menu());
	enter(t, "1.15");
	EXPECT_EQ(t->get_tree()["a"], variant(decimal::from_raw_value(1150000)));
	EXPECT_FALSE(t->edit_menu());
	EXPECT_EQ(labels(*t)[1].substr(0, 7), "1.15(y)");

	const struct {
		const char *tree, *command, *text, *result;
		bool open;
	} cases[] = {
	    {"{a: 1}", "Edit", "42", R"({"a":42})", false},
	    {"{a: 1}", "Edit", " -7 apples", R"({"a":-7})", false},
	    {"{a: 1.5}", "Edit", "2", R"({"a":2.0})", false},
	    {"{a: 1.5}", "Edit", "-.25", R"({"a":-0.25})", false},
	    {"{a: 1}", "Edit As: Decimal", "1.5", R"({"a":1.5})", false},
	    {"{a: 1}", "Edit As: String", "some text", R"({"a":"some text"})", false},
	    {"{a: \"x\"}", "Edit", "y", R"({"a":"y"})", false},
	    // An empty text changes nothing.
	    {"{a: 3}", "Edit", "", R"({"a":3})", false},
	    // No number: the old value stays, and so does the popup.
	    {"{a: 3}", "Edit", "many", R"({"a":3})", true},
	    {"{a: 1.5}", "Edit", "-", R"({"a":1.5})", true},
	    {"{a: 1, b: 2}", "Edit Key", "a", R"({"a":1,"b":2})", false},
	    {"{a: 1, b: 2}", "Edit Key", "b", R"({"b":1})", false},
	    {"{a: 1, b: 2}", "Edit Key", "c", R"({"b":2,"c":1})", false},
	    // An empty key: nothing happens.
	    {"{a: 1}", "Edit Key", "", R"({"a":1})", true},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::string(c.tree) + " " + c.command + " " + c.text);
		t = make(widget_test::doc(c.tree));
		command(t, 0, c.command);
		enter(t, c.text);
		EXPECT_EQ(json(*t), c.result);
		EXPECT_EQ(bool(t->edit_menu()), c.open);
	}

	// Escape rebuilds without a change.
	t = make(widget_test::doc("{a: 1}"));
	command(t, 0, "Edit");
	popup_editor(*t)->set_text("5");
	log.clear();
	EXPECT_TRUE(send(t, key(SDLK_ESCAPE)));
	EXPECT_FALSE(t->edit_menu());
	EXPECT_EQ(json(*t), R"({"a":1})");
	EXPECT_NE(log.find("Column widths: "), std::string::npos);

	// Values without an editor of their own open nothing.
	for(const char *tree : {"{a: null}", "{a: [1]}", "{a: {b: 1}}"}) {
		t = make(widget_test::doc(tree));
		command(t, 0, "Edit");
		EXPECT_FALSE(t->edit_menu()) << tree;
	}
}

TEST_F(TreeEditorTest, BooleansThroughTheDropDown)
{
	for(const bool start : {true, false}) {
		const auto t = make(widget_test::doc(start ? "{a: true}" : "{a: false}"));
		command(t, 0, "Edit");
		const auto *g = dynamic_cast<const gui::grid *>(t->edit_menu().get());
		GTEST_ASSERT_TRUE(g && g->cells().size() == 1u);
		const auto *choice = dynamic_cast<gui::dropdown_widget *>(g->cells()[0].get());
		GTEST_ASSERT_TRUE(choice);
		EXPECT_EQ(choice->items(), std::vector<std::string>({"false", "true"}));
		EXPECT_EQ(choice->selection(), start ? 1 : 0);
		// Open the list, then choose the other item (the popup's cells are
		// placed from its corner).
		const int x = g->x() + choice->x() + 10, y = g->y() + choice->y() + 10;
		send(t, mouse(SDL_MOUSEBUTTONDOWN, x, y));
		send(t, mouse(SDL_MOUSEBUTTONUP, x, y));
		GTEST_ASSERT_TRUE(choice->is_open());
		const gui::grid_ptr list = choice->dropdown_menu();
		const int row = start ? 0 : 1;
		// The list is placed from the drop-down's corner.
		send(t, mouse(SDL_MOUSEBUTTONDOWN, x + list->x(),
		              y - 10 + list->y() + row * list->row_height() + list->row_height() / 2));
		EXPECT_EQ(t->get_tree()["a"], variant(!start));
		EXPECT_FALSE(t->edit_menu());
	}
}

TEST_F(TreeEditorTest, RegisteredEditorWidgets)
{
	const auto t = make(widget_test::doc(R"({s: "old", n: 1})"));
	const gui::widget_ptr own(new widget_test::test_widget);
	t->set_editor_widget(variant::VARIANT_TYPE_STRING, own);
	variant *edited = nullptr;
	gui::tree_editor_widget::done_function done;
	t->set_on_editor_select([&](variant *value, gui::tree_editor_widget::done_function f) {
		edited = value;
		done = f;
	});
	command(t, 1, "Edit");
	EXPECT_EQ(t->edit_menu(), own);
	GTEST_ASSERT_TRUE(edited != nullptr);
	EXPECT_EQ(*edited, variant("old"));
	stderr_of([&] { done(variant("new")); });
	EXPECT_EQ(json(*t), R"({"n":1,"s":"new"})");
	EXPECT_FALSE(t->edit_menu());
	EXPECT_NE(labels(*t)[3].find("new(y)"), std::string::npos);

	// A done function finds its entry again after later rebuilds, and may
	// be called again; once the entry is gone it stores nothing.
	command(t, 1, "Edit");
	command(t, 0, "Add Integer");
	for(const char *text : {"late", "later"}) {
		stderr_of([&] { done(variant(text)); });
		EXPECT_EQ(json(*t), std::string(R"({"a_new_integer":0,"n":1,"s":")") + text + "\"}");
	}
	command(t, 2, "Delete");
	log = stderr_of([&] { done(variant("gone")); });
	EXPECT_EQ(json(*t), R"({"a_new_integer":0,"n":1})");
	EXPECT_NE(log.find("Tree edit not stored"), std::string::npos);

	// In a list, the element at the index is another once the list's
	// length changed: nothing is stored.
	const auto l = make(widget_test::doc(R"({l: ["x", "y", "w"]})"));
	l->set_editor_widget(variant::VARIANT_TYPE_STRING, own);
	l->set_on_editor_select([&](variant *, gui::tree_editor_widget::done_function f) { done = f; });
	command(l, 2, "Edit");
	command(l, 1, "Delete");
	log = stderr_of([&] { done(variant("z")); });
	EXPECT_EQ(json(*l), R"({"l":["y","w"]})");
	EXPECT_NE(log.find("Tree edit not stored"), std::string::npos);

	// The integer row has no registered editor: the built-in one opens.
	command(t, 1, "Edit");
	EXPECT_TRUE(popup_editor(*t));
}

TEST_F(TreeEditorTest, EditsLandInTheSharedRecords)
{
	const variant given = widget_test::doc("{m: {x: 1}}");
	const auto t = make(given);
	// A value assigned in place is seen by every holder of its record.
	command(t, 1, "Edit");
	enter(t, "5");
	EXPECT_EQ(given.write_json(false), R"({"m":{"x":5}})");
	// A key added to the shared top-level map copies it first.
	command(t, 0, "Add Integer");
	EXPECT_EQ(json(*t), R"({"m":{"a_new_integer":0,"x":5}})");
	command(t, 5, "Add Boolean");
	EXPECT_EQ(json(*t), R"({"a_new_boolean":false,"m":{"a_new_integer":0,"x":5}})");
	EXPECT_FALSE(given.has_key("a_new_boolean"));
}
} // namespace
