// The code panel's completions at the cursor: what is offered, what is
// inserted, and where the pop-up stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_panel_fixture.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"
#include "objects/object_events.hpp"

namespace
{
bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Each test gets a fresh dialog, sets text through at_cursor(), which runs one frame, and then
// reads the offers through words() or picks one through choose(). Both at_cursor() and choose()
// start a capture of standard error, and gtest allows one at a time, so call neither while another
// capture is open.
class CodeEditorSuggestionsGl : public code_panel_fixture
{
protected:
	void SetUp() override
	{
		code_panel_fixture::SetUp();
		GTEST_ASSERT_TRUE(gl_window::set_mode(1000, 600));
		testing::internal::CaptureStderr();
		// The panel reaches the window's right and bottom edges: 380 + 620 = 1000 and 30 + 570 =
		// 600.
		dialog_.reset(new code_editor_dialog(rect(380, 30, 620, 570)));
		testing::internal::GetCapturedStderr();
	}
	// The text in the editor with the cursor at the "|" (taken out); one
	// frame; its standard error.
	std::string at_cursor(const std::string &marked)
	{
		// The text must hold a bar, since erase() throws when find() gives npos. The bar's index
		// is also the cursor's offset once it is removed: in "{id: 'a', on_c|: 1" it is 14, just
		// after the "c".
		const size_t bar = marked.find('|');
		std::string text = marked;
		text.erase(bar, 1);
		const gui::code_editor_widget_ptr &e = dialog_->editor_widget();
		e->set_text(text);
		// The offset becomes a row and column, so marked texts may span lines: in "{id:
		// 'a',\non_cr|\n}" offset 15 is row 1, column 5.
		const gui::text_editor_widget::position p = e->text_pos_to_row_col(int(bar));
		e->set_cursor(p.first, p.second);
		// Capturing starts after the text and cursor are set, so the returned log is that of the
		// frame alone.
		testing::internal::CaptureStderr();
		dialog_->process();
		return testing::internal::GetCapturedStderr();
	}
	std::vector<std::string> words() const
	{
		std::vector<std::string> out;
		for(const code_editor_dialog::suggestion &s : dialog_->suggestions()) {
			out.push_back(s.help.empty() ? s.suggestion : s.suggestion + " = " + s.help);
		}
		return out;
	}
	// Finds the row by its name without the help text, in the list left by the last frame. A name
	// that is not offered fails the test but does not stop it.
	std::string choose(const std::string &word)
	{
		for(size_t i = 0; i != dialog_->suggestions().size(); ++i) {
			if(dialog_->suggestions()[i].suggestion == word) {
				testing::internal::CaptureStderr();
				dialog_->select_suggestion(int(i));
				return testing::internal::GetCapturedStderr();
			}
		}
		ADD_FAILURE() << "not offered: " << word;
		return "";
	}

	code_editor_dialog_ptr dialog_;
};

TEST_F(CodeEditorSuggestionsGl, WhatIsOfferedAtTheCursor)
{
	const char *const anims = ", animation: [{id: 'stand', image: 'sheet6.png'}]}";
	const struct {
		const char *name;
		std::string text;
		std::vector<std::string> expected;
		// Only the names asked for are compared: the built-in events and
		// fields may grow.
		bool among_others = false;
	} cases[] = {
	    {"on_c: the events and animation events starting with c",
	     std::string("{id: 'a', on_c|: 1") + anims,
	     {"on_change_animation_failure", "on_child_spawned", "on_collide_feet", "on_collide_head", "on_collide_side",
	      "on_create"},
	     true},
	    {"on_e: the animation's enter and end",
	     std::string("{id: 'a', on_en|: 1") + anims,
	     {"on_end_anim", "on_end_stand_anim", "on_enter_anim", "on_enter_stand_anim"},
	     true},
	    {"on: too short", std::string("{id: 'a', on|: 1") + anims, {}},
	    {"on_x with the cursor before the x", std::string("{id: 'a', on_|x: 1") + anims, {}},
	    {"a function inside a formula string", "{id: 'a', on_create: \"ab|\"}", {"abs = abs(value) -> value"}},
	    {"a name in capitals", "{id: 'a', on_create: \"AB|\"}", {}},
	    {"a field typed in full offers only longer ones", "{id: 'a', on_create: \"set(mid_x|, 1)\"}", {"mid_xy"}},
	    {"an unterminated formula string", "{id: 'a', on_create: \"'ab|\"}", {}},
	};
	for(const auto &c : cases) {
		at_cursor(c.text);
		std::vector<std::string> got = words();
		// The filter keeps the offered order and any repeats, so a missing, repeated or misplaced
		// name still fails. Without it the whole list must match, which lets an empty expectation
		// mean that nothing is offered.
		if(c.among_others) {
			std::vector<std::string> asked;
			for(const std::string &w : got) {
				if(std::find(c.expected.begin(), c.expected.end(), w) != c.expected.end()) {
					asked.push_back(w);
				}
			}
			got = asked;
		}
		EXPECT_EQ(got, c.expected) << c.name;
	}
}

TEST_F(CodeEditorSuggestionsGl, OnUnderscoreOffersEveryEventAndTheAnimationEvents)
{
	const std::string log = at_cursor("{id: 'a', on_|: 1, animation: [{id: 'stand', image: 'sheet6.png'}]}");
	const size_t events = size_t(NUM_OBJECT_BUILTIN_EVENT_IDS);
	// Pinned on purpose beside the enum's count: a new built-in event changes this 35 and the 39
	// in the log below, which is 35 plus four names for the one animation, 'stand'.
	EXPECT_EQ(events, 35u);
	GTEST_ASSERT_EQ(dialog_->suggestions().size(), events + 4);
	for(const char *w : {"on_enter_stand_anim", "on_end_stand_anim", "on_leave_stand_anim", "on_process_stand"}) {
		EXPECT_TRUE(contains(log, std::string(" - ") + w + "\n")) << w;
	}
	EXPECT_TRUE(contains(log, "SUGGESTIONS: 39:\n")) << log;
	EXPECT_TRUE(std::is_sorted(dialog_->suggestions().begin(), dialog_->suggestions().end(),
	                           [](const auto &a, const auto &b) { return a.suggestion < b.suggestion; }));
	GTEST_ASSERT_TRUE(dialog_->suggestions_grid());

	// An unchanged list leaves the pop-up alone; clicking outside its rows
	// closes it until the list changes.
	const gui::widget_ptr grid = dialog_->suggestions_grid();
	at_cursor("{id: 'a', on_|: 1, animation: [{id: 'stand', image: 'sheet6.png'}]}");
	EXPECT_EQ(dialog_->suggestions_grid(), grid);
	dialog_->select_suggestion(-1);
	EXPECT_FALSE(dialog_->suggestions_grid());
	dialog_->process();
	EXPECT_FALSE(dialog_->suggestions_grid());
}

TEST_F(CodeEditorSuggestionsGl, ChoosingInsertsTheRestAndPlacesTheCursor)
{
	at_cursor("{id: 'a',\non_cr|\n}");
	EXPECT_EQ(choose("on_create"), "SELECT on_create\n");
	// Only the missing "eate" is added to the typed "on_cr", followed by a colon, empty quotes and
	// a comma. The opening quote is at column 11, hence the cursor at 12.
	EXPECT_EQ(dialog_->editor_widget()->row_contents(1), "on_create: \"\",");
	// Between the quotes.
	EXPECT_EQ(dialog_->editor_widget()->cursor_col(), 12);

	at_cursor("{id: 'a', on_create: \"ab|\"}");
	choose("abs");
	EXPECT_EQ(dialog_->editor_widget()->text(), "{id: 'a', on_create: \"abs()\"}");
	// Column 26 lies between the parentheses: 24 characters up to "ab", then "s(".
	EXPECT_EQ(dialog_->editor_widget()->cursor_col(), 26);

	// A name typed in full inserts nothing.
	at_cursor("{id: 'a', on_create|: 1}");
	// The event is still offered when complete, or choose() would fail here; the text already has
	// its colon and value, and gains no second one.
	choose("on_create");
	EXPECT_EQ(dialog_->editor_widget()->text(), "{id: 'a', on_create: 1}");
}

TEST_F(CodeEditorSuggestionsGl, ThePopUpStaysOnTheScreen)
{
	const gui::code_editor_widget_ptr &e = dialog_->editor_widget();
	// Near the top the list goes below the cursor's row.
	at_cursor("{id: 'a', on_create: \"ab|\"}");
	GTEST_ASSERT_TRUE(dialog_->suggestions_grid());
	const gui::widget_ptr &grid = dialog_->suggestions_grid();
	const gui::text_editor_widget::position cell = e->char_position_on_screen(e->cursor_row(), e->cursor_col());
	// The position's first part is vertical and relative to the editor, so both offsets are added.
	// With the cursor's row at 100 and a list 120 high, this gives -20, under the limit of 10, and
	// the list goes to 114 instead; a list 60 high would stay at 40.
	const int above = cell.first + dialog_->y() + e->y() - grid->height();
	EXPECT_EQ(grid->y(), above < 10 ? above + grid->height() + 14 : above);
	EXPECT_EQ(grid->x(), e->x() + dialog_->x() + cell.second);

	// Far right it is pushed left, 20 pixels from the edge.
	testing::internal::CaptureStderr();
	// From here on the dialog is a different one, so the editor and grid taken above no longer
	// apply and the pop-up is fetched again.
	dialog_.reset(new code_editor_dialog(rect(graphics::screen_width() - 300, 30, 300, 570)));
	testing::internal::GetCapturedStderr();
	at_cursor("{id: 'a', on_create: \"ab|\"}");
	GTEST_ASSERT_TRUE(dialog_->suggestions_grid());
	EXPECT_EQ(dialog_->suggestions_grid()->x() + dialog_->suggestions_grid()->width(), graphics::screen_width() - 20);
}
} // namespace
