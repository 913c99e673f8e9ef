/*
 * Clicks the step buttons of the segment panel and checks the difficulty kept under one key in the
 * level's vars. The fixture switches the editor to the segments tool; picking a segment then fills
 * the panel with a label and a grid of buttons. A press has to reach both the label and every
 * level in the editor's list. The last test follows one value through undo, saving and a fresh
 * load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_dialogs/segment_editor_dialog.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "panel_fixture.hpp"
#include "support/system_tools.hpp"

using editor_dialogs::segment_editor_dialog;

namespace
{
// The trailing 0 is the segment number, so a test has to pick segment 0 before its presses reach
// this key.
const char *const KEY = "segment_difficulty_start_0";

std::string label_of(const segment_editor_dialog &panel)
{
	for(const gui::widget_ptr &w : panel.children()) {
		if(const gui::label *l = dynamic_cast<const gui::label *>(w.get())) {
			return l->text();
		}
	}
	return "<no label>";
}
} // namespace

// The segments tool of an editor over a segmented level, its playing copy
// shown.
class SegmentPanelGl : public PanelFixture
{
protected:
	segment_editor_dialog &segments_of(editor &e)
	{
		e.change_tool(editor::TOOL_EDIT_SEGMENTS);
		// The accessor gives a const view; the cast lifts that so tests can set segments and
		// click. A dialog of another type throws std::bad_cast.
		return const_cast<segment_editor_dialog &>(dynamic_cast<const segment_editor_dialog &>(*e.segment_dialog()));
	}
	// Clicks the button with that text, as the mouse would.
	void press(segment_editor_dialog &panel, const std::string &text)
	{
		const gui::grid *buttons = nullptr;
		for(const gui::widget_ptr &w : panel.children()) {
			buttons = buttons ? buttons : dynamic_cast<const gui::grid *>(w.get());
		}
		// A fatal assertion leaves only this helper, so the calling test still runs its own checks
		// afterwards.
		GTEST_ASSERT_NE(buttons, nullptr);
		for(const gui::widget_ptr &cell : buttons->cells()) {
			const gui::button &b = dynamic_cast<const gui::button &>(*cell);
			if(dynamic_cast<const gui::label &>(*b.label()).text() == text) {
				// Aims at the button's centre: grid and button positions are relative to what
				// holds them, so the offsets add up.
				click(panel, panel.x() + buttons->x() + b.x() + b.width() / 2,
				      panel.y() + buttons->y() + b.y() + b.height() / 2);
				return;
			}
		}
		ADD_FAILURE() << "no button " << text;
	}
};

TEST_F(SegmentPanelGl, ButtonsStepTheStoredDifficultyInEveryLevel)
{
	// Stored decimals are cut toward zero: -2.7 shows as -2 and one press of -1 stores -3, where
	// rounding down would end at -4. Three presses of -10 from 0 reach -30, so nothing stops the
	// value at 0.
	const struct {
		const char *stored;
		std::vector<std::string> presses;
		const char *first_label;
		int result;
	} cases[] = {
	    {"", {"-10", "-10", "-10"}, "Difficulty: 0", -30},
	    {"", {"-1"}, "Difficulty: 0", -1},
	    {"", {"+1"}, "Difficulty: 0", 1},
	    {"", {"+10"}, "Difficulty: 0", 10},
	    {"2.7", {"+1"}, "Difficulty: 2", 3},
	    {"-2.7", {"-1"}, "Difficulty: -2", -3},
	    {"true", {"+10"}, "Difficulty: 1", 11},
	    // Not a number: read as 0, not a type error.
	    {"'hard'", {"+1"}, "Difficulty: 0", 1},
	    {"[5]", {"-1"}, "Difficulty: 0", -1},
	};
	int n = 0;
	for(const auto &c : cases) {
		const std::string name = "seg" + std::to_string(n++) + ".cfg";
		// With no stored text the vars are left out altogether, so the key is missing rather than
		// blank.
		editor *e = opened(name, "segment_width: 1024" +
		                             (*c.stored ? std::string(", vars: {") + KEY + ": " + c.stored + "}" : ""));
		segment_editor_dialog &panel = segments_of(*e);
		EXPECT_EQ(panel.segment(), -1) << name;
		EXPECT_TRUE(panel.children().empty()) << name;
		panel.set_segment(0);
		EXPECT_EQ(label_of(panel), c.first_label) << name;
		for(const std::string &p : c.presses) {
			press(panel, p);
		}
		EXPECT_EQ(label_of(panel), "Difficulty: " + std::to_string(c.result)) << name;
		// The playing copy and the editor's own copy, which is saved.
		for(const level_ptr &l : e->get_level_list()) {
			const variant v = l->vars()[KEY];
			// Matters most for 2.7 and true: the step has to leave an int behind, whatever kind
			// was stored.
			EXPECT_TRUE(v.is_int()) << name << ": " << v.to_debug_string();
			EXPECT_EQ(v.as_int(), c.result) << name;
		}
		// Not undoable, but a change the quit question asks about.
		EXPECT_EQ(e->history_position(), 0u) << name;
		EXPECT_TRUE(e->has_unsaved_changes()) << name;
		panel.set_segment(-1);
		EXPECT_TRUE(panel.children().empty()) << name;
	}
}

TEST_F(SegmentPanelGl, ThePanelsPlaceAndAValueSurvivesSavingAndReloading)
{
	editor *e = opened("saved_segments.cfg", "segment_width: 1024");
	segment_editor_dialog &panel = segments_of(*e);
	EXPECT_EQ(panel.width(), 160);
	EXPECT_EQ(panel.height(), 440);
	EXPECT_EQ(panel.y(), 160);
	panel.set_segment(0);
	// The label at (5, 5), the buttons 20 below it.
	ASSERT_EQ(panel.children().size(), 2u);
	EXPECT_EQ(panel.children()[0]->x(), 5);
	EXPECT_EQ(panel.children()[0]->y(), 5);
	EXPECT_EQ(panel.children()[1]->y(), 5 + panel.children()[0]->height() + 20);
	for(int i = 0; i != 3; ++i) {
		press(panel, "-10");
	}
	// The editor copies undo and redo without the value.
	e->undo_command();
	EXPECT_EQ(e->get_level().vars()[KEY].as_int(), -30);

	testing::internal::CaptureStderr();
	const bool saved = e->save_level();
	// The capture ends before the assertion, which prints the text if the save failed.
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(saved) << err;
	EXPECT_FALSE(e->has_unsaved_changes());
	// Parses the written file directly, so the saved number is checked apart from what load_level
	// makes of it.
	const variant doc =
	    json::parse(test_support::file_contents("data/level/saved_segments.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(doc["vars"][KEY], variant(-30));

	level_ptr again(load_level("saved_segments.cfg"));
	EXPECT_EQ(again->vars()[KEY], variant(-30));
}
