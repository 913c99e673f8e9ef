/*
 * Drives the tool palette through the editor and reads the outcome from the chosen tool, the white
 * frame and the lines logged to stderr. The helpers turn a palette index into a screen point and
 * click there, so a choice takes the path of a user's press. The palette's borders and tool
 * numbers run in parallel, so one index serves both. Cells are placed when the grid sees an event,
 * so a layout must precede any point worked out from them.
 */
#include <gtest/gtest.h>

#include "editor_menu_test_support.hpp"
#include "gui/border_widget.hpp"

using namespace editor_menu_test;

namespace
{
// Counts hits anywhere in the text, not just at line starts; the search resumes one character
// after each hit.
size_t count_lines(const std::string &text, const std::string &start)
{
	size_t n = 0;
	for(size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
		++n;
	}
	return n;
}

// The tool whose frame is white; -1 for none.
int framed_tool(const editor_mode_dialog &tools)
{
	int found = -1;
	for(size_t n = 0; n != tools.tool_borders().size(); ++n) {
		// Full opacity alone marks the frame; the other colour channels are not looked at.
		if(tools.tool_borders()[n]->color().a() == 255) {
			EXPECT_EQ(found, -1) << "two frames";
			found = tools.tool_numbers()[n];
		}
	}
	return found;
}

const gui::grid &grid_of(const editor_mode_dialog &tools)
{
	return dynamic_cast<const gui::grid &>(*tools.children().front());
}

void click_tool(editor &e, mouse_at &mouse, size_t index)
{
	lay_out(e);
	const editor_mode_dialog &tools = e.mode_dialog();
	const point p = centre(tools, grid_of(tools), *tools.tool_borders()[index]);
	click(e, mouse, p.x, p.y);
}
} // namespace

class EditorModeGl : public EditorMenuFixture
{
};

TEST_F(EditorModeGl, TheSegmentToolIsOfferedOnlyOnLevelsCutIntoSegments)
{
	struct palette_case {
		const char *level, *keys;
		std::vector<int> tools;
	};
	// Tool 7 is missing from the plain level, so tool 8 moves up to index 7 there.
	const std::vector<palette_case> cases = {
	    {"plain_tools.cfg", "", {0, 1, 2, 3, 4, 5, 6, 8}},
	    {"tall_segments.cfg", "segment_height: 640", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
	};
	for(const palette_case &c : cases) {
		editor *e = opened(c.level, c.keys);
		// Capturing starts after the level is opened, so the count below covers just the lines
		// that change_tool causes.
		testing::internal::CaptureStderr();
		e->change_tool(editor::TOOL_ADD_RECT);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(e->mode_dialog().tool_numbers(), c.tools) << c.level;
		EXPECT_EQ(count_lines(err, "editor add tool: "), c.tools.size()) << c.level;
		EXPECT_EQ(grid_of(e->mode_dialog()).ncols(), 3);
		EXPECT_EQ(e->mode_dialog().x(), graphics::screen_width() - 220);
	}
}

TEST_F(EditorModeGl, AClickChoosesTheToolAndTheFrameFollowsTheToolInEffect)
{
	editor *e = opened("choosing.cfg");
	mouse_at mouse;
	const editor_mode_dialog &tools = e->mode_dialog();
	const auto tooltip_of = [&tools](size_t n) {
		const gui::border_widget &b = *tools.tool_borders()[n];
		return b.child()->tooltip() ? b.child()->tooltip()->text : "";
	};
	EXPECT_EQ(tooltip_of(3), "Add tiles by drawing pencil strokes");

	// The hex tool is the second of the third row; the click's rebuild
	// replaces the button being clicked.
	GTEST_ASSERT_EQ(tools.tool_numbers()[7], int(editor::TOOL_EDIT_HEXES));
	lay_out(*e);
	const point hex = centre(tools, grid_of(tools), *tools.tool_borders()[7]);
	// Three columns put index 7 in row 7 / 3 = 2 and index 4 in row 1, so the former must lie
	// lower.
	EXPECT_GT(hex.y, centre(tools, grid_of(tools), *tools.tool_borders()[4]).y);
	testing::internal::CaptureStderr();
	click_tool(*e, mouse, 7);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_EDIT_HEXES);
	EXPECT_EQ(framed_tool(tools), int(editor::TOOL_EDIT_HEXES));
	EXPECT_EQ(count_lines(err, "CHANGE TOOL: 8"), 1u) << err;
	EXPECT_EQ(count_lines(err, "editor add tool: "), 8u);

	// Alt shows the eyedropper as the tool in effect while it is held.
	click_tool(*e, mouse, 3);
	GTEST_ASSERT_EQ(e->chosen_tool(), editor::TOOL_PENCIL);
	SDL_SetModState(KMOD_LALT);
	// SDL_SetModState queues no event, so process() has to run for the frame to catch up.
	e->process();
	EXPECT_EQ(framed_tool(tools), int(editor::TOOL_PICKER));
	SDL_SetModState(KMOD_NONE);
	e->process();
	EXPECT_EQ(framed_tool(tools), int(editor::TOOL_PENCIL));

	// With Ctrl held the palette lets the click through.
	SDL_SetModState(KMOD_RCTRL);
	click_tool(*e, mouse, 5);
	SDL_SetModState(KMOD_NONE);
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_PENCIL);

	// Numbers outside the tools are ignored.
	e->mode_dialog().select_tool(-1);
	// NUM_TOOLS is one past the last tool, the smallest number that is too large.
	e->mode_dialog().select_tool(editor::NUM_TOOLS);
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_PENCIL);
}
