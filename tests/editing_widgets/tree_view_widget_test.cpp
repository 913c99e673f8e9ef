#include "editing_widgets/tree_view_widget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/gl_window.hpp"
#include "editing_widgets/poly_line_widget.hpp"
#include "support/failure_message.hpp"
#include "tree_widget_fixture.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant_map_type.hpp"

namespace
{
using text_editor_fixture::key;
using text_editor_fixture::mouse;
using tree_widget_fixture::labels;
using tree_widget_fixture::stderr_of;

class TreeViewTest : public tree_widget_fixture::tree_test
{
protected:
	gui::tree_view_widget_ptr make(const variant &tree, int w = 300, int h = 200)
	{
		gui::tree_view_widget_ptr t;
		log = stderr_of([&] { t.reset(new gui::tree_view_widget(w, h, tree)); });
		return t;
	}
	// "@x,y" of the given row's top.
	std::string at(int x, int row) const { return "@" + std::to_string(x) + "," + std::to_string(row * row_height); }
	std::string log;
};

TEST_F(TreeViewTest, RebuildLaysRowsOut)
{
	// Values of up to six characters ("<null>") stand one such column and
	// the padding right of their keys.
	const int six = 6 * char_width, v = 40 + six + 10;
	const struct {
		std::string tree, widths;
		std::vector<std::string> labels;
		int nrows;
	} cases[] = {
	    {"{a: 1}", "Column widths: 80, 20, \n", {"a(w)" + at(40, 0), "1(y)" + at(70, 0)}, 1},
	    {"{}", "Column widths: 80, \n", {}, 0},
	    // A list of lists: rows for the inner elements only.
	    {"{l: [[1, 2], [3]]}",
	     "Column widths: 80, 80, 80, 20, \n",
	     {"l(w)" + at(40, 0), "1(y)" + at(130, 1), "2(y)" + at(130, 2), "3(y)" + at(130, 3)},
	     4},
	    // A list of maps: a "<map>" row for each.
	    {"{l: [{a: 1}, {b: 2}]}",
	     "Column widths: 80, 80, 80, 20, \n",
	     {"l(w)" + at(40, 0), "<map>(w)" + at(130, 1), "a(w)" + at(220, 2), "1(y)" + at(250, 2),
	      "<map>(w)" + at(130, 3), "b(w)" + at(220, 4), "2(y)" + at(250, 4)},
	     5},
	    {"{n: null, t: true, d: 0.5}",
	     "Column widths: 80, " + std::to_string(six) + ", \n",
	     {"d(w)" + at(40, 0), "0.5(y)" + at(v, 0), "n(w)" + at(40, 1), "<null>(y)" + at(v, 1), "t(w)" + at(40, 2),
	      "true(y)" + at(v, 2)},
	     3},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.tree);
		const auto t = make(widget_test::doc(c.tree));
		EXPECT_EQ(log, c.widths);
		EXPECT_EQ(labels(*t), c.labels);
		EXPECT_EQ(t->nrows(), c.nrows);
		EXPECT_EQ(t->virtual_height(), c.nrows * row_height);
	}
}

TEST_F(TreeViewTest, EmptyMapHasOneConnectorAndNoScrollbar)
{
	const auto t = make(widget_test::doc("{}"));
	EXPECT_EQ(t->nrows(), 0);
	EXPECT_EQ(t->virtual_height(), 0);
	GTEST_ASSERT_EQ(t->row_widgets().size(), 1u);
	EXPECT_TRUE(dynamic_cast<gui::poly_line_widget *>(t->row_widgets()[0].get()));
	EXPECT_FALSE(t->scrollbar());
}

TEST_F(TreeViewTest, TextsOfKeysAndValues)
{
	const std::string long_key = "abcdefghijklmnopqrstuvwxyz";
	// A newline shows as backslash and n.
	EXPECT_EQ(labels(*make(widget_test::doc(R"({s: "x\ny"})")))[1].substr(0, 7), "x\\ny(y)");

	// A long key over a plain value is cut to its column's characters.
	const auto cut = make(widget_test::doc("{" + long_key + R"(: "0123456789abcdefghij"})"));
	const std::string key_label = labels(*cut)[0];
	const std::string key_text = key_label.substr(0, key_label.find("(w)"));
	EXPECT_EQ(int(key_text.size()), cut->col_widths()[1] / char_width) << key_text;
	EXPECT_EQ(key_text.substr(key_text.size() - 3), "...");
	EXPECT_EQ(long_key.compare(0, key_text.size() - 3, key_text, 0, key_text.size() - 3), 0);

	// Never over a list or a map.
	for(const char *value : {"[1]", "{x: 1}"}) {
		EXPECT_EQ(labels(*make(widget_test::doc("{" + long_key + ": " + value + "}")))[0],
		          long_key + "(w)" + at(40, 0));
	}

	// A long string value is cut at the widget's right edge.
	const auto narrow = make(widget_test::doc(R"({a: "0123456789012345678901234567890123456789"})"), 250);
	const std::string value_label = labels(*narrow)[1];
	const int value_x = 40 + narrow->col_widths()[1] + 10;
	EXPECT_EQ(value_label.substr(0, value_label.find("(y)")),
	          std::string("0123456789012345678901234567890123456789").substr(0, (250 - value_x) / char_width - 3) +
	              "...");
}

TEST_F(TreeViewTest, ValuesOfOtherKindsAndBadTrees)
{
	variant_map_type m;
	m[variant("o")] = variant(new game_logic::map_formula_callable);
	const auto t = make(variant(std::move(m)));
	EXPECT_NE(log.find("gen_traverse(): Ignored variant element: "), std::string::npos) << log;
	// The row is kept, without a value label.
	EXPECT_EQ(t->nrows(), 1);
	EXPECT_EQ(labels(*t), std::vector<std::string>({"o(w)" + at(40, 0)}));

	for(const char *tree : {"1", "[1]", R"("a")"}) {
		SCOPED_TRACE(tree);
		const std::string text = test_support::failure_of([&] { make(widget_test::doc(tree)); });
		EXPECT_NE(text.find("Tree passed to the tree_view_widget must be a map object."), std::string::npos) << text;
	}
	variant_map_type int_keys;
	int_keys[variant(1)] = variant(2);
	const variant bad_keys(std::move(int_keys));
	EXPECT_NE(test_support::failure_of([&] { make(bad_keys); }).find("expected string"), std::string::npos);
}

TEST_F(TreeViewTest, DocumentKeys)
{
	gui::tree_view_widget_ptr t;
	log = stderr_of([&] {
		t.reset(new gui::tree_view_widget(
		    widget_test::doc(R"({x: 5, y: 6, width: 200, height: 90, child: {a: 1}, column_size: 100.9,
		                        horizontal_padding: 4, allow_selection: 1, must_select: true, max_height: 50})"),
		    nullptr));
	});
	EXPECT_EQ(log, "Column widths: 80, 20, \n");
	EXPECT_EQ(labels(*t), std::vector<std::string>({"a(w)" + at(50, 0), "1(y)" + at(74, 0)}));
	EXPECT_TRUE(t->allow_selection_);
	EXPECT_TRUE(t->must_select_);
	EXPECT_FALSE(t->swallow_clicks_);
	EXPECT_EQ(t->max_height(), 50);
	EXPECT_EQ(t->height(), 90); // stored, not applied
	EXPECT_EQ(t->x(), 5);
	// The scrollable widget's values are not offered.
	EXPECT_TRUE(t->get_value("yscroll").is_null());
	EXPECT_EQ(t->get_value("id"), variant(""));
}

TEST_F(TreeViewTest, KeysMouseAndWheel)
{
	const auto t = make(widget_test::doc("{a: 1, b: 2, c: 3}"));
	t->must_select_ = true;
	t->allow_selection_ = true;
	std::vector<std::string> selected;
	t->on_select_ = [&](const variant &k, variant *v) { selected.push_back(k.as_string() + "=" + v->write_json()); };

	const struct {
		SDL_Event event;
		int row;
		const char *log;
	} steps[] = {
	    {key(SDLK_DOWN), 0, ""},
	    {key(SDLK_UP), 2, ""},   // from the first row to the last
	    {key(SDLK_DOWN), 0, ""}, // and back
	    {mouse(SDL_MOUSEMOTION, 50, row_y(1)), 1, ""},
	    {mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(2), SDL_BUTTON_WHEELDOWN), 2, ""},
	    {mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(2), SDL_BUTTON_LEFT), 2, "TREEVIEW SELECT ROW(edit): 2\n"},
	    {mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(0), SDL_BUTTON_RIGHT), 2, "TREEVIEW SELECT ROW(context): 0\n"},
	    {mouse(SDL_MOUSEBUTTONDOWN, 50, row_y(0), SDL_BUTTON_WHEELUP), 0, ""},
	};
	for(const auto &s : steps) {
		const std::string out = stderr_of([&] { t->process_event(s.event, false); });
		EXPECT_EQ(out, s.log);
		EXPECT_EQ(t->selected_row(), s.row);
		// The tree is shorter than the widget: the wheel never scrolls it.
		EXPECT_EQ(t->yscroll(), 0);
	}
	EXPECT_EQ(selected, std::vector<std::string>({"c=3"}));

	// A long tree scrolls by three rows a notch, within its height.
	std::string entries;
	for(int i = 10; i != 40; ++i) {
		entries += "k" + std::to_string(i) + ": " + std::to_string(i) + ", ";
	}
	const auto long_tree = make(widget_test::doc("{" + entries + "}"), 300, 10 * row_height);
	long_tree->allow_selection_ = true;
	const SDL_Event down = mouse(SDL_MOUSEBUTTONDOWN, 50, 20, SDL_BUTTON_WHEELDOWN);
	EXPECT_TRUE(long_tree->process_event(down, false));
	EXPECT_EQ(long_tree->yscroll(), 3 * row_height);
	EXPECT_TRUE(long_tree->row_widgets().back()->visible() == false);
	for(int i = 0; i != 10; ++i) {
		long_tree->process_event(down, false);
	}
	EXPECT_EQ(long_tree->yscroll(), 20 * row_height);
	EXPECT_EQ(long_tree->selected_row(), 29);
	// Other presses are not claimed unless clicks are swallowed.
	const SDL_Event press = mouse(SDL_MOUSEBUTTONDOWN, 50, 20, SDL_BUTTON_MIDDLE);
	EXPECT_FALSE(long_tree->process_event(press, false));
	long_tree->swallow_clicks_ = true;
	EXPECT_TRUE(long_tree->process_event(press, false));
}

TEST_F(TreeViewTest, SelectionKeys)
{
	const auto t = make(widget_test::doc("{a: 1, b: [2]}"));
	EXPECT_EQ(t->get_selection_key(1), variant("b"));
	EXPECT_EQ(t->get_selection_key(2), variant());
	EXPECT_EQ(stderr_of([&] { EXPECT_EQ(t->get_selection_key(7), variant("")); }), "Key not found for selection. 7\n");
	EXPECT_EQ(t->row_at(1, row_y(0)), -1);
	EXPECT_EQ(t->row_at(50, row_y(5)), 5);
}

class TreeViewGl : public TreeViewTest
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		TreeViewTest::SetUp();
	}
	// A tree at (10, 10) of 200 x 100, the highlighted row reported by a
	// left press and the selected one hovered, drawn on a black screen.
	std::vector<uint32_t> draw(const char *tree, int highlighted, int selected)
	{
		const auto t = make(widget_test::doc(tree), 200, 100);
		t->set_loc(10, 10);
		t->allow_selection(true);
		t->set_persistent_highlight(true, color_blue());
		stderr_of([&] {
			t->process_event(mouse(SDL_MOUSEBUTTONDOWN, 150, 10 + row_y(highlighted)), false);
			t->process_event(mouse(SDL_MOUSEMOTION, 150, 10 + row_y(selected)), false);
		});
		gl_window::clear_frame();
		t->draw();
		return gl_window::read_screen();
	}
	static uint32_t pixel(const std::vector<uint32_t> &screen, int x, int y)
	{
		return screen[x + y * gl_window::WIDTH] & 0xffffffu;
	}
	// Whether the connectors' and outline's grey is at or next to the pixel
	// (lines land on either side of their coordinate).
	static bool grey_near(const std::vector<uint32_t> &screen, int x, int y)
	{
		for(int dy = -1; dy <= 1; ++dy) {
			for(int dx = -1; dx <= 1; ++dx) {
				if(pixel(screen, x + dx, y + dy) == 0x808080u) {
					return true;
				}
			}
		}
		return false;
	}
};

TEST_F(TreeViewGl, DrawsOutlineConnectorsAndHighlights)
{
	const uint32_t BLACK = 0u;
	const int rh = row_height;
	// Rows start at (12, 12): the corner plus 2, rounded down to even.
	const std::vector<uint32_t> two = draw("{a: 1, b: 2}", 1, 0);
	EXPECT_TRUE(grey_near(two, 10, 60));  // the outline
	EXPECT_TRUE(grey_near(two, 209, 60)); // its right edge
	EXPECT_FALSE(grey_near(two, 100, 60));
	// The connector of b: down at x 20 and across to its key at 40.
	EXPECT_TRUE(grey_near(two, 32, 12 + rh));
	EXPECT_TRUE(grey_near(two, 36, 12 + rh + rh / 2));
	EXPECT_FALSE(grey_near(two, 36, 12 + rh + rh / 2 + 3));
	// The hovered row in red, the reported row in blue, at half opacity.
	const uint32_t red = pixel(two, 180, 12 + rh / 2), blue = pixel(two, 180, 12 + rh + rh / 2);
	EXPECT_EQ(red & 0xffff00u, 0u);
	EXPECT_NEAR(int(red & 0xff), 128, 2);
	EXPECT_EQ(blue & 0x00ffffu, 0u);
	EXPECT_NEAR(int(blue >> 16), 128, 2);
	EXPECT_EQ(pixel(two, 180, 12 + 3 * rh), BLACK);

	// With a single row the persistent highlight is not drawn.
	const std::vector<uint32_t> one = draw("{a: 1}", 0, 5);
	EXPECT_EQ(pixel(one, 180, 12 + rh / 2), BLACK);
}
} // namespace
