#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_events.hpp"
#include "editor_fixture.hpp"
#include "graphics/raster.hpp"
#include "support/sanitized_build.hpp"

namespace
{
struct rgb {
	int r, g, b;
};

rgb pixel(const std::vector<uint32_t> &screen, int x, int y)
{
	const uint32_t w = screen[size_t(x + y * preferences::actual_screen_width())];
	return {int(w & 0xff), int((w >> 8) & 0xff), int((w >> 16) & 0xff)};
}

bool near(const rgb &p, int r, int g, int b)
{
	return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}

// A vertical line of the colour at x (or the column left of it, by how GL
// rasterises a line on a pixel edge) at row y.
bool column_lit(const std::vector<uint32_t> &screen, int x, int y, int r, int g, int b)
{
	return near(pixel(screen, x, y), r, g, b) || near(pixel(screen, x - 1, y), r, g, b);
}

bool row_lit(const std::vector<uint32_t> &screen, int x, int y, int r, int g, int b)
{
	return near(pixel(screen, x, y), r, g, b) || near(pixel(screen, x, y - 1), r, g, b);
}
} // namespace

// The overlay of an editor over a level in a 1200 x 800 window, drawn on
// black and read back. The level is far larger than the view unless a test
// gives its own boundaries.
class EditorDrawingGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		with_text_font();
		GTEST_ASSERT_TRUE(gl_window::set_mode(1200, 800));
		editor::show_grid() = true;
		file("data/objects/marks.cfg",
		     "{id: 'marks', animation: [{id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}], vars: "
		     "{ax: 300, bx: 500, pts: [[600, 300]]}, editor_info: {category: 'marks', var: [{name: 'ax', type: "
		     "'x'}, {name: 'bx', type: 'x'}, {name: 'pts', type: 'points'}]}}");
	}
	void TearDown() override
	{
		editor::show_grid() = true;
		editor::overlay_clock() = nullptr;
		editor::resizing_boundaries() = editor::boundary_drag();
		EditorFixture::TearDown();
	}
	editor *opened(const std::string &name, const std::string &dimensions = "[-5000, -5000, 9999, 9999]",
	               const std::string &extra = "", const std::string &more_objects = "")
	{
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: " + dimensions +
		                               ", character: [{_addr: '0x1', type: 'hero', x: -3000, y: 100, is_human: "
		                               "true, label: 'hero'}, {_addr: '0x2', type: 'marks', x: 900, y: 600, label: "
		                               "'m'}" +
		                               more_objects + "]" + extra + "}");
		reload_level_paths();
		editor *e = open(name);
		editor_events::start_editing(*e, name);
		return e;
	}
	// The overlay alone, on black.
	std::vector<uint32_t> drawn(editor &e)
	{
		gl_window::clear_frame();
		e.draw_gui();
		return gl_window::read_screen();
	}
};

TEST_F(EditorDrawingGl, TheGridFallsOnLevelMultiplesOf32AtEveryZoom)
{
	editor *e = opened("grid.cfg");
	editor_events::mouse m(*e);
	struct row {
		int zoom, camera;
		std::vector<int> lit, dark;
	};
	const row rows[] = {
	    {1, 0, {32, 64, 320}, {48, 80}},
	    {8, 0, {4, 8, 300}, {6, 302}},
	    // Level -32 and 0 lie at drawing 8 and 40.
	    {1, -40, {8, 40, 72}, {0, 24}},
	    {2, -64, {16, 32, 48}, {24, 40}},
	};
	for(const row &r : rows) {
		zoom_to(*e, r.zoom);
		e->set_pos(r.camera, r.camera);
		const std::vector<uint32_t> screen = drawn(*e);
		for(int x : r.lit) {
			EXPECT_TRUE(column_lit(screen, x, 405, 64, 64, 64)) << "zoom " << r.zoom << " x " << x;
			// The camera is the same both ways: so are the rows, below the
			// menu bar.
			if(x >= e->menu_dialog().y() + e->menu_dialog().height()) {
				EXPECT_TRUE(row_lit(screen, 605, x, 64, 64, 64)) << "zoom " << r.zoom << " y " << x;
			}
		}
		for(int x : r.dark) {
			EXPECT_TRUE(near(pixel(screen, x, 405), 0, 0, 0)) << "zoom " << r.zoom << " x " << x;
		}
	}
	zoom_to(*e, 1);
	editor::show_grid() = false;
	e->set_pos(0, 0);
	EXPECT_TRUE(near(pixel(drawn(*e), 32, 405), 0, 0, 0));
}

TEST_F(EditorDrawingGl, BoundariesLightUpUnderTheMouseAndShowWhatAReleaseWouldGive)
{
	editor *e = opened("bounds.cfg", "[0, 0, 639, 299]");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(-100, -100);
	m.move_to(300, 200);
	std::vector<uint32_t> screen = drawn(*e);
	// Top at drawing y 100, left at x 100, right at 740.
	EXPECT_TRUE(row_lit(screen, 400, 100, 255, 255, 255));
	EXPECT_TRUE(column_lit(screen, 100, 250, 255, 255, 255));
	EXPECT_TRUE(column_lit(screen, 740, 250, 255, 255, 255));
	// "(no previous level)" and "(no next level)" are black on black; the
	// mouse's place is white text at (10, 80).
	m.move_to(300, 4);
	screen = drawn(*e);
	EXPECT_TRUE(row_lit(screen, 400, 100, 255, 255, 0));
	EXPECT_TRUE(column_lit(screen, 100, 250, 255, 255, 255));
	// Dragging the right edge to 700: a release would make it 704 with
	// segments of 64... here without segments, 672.
	editor::resizing_boundaries().right = true;
	m.move_to(700, 200);
	screen = drawn(*e);
	EXPECT_TRUE(column_lit(screen, 772, 250, 255, 255, 0));
	EXPECT_FALSE(column_lit(screen, 740, 250, 255, 255, 255));
}

TEST_F(EditorDrawingGl, SegmentLinesAndDifficultyLabelsStepAtLeastATile)
{
	editor *e =
	    opened("segments.cfg", "[0, 0, 639, 299]", ", segment_width: 128, vars: {segment_difficulty_start_1: 3}");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(-100, -100);
	m.move_to(300, 200);
	const std::vector<uint32_t> screen = drawn(*e);
	// Lines at level 128, 256, ... inside the boundaries.
	EXPECT_TRUE(column_lit(screen, 228, 250, 255, 255, 255));
	EXPECT_TRUE(column_lit(screen, 356, 250, 255, 255, 255));
	EXPECT_FALSE(column_lit(screen, 292, 250, 255, 255, 255));
	// A label 20 drawing pixels above the top of each segment.
	const auto white_in = [&](int x1, int y1, int x2, int y2) {
		for(int y = y1; y < y2; ++y) {
			for(int x = x1; x < x2; ++x) {
				if(near(pixel(screen, x, y), 255, 255, 255)) {
					return true;
				}
			}
		}
		return false;
	};
	EXPECT_TRUE(white_in(100, 80, 220, 99));
	EXPECT_TRUE(white_in(228, 80, 350, 99));
	EXPECT_FALSE(white_in(100, 40, 700, 78));

	// A level of no width, its right edge being dragged, ends its rows.
	e->get_level().set_boundaries(rect(0, 0, 0, 300));
	editor::resizing_boundaries().right = true;
	m.move_to(500, 200);
	const std::vector<uint32_t> resized = drawn(*e);
	// 500 snaps to 480, which grows to whole segments of 128: 512.
	EXPECT_TRUE(column_lit(resized, 612, 250, 255, 255, 0));
}

TEST_F(EditorDrawingGl, HandlesAreColouredByKindAndYellowUnderTheMouse)
{
	editor *e = opened("handles.cfg");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(0, 0);
	m.click(905, 605);
	GTEST_ASSERT_EQ(e->property_dialog()->get_entity_list().size(), 1u);
	m.move_to(100, 700);
	std::vector<uint32_t> screen = drawn(*e);
	EXPECT_TRUE(column_lit(screen, 300, 400, 255, 0, 0));
	EXPECT_TRUE(column_lit(screen, 500, 400, 0, 255, 0));
	// The cross of the point: red, the first points variable.
	EXPECT_TRUE(column_lit(screen, 600, 295, 255, 0, 0));
	m.move_to(502, 400);
	screen = drawn(*e);
	EXPECT_TRUE(column_lit(screen, 500, 400, 255, 255, 0));
	EXPECT_TRUE(column_lit(screen, 300, 400, 255, 0, 0));
	// Another side dialog: no handles.
	e->change_tool(editor::TOOL_ADD_RECT);
	screen = drawn(*e);
	EXPECT_FALSE(column_lit(screen, 300, 400, 255, 0, 0));
}

TEST_F(EditorDrawingGl, TheGhostShowsOnlyWhereItCanBePlaced)
{
	editor *e = opened("ghost.cfg", "[-5000, -5000, 9999, 9999]", ", solid_rect: [{rect: [0, 400, 4000, 4000]}]");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(0, 0);
	type_file("data/objects/block.cfg", "block", "solid_area: [0, 0, 15, 15], editor_info: {category: 'blocks'}");
	const editor::manager fresh_palette;
	e->change_tool(editor::TOOL_ADD_OBJECT);
	const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
	for(size_t n = 0; n != palette.size(); ++n) {
		if(palette[n].node["type"].as_string() == "core:marks") {
			e->set_object(int(n));
		}
	}
	const auto lit_in = [](const std::vector<uint32_t> &screen, int x1, int y1) {
		for(int y = y1; y < y1 + 32; ++y) {
			for(int x = x1; x < x1 + 32; ++x) {
				const rgb p = pixel(screen, x, y);
				if(p.r + p.g + p.b > 30) {
					return true;
				}
			}
		}
		return false;
	};
	m.move_to(210, 210);
	EXPECT_TRUE(lit_in(drawn(*e), 192, 192));
	// The highlighted object takes the place of the ghost.
	m.move_to(905, 605);
	EXPECT_TRUE(e->get_level().editor_highlight());
	EXPECT_FALSE(lit_in(drawn(*e), 896, 576));
}

TEST_F(EditorDrawingGl, TheTileSelectionOutlineMovesEvery40Milliseconds)
{
	editor *e = opened("selection.cfg");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(0, 0);
	m.move_to(1100, 700);
	e->set_selection(editor::tile_selection{point(10, 10), point(10, 11), point(11, 10), point(11, 11)});
	unsigned now = 0;
	editor::overlay_clock() = [&now] { return now; };
	const auto top_edge = [&] {
		const std::vector<uint32_t> screen = drawn(*e);
		std::string dashes;
		for(int x = 320; x < 384; ++x) {
			dashes += row_lit(screen, x, 320, 255, 255, 255) ? '#' : '.';
		}
		return dashes;
	};
	const std::string at0 = top_edge();
	now = 39;
	EXPECT_EQ(top_edge(), at0);
	now = 40;
	const std::string at40 = top_edge();
	EXPECT_NE(at40, at0);
	EXPECT_NE(at0.find('#'), std::string::npos) << at0;
	EXPECT_NE(at0.find('.'), std::string::npos) << at0;
	// The inner edges between selected cells are not drawn.
	const std::vector<uint32_t> screen = drawn(*e);
	EXPECT_FALSE(column_lit(screen, 352, 340, 255, 255, 255));
}

TEST_F(EditorDrawingGl, AFrameOfTheOverlayOnALargeLevel)
{
	std::string objects;
	for(int n = 0; n != 50; ++n) {
		objects += ", {_addr: '0x" + std::to_string(n + 10) + "', type: 'marks', x: " + std::to_string(n * 120) +
		           ", y: 300, label: 'o" + std::to_string(n) + "'}";
	}
	editor *e = opened("large.cfg", "[0, 0, 6399, 3199]", ", segment_width: 640, segment_height: 320", objects);
	editor_events::mouse m(*e);
	e->set_pos(0, 0);
	m.click(905, 605);
	editor::tile_selection cells = e->get_selection();
	for(int n = 0; n != 40; ++n) {
		cells.push_back(point(5 + n / 5, 5 + n % 5));
	}
	e->set_selection(cells);
	m.move_to(700, 500);
	drawn(*e);
	// One draw call for the grid, one for boundaries with segment lines.
	editor::show_grid() = false;
	const unsigned long without = graphics::draw_call_count();
	drawn(*e);
	const unsigned long calls_without_grid = graphics::draw_call_count() - without;
	editor::show_grid() = true;
	const unsigned long with = graphics::draw_call_count();
	drawn(*e);
	EXPECT_EQ(graphics::draw_call_count() - with, calls_without_grid + 1);

	// The best of three runs of 200 frames, against other work on the machine.
	const int frames = 200;
	double ms = 1e9;
	for(int run = 0; run != 3; ++run) {
		const auto start = std::chrono::steady_clock::now();
		for(int n = 0; n != frames; ++n) {
			e->draw_gui();
		}
		glFinish();
		ms = std::min(ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
		                      frames);
	}
	std::cerr << "EDITOR OVERLAY: " << ms << " ms a frame at 1200x800\n";
	if(!SANITIZED_BUILD) {
		EXPECT_LT(ms, 5.0);
	}
}

TEST_F(EditorDrawingGl, ALevelCutBothWaysNumbersItsSegmentsRowByRow)
{
	editor *e = opened("fills.cfg", "[0, 0, 639, 319]",
	                   ", segment_width: 320, segment_height: 160, vars: "
	                   "{segments_after_1: [2]}");
	editor_events::mouse m(*e);
	editor::show_grid() = false;
	e->set_pos(-100, -100);
	m.move_to(1000, 700);
	e->change_tool(editor::TOOL_EDIT_SEGMENTS);
	editor_test_access::select_segment(*e, 1);
	const std::vector<uint32_t> screen = drawn(*e);
	// Segment 1: the second column of the first row, yellow at alpha 64;
	// segment 2, listed after it: the first column of the second row, red.
	EXPECT_TRUE(near(pixel(screen, 580, 180), 64, 64, 0));
	EXPECT_TRUE(near(pixel(screen, 260, 340), 64, 0, 0));
	EXPECT_TRUE(near(pixel(screen, 260, 180), 0, 0, 0));
	EXPECT_TRUE(near(pixel(screen, 580, 340), 0, 0, 0));
}
