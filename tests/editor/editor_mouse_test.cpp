/*
 * Checks what the mouse does to a level in the editor: selecting cells, dragging boundaries,
 * linking segments, picking, pencil strokes and wheel zoom. The first test calls the grid
 * arithmetic directly; the others place the mouse, press, run frames where needed and release,
 * then look at the levels, the log and the undo depth. Edits are compared in the levels of the
 * editor's list, which must stay in step through undo and redo. Modifier keys and the boundary
 * drag are global state, so a test that sets them puts them back before it goes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_test_access.hpp"
#include "editor_dialogs/character_editor_dialog.hpp"
#include "editor_dialogs/segment_editor_dialog.hpp"
#include "editor_dialogs/tileset_editor_dialog.hpp"
#include "editor_tools_fixture.hpp"
#include "graphics/raster.hpp"

namespace
{
typedef std::vector<std::string> ids_t;

// The segments linked after the given one, as JSON text. A variable that was never set gives
// "null", while a list whose last link was removed gives "[]"; the segment test tells the two
// apart.
std::string links(const level &lvl, int from)
{
	return lvl.vars()["segments_after_" + std::to_string(from)].write_json();
}
} // namespace

class EditorMouseGl : public EditorToolsFixture
{
};

TEST_F(EditorMouseGl, TheGridRules)
{
	// Snapping goes down to a multiple of 32, also below zero: -5 gives -32, where an integer
	// division would round towards zero and give 0.
	for(const std::pair<int, int> &snap : {std::make_pair(5, 0), std::make_pair(-5, -32), std::make_pair(-32, -32),
	                                       std::make_pair(-33, -64), std::make_pair(64, 64)}) {
		EXPECT_EQ(editor::snap32(snap.first), snap.second) << snap.first;
	}

	// Within 6 x zoom of an edge of (0, 0)-(100, 50), bounds inclusive.
	const rect r(0, 0, 100, 50);
	struct edge_case {
		int x, y, zoom;
		bool top, left, right, bottom;
	};
	// The reach grows with the zoom: at zoom 1 it is 6, so x = -7 misses the left edge, and at
	// zoom 2 it is 12, so x = -12 still hits. For the bottom edge at 50, y = 44 is the last hit
	// inside and 43 misses. Near a corner two edges are reported together.
	for(const edge_case &c : std::vector<edge_case>{{-6, -6, 1, true, true, false, false},
	                                                {-7, 20, 1, false, false, false, false},
	                                                {-12, 20, 2, false, true, false, false},
	                                                {106, 56, 1, false, false, true, true},
	                                                {50, 44, 1, false, false, false, true},
	                                                {50, 43, 1, false, false, false, false}}) {
		const editor::boundary_drag near = editor::edges_near(r, c.x, c.y, c.zoom);
		EXPECT_EQ(near.top, c.top) << c.x << "," << c.y;
		EXPECT_EQ(near.left, c.left) << c.x << "," << c.y;
		EXPECT_EQ(near.right, c.right) << c.x << "," << c.y;
		EXPECT_EQ(near.bottom, c.bottom) << c.x << "," << c.y;
	}

	editor *e = opened("grid.cfg");
	struct select_case {
		int x1, y1, x2, y2;
		editor::tile_selection cells;
	};
	// Cells are 32 pixels wide and both end cells count: x from 10 to 40 covers columns 0 and 1, y
	// from 10 to 70 rows 0 to 2, whichever corner comes first. Column -1 is -32 to -1, so -40 to
	// -33 lies in column -2. A drag of 8 by 8 pixels still counts as a click, but 7 by 20 selects,
	// so one long side is enough.
	const std::vector<select_case> selections = {
	    {10, 10, 40, 70, {point(0, 0), point(0, 1), point(0, 2), point(1, 0), point(1, 1), point(1, 2)}},
	    {40, 70, 10, 10, {point(0, 0), point(0, 1), point(0, 2), point(1, 0), point(1, 1), point(1, 2)}},
	    {-40, 0, -33, 20, {point(-2, 0)}},
	    {-32, 0, -1, 20, {point(-1, 0)}},
	    // A click selects nothing.
	    {5, 5, 13, 13, {}},
	};
	for(const select_case &c : selections) {
		// Starting from a selected cell lets the undo show that it restores the old selection, and
		// makes the click's clearing visible.
		e->set_selection({point(9, 9)});
		const size_t steps = e->undo_depth();
		e->select_tile_rect(c.x1, c.y1, c.x2, c.y2);
		EXPECT_EQ(e->get_selection(), c.cells) << c.x1 << "," << c.y1;
		EXPECT_EQ(e->undo_depth(), steps + 1);
		e->undo_command();
		EXPECT_EQ(e->get_selection(), editor::tile_selection{point(9, 9)});
	}
	// With Shift the cells join the selection, and a click keeps it.
	SDL_SetModState(KMOD_LSHIFT);
	e->select_tile_rect(40, 0, 60, 0);
	EXPECT_EQ(e->get_selection(), (editor::tile_selection{point(1, 0), point(9, 9)}));
	e->select_tile_rect(0, 0, 0, 0);
	EXPECT_EQ(e->get_selection().size(), 2u);
	SDL_SetModState(KMOD_NONE);

	// Dragged boundaries of (0, 0)-(1999, 999) grow to whole segments.
	const rect bounds = e->get_level().boundaries();
	struct drag_case {
		int segment_width;
		editor::boundary_drag edges;
		int x;
		rect result;
	};
	editor::boundary_drag right, left;
	right.right = true;
	left.left = true;
	// With segments 256 wide, 700 grows to 3 * 256 = 768. Without segments it snaps down to 672.
	// The left edge dragged to 2100 snaps to 2080, beyond the right end at 2000, and the two swap:
	// the result starts at 2000 and is 80 wide. With no edge held the bounds come back unchanged.
	for(const drag_case &c : std::vector<drag_case>{{256, right, 700, rect(0, 0, 768, 1000)},
	                                                {0, right, 700, rect(0, 0, 672, 1000)},
	                                                {0, left, 2100, rect(2000, 0, 80, 1000)},
	                                                {0, editor::boundary_drag(), 700, bounds}}) {
		level_file("grid_segments.cfg", "segment_width: " + std::to_string(c.segment_width));
		const level_ptr segmented(load_level("grid_segments.cfg"));
		// The call hands back the level that was active, which must be put back before the next
		// round replaces it.
		const level_ptr active = editor_test_access::set_active_level(*e, segmented);
		editor::resizing_boundaries() = c.edges;
		EXPECT_EQ(e->dragged_boundaries(bounds, c.x, 500), c.result) << c.segment_width << " " << c.x;
		// The held edges are shared by the whole editor class; left set, they would look like a
		// drag still going on.
		editor::resizing_boundaries() = editor::boundary_drag();
		editor_test_access::set_active_level(*e, active);
	}
}

TEST_F(EditorMouseGl, DraggingAnEdgeResizesEveryLevelAsOneStep)
{
	editor *e = opened("edges.cfg");
	const size_t steps = e->undo_depth();
	// A press at the corner only begins the resize, whatever the tool.
	point_at(2, 3);
	press(SDL_BUTTON_LEFT);
	EXPECT_TRUE(editor::resizing_boundaries().top);
	EXPECT_TRUE(editor::resizing_boundaries().left);
	EXPECT_FALSE(editor::resizing_boundaries().right);
	EXPECT_FALSE(e->drawing_rect());
	// Back at the corner: nothing recorded.
	point_at(20, 5);
	// Both 20 and 5 snap to 0, so the new boundaries equal the old ones and no undo step is made.
	release(SDL_BUTTON_LEFT);
	EXPECT_FALSE(editor::resizing_boundaries().any());
	EXPECT_EQ(e->undo_depth(), steps);

	const rect before = e->get_level().boundaries();
	e->set_pos(1500, -100);
	point_at(2001, 300);
	press(SDL_BUTTON_LEFT);
	EXPECT_TRUE(editor::resizing_boundaries().right);
	point_at(2050, 300);
	// 2050 snaps to 64 * 32 = 2048, which becomes the new width.
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->undo_depth(), steps + 1);
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->boundaries(), rect(0, 0, 2048, 1000));
	}
	e->undo_command();
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->boundaries(), before);
	}
}

TEST_F(EditorMouseGl, TheSegmentToolLinksSegmentsUndoably)
{
	editor *e = opened("segments.cfg", "segment_width: 256");
	e->change_tool(editor::TOOL_EDIT_SEGMENTS);
	// 600 / 256 is 2, so this press selects segment 2, and the panel must show the same one.
	point_at(600, 100);
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->selected_segment(), 2);
	const auto *segments = dynamic_cast<const editor_dialogs::segment_editor_dialog *>(e->segment_dialog());
	GTEST_ASSERT_NE(segments, nullptr);
	EXPECT_EQ(segments->segment(), 2);

	const size_t steps = e->undo_depth();
	// x = 100 lies in segment 0. With segment 2 selected, pressing another segment links it after
	// 2 instead of selecting it.
	point_at(100, 100);
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->undo_depth(), steps + 1);
	EXPECT_TRUE(e->has_unsaved_changes());
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(links(*lvl, 2), "[0]");
	}
	e->undo_command();
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(links(*lvl, 2), "null");
	}
	e->redo_command();
	// The redo brought the link back and the mouse has not moved, so this second press on segment
	// 0 removes the link. The selection stays on 2.
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(links(*lvl, 2), "[]");
	}
	EXPECT_EQ(e->selected_segment(), 2);

	// Left of the level there is no segment, so the press drops the selection.
	point_at(-50, 100);
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->selected_segment(), -1);

	// A level without segments has none to select.
	editor *plain = opened("no_segments.cfg");
	plain->change_tool(editor::TOOL_EDIT_SEGMENTS);
	point_at(600, 100);
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(plain->selected_segment(), -1);
}

TEST_F(EditorMouseGl, ThePickerChoosesTheTilesetOrTheObjectType)
{
	editor *e = opened("picker.cfg");
	e->change_tool(editor::TOOL_ADD_OBJECT);
	// Two tiles share one cell; the picker must answer with 'd', added at 7, and not with 'c' at
	// 0.
	e->add_tile_rect(0, "c", 0, 0, 31, 31);
	e->add_tile_rect(7, "d", 0, 0, 31, 31);
	settle();
	SDL_SetModState(KMOD_LALT);
	point_at(10, 10);
	const std::string err = press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_NE(err.find("picking tile: 'd'\n"), std::string::npos) << err;
	EXPECT_NE(err.find("pick tile 4\n"), std::string::npos) << err;
	// The palette shows the tileset's category and has the editor paint with
	// it.
	EXPECT_EQ(e->get_tileset(), 4);
	const auto *tiles = dynamic_cast<const editor_dialogs::tileset_editor_dialog *>(e->tileset_dialog());
	GTEST_ASSERT_NE(tiles, nullptr);
	EXPECT_EQ(tiles->category(), editor::all_tilesets()[4].category);
	// The object tool was chosen before, so picking a tile has to switch to a tool that paints
	// tiles.
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_ADD_RECT);

	// The middle button counts only with Alt.
	e->change_tool(editor::TOOL_PENCIL);
	point_at(10, 10);
	EXPECT_NE(press(SDL_BUTTON_MIDDLE).find("picking tile: 'd'"), std::string::npos);
	release(SDL_BUTTON_MIDDLE);
	SDL_SetModState(KMOD_NONE);
	const size_t steps = e->undo_depth();
	// Empty output shows that nothing was picked, and the undo depth that nothing was edited.
	EXPECT_EQ(press(SDL_BUTTON_MIDDLE), "");
	release(SDL_BUTTON_MIDDLE);
	EXPECT_EQ(e->undo_depth(), steps);

	// On an object: its type in the palette and the object tool.
	SDL_SetModState(KMOD_LALT);
	e->set_pos(400, 400);
	point_at(505, 505);
	// The highlighted object is what ties the press to the box, so a frame runs first to move the
	// highlight under the mouse.
	frame();
	GTEST_ASSERT_EQ(e->get_level().editor_highlight(), e->get_level().get_entity_by_label("box"));
	press(SDL_BUTTON_LEFT);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_ADD_OBJECT);
	// The palette entry of its type, which the palette names with its
	// module's prefix.
	const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	bool found = false;
	for(size_t i = 0; i != palette.size() && !found; ++i) {
		const std::string type = palette[i].node["type"].as_string();
		// Takes "box" itself or a name ending in ":box" with something before the colon; a name
		// that merely ends in "box" does not match. The loop stops at the first match, whose index
		// must be the editor's object.
		if(type == "box" || (type.size() > 4 && type.compare(type.size() - 4, 4, ":box") == 0)) {
			found = true;
			const auto *objects = dynamic_cast<const editor_dialogs::character_editor_dialog *>(e->character_dialog());
			GTEST_ASSERT_NE(objects, nullptr);
			EXPECT_EQ(objects->category(), palette[i].category);
			EXPECT_EQ(e->get_object(), int(i));
		}
	}
	EXPECT_TRUE(found) << "the palette holds the box type";

	// Nothing there: the object selection is cleared and nothing else.
	e->get_level().editor_select_object(e->get_level().get_entity_by_label("box"));
	point_at(700, 450);
	frame();
	EXPECT_EQ(press(SDL_BUTTON_LEFT), "");
	release(SDL_BUTTON_LEFT);
	SDL_SetModState(KMOD_NONE);
	EXPECT_TRUE(e->get_level().editor_selection().empty());
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_ADD_OBJECT);
}

TEST_F(EditorMouseGl, APencilStrokePaintsEveryNewPointAndLeavesTheSelection)
{
	editor *e = opened("pencil.cfg");
	e->change_tool(editor::TOOL_PENCIL);
	const editor::tile_selection elsewhere{point(5, 5)};
	e->set_selection(elsewhere);
	const size_t steps = e->undo_depth();
	point_at(0 + 8, 8);
	press(SDL_BUTTON_LEFT);
	// Nine more pixels of the same cell, one of them twice.
	std::string err;
	// The press at 8 makes one step and the nine new points 9 to 17 one each, ten in all. The
	// repeated 12 and the release at 17 add none. Steps are counted by point, even though the
	// points share one cell.
	for(int x : {9, 10, 11, 12, 12, 13, 14, 15, 16, 17}) {
		point_at(x, 8);
		err += frame();
	}
	point_at(17, 8);
	err += release(SDL_BUTTON_LEFT);
	EXPECT_EQ(e->undo_depth(), steps + 10);
	EXPECT_EQ(both(0, 0, 0, 0, 0), ids_t(1, "c"));
	EXPECT_EQ(err.find("MAKE DIFF"), std::string::npos) << err;
	EXPECT_EQ(e->get_selection(), elsewhere);
	// Each point has its own step, so it takes ten undos to empty the cell again.
	for(int n = 0; n != 10; ++n) {
		e->undo_command();
	}
	EXPECT_EQ(both(0, 0, 0, 0, 0), ids_t(1, ""));
	EXPECT_EQ(e->undo_depth(), steps);

	// The right button removes.
	e->add_tile_rect(0, 0, 63, 0);
	point_at(40, 8);
	press(SDL_BUTTON_RIGHT);
	release(SDL_BUTTON_RIGHT);
	EXPECT_EQ(both(0, 0, 0, 63, 0), (ids_t{"c", ""}));
}

TEST_F(EditorMouseGl, TheWheelZoomsOnReleaseOverTheLevel)
{
	editor *e = opened("wheel.cfg");
	struct wheel_case {
		int zoom, button, x, result;
	};
	const int panel = graphics::screen_width() - editor::sidebar_width();
	// Wheel up halves the zoom number, stopping at 1; wheel down doubles it, stopping at 8. The
	// last case sits on the sidebar's first column, where the level must not zoom.
	for(const wheel_case &c : std::vector<wheel_case>{{2, SDL_BUTTON_WHEELUP, 100, 1},
	                                                  {1, SDL_BUTTON_WHEELUP, 100, 1},
	                                                  {4, SDL_BUTTON_WHEELDOWN, 100, 8},
	                                                  {8, SDL_BUTTON_WHEELDOWN, 100, 8},
	                                                  {2, SDL_BUTTON_WHEELDOWN, panel, 2}}) {
		zoom_to(*e, c.zoom);
		// Set directly in screen pixels, since the sidebar's edge is a screen position whatever
		// the zoom.
		mouse_.x = c.x;
		mouse_.y = 300;
		press(c.button);
		EXPECT_EQ(e->zoom(), c.zoom) << "a press does nothing";
		release(c.button);
		EXPECT_EQ(e->zoom(), c.result) << c.zoom << " " << c.button << " " << c.x;
	}
	zoom_to(*e, 1);
}
