/*
 * Checks how a vector text splits into lines, places them in its rectangle, decides when to render
 * again and rejects bad documents. Line breaking is tested on plain strings with a given character
 * width and needs no window. The other tests build the object from a document and look at the
 * lines it rendered, whose positions are relative to the rectangle. The render counter tells a
 * change that renders again from one that merely moves or hides the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "gui/vector_text.hpp"
#include "support/failure_message.hpp"
#include "text_widget_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
class VectorTextGl : public text_widget_fixture::text_widget_test
{
protected:
	// Static, so that the lambdas in BadDocumentsFail can call it without capturing the test.
	static gui::vector_text_ptr make(const std::string &doc)
	{
		return gui::vector_text_ptr(new gui::vector_text(json::parse(doc, json::JSON_PARSE_PLAIN)));
	}
	// Gathers the horizontal offset of each line, so the alignment of a whole text is compared in
	// one step.
	static std::vector<int> offsets(const gui::vector_text &t)
	{
		std::vector<int> out;
		for(const gui::vector_text::line &l : t.lines()) {
			out.push_back(l.x);
		}
		return out;
	}
};
} // namespace

TEST(VectorText, LinesBreakAtWordsOrAtNewlinesOnly)
{
	struct break_case {
		const char *text;
		int width;
		std::vector<std::string> lines;
	};
	// The character width is 10. The first word is charged for a space too, so "aaaa" counts 50
	// and "bbbb" brings the line to 100, which no longer fits in 100. After a break "bbbb" counts
	// 40 and " cccc" adds 50, and 90 fits. By the same rule a first word of 12 letters moves down
	// and leaves an empty line behind.
	const break_case cases[] = {
	    // 50, then 50 more would make exactly 100: a new line at 40, and 40 + 50.
	    {"aaaa bbbb cccc", 100, {"aaaa", "bbbb cccc"}},
	    {"aaaa  \t bbbb", 1000, {"aaaa bbbb"}},
	    // A first word too wide for the line leaves an empty first line.
	    {"aaaaaaaaaaaa bb", 100, {"", "aaaaaaaaaaaa", "bb"}},
	    // Newlines: pieces stripped, empty ones dropped, never wrapped.
	    {"aaaa\n\n   bbbb", 1, {"aaaa", "bbbb"}},
	    {"aaaa\n\n   bbbb", 1000, {"aaaa", "bbbb"}},
	    {"a very long line that does not fit\nb", 20, {"a very long line that does not fit", "b"}},
	};
	for(const break_case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(gui::vector_text::break_lines(c.text, 10, c.width), c.lines);
	}
}

TEST_F(VectorTextGl, LinesStackInsideTheRectangleAndAlign)
{
	const gui::vector_text_ptr wide = make("{text: 'one\\ntwo\\nthree', rect: [5, 6, 1000, 1000]}");
	// Fewer lines would make the indexing below run past the end, so the test stops here.
	GTEST_ASSERT_EQ(wide->lines().size(), 3u);
	// Sizes are taken from the rendered line, so the checks do not depend on the font's
	// measurements.
	const int th = wide->lines()[0].texture.height(), tw = wide->lines()[0].texture.width();
	EXPECT_GT(th, 0);
	// The offset is th and not th + 6, although the rectangle starts at y 6: a line's position
	// does not include the rectangle's.
	EXPECT_EQ(wide->lines()[1].y, th);
	EXPECT_EQ(offsets(*wide), (std::vector<int>{0, 0, 0}));

	// One line 20 and 21 pixels wider than its rectangle, and one narrower.
	struct align_case {
		const char *align;
		int spare, x;
	};
	// The spare width is the rectangle's less the text's. Centring takes half of it rounded down,
	// so 21 gives 10 and -21 gives -11, where plain integer division would give -10. Right
	// alignment takes all of it, and text that is too wide then starts left of the rectangle.
	const align_case cases[] = {
	    {"center", -20, -10}, {"centre", -21, -11}, {"right", -20, -20}, {"center", 21, 10}, {"left", -20, 0},
	};
	for(const align_case &c : cases) {
		SCOPED_TRACE(std::string(c.align) + " " + std::to_string(c.spare));
		// The trailing newline switches wrapping off and its empty piece is dropped. Without it a
		// rectangle narrower than the word would put an empty line first.
		const gui::vector_text_ptr t = make("{text: 'one\\n', align: '" + std::string(c.align) + "', rect: [0, 0, " +
		                                    std::to_string(tw + c.spare) + ", 100]}");
		EXPECT_EQ(offsets(*t), std::vector<int>{c.x});
	}

	// Shown as soon as its top is inside: the second line starts at th.
	EXPECT_EQ(make("{text: 'one\\ntwo\\nthree', rect: [0, 0, 100, " + std::to_string(th + 1) + "]}")->lines().size(),
	          2u);
	// The constructor already renders, so the capture has to start before it. At height 0 even the
	// first line, at offset 0, is outside.
	testing::internal::CaptureStderr();
	const gui::vector_text_ptr none = make("{text: 'one\\ntwo', rect: [0, 0, 100, 0]}");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "vector_text::recalculate_texture(): Ignored line: \"one\" line is outside the maximum area\n"
	          "vector_text::recalculate_texture(): Ignored line: \"two\" line is outside the maximum area\n");
	EXPECT_TRUE(none->lines().empty());
}

TEST_F(VectorTextGl, FieldsReadAndWriteAndRenderOnlyOnChange)
{
	// "centre" is read back as "center". The size, font and colour are not in the document, so the
	// checks on them show the defaults.
	const gui::vector_text_ptr t = make("{text: 'hello', rect: [1, 2, 300, 40], align: 'centre'}");
	EXPECT_EQ(t->get_value("align"), variant("center"));
	EXPECT_EQ(t->get_value("size"), variant(12));
	EXPECT_EQ(t->get_value("font"), variant("UbuntuMono-R"));
	EXPECT_EQ(t->get_value("color"), json::parse("[255, 255, 255, 255]"));
	EXPECT_EQ(t->get_value("text"), variant("hello"));
	for(const char *key : {"x", "y", "width", "height"}) {
		EXPECT_FALSE(t->get_value(key).is_null()) << key;
	}
	// Both keys can be written, as shown below, yet reading them gives null.
	EXPECT_TRUE(t->get_value("visible").is_null());
	EXPECT_TRUE(t->get_value("rect").is_null());
	EXPECT_TRUE(t->visible());
	// Construction renders once, and the counts below start from there.
	EXPECT_EQ(t->render_count(), 1);

	// The rectangle moves what is rendered.
	const int x = t->lines().front().x;
	t->set_value("x", variant(50));
	t->set_value("width", variant(10));
	t->set_value("rect", json::parse("[7, 8, 9, 10]"));
	t->set_value("visible", variant(0));
	t->set_value("nothing", variant(1));
	EXPECT_EQ(t->render_count(), 1);
	// The text is centred and the width went from 300 to 9, yet the offset is the one worked out
	// at the last render.
	EXPECT_EQ(t->lines().front().x, x);
	// Writing the rectangle replaces the x of 50 and the width of 10 set just before.
	EXPECT_EQ(t->area(), rect(7, 8, 9, 10));
	EXPECT_FALSE(t->visible());

	struct render_case {
		const char *key, *value;
	};
	// Each row changes the value in force at that point, and each must cost exactly one render, so
	// the count goes from 1 to 7.
	const render_case renders[] = {
	    {"size", "20"},      {"text", "'bye'"},   {"color", "'red'"},
	    {"color", "[1, 2]"}, {"font", "'other'"}, {"align", "'right'"},
	};
	int count = 1;
	for(const render_case &r : renders) {
		t->set_value(r.key, json::parse(r.value));
		EXPECT_EQ(t->render_count(), ++count) << r.key;
	}
	// A colour list that is too short is filled up: blue becomes 0 and alpha 255.
	EXPECT_EQ(t->get_value("color"), json::parse("[1, 2, 0, 255]"));
	EXPECT_EQ(t->get_value("size"), variant(20));
	EXPECT_EQ(t->get_value("align"), variant("right"));
	// Null is accepted as a size and reads as 0.
	t->set_value("size", variant());
	EXPECT_EQ(t->size(), 0);
}

TEST_F(VectorTextGl, BadDocumentsFail)
{
	// While this lives a failed assertion is thrown as an exception, which the checks for a throw
	// below rely on.
	const assert_recover_scope recover;
	EXPECT_NE(test_support::failure_of([] {
		          make("{text: 'x', rect: [0, 0, 9, 9], align: 'middle'}");
	          }).find("Invalid value for \"align\" attribute: middle"),
	          std::string::npos);
	const std::string short_rect = test_support::failure_of([] {
		new gui::vector_text(json::parse_internal("{text: 'x',\n rect: [0, 0, 9]}", "sign.cfg", json::JSON_PARSE_PLAIN,
		                                          nullptr, nullptr));
	});
	EXPECT_NE(short_rect.find("Four values must be supplied to the rect attribute at sign.cfg 2 (column "),
	          std::string::npos)
	    << short_rect;
	// Neither the rectangle nor the text may be left out.
	EXPECT_ANY_THROW(make("{text: 'x'}"));
	EXPECT_ANY_THROW(make("{rect: [0, 0, 9, 9]}"));
	const gui::vector_text_ptr t = make("{text: 'x', rect: [0, 0, 9, 9]}");
	// A list made by a script has no position to name.
	const std::string unplaced = test_support::failure_of([&] { t->set_value("rect", json::parse("[1, 2]")); });
	EXPECT_NE(unplaced.find("ASSERTION FAILED: Four values must be supplied to the rect attribute\n"),
	          std::string::npos)
	    << unplaced;
}
