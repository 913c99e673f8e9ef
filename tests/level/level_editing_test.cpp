/*
 * Edits tile layers of in-memory levels and checks what changes and what stays. A level holds two
 * states here: the ids in its tile maps, which the rectangle calls read and write, and the placed
 * tiles, which a rebuild makes from those ids. The first tests look at ids and layer settings
 * only. Those on the LevelEditingGl fixture also cover placed tiles, rebuilt from edited layers or
 * changed directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "level/level.hpp"
#include "tiles/tile_pattern_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
level_ptr make_level(const std::string &layers = "")
{
	return level_ptr(new level("edit.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]" +
	                                                       (layers.empty() ? "" : ", tile_map: [" + layers + "]") + "}",
	                                                   json::JSON_PARSE_PLAIN)));
}

// Keeps a missing layer apart from an empty cell: the first gives "<no layer>", a null id gives
// "".
std::string id_at(const level &lvl, int zorder, int x, int y)
{
	const auto layer = lvl.tile_maps().find(zorder);
	if(layer == lvl.tile_maps().end()) {
		return "<no layer>";
	}
	const char *id = layer->second.get_tile_from_pixel_pos(x, y);
	return id ? id : "";
}

// Ordered by zorder, then y before x. The object is compared by address, so equal keys mean the
// very same level_object.
typedef std::tuple<int, int, int, const level_object *> tile_key;

std::vector<tile_key> keys(const std::vector<level_tile> &tiles)
{
	std::vector<tile_key> res;
	for(const level_tile &t : tiles) {
		res.emplace_back(t.zorder, t.y, t.x, t.object);
	}
	std::sort(res.begin(), res.end());
	return res;
}

TEST(LevelEditing, TileRectVectorWalksColumnsAndRepeatsTheLastId)
{
	// Pixel corners may come in either order and select every cell they touch: 0 to 40 covers
	// cells 0 and 32, and -1 lies in cell -32. Ids run down a column before moving right, so
	// a,b,c,d puts b at (0, 32) and c at (32, 0). Spare ids are ignored.
	const struct {
		int x1, y1, x2, y2;
		std::vector<std::string> ids;
		std::vector<std::tuple<int, int, std::string>> want;
	} cases[] = {
	    {0, 0, 63, 31, {"a", "b", "c"}, {{0, 0, "a"}, {32, 0, "b"}, {64, 0, ""}}},
	    {0, 0, 31, 95, {"a", "b"}, {{0, 0, "a"}, {0, 32, "b"}, {0, 64, "b"}, {32, 0, ""}}},
	    {63, 31, 0, 0, {"a", "b"}, {{0, 0, "a"}, {32, 0, "b"}}},
	    {-1, -1, -1, -1, {"a"}, {{-32, -32, "a"}, {0, 0, ""}}},
	    {0, 0, 40, 40, {"a", "b", "c", "d"}, {{0, 0, "a"}, {0, 32, "b"}, {32, 0, "c"}, {32, 32, "d"}}},
	};
	for(const auto &c : cases) {
		const level_ptr lvl = make_level();
		EXPECT_TRUE(lvl->add_tile_rect_vector(4, c.x1, c.y1, c.x2, c.y2, c.ids)) << c.x1 << "," << c.y1;
		EXPECT_EQ(lvl->tile_maps().at(4).zorder(), 4);
		for(const auto &w : c.want) {
			EXPECT_EQ(id_at(*lvl, 4, std::get<0>(w), std::get<1>(w)), std::get<2>(w))
			    << c.x1 << "," << c.y1 << " at " << std::get<0>(w) << "," << std::get<1>(w);
		}
		// Writing the same again changes nothing; nor does an empty list.
		EXPECT_FALSE(lvl->add_tile_rect_vector(4, c.x1, c.y1, c.x2, c.y2, c.ids));
		EXPECT_FALSE(lvl->add_tile_rect_vector(4, c.x1, c.y1, c.x2, c.y2, {}));
		// The ids went into the layer only; no tile is placed without a rebuild.
		EXPECT_TRUE(lvl->tiles().empty());
	}
}

TEST(LevelEditing, ReadingThenWritingARectRestoresTheLayer)
{
	const level_ptr lvl = make_level();
	const char *ids[] = {"a", "", "bc", "d", "", "ef"};
	// Equal corners write a single cell. The products scatter the writes over x -100 to 199 and y
	// -60 to 139, with blanks among them.
	for(int i = 0; i < 40; ++i) {
		lvl->add_tile_rect(2, (i * 37) % 300 - 100, (i * 53) % 200 - 60, (i * 37) % 300 - 100, (i * 53) % 200 - 60,
		                   ids[i % 6]);
	}
	// Reversed, unaligned corners: cells -96 to 128 across and -64 to 128 down, 8 columns of 7
	// ids.
	const int x1 = 150, y1 = 130, x2 = -90, y2 = -50;
	std::vector<std::string> before;
	lvl->get_tile_rect(2, x1, y1, x2, y2, before);
	std::vector<std::string> snapshot;
	// This grid reaches beyond the rectangle, so a write spilling outside it would show too.
	for(int x = -160; x < 224; x += 32) {
		for(int y = -96; y < 192; y += 32) {
			snapshot.push_back(id_at(*lvl, 2, x, y));
		}
	}
	lvl->add_tile_rect(2, x1, y1, x2, y2, "zz");
	EXPECT_TRUE(lvl->add_tile_rect_vector(2, x1, y1, x2, y2, before));
	std::vector<std::string> after;
	for(int x = -160; x < 224; x += 32) {
		for(int y = -96; y < 192; y += 32) {
			after.push_back(id_at(*lvl, 2, x, y));
		}
	}
	EXPECT_EQ(after, snapshot);
}

TEST(LevelEditing, LayerVisibilityAndSpeeds)
{
	const level_ptr lvl = make_level();
	lvl->hide_tile_layer(5, true);
	lvl->hide_tile_layer(5, true);
	lvl->hide_tile_layer(6, true);
	// Hiding is not counted: one call undoes both earlier ones.
	lvl->hide_tile_layer(5, false);
	// The 99 must vanish, since the set is replaced, not added to.
	std::set<int> hidden = {99};
	lvl->get_tile_layers(nullptr, &hidden);
	EXPECT_EQ(hidden, std::set<int>{6});

	// Setting a speed creates the layer, with empty cells.
	lvl->set_tile_layer_speed(8, 50, 120);
	const tile_map &layer = lvl->tile_maps().at(8);
	EXPECT_EQ(layer.zorder(), 8);
	EXPECT_EQ(layer.x_speed(), 50);
	EXPECT_EQ(layer.y_speed(), 120);
	EXPECT_EQ(layer.x(), 0);
	EXPECT_EQ(id_at(*lvl, 8, 0, 0), "");
}

class LevelEditingGl : public testing::Test
{
protected:
	tile_pattern_dir patterns_;
};

TEST_F(LevelEditingGl, ClearTileRectSparesHiddenLayers)
{
	const level_ptr lvl = make_level("{x: 0, y: 0, zorder: 1, tiles: 'g,g,g', unique_tiles: 'g'}, {x: 0, y: 0, zorder: "
	                                 "2, tiles: 'g,g,g', unique_tiles: 'g'}");
	lvl->hide_tile_layer(2, true);
	// Pixels 0 to 40 touch cells 0 and 32, so the third tile at 64 survives.
	lvl->clear_tile_rect(0, 0, 40, 0);
	EXPECT_EQ(id_at(*lvl, 1, 0, 0), "");
	EXPECT_EQ(id_at(*lvl, 1, 32, 0), "");
	EXPECT_EQ(id_at(*lvl, 1, 64, 0), "g");
	EXPECT_EQ(id_at(*lvl, 2, 0, 0), "g");
	EXPECT_EQ(id_at(*lvl, 2, 32, 0), "g");

	std::set<int> all;
	lvl->get_tile_layers(&all);
	// Zorder 7 is listed although nothing here adds it.
	EXPECT_TRUE(all.count(1) && all.count(2) && all.count(7));
}

TEST_F(LevelEditingGl, RebuildTilesRectMatchesAFullRebuild)
{
	const level_ptr lvl =
	    make_level("{x: -64, y: -32, zorder: 1, tiles: 'g,g,g,g\nw,g,g,g\ng,w,g,g', unique_tiles: 'g,w'}");
	// Both edited cells held "g" before, which is what the later writes put back.
	lvl->add_tile_rect(1, 0, 0, 0, 0, "w");
	lvl->add_tile_rect(1, -64, 32, -64, 32, "");

	lvl->freeze_rebuild_tiles(true);
	const std::vector<tile_key> old_tiles = keys(lvl->tiles());
	// While frozen, this leaves the placed tiles alone; lifting the freeze rebuilds them all.
	lvl->rebuild_tiles_around(-64, 0, 0, 32);
	EXPECT_EQ(keys(lvl->tiles()), old_tiles);
	lvl->freeze_rebuild_tiles(false);
	const std::vector<tile_key> full = keys(lvl->tiles());
	EXPECT_NE(full, old_tiles);

	// Back to the old layer, rebuilt piecewise over an unaligned rectangle.
	lvl->add_tile_rect(1, 0, 0, 0, 0, "g");
	lvl->add_tile_rect(1, -64, 32, -64, 32, "g");
	// Widened to whole cells, this spans x -64 to 0 and y 0 to 32, taking in both edits.
	lvl->rebuild_tiles_around(-63, 1, 5, 40);
	EXPECT_EQ(keys(lvl->tiles()), old_tiles);
	// keys() sorts its copy, so the order of the level's own list needs this separate check.
	EXPECT_TRUE(std::is_sorted(lvl->tiles().begin(), lvl->tiles().end(), [](const level_tile &a, const level_tile &b) {
		return std::make_tuple(a.zorder, a.y, a.x) < std::make_tuple(b.zorder, b.y, b.x);
	}));
}

TEST_F(LevelEditingGl, PlacedTilesChangedDirectly)
{
	const level_ptr lvl = make_level("{x: 0, y: 0, zorder: 1, tiles: 'w,g', unique_tiles: 'g,w'}");
	// Variations are addressed by cell, get_tile_at by pixel: cell (1, 0) is the tile at x 32. A
	// place without tiles counts 1.
	EXPECT_EQ(lvl->variations(1, 0), 3);
	EXPECT_EQ(lvl->variations(5, 5), 1);
	const level_tile *t = lvl->get_tile_at(40, 10);
	GTEST_ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->x, 32);
	const std::string before = t->object->id();
	lvl->flip_tile_variations(1, 0, 1);
	t = lvl->get_tile_at(40, 10);
	GTEST_ASSERT_NE(t, nullptr);
	EXPECT_NE(t->object->id(), before);

	// Copied by value, as adding to the tile list may invalidate t.
	level_tile copy = *t;
	copy.x = 320;
	copy.zorder = 0;
	lvl->add_tile(copy);
	// Zorder 0 sorts ahead of 1, despite the larger x.
	EXPECT_EQ(lvl->tiles().front().x, 320);
	// The last pixel inside the tile: 320 + 31 = 351.
	EXPECT_EQ(lvl->get_tile_at(351, 31), &lvl->tiles().front());
	EXPECT_TRUE(lvl->layers().count(0));
	lvl->remove_tiles_at(40, 10);
	lvl->remove_tiles_at(320, 0);
	EXPECT_EQ(lvl->get_tile_at(40, 10), nullptr);
	EXPECT_EQ(lvl->get_tile_at(320, 0), nullptr);
	EXPECT_NE(lvl->get_tile_at(0, 0), nullptr);
}
} // namespace
