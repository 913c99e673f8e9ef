#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_test_access.hpp"
#include "editor_dialogs/editor_layers_dialog.hpp"
#include "graphics/raster.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "objects/custom_object.hpp"
#include "panel_fixture.hpp"
#include "support/sanitized_build.hpp"

using editor_dialogs::editor_layers_dialog;

namespace
{
std::set<int> hidden_layers(const level &lvl)
{
	std::set<int> hidden;
	lvl.get_tile_layers(nullptr, &hidden);
	return hidden;
}

std::string text_of(const std::set<int> &s)
{
	std::string text;
	for(int z : s) {
		text += (text.empty() ? "" : ",") + std::to_string(z);
	}
	return "{" + text + "}";
}

// The label texts of a grid, row by row.
std::vector<std::string> labels_of(const gui::widget &w)
{
	std::vector<std::string> texts;
	for(const gui::widget_ptr &cell : dynamic_cast<const gui::grid &>(w).cells()) {
		if(const gui::label *l = dynamic_cast<const gui::label *>(cell.get())) {
			texts.push_back(l->text());
		}
	}
	return texts;
}
} // namespace

// An editor over a level with one tile on layer 1000 and one on -100, its
// playing copy shown, and the real layers panel.
class LayersPanelGl : public PanelFixture
{
protected:
	editor_layers_dialog &panel_of(editor &e)
	{
		// The editor made it through the installed factory.
		return const_cast<editor_layers_dialog &>(dynamic_cast<const editor_layers_dialog &>(*e.layers_dialog()));
	}
	editor *layered(const std::string &name)
	{
		return opened(name, "tile_map: [" + layer(1000) + ", " + layer(-100, 64) + "]");
	}
};

TEST_F(LayersPanelGl, RowsListTheLayersInOrderThenLockAndTheClassifications)
{
	editor *e = layered("rows.cfg");
	const editor_layers_dialog &panel = panel_of(*e);
	GTEST_ASSERT_EQ(panel.children().size(), 2u);
	EXPECT_EQ(labels_of(*panel.children()[0]), (std::vector<std::string>{"-100", "1000", "lock"}));
	EXPECT_EQ(labels_of(*panel.children()[1]), (std::vector<std::string>{"crate"}));
	ASSERT_EQ(panel.rows().size(), 2u);
	EXPECT_EQ(panel.rows()[0].zorder, -100);
	EXPECT_EQ(panel.rows()[1].zorder, 1000);
	// The classifications sit 80 pixels below the layer grid.
	EXPECT_EQ(panel.children()[1]->y(), panel.children()[0]->height() + 80);
	// As wide as its widest row and a little room, at least 40, its right
	// edge against the tool palette.
	const int widest = std::max(panel.children()[0]->width(), panel.children()[1]->width());
	EXPECT_EQ(panel.width(), std::max(40, widest + 4));
	EXPECT_GT(widest, 40) << "the lock row's word and the crate's are wider than 40";
	EXPECT_EQ(panel.x() + panel.width(), e->mode_dialog().x());

	// Without tiles only the lock row; without classified objects no
	// classification rows.
	editor *bare = opened("bare.cfg");
	editor_layers_dialog &empty = panel_of(*bare);
	for(const level_ptr &l : bare->get_level_list()) {
		l->remove_character(l->get_entity_by_label("box"));
	}
	empty.init();
	EXPECT_EQ(labels_of(*empty.children()[0]), (std::vector<std::string>{"lock"}));
	EXPECT_TRUE(labels_of(*empty.children()[1]).empty());
}

TEST_F(LayersPanelGl, LayerClicksAndTheLockActOnEveryLevel)
{
	editor *e = layered("lock.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	level &edited = *e->get_level_list().front();
	level &playing = e->get_level();
	ASSERT_NE(&edited, &playing);
	// Tilesets: 0 paints layer 1000, 2 layer -100.
	enum action { CLICK_LAYER, CLICK_LOCK, FRAME, HIDE_IN_EDITED };
	const struct {
		action what;
		int arg;
		std::set<int> edited, playing;
		bool locked, changes_lock;
	} steps[] = {
	    {CLICK_LAYER, -100, {-100}, {-100}, false, false},
	    {CLICK_LAYER, -100, {}, {}, false, false},
	    // The click gives every level the opposite of the shown level's state.
	    {HIDE_IN_EDITED, 1000, {1000}, {}, false, false},
	    {CLICK_LAYER, 1000, {1000}, {1000}, false, false},
	    // Locking changes nothing until the next frame.
	    {CLICK_LOCK, 0, {1000}, {1000}, true, false},
	    // Tileset -100: what the lock asks is already in place.
	    {FRAME, 2, {1000}, {1000}, true, false},
	    {FRAME, 0, {-100}, {-100}, true, true},
	    {FRAME, 0, {-100}, {-100}, true, false},
	    // Unlocking restores what was hidden when the lock began.
	    {CLICK_LOCK, 0, {1000}, {1000}, false, false},
	    {CLICK_LOCK, 0, {1000}, {1000}, true, false},
	    {FRAME, 0, {-100}, {-100}, true, true},
	    // A layer click ends the lock without restoring and toggles that layer.
	    {CLICK_LAYER, 1000, {-100, 1000}, {-100, 1000}, false, false},
	    {FRAME, 0, {-100, 1000}, {-100, 1000}, false, false},
	};
	int n = 0;
	for(const auto &step : steps) {
		++n;
		testing::internal::CaptureStderr();
		const std::set<int> shown_before = hidden_layers(playing);
		const int builds = panel.builds();
		if(step.what == CLICK_LAYER) {
			const auto row =
			    std::find_if(panel.rows().begin(), panel.rows().end(),
			                 [&](const editor_layers_dialog::layer_row &r) { return r.zorder == step.arg; });
			GTEST_ASSERT_NE(row, panel.rows().end());
			panel.row_selected(int(row - panel.rows().begin()));
		} else if(step.what == CLICK_LOCK) {
			panel.row_selected(int(panel.rows().size()));
		} else if(step.what == FRAME) {
			e->set_tileset(step.arg);
			panel.process();
		} else {
			edited.hide_tile_layer(step.arg, true);
		}
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(text_of(hidden_layers(edited)), text_of(step.edited)) << "step " << n;
		EXPECT_EQ(text_of(hidden_layers(playing)), text_of(step.playing)) << "step " << n;
		EXPECT_EQ(panel.locked(), step.locked) << "step " << n;
		EXPECT_EQ(err.find("CHANGING LOCK\n") != std::string::npos, step.changes_lock) << "step " << n << ": " << err;
		if(step.what == FRAME) {
			// Every locked frame reports the hidden count it found; the panel
			// is rebuilt only when the lock was applied again.
			const std::string locked_line = "LOCKED.. " + std::to_string(shown_before.size()) + "\n";
			EXPECT_EQ(err.find(locked_line) != std::string::npos, step.locked) << "step " << n << ": " << err;
			EXPECT_EQ(panel.builds() - builds, step.changes_lock ? 1 : 0) << "step " << n;
		}
		// The rows show the shown level's state.
		for(const editor_layers_dialog::layer_row &r : panel.rows()) {
			EXPECT_EQ(r.hidden, step.playing.count(r.zorder) != 0) << "step " << n << " layer " << r.zorder;
		}
	}
	// None of it is an edit of the level.
	EXPECT_FALSE(e->has_unsaved_changes());
	EXPECT_EQ(e->history_position(), 0u);
}

TEST_F(LayersPanelGl, ClassificationsToggleEachLevelAndNewOnesAppearWithinAFrame)
{
	type_file("data/objects/lamp.cfg", "lamp", "editor_info: {category: 'props', classification: 'lights'}");
	editor *e = layered("classes.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	level &edited = *e->get_level_list().front();
	level &playing = e->get_level();
	edited.hide_object_classification("crate", true);
	panel.classification_selected(0);
	EXPECT_EQ(edited.hidden_object_classifications(), std::set<std::string>{});
	EXPECT_EQ(playing.hidden_object_classifications(), std::set<std::string>{"crate"});
	// Rows outside the list do nothing.
	const int builds = panel.builds();
	panel.classification_selected(1);
	panel.classification_selected(-1);
	panel.row_selected(-1);
	panel.row_selected(3);
	EXPECT_EQ(panel.builds(), builds);

	playing.add_character(entity_ptr(new custom_object("lamp", 200, 200, true)));
	// No valid tileset: the frame does nothing.
	const int tileset = e->get_tileset();
	editor_test_access::set_tileset_index(*e, int(editor::all_tilesets().size()));
	panel.process();
	EXPECT_EQ(panel.classifications(), std::set<std::string>{"crate"});
	editor_test_access::set_tileset_index(*e, tileset);
	panel.process();
	EXPECT_EQ(panel.classifications(), (std::set<std::string>{"crate", "lights"}));
	EXPECT_EQ(labels_of(*panel.children()[1]), (std::vector<std::string>{"crate", "lights"}));
	const int after = panel.builds();
	panel.process();
	EXPECT_EQ(panel.builds(), after);
}

TEST_F(LayersPanelGl, HoveringARowHighlightsItsLayerInTheShownLevel)
{
	editor *e = layered("hover.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	level &edited = *e->get_level_list().front();
	level &playing = e->get_level();
	const gui::grid &layers = dynamic_cast<const gui::grid &>(*panel.children()[0]);
	const int h = layers.row_height();
	ASSERT_GT(h, 0);
	const int x = panel.x() + 5, row0 = panel.y() + h / 2;
	// Through the panel's events, as the editor hands them on.
	move_mouse(panel, x, row0);
	EXPECT_EQ(playing.highlighted_tile_layer(), -100);
	EXPECT_EQ(edited.highlighted_tile_layer(), INT_MIN);
	move_mouse(panel, x, row0 + h);
	EXPECT_EQ(playing.highlighted_tile_layer(), 1000);
	// The lock row and off the rows: no highlight.
	move_mouse(panel, x, row0 + 2 * h);
	EXPECT_EQ(playing.highlighted_tile_layer(), INT_MIN);
	move_mouse(panel, x, row0);
	move_mouse(panel, panel.x() + 200, row0);
	EXPECT_EQ(playing.highlighted_tile_layer(), INT_MIN);

	move_mouse(panel, x, row0);
	testing::internal::CaptureStderr();
	click(panel, x, row0);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(text_of(hidden_layers(playing)), "{-100}");
	EXPECT_EQ(text_of(hidden_layers(edited)), "{-100}");
	// The clicked row is still hovered after the rebuild; leaving it ends
	// the highlight.
	EXPECT_EQ(playing.highlighted_tile_layer(), -100);
	move_mouse(panel, panel.x() + 200, row0);
	EXPECT_EQ(playing.highlighted_tile_layer(), INT_MIN);
}

TEST_F(LayersPanelGl, ThePanelIsOpaqueAndItsBoxesFollowTheLayers)
{
	editor *e = layered("drawn.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	panel.row_selected(0);
	const auto draw = [&] {
		gl_window::clear_frame();
		graphics::draw_rect(rect(0, 0, gl_window::WIDTH, gl_window::HEIGHT), graphics::color(255, 255, 255, 255));
		panel.draw();
		return gl_window::read_screen();
	};
	const std::vector<uint32_t> screen = draw();
	const auto at = [&](int x, int y) { return screen[x + y * gl_window::WIDTH] & 0xffffff; };
	const auto box_pixel = [&](int row) {
		const gui::widget &box = *panel.rows()[row].checkbox;
		const gui::widget &grid = *panel.children()[0];
		return at(panel.x() + grid.x() + box.x() + 1, panel.y() + grid.y() + box.y() + 1);
	};
	// Hidden -100 shows the empty box (image cell (5, 0)), 1000 the filled
	// one (cell (1, 1)).
	EXPECT_EQ(box_pixel(0), gui_image_fixture::image_colour(41, 1) & 0xffffff);
	EXPECT_EQ(box_pixel(1), gui_image_fixture::image_colour(9, 9) & 0xffffff);
	// Opaque black below the rows; white around the panel.
	EXPECT_EQ(at(panel.x() + 20, panel.y() + panel.height() - 5), 0u);
	EXPECT_EQ(at(panel.x() - 2, panel.y() + panel.height() - 5), 0xffffffu);
	EXPECT_EQ(at(panel.x() + 20, panel.y() - 2), 0xffffffu);
}

TEST_F(LayersPanelGl, AHiddenLayerOfOpaqueTilesIsDrawnFaded)
{
	editor *e = layered("faded.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	const level &edited = *e->get_level_list().front();
	ASSERT_TRUE(edited.editor());
	const auto drawn = [&] {
		gl_window::clear_frame();
		edited.draw(0, 0, gl_window::WIDTH, gl_window::HEIGHT);
		const std::vector<uint32_t> screen = gl_window::read_screen();
		// Inside the -100 tile at x 64 and the 1000 tile at x 0.
		return std::make_pair(screen[80 + 16 * gl_window::WIDTH], screen[16 + 16 * gl_window::WIDTH]);
	};
	const auto shown = drawn();
	panel.row_selected(0);
	const auto hidden = drawn();
	for(int shift : {0, 8, 16}) {
		const int full = int(shown.first >> shift & 0xff), faded = int(hidden.first >> shift & 0xff);
		EXPECT_NEAR(faded, full * 3 / 10, 2) << "channel at bit " << shift;
	}
	EXPECT_EQ(hidden.second & 0xffffff, shown.second & 0xffffff);
	EXPECT_NE(shown.first & 0xffffff, 0u);
}

TEST_F(LayersPanelGl, AFrameOverAThousandObjectsIsQuickAndRebuildsNothing)
{
	editor *e = layered("many.cfg");
	editor_layers_dialog &panel = panel_of(*e);
	for(const level_ptr &l : e->get_level_list()) {
		for(int i = 0; i != 499; ++i) {
			l->add_character(entity_ptr(new custom_object("box", 64 * (i % 30), 600 + 32 * (i / 30), true)));
		}
	}
	size_t objects = 0;
	for(const level_ptr &l : e->get_level_list()) {
		objects += l->get_chars().size();
	}
	EXPECT_GE(objects, 1000u);
	// The best of five runs of 200 frames, against other work on the machine.
	const auto frame_ms = [&] {
		double best = 1e9;
		for(int run = 0; run != 5; ++run) {
			const auto start = std::chrono::steady_clock::now();
			for(int frame = 0; frame != 200; ++frame) {
				panel.process();
			}
			const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
			best = std::min(best, took.count() / 200);
		}
		return best;
	};
	panel.process();
	int builds = panel.builds();
	const double unlocked = frame_ms();
	// The time bound holds for the optimised build; a sanitised one only
	// checks that nothing is rebuilt.
	if(!SANITIZED_BUILD) {
		EXPECT_LE(unlocked, 0.5);
	}
	EXPECT_EQ(panel.builds(), builds);
	// Locked, once the lock is in place: its report line every frame, and
	// still no rebuild.
	testing::internal::CaptureStderr();
	panel.row_selected(int(panel.rows().size()));
	panel.process();
	builds = panel.builds();
	const double locked = frame_ms();
	testing::internal::GetCapturedStderr();
	if(!SANITIZED_BUILD) {
		EXPECT_LE(locked, 0.5);
	}
	EXPECT_EQ(panel.builds(), builds);
	std::cout << "layers panel frame over " << objects << " objects: " << unlocked << " ms, locked " << locked
	          << " ms\n";
}
