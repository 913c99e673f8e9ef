#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "hex/hex_fixture.hpp"
#include "hex/hex_map.hpp"
#include "level/level.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

namespace
{
typedef std::vector<std::string> codes;

using test_support::failure_of;

level_ptr make_level(const std::string &hex_maps = "")
{
	return level_ptr(new level("hex.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]" +
	                                                      (hex_maps.empty() ? "" : ", hex_tile_map: " + hex_maps) + "}",
	                                                  json::JSON_PARSE_PLAIN)));
}

const hex::hex_map &layer(const level &lvl, int zorder)
{
	return dynamic_cast<const hex::hex_map &>(*lvl.hex_maps().at(zorder));
}

// The centre pixel of a cell.
point centre(int x, int y)
{
	const point corner = hex::hex_map::tile_to_pixel_pos(x, y);
	return point(corner.x + 36, corner.y + 36);
}

class LevelHexLayers : public testing::Test
{
protected:
	test_support::hex_rules_scope rules_;
};

TEST_F(LevelHexLayers, NodesAreReadBuiltWrittenAndShared)
{
	const level_ptr lvl = make_level("[{zorder: 5, tiles: 'Ww,Gg\\nGg,Gg'}, {x: -1, zorder: -2, tiles: 'Gg'}]");
	ASSERT_EQ(lvl->hex_maps().size(), 2u);
	// Built on reading: the grass below the water has its shore.
	EXPECT_EQ(layer(*lvl, 5).get_tile_at(0, 1)->transitions().size(), 1u);
	EXPECT_EQ(layer(*lvl, -2).get_tile_at(-1, 0)->get_value("type").as_string(), "grass");

	const variant written = lvl->write()["hex_tile_map"];
	EXPECT_EQ(written, json::parse("[{x: -1, y: 0, zorder: -2, tiles: 'Gg\\n'}, "
	                               "{x: 0, y: 0, zorder: 5, tiles: 'Ww,Gg\\nGg,Gg\\n'}]"));
	const level_ptr again = make_level(written.write_json());
	EXPECT_EQ(again->write()["hex_tile_map"], written);

	const level copy(*lvl);
	EXPECT_EQ(copy.hex_maps().at(5).get(), lvl->hex_maps().at(5).get());

	// Scripts: the map of the highest zorder, and all of them by zorder.
	EXPECT_EQ(lvl->get_value("hexmap").as_callable(), lvl->hex_maps().at(5).get());
	const variant all = lvl->get_value("hexmaps");
	EXPECT_EQ(all.num_elements(), 2);
	EXPECT_EQ(all[variant(-2)].as_callable(), lvl->hex_maps().at(-2).get());
	const level_ptr none = make_level();
	EXPECT_TRUE(none->get_value("hexmap").is_null());
	EXPECT_EQ(none->get_value("hexmaps"), json::parse("{}"));
	// A single node stands for a list of one.
	EXPECT_EQ(make_level("{zorder: 1, tiles: 'Ww'}")->hex_maps().count(1), 1u);
}

// All the hex maps of a level together hold no more cells than one may:
// many small maps are refused as one large one is, at the map that passes
// the bound.
TEST_F(LevelHexLayers, TheMapsOfALevelShareTheCellBound)
{
	const uint64_t saved = preferences::max_layer_tiles();
	preferences::set_max_layer_tiles(6);
	EXPECT_EQ(make_level("[{zorder: 1, tiles: 'a,b,c'}, {zorder: 2, tiles: 'a\\nb\\nc'}]")->hex_maps().size(), 2u);
	const std::string failure = failure_of(
	    [] { make_level("[{zorder: 1, tiles: 'a,b,c'}, {zorder: 2, tiles: 'a,b'}, {zorder: 3, tiles: 'a,b'}]"); });
	preferences::set_max_layer_tiles(saved);
	EXPECT_NE(failure.find("Hex maps too large: this one's 2 cells after the level's other 5 make more than 6 "
	                       "(--max-layer-tiles)"),
	          std::string::npos)
	    << failure;
}

TEST_F(LevelHexLayers, WithoutTheHexMapsALayerIsAnAssertion)
{
	set_hex_layer_factory(hex_layer_factory());
	const std::string text = failure_of([] { make_level("[{tiles: 'Gg'}]"); });
	hex::install_hex_maps();
	EXPECT_NE(text.find("\"hex_tile_map\""), std::string::npos) << text;
	EXPECT_NE(text.find("hex::install_hex_maps()"), std::string::npos) << text;
	// A level without hex layers needs none.
	set_hex_layer_factory(hex_layer_factory());
	EXPECT_EQ(failure_of([] { make_level(); }), "");
	hex::install_hex_maps();
}

TEST_F(LevelHexLayers, RectangleWritesStepByACellBoxAndRepeatTheLastCode)
{
	const point c00 = centre(0, 0);
	const struct {
		int x1, y1, x2, y2;
		codes written;
		std::vector<std::pair<point, std::string>> want;
	} cases[] = {
	    // One click sets one cell.
	    {c00.x, c00.y, c00.x, c00.y, {"Gg"}, {{point(0, 0), "Gg"}}},
	    // x steps of 72 pixels from the centre of (0, 0) land in columns 0 and 2.
	    {c00.x, c00.y, c00.x + 72, c00.y, {"a", "b", "c"}, {{point(0, 0), "a"}, {point(2, 0), "b"}}},
	    {c00.x, c00.y + 144, c00.x, c00.y, {"a", "b"}, {{point(0, 0), "a"}, {point(0, 1), "b"}, {point(0, 2), "b"}}},
	};
	for(const auto &c : cases) {
		const level_ptr lvl = make_level();
		EXPECT_TRUE(lvl->add_hex_tile_rect_vector(3, c.x1, c.y1, c.x2, c.y2, c.written));
		const hex::hex_map &m = layer(*lvl, 3);
		EXPECT_EQ(m.zorder(), 3);
		for(const auto &w : c.want) {
			ASSERT_TRUE(m.get_tile_at(w.first.x, w.first.y)) << w.second;
			EXPECT_EQ(m.get_tile_at(w.first.x, w.first.y)->type(), w.second);
		}
		// Reading walks the same positions in the same order.
		codes read;
		lvl->get_hex_tile_rect(3, c.x1, c.y1, c.x2, c.y2, read);
		EXPECT_EQ(read.size(), c.want.size());
		EXPECT_FALSE(lvl->add_hex_tile_rect_vector(3, c.x1, c.y1, c.x2, c.y2, read));
		EXPECT_FALSE(lvl->add_hex_tile_rect_vector(3, c.x1, c.y1, c.x2, c.y2, codes()));
	}
	codes none;
	make_level()->get_hex_tile_rect(9, 0, 0, 500, 500, none);
	EXPECT_EQ(none, codes{""});
}

TEST_F(LevelHexLayers, ReadingThenWritingBackRestoresTheLayer)
{
	const std::string node = "{zorder: 2, tiles: 'Gg,Ww,Gg,Ww\\nWw,Gg,Ww,Gg\\nGg,Gg,Ww,Ww'}";
	const level_ptr lvl = make_level("[" + node + "]");
	const variant before = layer(*lvl, 2).write();
	const point from = centre(0, 0), to = centre(2, 1);
	for(const auto &corners : {std::make_pair(from, to), std::make_pair(to, from)}) {
		const point a = corners.first, b = corners.second;
		codes old;
		lvl->get_hex_tile_rect(2, a.x, a.y, b.x, b.y, old);
		EXPECT_EQ(old, (codes{"Gg", "Ww", "Gg", "Ww"}));
		lvl->add_hex_tile_rect(2, a.x, a.y, b.x, b.y, "Xv");
		EXPECT_NE(layer(*lvl, 2).write(), before);
		EXPECT_TRUE(lvl->add_hex_tile_rect_vector(2, a.x, a.y, b.x, b.y, old));
		EXPECT_EQ(layer(*lvl, 2).write(), before);
	}

	// A rectangle reaching past the map: the places the edit added read
	// back as they were, empty.
	const point far = centre(6, 3);
	codes old, after;
	lvl->get_hex_tile_rect(2, from.x, from.y, far.x, far.y, old);
	lvl->add_hex_tile_rect(2, from.x, from.y, far.x, far.y, "Gg");
	lvl->add_hex_tile_rect_vector(2, from.x, from.y, far.x, far.y, old);
	lvl->get_hex_tile_rect(2, from.x, from.y, far.x, far.y, after);
	EXPECT_EQ(after, old);
}

TEST_F(LevelHexLayers, ClearingSparesHiddenLayersAndRebuildingBuildsOneLayer)
{
	const level_ptr lvl = make_level("[{zorder: 5, tiles: 'Gg,Gg'}, {zorder: 7, tiles: 'Ww,Ww\\nGg'}]");
	const point c = centre(0, 0);
	lvl->hide_tile_layer(7, true);
	std::map<int, codes> all;
	lvl->get_all_hex_tile_rect(c.x, c.y, c.x, c.y, all);
	EXPECT_EQ(all, (std::map<int, codes>{{5, {"Gg"}}}));

	lvl->clear_hex_tile_rect(c.x, c.y, c.x, c.y);
	EXPECT_EQ(layer(*lvl, 5).make_tile_string(), ",Gg\n");
	EXPECT_EQ(layer(*lvl, 7).make_tile_string(), "Ww,Ww\nGg\n");
	all.clear();
	lvl->get_all_hex_tile_rect(c.x, c.y, c.x, c.y, all);
	EXPECT_TRUE(all.empty());
	// No hex layer is made for the tile and object zorders.
	EXPECT_EQ(lvl->hex_maps().size(), 2u);
	const level_ptr plain = make_level();
	plain->clear_hex_tile_rect(0, 0, 500, 500);
	EXPECT_TRUE(plain->hex_maps().empty());
	EXPECT_FALSE(plain->write().has_key("hex_tile_map"));

	// New cells have no tile until their layer is rebuilt.
	lvl->add_hex_tile_rect(5, c.x, c.y, c.x, c.y, "Ww");
	const hex::hex_object_ptr cell = layer(*lvl, 5).get_tile_at(0, 0);
	EXPECT_TRUE(cell->get_value("type").is_null());
	lvl->rebuild_hex_tile_layer({});
	lvl->rebuild_hex_tile_layer({4, 5});
	EXPECT_TRUE(cell->get_value("type").is_null());
	lvl->rebuild_hex_tile_layer({5, 7});
	EXPECT_EQ(cell->get_value("type").as_string(), "water");
	// A second build of a layer puts its shore once, as the first did.
	EXPECT_EQ(layer(*lvl, 7).get_tile_at(0, 1)->transitions().size(), 1u);
	lvl->rebuild_hex_tile_layer({7});
	EXPECT_EQ(layer(*lvl, 7).get_tile_at(0, 1)->transitions().size(), 1u);
}
} // namespace
