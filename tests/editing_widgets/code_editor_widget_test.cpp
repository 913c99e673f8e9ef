// The code editor: its colours, bracket groups, number slider and object
// lookups, driven through its own event entry with the clock made up.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/failure_message.hpp"
#include "core/asserts.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "gui/label.hpp"
#include "gui/slider.hpp"
#include "text_editor_fixture.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
using gui::code_editor_widget;
using position = gui::text_editor_widget::position;
using text_editor_fixture::ctrl;
using text_editor_fixture::key;
using text_editor_fixture::mouse;

const graphics::color RED(255, 0, 0, 255), WHITE(255, 255, 255, 255), GREY(196, 196, 196, 255),
    OPERATOR(128, 128, 255, 255), KEYWORD(64, 255, 64, 255), NUMBER(255, 196, 196, 255);

// What the editor keeps to itself.
struct probe : code_editor_widget {
	probe() : code_editor_widget(600, 400) {}
	std::pair<int, int> highlight() const { return {begin_highlight_line_, end_highlight_line_}; }
};

class CodeEditor : public text_editor_fixture::text_editor_test
{
protected:
	boost::intrusive_ptr<probe> editor(const std::string &text, bool formula = false)
	{
		boost::intrusive_ptr<probe> e(new probe);
		e->set_formula(formula);
		e->set_text(text);
		return e;
	}
	// Two presses on a character's cell within the double-click time.
	void double_click(code_editor_widget &e, int row, int col)
	{
		const position p = e.char_position_on_screen(row, col);
		const SDL_Event press =
		    mouse(SDL_MOUSEBUTTONDOWN, e.x() + p.second + e.char_width() / 2, e.y() + p.first + e.char_height() / 2);
		e.process_event(press, false);
		now += 100;
		e.process_event(press, false);
		now += 1000;
	}
	static gui::slider &slider_of(const code_editor_widget &e) { return static_cast<gui::slider &>(*e.slider()); }
};

TEST_F(CodeEditor, ColoursOfTokensQuotesAndBrackets)
{
	const struct {
		const char *text;
		bool formula;
		int row, col;
		graphics::color expected;
	} cases[] = {
	    // An opener never closed, a closer never opened.
	    {"\"x = (a + b\"", false, 0, 5, RED},
	    {"\"a + b)\"", false, 0, 6, RED},
	    // "(" closed by "]" is a pair.
	    {"\"(a]\"", false, 0, 1, OPERATOR},
	    {"\"(a]\"", false, 0, 3, OPERATOR},
	    // Token kinds; word operators as keywords; quotes grey.
	    {"\"x and 1.5 'q'\"", false, 0, 0, GREY},
	    {"\"x and 1.5 'q'\"", false, 0, 1, WHITE},
	    {"\"x and 1.5 'q'\"", false, 0, 3, KEYWORD},
	    {"\"x and 1.5 'q'\"", false, 0, 7, NUMBER},
	    {"\"x and 1.5 'q'\"", false, 0, 11, KEYWORD},
	    {"\"x and 1.5 'q'\"", false, 0, 14, GREY},
	    {"\"x + 1\"", false, 0, 3, OPERATOR},
	    // Outside strings, and a string never closed: plain white.
	    {"{a: \"b\"}", false, 0, 0, WHITE},
	    {"x \"abc(", false, 0, 2, GREY},
	    {"x \"abc(", false, 0, 6, WHITE},
	    // Formula mode: the text is the formula.
	    {"not y", true, 0, 0, KEYWORD},
	    {"f(a,\n b", true, 0, 1, RED},
	    {"f(a,\n b)", true, 1, 2, OPERATOR},
	};
	for(const auto &c : cases) {
		const auto e = editor(c.text, c.formula);
		EXPECT_EQ(e->get_character_color(c.row, c.col).rgba(), c.expected.rgba()) << c.text << " @" << c.col;
		// One colour a character, in every mode.
		GTEST_ASSERT_EQ(e->colors().size(), e->get_data().size()) << c.text;
		for(size_t r = 0; r != e->get_data().size(); ++r) {
			EXPECT_EQ(e->colors()[r].size(), e->get_data()[r].size()) << c.text << " row " << r;
		}
	}

	const auto empty = editor("");
	EXPECT_EQ(empty->colors().size(), 1u);
	EXPECT_TRUE(empty->colors()[0].empty());
	EXPECT_TRUE(empty->tokens().empty());
	EXPECT_TRUE(empty->bracket_map().empty());

	testing::internal::CaptureStderr();
	editor("{a: @}");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Tokenizer error: "), std::string::npos);

	const auto e = editor("ab");
	EXPECT_NE(test_support::failure_of([&] { e->get_character_color(1, 0); }).find("Invalid row: 1 /1"),
	          std::string::npos);
	EXPECT_NE(test_support::failure_of([&] { e->get_character_color(0, 2); }).find("Invalid col: 2 /2"),
	          std::string::npos);
}

TEST_F(CodeEditor, BracketGroupsLightAndSelect)
{
	// Columns: quote 0, f 1, ( 2, a 3, "," 4, [ 6, "," 8, ] 11, ) 12.
	const auto e = editor("\"f(a, [b, c])\"");
	e->set_cursor(0, 5);
	for(int col : {2, 4, 12}) {
		EXPECT_EQ(e->get_character_color(0, col).rgba(), RED.rgba()) << col;
	}
	for(int col : {6, 8, 11}) {
		EXPECT_EQ(e->get_character_color(0, col).rgba(), OPERATOR.rgba()) << col;
	}

	double_click(*e, 0, 12);
	EXPECT_EQ(position(e->select_row(), e->select_col()), position(0, 2));
	EXPECT_EQ(position(e->cursor_row(), e->cursor_col()), position(0, 13));

	testing::internal::CaptureStderr();
	double_click(*e, 0, 1);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("token: (f)\n"), std::string::npos);
	EXPECT_FALSE(e->slider());
}

TEST_F(CodeEditor, NumberSliderScrubsInPlace)
{
	const auto e = editor("{a: 12, b: -3.5, c: 1e5, d: 10000001, e: -10000001}");
	double_click(*e, 0, 5);
	ASSERT_TRUE(e->slider());
	EXPECT_EQ(slider_of(*e).position(), 0.5);
	const std::vector<std::pair<float, std::string>> labels = {
	    {0.0f, "-60.0"}, {0.1f, "-12.0"}, {0.2f, "0.0"},  {0.3f, "6.0"},
	    {0.5f, "12.0"},  {0.7f, "24.0"},  {0.9f, "60.0"}, {1.0f, "120.0"},
	};
	GTEST_ASSERT_EQ(e->slider_labels().size(), labels.size());
	for(size_t i = 0; i != labels.size(); ++i) {
		EXPECT_EQ(e->slider_transforms()[i].begin_pos, labels[i].first);
		EXPECT_EQ(static_cast<gui::label &>(*e->slider_labels()[i]).text(), labels[i].second);
	}
	// A run of moves, one undo step; a key closes the slider.
	e->on_slider_move(0.7);
	e->on_slider_move(1.0);
	EXPECT_EQ(e->text(), "{a: 120, b: -3.5, c: 1e5, d: 10000001, e: -10000001}");
	e->process_event(ctrl(SDLK_z), false);
	EXPECT_FALSE(e->slider());
	EXPECT_EQ(e->text(), "{a: 12, b: -3.5, c: 1e5, d: 10000001, e: -10000001}");

	double_click(*e, 0, 13);
	ASSERT_TRUE(e->slider());
	EXPECT_EQ(slider_of(*e).position(), 0.25);
	e->on_slider_move(0.0);
	EXPECT_EQ(e->get_data()[0].substr(11, 4), "-7.0");
	e->on_slider_move(1.0);
	EXPECT_EQ(e->get_data()[0].substr(11, 4), "7.0,");
	e->process_event(key(SDLK_LEFT), false);
	EXPECT_FALSE(e->slider());

	// "1e5", and beyond ten million either way: no slider.
	for(int col : {21, 29, 42}) {
		const auto fresh = editor("{a: 12, b: -3.5, c: 1e5, d: 10000001, e: -10000001}");
		double_click(*fresh, 0, col);
		EXPECT_FALSE(fresh->slider()) << col;
	}
}

TEST_F(CodeEditor, SliderOnARowGoneFails)
{
	const auto e = editor("a\n5");
	double_click(*e, 1, 0);
	ASSERT_TRUE(e->slider());
	e->set_text("b");
	EXPECT_NE(test_support::failure_of([&] { e->on_slider_move(1.0); }).find("Illegal row value for slider: 1 / 1"),
	          std::string::npos);
}

// Rows from 0 and columns from 0 against the reader's lines from 1 and
// columns from 1 on the first line only.
TEST_F(CodeEditor, ObjectAtThePosition)
{
	const std::string doc = "# outer\n"
	                        "{\n"
	                        "\tname: \"outer\",\n"
	                        "\tinner: {\n"
	                        "\t\ta: 1,\n"
	                        "\t\tb: [2, 3]\n"
	                        "\t},\n"
	                        "\tlist: [{c: 4}]\n"
	                        "}\n";
	const std::string line = "{p: {q: 1}, r: {s: 2}}";
	const std::string inner = "{\n\t\ta: 1,\n\t\tb: [2, 3]\n\t}";
	const struct {
		const std::string *text;
		int row, col;
		const char *key;    // a key of the map found; null: the empty answer
		std::string object; // the text from brace to brace
	} cases[] = {
	    {&doc, 3, 8, "a", inner},                            // on the inner opening brace
	    {&doc, 6, 1, "a", inner},                            // just before its closing brace
	    {&doc, 6, 2, "name", doc.substr(8, doc.size() - 9)}, // just after it: the enclosing map
	    {&doc, 7, 9, "c", "{c: 4}"},                         // on a later line
	    {&doc, 0, 3, nullptr, ""},                           // outside every object
	    {&doc, 8, 1, nullptr, ""},
	    {&line, 0, 4, "q", "{q: 1}"},
	    {&line, 0, 9, "q", "{q: 1}"},
	    {&line, 0, 10, "p", line},
	    {&line, 0, 15, "s", "{s: 2}"},
	};
	for(const auto &c : cases) {
		const auto e = editor(*c.text);
		const code_editor_widget::ObjectInfo info = e->get_object_at(c.row, c.col);
		EXPECT_EQ(c.text->substr(info.begin, info.end - info.begin), c.object) << c.row << "," << c.col;
		if(c.key) {
			ASSERT_TRUE(info.obj.is_map()) << c.row << "," << c.col;
			EXPECT_TRUE(info.obj.has_key(c.key)) << c.row << "," << c.col;
			EXPECT_EQ(info.tokens.front().kind, json::lex_token::LEFT_BRACE);
			EXPECT_EQ(info.tokens.back().kind, json::lex_token::RIGHT_BRACE);
		} else {
			EXPECT_EQ(info.begin, 0);
			EXPECT_EQ(info.end, 0);
			EXPECT_TRUE(info.obj.is_null());
			EXPECT_TRUE(info.tokens.empty());
		}
	}

	// A text that no longer parses keeps the last good document.
	const auto e = editor(doc);
	e->set_text(doc + "{", false);
	e->set_cursor(4, 3);
	EXPECT_TRUE(e->get_current_object().obj.has_key("a"));
	// Rows outside the text are positions outside it.
	for(int row : {-1, 99}) {
		EXPECT_NE(test_support::failure_of([&] {
			          e->get_object_at(row, 0);
		          }).find("Unexpected position in code editor widget: "),
		          std::string::npos)
		    << row;
	}
}

TEST_F(CodeEditor, RewritingAndHighlightingTheObjectAtTheCursor)
{
	const std::string doc = "# keep me\n"
	                        "{\n"
	                        "\tinner: {\n"
	                        "\t\ta: 1, # one\n"
	                        "\t\tb: 2\n"
	                        "\t},\n"
	                        "\tother: 'x'\n"
	                        "}\n";
	const auto e = editor(doc);
	e->set_cursor(4, 3);
	e->set_highlight_current_object(true);
	EXPECT_EQ(e->highlight(), std::make_pair(2, 5));
	e->set_highlight_current_object(false);
	EXPECT_EQ(e->highlight(), std::make_pair(-1, -1));

	variant changed = e->get_current_object().obj;
	changed = json::parse("{a: 5, b: 2, c: 3}");
	e->set_current_object(changed);
	EXPECT_EQ(e->text(), "# keep me\n"
	                     "{\n"
	                     "\tinner: {\n"
	                     "\t\tc: 3,\n"
	                     "\t\ta: 5, # one\n"
	                     "\t\tb: 2\n"
	                     "\t},\n"
	                     "\tother: 'x'\n"
	                     "}\n");
	EXPECT_EQ(position(e->cursor_row(), e->cursor_col()), position(4, 3));
	e->undo();
	EXPECT_EQ(e->text(), doc);

	// Outside every object nothing is written.
	e->set_cursor(0, 2);
	e->set_current_object(changed);
	EXPECT_EQ(e->text(), doc);
}

// A map read through "@include" carries its own file's positions: it is
// never the map at a position of this text.
TEST_F(CodeEditor, IncludedMapIsNeverTheCursorsMap)
{
	std::ofstream("inc.cfg") << "{\n\tx: 1,\n\ty: 2,\n\tz: 3\n}\n";
	const std::string doc = "{a: \"@include inc.cfg\",\n b: 1\n}";
	const auto e = editor(doc);
	ASSERT_TRUE(e->current_obj()["a"].has_key("x"));
	e->set_cursor(0, 1);
	const variant found = e->get_current_object().obj;
	ASSERT_TRUE(found.is_map());
	EXPECT_TRUE(found.has_key("b"));

	// Only this text's own map is rewritten.
	e->set_current_object(json::parse("{a: \"@include inc.cfg\", b: 2}", json::JSON_PARSE_PLAIN));
	EXPECT_EQ(e->text().substr(0, 29), "{a: \"@include inc.cfg\",\n b: 2");
	EXPECT_EQ(e->text().find('x'), std::string::npos);
}
} // namespace
