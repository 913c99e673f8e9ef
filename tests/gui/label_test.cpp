/*
 * Checks text labels: which documents they accept, how mouse events turn into clicks and
 * highlighting, when the text is rendered again, and how a dialog label reveals its text. Click
 * formulas run in an environment that records their results, so the tests see a click as a string.
 * Expected sizes come from rendering the same text through font::render_text, which keeps them
 * independent of the font's measures.
 */
#include "gui/label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "gui/dialog_label.hpp"
#include "gui/label_maker.hpp"
#include "text_widget_fixture.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using text_widget_fixture::press;
using text_widget_fixture::release;
using widget_test::doc;
using widget_test::motion;

const SDL_Color WHITE = {255, 255, 255, 255};

// Records the commands of click formulas.
struct environment : game_logic::map_formula_callable {
	// Appends the value's debug form and a space. A string keeps its quotes, so one click gives
	// "'clicked' " and a second one would show as a repetition.
	bool execute_command(const variant &v) override
	{
		commands += v.to_debug_string() + " ";
		return true;
	}
	std::string commands;
};

// Counts its renders after construction.
struct counting_label : gui::label {
	using gui::label::label;
	// Counts and then renders as usual. While the base constructor runs, a virtual call still
	// reaches the base version, so the first render is not counted.
	void rebuild_texture() override
	{
		++renders;
		gui::label::rebuild_texture();
	}
	int renders = 0;
};

class LabelGl : public text_widget_fixture::text_widget_test
{
protected:
	// Labels are handed the raw pointer; this reference keeps the environment alive for the whole
	// test.
	boost::intrusive_ptr<environment> env_{new environment};
};

TEST_F(LabelGl, DocumentKeys)
{
	// A null size falls back to 14, and 9.7 is cut to 9. For highlighting the number 1 counts as
	// true, but the string "yes" does not.
	const struct {
		const char *document;
		bool with_environment;
		// A failure text expected, or "" for a label of the size and
		// highlighting given.
		const char *failure;
		int size;
		bool highlights;
	} cases[] = {
	    {R"({"size": 20})", false, "value", 0, false},
	    {R"({"color": "red"})", false, "value", 0, false},
	    {R"({"text": 5})", false, "value", 0, false},
	    {R"({"text": "a", "size": "big"})", false, "value", 0, false},
	    {R"({"text": "a", "on_click": "1"})", false, "You must specify a callable environment", 0, false},
	    {R"({"text": "a", "size": null})", false, "", 14, false},
	    {R"({"text": "a", "size": 9.7})", false, "", 9, false},
	    {R"({"text": "a", "on_click": "1"})", true, "", 14, false},
	    {R"({"text": "a", "highlight_on_mouseover": true})", false, "", 14, true},
	    {R"({"text": "a", "highlight_on_mouseover": 1})", false, "", 14, true},
	    {R"({"text": "a", "highlight_on_mouseover": "yes"})", false, "", 14, false},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.document);
		game_logic::formula_callable *e = c.with_environment ? env_.get() : nullptr;
		// "value" is a marker and not message text: it asks for a type error of whatever wording.
		// Other non-empty texts must occur in the failure, and an empty one means that the
		// construction succeeds.
		if(std::string(c.failure) == "value") {
			const std::string error = value_test::value_error([&] { gui::label(doc(c.document), e); });
			EXPECT_EQ(error.find("(not a value error)"), std::string::npos) << error;
			continue;
		}
		if(*c.failure) {
			EXPECT_NE(test_support::failure_of([&] { gui::label(doc(c.document), e); }).find(c.failure),
			          std::string::npos);
			continue;
		}
		boost::intrusive_ptr<gui::label> l(new gui::label(doc(c.document), e));
		EXPECT_EQ(l->size(), c.size);
		// Two pixels in from the corner, because a point on the left or top edge counts as
		// outside.
		l->process_event(motion(l->x() + 2, l->y() + 2), false);
		EXPECT_EQ(l->highlighted(), c.highlights);
	}
	// Colours by chart name or list; a code label is opaque white.
	EXPECT_EQ(gui::label("a", 14).get_value("color").to_debug_string(), "[255, 255, 255, 255]");
	EXPECT_EQ(gui::label(doc(R"({"text": "a", "color": [1, 2, 3, 4]})"), nullptr).get_value("color").to_debug_string(),
	          "[1, 2, 3, 4]");
	EXPECT_EQ(gui::label(doc(R"({"text": "a", "color": "red"})"), nullptr).get_value("color").to_debug_string(),
	          "[255, 0, 0, 255]");
}

TEST_F(LabelGl, EventSequences)
{
	// The values index the documents array below, so both must keep the same order.
	enum kind { PLAIN, CLICKABLE, HIGHLIGHTING };
	struct step {
		SDL_Event event;
		bool claimed;
	};
	// The label spans (10, 10) to (10 + w, 10 + h); (12, 12) is inside.
	const int in = 12, out = 5, edge = 10;
	// The release alone decides on a click: one inside runs the formula even after a press
	// outside, while a press inside is claimed but runs nothing by itself. A highlighting label
	// claims motion wherever it happens, even on the edge at x = 10, where it does not highlight.
	const struct {
		const char *what;
		kind k;
		std::vector<step> steps;
		const char *commands;
		bool highlighted;
	} cases[] = {
	    {"no callback, no highlight: nothing claimed",
	     PLAIN,
	     {{press(in, in), false}, {release(in, in), false}, {motion(in, in), false}},
	     "",
	     false},
	    {"wheel inside is not claimed",
	     CLICKABLE,
	     {{press(in, in, SDL_BUTTON_WHEELUP), false}, {release(in, in, SDL_BUTTON_WHEELDOWN), false}},
	     "",
	     false},
	    {"wheel outside is an ordinary button outside",
	     CLICKABLE,
	     {{release(out, out, SDL_BUTTON_WHEELUP), false}},
	     "",
	     false},
	    {"press outside, release inside clicks",
	     CLICKABLE,
	     {{press(out, out), false}, {release(in, in), true}},
	     "'clicked' ",
	     false},
	    {"press inside, release outside does not",
	     CLICKABLE,
	     {{press(in, in), true}, {release(out, out), false}},
	     "",
	     false},
	    {"the right button clicks too", CLICKABLE, {{release(in, in, SDL_BUTTON_RIGHT), true}}, "'clicked' ", false},
	    {"motion without highlighting is passed on", CLICKABLE, {{motion(in, in), false}}, "", false},
	    {"the left and top edges are outside",
	     CLICKABLE,
	     {{release(edge, in), false}, {release(in, edge), false}},
	     "",
	     false},
	    {"highlighting claims motion inside and outside",
	     HIGHLIGHTING,
	     {{motion(in, in), true}, {motion(out, out), true}},
	     "",
	     false},
	    {"highlighting follows the pointer",
	     HIGHLIGHTING,
	     {{motion(out, out), true}, {motion(in, in), true}},
	     "",
	     true},
	    {"an edge does not highlight", HIGHLIGHTING, {{motion(edge, in), true}}, "", false},
	};
	const char *const documents[] = {
	    R"({"text": "Hello", "x": 10, "y": 10})",
	    R"({"text": "Hello", "x": 10, "y": 10, "on_click": "'clicked'"})",
	    R"({"text": "Hello", "x": 10, "y": 10, "highlight_on_mouseover": true})",
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// The cases share one environment, so the record of the previous case has to go first.
		env_->commands.clear();
		boost::intrusive_ptr<gui::label> l(new gui::label(doc(documents[c.k]), env_.get()));
		for(const step &s : c.steps) {
			EXPECT_EQ(l->process_event(s.event, false), s.claimed) << s.event.type;
		}
		EXPECT_EQ(env_->commands, c.commands);
		EXPECT_EQ(l->highlighted(), c.highlighted);
	}
	testing::internal::CaptureStderr();
	// This label has neither a formula nor an environment; the click must do no more than print
	// the message.
	gui::label("a", 14).click();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "label::click() called without environment!\n");
}

TEST_F(LabelGl, SizeFollowsTheRenderedText)
{
	const graphics::texture hello = font::render_text("Hello", WHITE, 14);
	// With an empty texture the comparisons below could hold as 0 == 0, so the test stops here.
	ASSERT_GT(hello.width(), 0);
	boost::intrusive_ptr<gui::label> l(new gui::label("Hello", 14));
	// The requested 200 x 50 does not stick: the label goes back to the size of its text.
	l->set_dim(200, 50);
	EXPECT_EQ(l->width(), hello.width());
	EXPECT_EQ(l->height(), hello.height());
	// A size stored by the script field holds until the next render.
	l->set_value("width", variant(200));
	EXPECT_EQ(l->width(), 200);
	// A new colour forces a render, and that replaces the stored width of 200 by the text's own.
	l->set_value("color", doc("[1, 2, 3]"));
	EXPECT_EQ(l->width(), hello.width());
	// Empty text is valid and gives a label of no size.
	l->set_text("");
	EXPECT_EQ(l->width(), 0);
	EXPECT_EQ(l->height(), 0);

	// A right-aligned label keeps its right edge.
	boost::intrusive_ptr<gui::label> right(
	    new gui::label(doc(R"({"text": "Hi", "x": 200, "y": 5, "align_h": "right"})"), nullptr));
	// With "align_h" set to "right", the "x" of the document is the right edge, and x() is 200
	// less the width.
	EXPECT_EQ(right->x() + right->width(), 200);
	right->set_value("text", variant("Hello there"));
	// The label must really have grown, or the next check would say nothing about moving x.
	EXPECT_GT(right->width(), hello.width());
	EXPECT_EQ(right->x() + right->width(), 200);
}

TEST_F(LabelGl, RendersOnlyWhenSomethingChanges)
{
	boost::intrusive_ptr<counting_label> l(new counting_label("Hello", WHITE, 14));
	l->set_text("Hello!");
	// Drawing uses the existing texture, so a hundred frames add nothing to the count.
	for(int frame = 0; frame != 100; ++frame) {
		l->draw();
	}
	// The same size again changes nothing.
	l->set_dim(l->width(), l->height());
	EXPECT_EQ(l->renders, 1);
	l->set_font_size(15);
	EXPECT_EQ(l->renders, 2);
}

TEST_F(LabelGl, DialogLabelRevealsBytes)
{
	const std::string text = "Hello there!";
	// The progress values below rely on this length: 11 is one byte short of the text and 12 is
	// all of it.
	ASSERT_EQ(text.size(), 12u);
	const graphics::texture whole = font::render_text(text, WHITE, 14);
	boost::intrusive_ptr<gui::dialog_label> l(new gui::dialog_label(text, WHITE, 14));
	// Nothing is rendered for showing until progress is set.
	EXPECT_FALSE(l->texture().valid());
	for(int progress : {-3, 0, 1, 4, 11, 12, 1000}) {
		SCOPED_TRACE(progress);
		l->set_value("progress", variant(progress));
		// Progress is stored as given, so -3 and 1000 read back unchanged; the limits apply to the
		// text shown.
		EXPECT_EQ(l->get_value("progress").as_int(), progress);
		// The label takes the space of the whole text from the start, whatever part is visible.
		EXPECT_EQ(l->width(), whole.width());
		EXPECT_EQ(l->height(), whole.height());
		// Progress 4 shows "Hell". The test for <= 0 is needed because -3 as an unsigned count
		// would make substr return the whole text, while 1000 is cut to the text's end.
		EXPECT_EQ(l->texture().width(),
		          progress <= 0 ? 0 : font::render_text(text.substr(0, progress), WHITE, 14).width());
	}
	// The last value of the loop was 1000, so the full text is showing here.
	EXPECT_TRUE(l->texture().same_image(whole));
	// A prefix that ends inside the two bytes of an e-acute.
	boost::intrusive_ptr<gui::dialog_label> accented(new gui::dialog_label("h\xc3\xa9llo", WHITE, 14));
	// Two bytes are "h" and half of the accented letter, which is not valid UTF-8 by itself;
	// setting it must still raise no failure.
	EXPECT_EQ(test_support::failure_of([&] { accented->set_progress(2); }), "");
	EXPECT_EQ(accented->width(), font::render_text("h\xc3\xa9llo", WHITE, 14).width());

	const gui::label_maker maker(WHITE, 12);
	const gui::label_ptr plain = maker.make("a"), tipped = maker.make("a", "tip");
	EXPECT_EQ(plain->size(), 12);
	EXPECT_FALSE(plain->tooltip());
	// Fatal, because the next lines dereference the tooltip.
	ASSERT_TRUE(tipped->tooltip());
	EXPECT_EQ(tipped->tooltip()->text, "tip");
	// The tooltip has its own font size and does not take the maker's 12.
	EXPECT_EQ(tipped->tooltip()->font_size, 18);
}
} // namespace
