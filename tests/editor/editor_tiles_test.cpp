#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_tools_fixture.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"

namespace
{
typedef std::vector<std::string> ids_t;

// The tileset indexes of the fixture's "data/editor.cfg".
const int TILESET_G = 0, TILESET_C = 3;

// Two hex types the editor offers ("Gg", "Ww") and one it does not, which
// empty cells get.
const char HEX_RULES[] =
    "{rules: ['r'], functions: [], handlers: {r: \"set(tile, if(get_tile(base_type), get_tile(base_type), "
    "get_tile('void')))\"}, tiles: {"
    "grass: {name: 'G', editor_info: {name: 'G', image: '', group: 'g', type: 'Gg', rect: [0, 0, 1, 1]}, "
    "variations: [{}]}, water: {name: 'W', editor_info: {name: 'W', image: '', group: 'g', type: 'Ww', rect: [0, 0, "
    "1, 1]}, variations: [{}]}, void: {name: 'X', variations: [{}]}}}";
} // namespace

class EditorTilesGl : public EditorToolsFixture
{
};

TEST_F(EditorTilesGl, RectanglesFillTheirCellsInEveryLevelAndUndo)
{
	editor *e = opened("tiles_rect.cfg");
	// Corners in either order name the same four cells.
	for(const std::vector<int> &corners : {std::vector<int>{40, 40, 0, 0}, std::vector<int>{0, 0, 40, 40}}) {
		const size_t steps = e->undo_depth();
		e->add_tile_rect(corners[0], corners[1], corners[2], corners[3]);
		EXPECT_EQ(e->undo_depth(), steps + 1);
		EXPECT_EQ(both(0, 0, 0, 63, 63), ids_t(4, "c"));
		EXPECT_EQ(both(0, 64, 0, 64, 63), ids_t(2, ""));
		const std::vector<std::string> filled = documents();
		e->undo_command();
		settle();
		// The layer keeps the cells the fill gave it, emptied.
		EXPECT_EQ(both(0, 0, 0, 63, 63), ids_t(4, ""));
		e->redo_command();
		settle();
		EXPECT_EQ(documents(), filled);
		e->undo_command();
	}
	// Every command asks each level for a rebuild.
	e->add_tile_rect(0, 0, 0, 0);
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_TRUE(lvl->tile_rebuild_state().rebuild_in_progress);
	}
}

TEST_F(EditorTilesGl, ParallaxShiftsByTheCurrentTilesetsSpeed)
{
	editor *e = opened("tiles_parallax.cfg");
	e->set_pos(400, 0);
	e->set_tileset(TILESET_G);
	// x_speed 50 at camera x 400: 200 pixels on.
	e->add_tile_rect(100, 0, 100, 0);
	EXPECT_EQ(both(1000, 300, 0, 300, 0), ids_t(1, "g"));
	EXPECT_EQ(both(1000, 100, 0, 100, 0), ids_t(1, ""));
	e->add_tile_rect(1000, "g", 100, 0, 100, 0);
	e->set_tileset(TILESET_C);
	e->add_tile_rect(100, 0, 100, 0);
	EXPECT_EQ(both(0, 100, 0, 100, 0), ids_t(1, "c"));
	// Removing takes the current tileset's shift for every layer: with
	// speed 100 the cells at 100 go in both layers, the tile the slow
	// layer holds at 300 stays.
	e->remove_tile_rect(100, 0, 100, 0);
	EXPECT_EQ(both(0, 100, 0, 100, 0), ids_t(1, ""));
	EXPECT_EQ(both(1000, 100, 0, 100, 0), ids_t(1, ""));
	EXPECT_EQ(both(1000, 300, 0, 300, 0), ids_t(1, "g"));
	e->undo_command();
	EXPECT_EQ(both(0, 100, 0, 100, 0), ids_t(1, "c"));
	EXPECT_EQ(both(1000, 100, 0, 100, 0), ids_t(1, "g"));
	// With the slow tileset current the same rectangle lies at 300.
	e->set_tileset(TILESET_G);
	e->remove_tile_rect(100, 0, 100, 0);
	EXPECT_EQ(both(1000, 300, 0, 300, 0), ids_t(1, ""));
	EXPECT_EQ(both(1000, 100, 0, 100, 0), ids_t(1, "g"));
	EXPECT_EQ(both(0, 100, 0, 100, 0), ids_t(1, "c"));
}

TEST_F(EditorTilesGl, ClearingLeavesHiddenLayers)
{
	editor *e = opened("tiles_hidden.cfg");
	e->set_pos(0, 0);
	for(const std::pair<int, const char *> &layer :
	    {std::make_pair(-100, "b"), std::make_pair(0, "c"), std::make_pair(7, "d")}) {
		e->add_tile_rect(layer.first, layer.second, 0, 0, 63, 0);
	}
	for(const level_ptr &lvl : e->get_level_list()) {
		lvl->hide_tile_layer(7, true);
	}
	e->remove_tile_rect(0, 0, 63, 0);
	EXPECT_EQ(both(-100, 0, 0, 63, 0), ids_t(2, ""));
	EXPECT_EQ(both(0, 0, 0, 63, 0), ids_t(2, ""));
	EXPECT_EQ(both(7, 0, 0, 63, 0), ids_t(2, "d"));
	e->undo_command();
	EXPECT_EQ(both(-100, 0, 0, 63, 0), ids_t(2, "b"));
	EXPECT_EQ(both(0, 0, 0, 63, 0), ids_t(2, "c"));
	for(const level_ptr &lvl : e->get_level_list()) {
		lvl->hide_tile_layer(7, false);
	}
}

TEST_F(EditorTilesGl, MovingTheSelectionKeepsOverlappingTiles)
{
	editor *e = opened("tiles_move.cfg");
	e->change_tool(editor::TOOL_SELECT_RECT);
	e->add_tile_rect(0, "c", 0, 0, 0, 0);
	e->add_tile_rect(0, "h", 32, 0, 32, 0);
	e->add_tile_rect(0, "d", 64, 0, 64, 0);
	settle();
	const editor::tile_selection two{point(0, 0), point(1, 0)};
	struct move_case {
		int pixels;
		std::string diff;
		ids_t row; // cells -1 to 2 afterwards
		editor::tile_selection selection;
	};
	const std::vector<move_case> cases = {
	    {40, "MAKE DIFF: 1,0", {"", "", "c", "h"}, {point(1, 0), point(2, 0)}},
	    {31, "MAKE DIFF: 0,0", {"", "c", "h", "d"}, two},
	    {-40, "MAKE DIFF: -1,0", {"c", "h", "", "d"}, {point(-1, 0), point(0, 0)}},
	};
	for(const move_case &c : cases) {
		e->set_selection(two);
		const size_t steps = e->undo_depth();
		const std::string err = drag(10, 10, 10 + c.pixels, 10);
		EXPECT_NE(err.find(c.diff + "\n"), std::string::npos) << c.pixels << ": " << err;
		EXPECT_EQ(e->undo_depth(), steps + 1) << c.pixels;
		EXPECT_EQ(both(0, -32, 0, 64, 0), c.row) << c.pixels;
		EXPECT_EQ(e->get_selection(), c.selection) << c.pixels;
		e->undo_command();
		settle();
		EXPECT_EQ(both(0, -32, 0, 64, 0), (ids_t{"", "c", "h", "d"})) << c.pixels;
		EXPECT_EQ(e->get_selection(), two) << c.pixels;
	}

	// Delete takes the selected cells' tiles from every layer, and undo
	// brings them back; the selection stays.
	e->add_tile_rect(7, "d", 0, 0, 0, 0);
	settle();
	e->set_selection(two);
	key(SDLK_DELETE);
	EXPECT_EQ(both(0, 0, 0, 64, 0), (ids_t{"", "", "d"}));
	EXPECT_EQ(both(7, 0, 0, 0, 0), ids_t(1, ""));
	EXPECT_EQ(e->get_selection(), two);
	e->undo_command();
	EXPECT_EQ(both(0, 0, 0, 64, 0), (ids_t{"c", "h", "d"}));
	EXPECT_EQ(both(7, 0, 0, 0, 0), ids_t(1, "d"));
}

TEST_F(EditorTilesGl, MagicWandSelectsSolidRegions)
{
	editor *e = opened("tiles_wand.cfg");
	e->change_tool(editor::TOOL_MAGIC_WAND);
	e->add_tile_rect(0, "g", 0, 0, 63, 0);
	e->add_tile_rect(0, "g", 192, 0, 192, 0);
	settle();
	drag(10, 10, 100, 100);
	EXPECT_EQ(e->get_selection(), (editor::tile_selection{point(0, 0), point(1, 0)}));
	// With Ctrl a second region joins; the press point counts, not the
	// release point.
	SDL_SetModState(KMOD_LCTRL);
	drag(200, 10, 10, 10);
	SDL_SetModState(KMOD_NONE);
	EXPECT_EQ(e->get_selection(), (editor::tile_selection{point(0, 0), point(1, 0), point(6, 0)}));
	const size_t steps = e->undo_depth();
	drag(10, 300, 10, 300);
	EXPECT_TRUE(e->get_selection().empty());
	EXPECT_EQ(e->undo_depth(), steps + 1);
	e->undo_command();
	EXPECT_EQ(e->get_selection().size(), 3u);
}

TEST_F(EditorTilesGl, RectangleDragShowsAPreviewAndLeavesOneStep)
{
	editor *e = opened("tiles_preview.cfg");
	const size_t steps = e->undo_depth();
	point_at(10, 10);
	press(SDL_BUTTON_LEFT);
	point_at(150, 10);
	frame();
	EXPECT_EQ(both(0, 0, 10, 159, 10), ids_t(5, "c"));
	EXPECT_EQ(e->undo_depth(), steps);
	// The preview's undo and redo start one rebuild of the active level.
	settle();
	point_at(40, 10);
	e->preview_tile_rect(mouse_.x, mouse_.y);
	EXPECT_TRUE(e->get_level().tile_rebuild_state().rebuild_in_progress);
	EXPECT_FALSE(e->get_level().tile_rebuild_state().rebuild_again);
	EXPECT_EQ(both(0, 0, 10, 159, 10), (ids_t{"c", "c", "", "", ""}));
	EXPECT_EQ(e->undo_depth(), steps);
	release(SDL_BUTTON_LEFT);
	EXPECT_EQ(both(0, 0, 10, 159, 10), (ids_t{"c", "c", "", "", ""}));
	EXPECT_EQ(e->undo_depth(), steps + 1);
	e->undo_command();
	settle();
	EXPECT_EQ(both(0, 0, 10, 159, 10), ids_t(5, ""));

	// A release that makes no rectangle (Alt: the picker) takes the
	// preview back: no tiles stay outside the history.
	point_at(10, 100);
	press(SDL_BUTTON_LEFT);
	point_at(100, 100);
	frame();
	EXPECT_EQ(both(0, 0, 100, 100, 100), ids_t(4, "c"));
	SDL_SetModState(KMOD_LALT);
	release(SDL_BUTTON_LEFT);
	SDL_SetModState(KMOD_NONE);
	EXPECT_EQ(both(0, 0, 100, 100, 100), ids_t(4, ""));
	EXPECT_EQ(e->undo_depth(), steps);

	// The right button removes, with the select tool as with this one.
	e->add_tile_rect(0, 0, 159, 0);
	e->change_tool(editor::TOOL_SELECT_RECT);
	drag(40, 10, 100, 10, SDL_BUTTON_RIGHT);
	EXPECT_EQ(both(0, 0, 10, 159, 10), (ids_t{"c", "", "", "", "c"}));
}

TEST_F(EditorTilesGl, HexTilesFillAndClearTheHexLayer)
{
	hex::install_hex_maps();
	hex::load_tile_rules(json::parse(HEX_RULES));
	editor *e = opened("tiles_hex.cfg");
	e->change_tool(editor::TOOL_EDIT_HEXES);
	GTEST_ASSERT_EQ(hex::hex_object::get_editor_tiles().size(), 2u);
	// The index wraps by the list the tool paints from.
	for(const std::pair<int, int> &wrap : {std::make_pair(-1, 1), std::make_pair(2, 0), std::make_pair(1, 1)}) {
		e->set_hex_tileset(wrap.first);
		EXPECT_EQ(e->get_hex_tileset(), wrap.second) << wrap.first;
	}
	const auto hexes = [e](size_t level) {
		std::vector<std::string> codes;
		e->get_level_list().at(level)->get_hex_tile_rect(-1000, 0, 0, 144, 0, codes);
		return codes;
	};
	e->add_hex_tile_rect(0, 0, 144, 0);
	for(size_t level = 0; level != 2; ++level) {
		EXPECT_EQ(hexes(level), ids_t(3, "Ww")) << level;
	}
	// The cell becomes a filler cell, with no type of its own.
	e->remove_hex_tile_rect(72, 0, 72, 0);
	for(size_t level = 0; level != 2; ++level) {
		EXPECT_EQ(hexes(level), (ids_t{"Ww", "Xv", "Ww"})) << level;
	}
	// The cells the fill made stay, as filler cells.
	e->undo_command();
	e->undo_command();
	for(size_t level = 0; level != 2; ++level) {
		EXPECT_EQ(hexes(level), ids_t(3, "Xv")) << level;
	}

	// Without hex tile types the tool paints nothing.
	hex::load_tile_rules(json::parse("{rules: [], functions: [], handlers: {}, tiles: {}}"));
	e->set_hex_tileset(1);
	EXPECT_EQ(e->get_hex_tileset(), 0);
	const size_t steps = e->undo_depth();
	e->add_hex_tile_rect(0, 0, 0, 0);
	EXPECT_EQ(e->undo_depth(), steps);
}

TEST_F(EditorTilesGl, AStrokePaintsAsItsPressEventsButtonSays)
{
	// A quick click (a tap) is pressed and released before the frame reads
	// the mouse, so no button is held then: the press event's button
	// decides, and a held stroke goes on as its press began.
	hex::install_hex_maps();
	hex::load_tile_rules(json::parse(HEX_RULES));
	editor *e = opened("tiles_strokes.cfg");
	e->set_hex_tileset(1);
	struct stroke_case {
		editor::EDIT_TOOL tool;
		int button;
		bool quick;
		const char *painted; // at both points of the stroke
	};
	const std::vector<stroke_case> cases = {
	    {editor::TOOL_PENCIL, SDL_BUTTON_LEFT, true, "c"},
	    {editor::TOOL_PENCIL, SDL_BUTTON_RIGHT, true, ""},
	    {editor::TOOL_PENCIL, SDL_BUTTON_LEFT, false, "c"},
	    {editor::TOOL_PENCIL, SDL_BUTTON_RIGHT, false, ""},
	    {editor::TOOL_EDIT_HEXES, SDL_BUTTON_LEFT, true, "Ww"},
	    {editor::TOOL_EDIT_HEXES, SDL_BUTTON_RIGHT, true, "Xv"},
	    {editor::TOOL_EDIT_HEXES, SDL_BUTTON_LEFT, false, "Ww"},
	    {editor::TOOL_EDIT_HEXES, SDL_BUTTON_RIGHT, false, "Xv"},
	};
	// Points of the row y = 100, away from the level's edges (a press near
	// one only drags it).
	const auto at = [e](bool hexes, int x) {
		std::vector<std::string> found;
		if(hexes) {
			e->get_level_list().at(0)->get_hex_tile_rect(-1000, x, 100, x, 100, found);
		} else {
			e->get_level_list().at(0)->get_tile_rect(0, x, 100, x, 100, found);
		}
		return found.at(0);
	};
	for(const stroke_case &c : cases) {
		const bool hexes = c.tool == editor::TOOL_EDIT_HEXES;
		const std::string label = std::string(hexes ? "hexes" : "pencil") + " button " + std::to_string(c.button) +
		                          (c.quick ? " clicked" : " held");
		// A removal finds something to remove.
		if(c.button == SDL_BUTTON_RIGHT) {
			if(hexes) {
				e->add_hex_tile_rect(100, 100, 244, 100);
			} else {
				e->add_tile_rect(0, "c", 100, 100, 260, 100);
			}
		}
		e->change_tool(c.tool);
		point_at(100, 100);
		if(c.quick) {
			button(SDL_MOUSEBUTTONDOWN, c.button);
			button(SDL_MOUSEBUTTONUP, c.button);
			frame();
			EXPECT_EQ(at(hexes, 100), c.painted) << label;
		} else {
			press(c.button);
			point_at(244, 100);
			frame();
			release(c.button);
			EXPECT_EQ(at(hexes, 100), c.painted) << label;
			EXPECT_EQ(at(hexes, 244), c.painted) << label;
		}
		while(e->undo_depth() != 0) {
			e->undo_command();
		}
		settle();
	}

	// Removing a hex tile where the layer has no cell leaves the layer as
	// it is: no filler cells, no empty code; one of a cell leaves no empty
	// code either.
	e->add_hex_tile_rect(100, 100, 100, 100);
	const std::vector<std::string> before = documents();
	const std::string written = e->get_level_list().at(0)->write()["hex_tile_map"].write_json();
	e->change_tool(editor::TOOL_EDIT_HEXES);
	point_at(600, 500);
	press(SDL_BUTTON_RIGHT);
	release(SDL_BUTTON_RIGHT);
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->write()["hex_tile_map"].write_json(), written);
	}
	EXPECT_EQ(documents(), before);
	point_at(100, 100);
	press(SDL_BUTTON_RIGHT);
	release(SDL_BUTTON_RIGHT);
	for(const level_ptr &lvl : e->get_level_list()) {
		const std::string text = lvl->write()["hex_tile_map"]["tiles"].as_string();
		EXPECT_EQ(text.find(",,"), std::string::npos) << text;
		EXPECT_EQ(text.find(",\n"), std::string::npos) << text;
		EXPECT_EQ(text.find("Ww"), std::string::npos) << text;
	}
}

TEST_F(EditorTilesGl, TheToolsSeeALayerMadeSinceTheLastRebuild)
{
	// Each action runs on a tile of a layer of its own, made just before it,
	// while the background rebuild that lists the level's layers in use has
	// not finished.
	editor *e = opened("tiles_new_layer.cfg");
	struct layer_case {
		int zorder;
		const char *action;
		ids_t row; // cells 0 to 2 of the layer afterwards
	};
	const std::vector<layer_case> cases = {
	    {7, "delete", {"", "", ""}}, {8, "move", {"", "d", ""}}, {9, "pick", {"d", "", ""}}};
	for(const layer_case &c : cases) {
		const std::string action = c.action;
		e->add_tile_rect(c.zorder, "d", 0, 0, 0, 0);
		GTEST_ASSERT_EQ(both(c.zorder, 0, 0, 64, 0), (ids_t{"d", "", ""})) << action;
		const size_t steps = e->undo_depth();
		e->change_tool(editor::TOOL_SELECT_RECT);
		if(action == "pick") {
			e->set_tileset(0);
			SDL_SetModState(KMOD_LALT);
			point_at(10, 10);
			const std::string err = press(SDL_BUTTON_LEFT);
			release(SDL_BUTTON_LEFT);
			SDL_SetModState(KMOD_NONE);
			EXPECT_NE(err.find("picking tile: 'd'\n"), std::string::npos) << err;
			EXPECT_EQ(e->get_tileset(), 4);
			continue;
		}
		e->set_selection(editor::tile_selection{point(0, 0)});
		if(action == "delete") {
			key(SDLK_DELETE);
		} else {
			drag(10, 10, 50, 10);
		}
		EXPECT_EQ(both(c.zorder, 0, 0, 64, 0), c.row) << action;
		GTEST_ASSERT_EQ(e->undo_depth(), steps + 1) << action;
		e->undo_command();
		EXPECT_EQ(both(c.zorder, 0, 0, 64, 0), (ids_t{"d", "", ""})) << action;
		e->set_selection(editor::tile_selection());
	}
}
