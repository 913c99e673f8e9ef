// The text editor's model, layout mappings, keys and clicks, driven through
// its own event entry with the clock, modifiers and mouse buttons made up.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../graphics/gl_window.hpp"
#include "../gui/test_widget.hpp"
#include "core/asserts.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "factory_widget.hpp"
#include "graphics/raster.hpp"
#include "gui/tooltip.hpp"
#include "text_editor_fixture.hpp"
#include "values/variant.hpp"

namespace
{
using gui::text_editor_widget;
using gui::text_editor_widget_ptr;
using position = text_editor_widget::position;
using text_editor_fixture::ctrl;
using text_editor_fixture::key;
using text_editor_fixture::mouse;
using text_editor_fixture::typed;

typedef std::vector<std::string> rows;

// Adds the event and position helpers to the fixture, whose clock, modifiers and mouse buttons the
// tests set through its members.
class TextEditor : public text_editor_fixture::text_editor_test
{
protected:
	// Feeds the events; the answer of the last one.
	static bool feed(text_editor_widget &e, const std::vector<SDL_Event> &events)
	{
		// Later events are still fed after one is used, so a check on the result says nothing
		// about the earlier ones.
		bool used = false;
		for(const SDL_Event &ev : events) {
			used = e.process_event(ev, false);
		}
		return used;
	}
	// A press at the middle of a position's cell.
	static SDL_Event click_at(const text_editor_widget &e, int row, int col, Uint8 button = SDL_BUTTON_LEFT)
	{
		// Positions on screen are (down, across) and relative to the widget, so the second number
		// goes with x. The row has to be scrolled into view: a hidden one gives (-1, -1), which is
		// no cell.
		const position p = e.char_position_on_screen(row, col);
		return mouse(SDL_MOUSEBUTTONDOWN, e.x() + p.second + e.char_width() / 2, e.y() + p.first + e.char_height() / 2,
		             button);
	}
	static position cursor(const text_editor_widget &e) { return position(e.cursor_row(), e.cursor_col()); }
	// The anchor is the fixed end of the selection; with nothing selected it equals the cursor.
	static position anchor(const text_editor_widget &e) { return position(e.select_row(), e.select_col()); }
};

TEST_F(TextEditor, TextRowsAndPositions)
{
	// Carriage returns are dropped, a trailing newline leaves an empty last row, and empty text is
	// still one row, so the row list is never empty in these cases.
	const struct {
		const char *text;
		rows expected;
		const char *joined;
	} texts[] = {
	    {"", {""}, ""},
	    {"a\r\nb\n", {"a", "b", ""}, "a\nb\n"},
	    {"\n\n", {"", "", ""}, "\n\n"},
	    {"one", {"one"}, "one"},
	};
	const text_editor_widget_ptr e = editor_of(20, 5);
	for(const auto &t : texts) {
		e->set_text(t.text);
		EXPECT_EQ(e->get_data(), t.expected) << t.text;
		EXPECT_EQ(e->text(), t.joined) << t.text;
	}

	e->set_text("ab\nc");
	const struct {
		int row, col;
		position cursor;
	} cursors[] = {{-5, 99, {0, 2}}, {1, 0, {1, 0}}, {7, 7, {1, 1}}, {0, -1, {0, 0}}};
	// Row and column are clamped to the text, the row first: (7, 7) goes to row 1, the last, and
	// then to column 1, the end of "c". The anchor follows, so set_cursor also clears a selection.
	for(const auto &c : cursors) {
		e->set_cursor(c.row, c.col);
		EXPECT_EQ(cursor(*e), c.cursor) << c.row << "," << c.col;
		EXPECT_EQ(anchor(*e), c.cursor) << c.row << "," << c.col;
	}

	const struct {
		int row, col, pos;
	} offsets[] = {{0, 0, 0}, {0, 2, 2}, {1, 0, 3}, {1, 1, 4}};
	// A row break counts as one character: (1, 0) is offset 3, two letters of "ab" plus the break.
	for(const auto &o : offsets) {
		EXPECT_EQ(e->row_col_to_text_pos(o.row, o.col), o.pos);
		EXPECT_EQ(e->text_pos_to_row_col(o.pos), position(o.row, o.col)) << o.pos;
	}
	EXPECT_EQ(e->row_col_to_text_pos(0, 9), 2) << "a column past the row counts to its end";

	// Without a cursor reset, fewer rows keep the columns on the last row.
	e->set_text("abcdef\nx\nyz");
	e->set_cursor(2, 2);
	e->set_text("abcdef", false);
	EXPECT_EQ(cursor(*e), position(0, 2));

	const std::pair<int, int> sizes[] = {{40, 28}, {2, 6}, {-3, 6}, {14, 14}};
	// set_font_size holds sizes between 6 and 28, and a negative size ends at 6 as well, so the
	// character width stays above zero.
	for(const auto &s : sizes) {
		e->set_font_size(s.first);
		EXPECT_EQ(e->font_size(), s.second) << s.first;
		EXPECT_GT(e->char_width(), 0);
	}

	// While this lives, a failed assertion can be caught as an exception. The message gives the
	// row asked for and the number of rows, here 5 of 1.
	const assert_recover_scope recover;
	try {
		e->set_row_contents(5, "x");
		FAIL() << "no assertion";
	} catch(const validation_failure_exception &ex) {
		EXPECT_NE(ex.msg.find("ILLEGAL ROW SET: 5 / 1"), std::string::npos) << ex.msg;
	}
	e->set_row_contents(0, "new");
	EXPECT_EQ(e->text(), "new");
}

// An environment whose commands are noted, and that can switch off the row
// break of the editor it serves.
struct editor_environment : widget_test::recording_environment {
	bool execute_command(const variant &v) override
	{
		// The base still notes the command afterwards. Without a target the switch is skipped,
		// which is the case while an editor is being built.
		if(target && v.is_string() && v.as_string() == "no_break") {
			target->set_value("begin_enter", variant::from_bool(false));
		}
		return recording_environment::execute_command(v);
	}
	// Not owned; it is set once the editor exists.
	text_editor_widget *target = nullptr;
};

TEST_F(TextEditor, DocumentConstructor)
{
	// Declared before the editors made with it, so it outlives them.
	editor_environment env;
	{
		// Kept to its own block so that recovery ends before the editors below are built. The
		// document gives no size, unlike the others in this test.
		const assert_recover_scope recover;
		EXPECT_THROW(editing_widget_test::factory_widget<text_editor_widget>("{type: 'text_editor'}", nullptr),
		             validation_failure_exception);
	}
	const auto made = [&](const std::string &keys) {
		return editing_widget_test::factory_widget<text_editor_widget>("{type: 'text_editor', " + keys + "}", &env);
	};
	const text_editor_widget_ptr e = made("width: 220, height: 106, text: 'hi', on_change: \"'changed'\"");
	ASSERT_TRUE(e);
	EXPECT_EQ(env.commands, "'changed' ") << "the change formula runs once while the widget is built";
	EXPECT_EQ(e->text(), "hi");
	// Of the 220 asked for, width() reports 200, and 6 more come off before the division into
	// columns. That is why the fixture's editor_of adds 26 to the width of its columns.
	EXPECT_EQ(e->width(), 200);
	EXPECT_EQ(e->ncols(), (200 - 6) / e->char_width());
	EXPECT_EQ(e->get_value("text").as_string(), "hi");

	// A document's font size is raised to 6 like one set later, but 40 is kept, where
	// set_font_size would stop at 28. Both spellings of the colour key work; green tells them from
	// the default of 255.
	const struct {
		const char *keys;
		int font_size;
		int green;
	} docs[] = {
	    {"font_size: 40", 40, 255},      {"font_size: 0", 6, 255},         {"font_size: -2", 6, 255},
	    {"color: [0, 200, 0]", 14, 200}, {"colour: [0, 100, 0]", 14, 100},
	};
	for(const auto &d : docs) {
		const text_editor_widget_ptr w = made(std::string("width: 100, height: 50, ") + d.keys);
		EXPECT_EQ(w->font_size(), d.font_size) << d.keys;
		EXPECT_GT(w->char_width(), 0) << d.keys;
		EXPECT_EQ(w->text_color().g(), d.green) << d.keys;
	}

	// A begin-enter formula that sets "begin_enter" to false cancels the break.
	const text_editor_widget_ptr b = made("width: 220, height: 106, text: 'ab', on_begin_enter: \"'no_break'\"");
	env.target = b.get();
	// Focus comes before the cursor, since gaining it can move the cursor, as the single-row
	// editor in KeyTable shows.
	b->set_focus(true);
	b->set_cursor(0, 1);
	// The key counts as used although the row break was cancelled.
	EXPECT_TRUE(feed(*b, {key(SDLK_RETURN)}));
	EXPECT_EQ(b->get_data(), rows{"ab"});
	EXPECT_TRUE(b->can_undo()) << "the snapshot was taken all the same";

	b->set_value("colour", widget_test::doc("[255, 0, 0]"));
	EXPECT_EQ(b->text_color().r(), 255);
	EXPECT_EQ(b->text_color().g(), 0);
}

TEST_F(TextEditor, SearchAndReplace)
{
	// Patterns are regular expressions that ignore case. The cursor goes to the first match at or
	// after it and wraps round: with matches at (0, 1) and (1, 1), a start at (0, 2) leads to (1,
	// 1) and one at (1, 2) to (0, 1). The malformed "(" finds nothing and leaves the cursor alone.
	// "x*" gives one empty match in "ab", and "^a" matches three times in "aaa", so it is not held
	// to the row's start.
	const struct {
		rows text;
		const char *pattern;
		position from, to;
		int matches;
	} cases[] = {
	    {{"abc", "xbx"}, "B", {0, 2}, {1, 1}, 2}, {{"abc", "xbx"}, "B", {1, 2}, {0, 1}, 2},
	    {{"abc", "xbx"}, "b", {0, 1}, {0, 1}, 2}, {{"abc", "xbx"}, "(", {1, 2}, {1, 2}, 0},
	    {{"ab"}, "x*", {0, 1}, {0, 0}, 1},        {{"aaa"}, "^a", {0, 0}, {0, 0}, 3},
	};
	const text_editor_widget_ptr e = editor_of(20, 5);
	for(const auto &c : cases) {
		e->set_text(c.text[0] + (c.text.size() > 1 ? "\n" + c.text[1] : std::string()));
		// The old pattern is dropped before the cursor is placed, so the move checked below comes
		// from the new one alone.
		e->set_search("");
		e->set_cursor(c.from.first, c.from.second);
		e->set_search(c.pattern);
		EXPECT_EQ(cursor(*e), c.to) << c.pattern << " from " << c.from.first << "," << c.from.second;
		EXPECT_EQ(anchor(*e), c.to) << c.pattern;
		EXPECT_EQ(int(e->search_matches().size()), c.matches) << c.pattern;
	}

	e->set_text("abc\nxbx");
	e->set_search("b");
	EXPECT_EQ(cursor(*e), position(0, 1));
	// Moves past the match the cursor is already on, unlike set_search, which may stay there.
	e->next_search_match();
	EXPECT_EQ(cursor(*e), position(1, 1));
	e->next_search_match();
	EXPECT_EQ(cursor(*e), position(0, 1)) << "wraps to the first match";

	e->set_text("aXa");
	e->set_search("a");
	// Replaces both matches in one undo step. The matches follow the text: none are left in "ZXZ",
	// and undo brings them back along with the "a"s.
	e->replace("Z");
	EXPECT_EQ(e->text(), "ZXZ");
	EXPECT_FALSE(e->has_search_matches());
	e->undo();
	EXPECT_EQ(e->text(), "aXa");
	EXPECT_TRUE(e->has_search_matches());
	e->redo();
	EXPECT_EQ(e->text(), "ZXZ");
}

TEST_F(TextEditor, LayoutMappings)
{
	const std::string long_row(25, 'x');
	const text_editor_widget_ptr e = editor_of(10, 8, long_row + "\n123456789\tyz\na\tb\nabc");
	// The positions below hold for ten columns only, so another count ends the test here.
	ASSERT_EQ(e->ncols(), 10);
	const int cw = e->char_width(), ch = e->char_height();
	// The (line, column) at which a position is drawn.
	const auto cell = [&](int row, int col) {
		const position p = e->char_position_on_screen(row, col);
		// Takes off the 3-pixel margin and divides by the cell size. A hidden row's (-1, -1) is
		// passed on as it is, since dividing would turn it into an ordinary-looking cell.
		return p.first < 0 ? p : position((p.first - 3) / ch, (p.second - 3) / cw);
	};
	const struct {
		int row, col;
		position cell;
	} cells[] = {
	    {0, 9, {0, 9}}, {0, 10, {1, 0}}, {0, 24, {2, 4}}, {0, 25, {2, 5}}, {0, 99, {2, 5}},
	    {1, 9, {3, 9}}, {1, 10, {4, 3}}, {1, 12, {4, 5}}, {2, 2, {5, 5}},  {3, 3, {6, 3}},
	};
	for(const auto &c : cells) {
		EXPECT_EQ(cell(c.row, c.col), c.cell) << c.row << "," << c.col;
	}

	// The top includes the 3-pixel margin but the left does not, so that the first point can fall
	// inside the left margin. The extra 1 in the points keeps them off the cell edges.
	const int left = e->x(), top = e->y() + 3;
	const struct {
		int x, y;
		position at;
	} points[] = {
	    {left + 1, top + 3 * ch + 1, {1, 12}},               // the left margin: the end of the row
	    {left + 3 + 9 * cw + 1, top + 3 * ch + 1, {1, 9}},   // on the tab
	    {left + 3 + 12 * cw + 1, top + 3 * ch + 1, {1, 9}},  // its last column, past the edge
	    {left + 3 + 1 * cw + 1, top + 4 * ch + 1, {1, 12}},  // the tab's carried-over columns
	    {left + 3 + 3 * cw + 1, top + 4 * ch + 1, {1, 10}},  // the wrapped rest
	    {left + 3 + 6 * cw + 1, top + 4 * ch + 1, {1, 12}},  // right of it
	    {left + 3 + 2 * cw + 1, top + 2 * ch + 1, {0, 22}},  // the third line of the long row
	    {left + 3 + 1 * cw + 1, top + 6 * ch + 1, {3, 1}},   // the last row
	    {left + 3 + 1 * cw + 1, top + 7 * ch + 1, {-1, -1}}, // below it
	};
	for(const auto &p : points) {
		EXPECT_EQ(e->mouse_position_to_row_col(p.x, p.y), p.at) << p.x << "," << p.y;
	}

	// The expected columns are the old one plus 3 for a tab in the source row and minus 3 for one
	// in the target row: 0 + 3 = 3, 2 + 3 - 3 = 2 and 5 - 3 = 2. Row 2's tab counts even from
	// column 0, which lies before it.
	EXPECT_EQ(e->find_equivalent_col(0, 2, 3), 3);
	EXPECT_EQ(e->find_equivalent_col(2, 2, 2), 2);
	EXPECT_EQ(e->find_equivalent_col(5, 3, 2), 2) << "a tab in the target takes its columns back";

	// Scrolled by one row, the first row is not shown.
	e->set_yscroll(ch);
	// The scroll offset is set in pixels but counts rows of text, not wrapped lines: one character
	// height hides all three lines of row 0, and row 1 starts at the top.
	EXPECT_EQ(e->scroll_pos(), 1);
	EXPECT_EQ(e->char_position_on_screen(0, 0), position(-1, -1));
	EXPECT_EQ(cell(1, 0), position(0, 0));

	const text_editor_widget_ptr two = editor_of(10, 1, "a\nb");
	two->page_down();
	EXPECT_EQ(two->scroll_pos(), 0) << "paging never passes the second-to-last row";
	const text_editor_widget_ptr many = editor_of(10, 4, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	ASSERT_TRUE(many->scrollbar());
	many->page_down();
	// A page is one row less than the four shown, so row 3 stays in view, moving from the bottom
	// to the top.
	EXPECT_EQ(many->scroll_pos(), 3);
	many->page_up();
	EXPECT_EQ(many->scroll_pos(), 0);
}

TEST_F(TextEditor, KeyTable)
{
	// Clipboard text for the paste rows; the test runs without a window, so
	// the clipboard stays in this process.
	copy_to_clipboard("A\nB\nC", false);
	// The event itself carries no Shift. The editor reads it from the fixture's modifiers, while
	// Ctrl comes with the event.
	const SDL_Event shift_right = key(SDLK_RIGHT, 0, 0);
	// A run of typed characters is one undo step, and moving the cursor starts another: after
	// "ab", Left and "c", one undo removes just the "c" and a second empties the row.
	// Ctrl+Backspace takes trailing spaces together with the word before them, from column 9 back
	// to 4. Ctrl+Delete stops at the row's end and does not join the next row. The paste row
	// relies on the clipboard text set above, so it stands before the cut row.
	const struct {
		const char *name;
		std::string text;
		position start;
		std::vector<SDL_Event> keys;
		rows after;
		position cursor;
		// Shift is held for the whole key list, typed characters and Ctrl keys included.
		bool shift;
	} cases[] = {
	    {"typing", "", {0, 0}, typed("abc"), {"abc"}, {0, 3}, false},
	    {"undo of a typed run", "x", {0, 1}, {key('a'), key('b'), key('c'), ctrl(SDLK_z)}, {"x"}, {0, 1}, false},
	    {"redo", "", {0, 0}, {key('a'), key('b'), key('c'), ctrl(SDLK_z), ctrl(SDLK_y)}, {"abc"}, {0, 3}, false},
	    {"a move splits the undo step",
	     "",
	     {0, 0},
	     {key('a'), key('b'), key(SDLK_LEFT), key('c'), ctrl(SDLK_z)},
	     {"ab"},
	     {0, 1},
	     false},
	    {"two undos",
	     "",
	     {0, 0},
	     {key('a'), key('b'), key(SDLK_LEFT), key('c'), ctrl(SDLK_z), ctrl(SDLK_z)},
	     {""},
	     {0, 0},
	     false},
	    {"enter keeps the indentation",
	     "\t\tfoo(bar",
	     {0, 6},
	     {key(SDLK_RETURN)},
	     {"\t\tfoo(", "\t\tbar"},
	     {1, 2},
	     false},
	    {"backspace joins rows", "ab\ncd", {1, 0}, {key(SDLK_BACKSPACE)}, {"abcd"}, {0, 2}, false},
	    {"backspace at the start", "ab", {0, 0}, {key(SDLK_BACKSPACE)}, {"ab"}, {0, 0}, false},
	    {"delete at the end", "ab", {0, 2}, {key(SDLK_DELETE)}, {"ab"}, {0, 2}, false},
	    {"delete joins the next row", "ab\ncd", {0, 2}, {key(SDLK_DELETE)}, {"abcd"}, {0, 2}, false},
	    {"ctrl+backspace deletes a word", "foo bar  ", {0, 9}, {ctrl(SDLK_BACKSPACE)}, {"foo "}, {0, 4}, false},
	    {"ctrl+delete deletes to the row end", "abcdef\ngh", {0, 2}, {ctrl(SDLK_DELETE)}, {"ab", "gh"}, {0, 2}, false},
	    {"shift+right selects", "abcdef", {0, 0}, {shift_right, shift_right, shift_right}, {"abcdef"}, {0, 3}, true},
	    {"typing replaces the selection",
	     "abcdef",
	     {0, 0},
	     {shift_right, shift_right, key('Z')},
	     {"Zcdef"},
	     {0, 1},
	     true},
	    {"paste of three lines", "xy", {0, 1}, {ctrl(SDLK_v)}, {"xA", "B", "Cy"}, {2, 1}, false},
	    {"up keeps the visual column", "a\tb\nabcdef", {1, 3}, {key(SDLK_UP)}, {"a\tb", "abcdef"}, {0, 0}, false},
	    {"down from a tab", "a\tb\nabcdef", {0, 2}, {key(SDLK_DOWN)}, {"a\tb", "abcdef"}, {1, 5}, false},
	    {"end and home", "abc", {0, 1}, {key(SDLK_END)}, {"abc"}, {0, 3}, false},
	    {"left wraps to the row above", "ab\nc", {1, 0}, {key(SDLK_LEFT)}, {"ab", "c"}, {0, 2}, false},
	    {"right wraps to the row below", "ab\nc", {0, 2}, {key(SDLK_RIGHT)}, {"ab", "c"}, {1, 0}, false},
	    {"a tab in a multi-row editor", "ab", {0, 1}, {key(SDLK_TAB, '\t')}, {"a\tb"}, {0, 2}, false},
	    {"a key above ASCII inserts nothing", "ab", {0, 1}, {key(SDLK_WORLD_0, 0x141)}, {"ab"}, {0, 1}, false},
	    {"a control character inserts nothing", "ab", {0, 1}, {key(SDLK_a, 1)}, {"ab"}, {0, 1}, false},
	    {"cut", "abc", {0, 0}, {shift_right, ctrl(SDLK_x)}, {"bc"}, {0, 0}, true},
	};
	for(const auto &c : cases) {
		// A new editor for each case, so no undo history or selection carries over.
		const text_editor_widget_ptr e = editor_of(20, 5, c.text);
		e->set_focus(true);
		e->set_cursor(c.start.first, c.start.second);
		modifiers = c.shift ? KMOD_LSHIFT : 0;
		feed(*e, c.keys);
		// Cleared at once, or the next case would start with Shift still held.
		modifiers = 0;
		EXPECT_EQ(e->get_data(), c.after) << c.name;
		EXPECT_EQ(cursor(*e), c.cursor) << c.name;
	}

	const text_editor_widget_ptr e = editor_of(20, 5, "abcdef");
	e->set_focus(true);
	modifiers = KMOD_LSHIFT;
	feed(*e, {key(SDLK_RIGHT), key(SDLK_RIGHT), key(SDLK_RIGHT)});
	EXPECT_EQ(anchor(*e), position(0, 0));
	// The argument true reads the primary selection, which is kept apart from the clipboard that
	// Ctrl+C and Ctrl+V use.
	EXPECT_EQ(paste_from_clipboard(true), "abc") << "a keyboard selection goes to the primary selection";
	modifiers = 0;
	// The cursor is at the selection's end already, so the key only drops the selection; a plain
	// move would have gone on to column 4.
	feed(*e, {key(SDLK_RIGHT)});
	EXPECT_EQ(cursor(*e), position(0, 3)) << "right without shift goes to the selection's end";
	EXPECT_EQ(anchor(*e), position(0, 3));
	feed(*e, {key(SDLK_HOME), ctrl(SDLK_c)});

	EXPECT_FALSE(feed(*e, {key(SDLK_ESCAPE, 27)})) << "escape without a handler is not used";
	EXPECT_FALSE(feed(*e, {ctrl(SDLK_q)}));
	e->set_focus(false);
	EXPECT_FALSE(feed(*e, {key('a')})) << "keys without focus are not used";
	EXPECT_EQ(e->text(), "abcdef");

	// A single-row editor: Tab and Enter run their handlers only.
	const text_editor_widget_ptr entry(new text_editor_widget(120, 0));
	EXPECT_EQ(entry->nrows(), 1);
	int tabs = 0, enters = 0, escapes = 0;
	entry->set_on_tab_handler([&]() { ++tabs; });
	entry->set_on_enter_handler([&]() { ++enters; });
	entry->set_on_escape_handler([&]() { ++escapes; });
	entry->set_text("ab");
	entry->set_focus(true);
	EXPECT_EQ(cursor(*entry), position(0, 2)) << "focus puts the cursor at the end";
	// The result speaks for Escape alone, which is used now that it has a handler; the counters
	// below vouch for Tab and Enter.
	EXPECT_TRUE(feed(*entry, {key(SDLK_TAB, '\t'), key(SDLK_RETURN), key(SDLK_ESCAPE, 27)}));
	EXPECT_EQ(entry->text(), "ab");
	EXPECT_EQ(tabs, 1);
	EXPECT_EQ(enters, 1);
	EXPECT_EQ(escapes, 1);
}

TEST_F(TextEditor, ClickTable)
{
	const text_editor_widget_ptr e = editor_of(20, 5, "x = -12.5;\nsecond row");
	// Away from the origin, so that mixing up screen and widget coordinates would show.
	e->set_loc(40, 30);
	// One click places the cursor, two select the word or number, three the whole row, and a
	// fourth starts over, so four act as one and five as two. Column 6 is inside "-12.5", which
	// spans columns 4 to 9 with its sign and point. On "=" or a space a double click takes that
	// single character.
	const struct {
		int col;
		int clicks;
		position anchor, cursor;
	} cases[] = {
	    {6, 1, {0, 6}, {0, 6}}, {6, 2, {0, 4}, {0, 9}}, {6, 3, {0, 0}, {0, 10}},
	    {6, 4, {0, 6}, {0, 6}}, {6, 5, {0, 4}, {0, 9}}, {0, 2, {0, 0}, {0, 1}},
	    {2, 2, {0, 2}, {0, 3}}, {8, 2, {0, 4}, {0, 9}}, {3, 2, {0, 3}, {0, 4}},
	};
	for(const auto &c : cases) {
		// The long gap ends the previous run of clicks; presses 100 ms apart count as one run.
		now += 10000;
		for(int i = 0; i != c.clicks; ++i) {
			now += 100;
			EXPECT_TRUE(feed(*e, {click_at(*e, 0, c.col)}));
			feed(*e, {mouse(SDL_MOUSEBUTTONUP, 0, 0)});
		}
		EXPECT_EQ(anchor(*e), c.anchor) << c.col << " clicked " << c.clicks;
		EXPECT_EQ(cursor(*e), c.cursor) << c.col << " clicked " << c.clicks;
	}
	EXPECT_TRUE(e->has_focus());
	now += 10000;
	feed(*e, {click_at(*e, 0, 6)});
	now += 100;
	feed(*e, {click_at(*e, 0, 6)});
	EXPECT_EQ(paste_from_clipboard(true), "-12.5") << "a double click copies to the primary selection";

	// A click with Shift held extends the selection from the anchor.
	now += 10000;
	feed(*e, {click_at(*e, 0, 2), mouse(SDL_MOUSEBUTTONUP, 0, 0)});
	now += 10000;
	modifiers = KMOD_RSHIFT;
	// The selection's end is exclusive: columns 2 to 5 of the row are "= -1".
	feed(*e, {click_at(*e, 0, 6), mouse(SDL_MOUSEBUTTONUP, 0, 0)});
	modifiers = 0;
	EXPECT_EQ(anchor(*e), position(0, 2));
	EXPECT_EQ(cursor(*e), position(0, 6));
	EXPECT_EQ(paste_from_clipboard(true), "= -1");

	// A drag with a button held selects and copies; a move without one does not.
	now += 10000;
	feed(*e, {mouse(SDL_MOUSEBUTTONUP, 0, 0), click_at(*e, 1, 0)});
	const position end = e->char_position_on_screen(1, 6);
	const SDL_Event to_end = mouse(SDL_MOUSEMOTION, e->x() + end.second + 1, e->y() + end.first + 1);
	feed(*e, {to_end});
	EXPECT_EQ(cursor(*e), position(1, 0)) << "no button held";
	// The editor asks for the held buttons rather than relying on the press it saw, so the same
	// motion event does nothing before this line and drags after it.
	buttons = SDL_BUTTON(1);
	feed(*e, {to_end});
	EXPECT_EQ(anchor(*e), position(1, 0));
	EXPECT_EQ(cursor(*e), position(1, 6));
	EXPECT_EQ(paste_from_clipboard(true), "second");
	feed(*e, {mouse(SDL_MOUSEBUTTONUP, 0, 0)});
	buttons = 0;

	// The middle button pastes the primary selection at the click.
	now += 10000;
	// The paste goes in at the clicked column, not at the old cursor: "second", selected by the
	// drag, lands between "x" and the space.
	feed(*e, {click_at(*e, 0, 1, SDL_BUTTON_MIDDLE), mouse(SDL_MOUSEBUTTONUP, 0, 0)});
	EXPECT_EQ(e->get_data(), (rows{"xsecond = -12.5;", "second row"}));
	// The right Ctrl key works like the left one, and a single undo takes back the whole paste.
	feed(*e, {key('z', 'z', KMOD_RCTRL)});
	EXPECT_EQ(e->text(), "x = -12.5;\nsecond row");

	// The wheel with the cursor on row 1 moves nothing but is claimed.
	now += 10000;
	feed(*e, {click_at(*e, 1, 2)});
	EXPECT_TRUE(feed(*e, {click_at(*e, 0, 0, SDL_BUTTON_WHEELUP)}));
	EXPECT_EQ(cursor(*e), position(1, 2));

	// A press outside takes the focus away and is not used.
	int focus_changes = 0;
	// Gaining focus adds 10 and losing it adds 1, so a total of 1 means exactly one loss and no
	// gain.
	e->set_on_change_focus_handler([&](bool focus) { focus_changes += focus ? 10 : 1; });
	EXPECT_FALSE(feed(*e, {mouse(SDL_MOUSEBUTTONDOWN, 5, 5)}));
	EXPECT_FALSE(e->has_focus());
	EXPECT_EQ(focus_changes, 1);
}

TEST_F(TextEditor, UndoLeavesTheWidgetWhereItIs)
{
	const text_editor_widget_ptr e = editor_of(20, 5, "start");
	int changes = 0;
	e->set_on_change_handler([&]() { ++changes; });
	e->set_focus(true);
	e->set_cursor(0, 5);
	feed(*e, typed("abc"));
	// A dialog moves and resizes the field, and takes the focus away.
	e->set_loc(70, 80);
	e->set_dim(320, 150);
	e->set_focus(false);
	// Read after the move and resize, since these are the values that undo and redo have to leave
	// alone.
	const int w = e->width(), h = e->height(), ncols = e->ncols();
	const auto stays_put = [&](const char *step) {
		EXPECT_EQ(e->x(), 70) << step;
		EXPECT_EQ(e->y(), 80) << step;
		EXPECT_EQ(e->width(), w) << step;
		EXPECT_EQ(e->height(), h) << step;
		EXPECT_EQ(e->ncols(), ncols) << step;
		EXPECT_FALSE(e->has_focus()) << step;
	};
	e->undo();
	EXPECT_EQ(e->text(), "start");
	EXPECT_EQ(cursor(*e), position(0, 5));
	stays_put("undo");
	e->redo();
	EXPECT_EQ(e->text(), "startabc");
	EXPECT_EQ(cursor(*e), position(0, 8));
	stays_put("redo");
	// Snapshots are copies of the editor, so undoing has to call the live widget's handler, and
	// call it once.
	const int before = changes;
	e->undo();
	EXPECT_EQ(changes, before + 1) << "the change handler is the widget's own";
	EXPECT_EQ(e->text(), "start");
	stays_put("second undo");
}

// Undo snapshots are copies of the editor that are never shown: the end of
// one (a new edit drops the redo stack) leaves the editor's tooltip on
// display.
TEST_F(TextEditor, DroppedSnapshotsLeaveTheTooltipOnDisplay)
{
	const text_editor_widget_ptr e = editor_of(20, 5, "start");
	e->set_tooltip("Type here");
	e->set_focus(true);
	e->set_cursor(0, 5);
	feed(*e, {mouse(SDL_MOUSEMOTION, e->x() + 10, e->y() + 10)});
	// Compares the objects, not the text: the tooltip on display has to be this editor's own.
	ASSERT_EQ(gui::current_tooltip(), e->tooltip());
	feed(*e, typed("a"));
	// Puts a snapshot on the redo stack, which typing "b" then drops.
	e->undo();
	feed(*e, typed("b"));
	EXPECT_EQ(e->text(), "startb");
	EXPECT_EQ(gui::current_tooltip(), e->tooltip()) << "a dropped snapshot took the tooltip off";
	e->undo();
	e->redo();
	EXPECT_EQ(gui::current_tooltip(), e->tooltip());
	// The editor's own tooltip still goes when the pointer leaves.
	feed(*e, {mouse(SDL_MOUSEMOTION, e->x() + e->width() + 40, e->y() + 10)});
	EXPECT_EQ(gui::current_tooltip(), nullptr);
}
} // namespace

namespace
{
// Green text, and a selection set directly.
struct green_editor : gui::text_editor_widget {
	green_editor() : text_editor_widget(220, 100) {}
	graphics::color get_character_color(int, int) const override { return graphics::color(0, 255, 0, 255); }
	// Sets both ends of the selection directly, because set_cursor would move the anchor along
	// with the cursor. No clamping happens, so the positions have to exist in the text.
	void select(int row, int col, int to_row, int to_col)
	{
		select_row_ = row;
		select_col_ = col;
		cursor_row_ = to_row;
		cursor_col_ = to_col;
	}
};

class TextEditorDrawingGl : public text_editor_fixture::text_editor_test
{
protected:
	void SetUp() override
	{
		// The window has to come first: the base's set-up asks only for the texture manager, which
		// is not enough for drawing.
		gl_window::ensure();
		text_editor_fixture::text_editor_test::SetUp();
	}
	std::vector<uint32_t> drawn(const gui::widget &w)
	{
		gl_window::clear_frame();
		w.draw();
		return gl_window::read_screen();
	}
	static uint32_t at(const std::vector<uint32_t> &s, int x, int y) { return s[x + y * gl_window::WIDTH]; }
	static int red(uint32_t p) { return p & 0xff; }
	static int green(uint32_t p) { return (p >> 8) & 0xff; }
	static int blue(uint32_t p) { return (p >> 16) & 0xff; }
	// Pixels of a position's cell: how many are lit in each way.
	struct cell_count {
		int green_only = 0, dark = 0, white = 0, yellowish = 0;
	};
	static cell_count count_cell(const std::vector<uint32_t> &s, const text_editor_widget &e, int row, int col)
	{
		const position p = e.char_position_on_screen(row, col);
		cell_count n;
		for(int y = e.y() + p.first; y != e.y() + p.first + e.char_height(); ++y) {
			for(int x = e.x() + p.second; x != e.x() + p.second + e.char_width(); ++x) {
				const uint32_t c = at(s, x, y);
				n.green_only += red(c) == 0 && blue(c) == 0 && green(c) > 200;
				n.dark += red(c) + green(c) + blue(c) < 60;
				n.white += red(c) > 200 && green(c) > 200 && blue(c) > 200;
				// Yellow at half strength over black gives red and green near 127, and the range
				// from 100 to 150 leaves room for rounding.
				n.yellowish += red(c) > 100 && red(c) < 150 && green(c) > 100 && green(c) < 150 && blue(c) < 20;
			}
		}
		return n;
	}
};

TEST_F(TextEditorDrawingGl, SelectionMatchesBorderAndCursor)
{
	boost::intrusive_ptr<green_editor> e(new green_editor);
	e->set_loc(20, 20);
	e->set_text("MW\nMW");
	// The lower-case pattern matches the "W" in both rows. The one in row 0 lies inside the
	// selection, so the match colour is checked in row 1.
	e->set_search("w");
	e->select(0, 0, 0, 2);
	std::vector<uint32_t> s = drawn(*e);
	const int area = e->char_width() * e->char_height();

	// Selected: black glyphs on cells of the text's own colour.
	const cell_count selected = count_cell(s, *e, 0, 0);
	// A third of the cell is enough, as the share that the glyph covers depends on the font.
	EXPECT_GT(selected.green_only, area / 3);
	EXPECT_GT(selected.dark, 3);
	EXPECT_EQ(selected.white, 0);
	// Unselected: green glyphs on black.
	const cell_count plain = count_cell(s, *e, 1, 0);
	EXPECT_GT(plain.dark, area / 3);
	EXPECT_GT(plain.green_only, 3);
	// A match: black glyphs on half-transparent yellow.
	const cell_count match = count_cell(s, *e, 1, 1);
	EXPECT_GT(match.yellowish, area / 3);
	EXPECT_GT(match.dark, 3);

	// The border is grey without focus and white with it.
	EXPECT_EQ(at(s, e->x() + 20, e->y() + 1) & 0xffffffu, 0x808080u);
	e->set_focus(true);
	// An empty selection at the end of row 1 puts the cursor where no glyph is drawn, so the pixel
	// below shows the cursor alone.
	e->select(1, 2, 1, 2);
	// 1000 is a whole number of 500 ms periods, so what is added to it is the time within the
	// blink.
	now = 1000 + 100;
	s = drawn(*e);
	EXPECT_EQ(at(s, e->x() + 20, e->y() + 1) & 0xffffffu, 0xffffffu);

	// The cursor at the end of row 1, lit for 350 of every 500 ms.
	const position c = e->char_position_on_screen(1, 2);
	const int cursor_x = e->x() + c.second + 1, cursor_y = e->y() + c.first + e->char_height() / 2;
	EXPECT_EQ(at(s, cursor_x, cursor_y) & 0xffffffu, 0xffffffu) << "shown at 100 ms";
	now = 1000 + 349;
	EXPECT_EQ(at(drawn(*e), cursor_x, cursor_y) & 0xffffffu, 0xffffffu) << "shown at 349 ms";
	now = 1000 + 350;
	EXPECT_EQ(at(drawn(*e), cursor_x, cursor_y) & 0xffffffu, 0u) << "hidden at 350 ms";
}

TEST_F(TextEditorDrawingGl, OneGlyphTexturePerSizeAndOneDrawCallPerColour)
{
	boost::intrusive_ptr<green_editor> e(new green_editor);
	const auto calls = [&](const std::string &text) {
		e->set_text(text);
		gl_window::clear_frame();
		const unsigned long before = graphics::draw_call_count();
		// The text is set and the frame cleared before the counter is read, so the difference is
		// what draw() alone adds.
		e->draw();
		return graphics::draw_call_count() - before;
	};
	const unsigned long one_char = calls("a");
	EXPECT_EQ(calls("abcdefgh\nijklmnop\nqrstuvwxyz{}[]"), one_char) << "one batch however many glyphs";
	// Bytes of UTF-8 sequences draw nothing and keep their column.
	EXPECT_EQ(calls("\xc5\x81x"), one_char);
	// The two bytes before "x" hold columns 0 and 1, so "x" starts two cells after the 3-pixel
	// margin.
	EXPECT_EQ(e->char_position_on_screen(0, 2).second, 3 + 2 * e->char_width());
	// A selection adds its cells (one rectangle) and the batch of black glyphs.
	e->set_text("abcdef");
	e->select(0, 0, 0, 3);
	gl_window::clear_frame();
	const unsigned long before = graphics::draw_call_count();
	e->draw();
	// Half the row stays unselected, so the green batch is still drawn and the two calls come on
	// top of it.
	EXPECT_EQ(graphics::draw_call_count() - before, one_char + 2);

	// The glyphs of a font size come from one texture, kept for the next
	// draws; another size has its own.
	const auto glyph_texture = [&](int size, const std::string &text) {
		e->set_font_size(size);
		e->set_text(text);
		gl_window::clear_frame();
		e->draw();
		GLint bound = 0;
		// Reads the texture that draw() left bound, so this relies on the glyphs being the last
		// thing drawn with a texture.
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		return bound;
	};
	const GLint size14 = glyph_texture(14, "abc");
	EXPECT_NE(size14, 0);
	EXPECT_EQ(glyph_texture(14, "xyz{}~!"), size14);
	const GLint size20 = glyph_texture(20, "abc");
	EXPECT_NE(size20, size14);
	// Going back to an earlier size finds its texture again, so changing size must not discard the
	// others.
	EXPECT_EQ(glyph_texture(14, "ABC"), size14);
	EXPECT_EQ(glyph_texture(20, "q"), size20);
}
} // namespace

namespace
{
// The text editor's unit registers the "textedit" utility, run after video
// start-up, and the start-up test of the regular-expression search.
TEST(TextEditorRegistrations, TexteditAndTheRegexTest)
{
	EXPECT_EQ(test::get_utility_registry().count("textedit"), 1u);
	EXPECT_TRUE(test::utility_needs_video("textedit"));
	const auto found = test::get_test_registry().find("test_regex");
	// Leaves the test if the name is not registered, since the next line would otherwise use the
	// end iterator.
	GTEST_ASSERT_NE(found, test::get_test_registry().end());
	EXPECT_NO_THROW(found->second());
}
} // namespace
