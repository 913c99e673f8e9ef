#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/level_object.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// A scratch game folder with compiling switched on and a fresh compile state.
class CompiledTilesGl : public ::testing::Test
{
protected:
	CompiledTilesGl()
	{
		gl_window::ensure();
		clear_compiled_tiles();
		compiling_tiles() = true;
	}
	~CompiledTilesGl() override
	{
		compiling_tiles() = false;
		clear_compiled_tiles();
	}

	scoped_image_dir dir_;
};

level_object_ptr make(const std::string &keys)
{
	return level_object_ptr(
	    new level_object(json::parse("{image: 'tile_fixtures/compile.png', id: 'c', " + keys + "}"), "m"));
}

variant document(int n)
{
	return json::parse_from_file("data/compiled/tiles/" + std::to_string(n) + ".cfg");
}

std::string index_text(int n)
{
	char buf[4];
	write_tile_index(n, buf);
	return buf;
}

TEST_F(CompiledTilesGl, RecordPackAndLoad)
{
	const level_object_ptr plain = make("tiles: '0'");
	const level_object_ptr two = make("tiles: '0|3'");
	const level_object_ptr alpha = make("tiles: '2'");
	const level_object_ptr paletted = make("tiles: '1', palettes: ['swap', 'odd']");
	const level_object_ptr unplaced = make("tiles: '0'");
	EXPECT_TRUE(plain->opaque());
	EXPECT_FALSE(alpha->opaque());
	EXPECT_EQ(alpha->draw_area(), rect(2, 5, 4, 3));

	EXPECT_EQ(plain->record_zorder(100), nullptr);
	EXPECT_EQ(two->record_zorder(100), nullptr);
	EXPECT_EQ(alpha->record_zorder(200), nullptr);
	EXPECT_EQ(paletted->record_zorder(100), nullptr);
	// A second zorder gets a copy with nodes of its own, the same each time.
	const level_object_ptr copy = plain->record_zorder(200);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(plain->record_zorder(200), copy);
	EXPECT_EQ(plain->record_zorder(100), nullptr);

	// The plain node first, then one per palette in ascending id order.
	const int swap = get_palette_id("swap"), odd = get_palette_id("odd");
	char buf[4];
	paletted->set_palette(1u << std::max(swap, odd));
	paletted->write_compiled_index(buf);
	EXPECT_EQ(std::string(buf), index_text(3 + 2));
	copy->write_compiled_index(buf);
	EXPECT_EQ(std::string(buf), index_text(7));

	level_object::write_compiled();
	const variant doc = document(0);
	const std::vector<variant> nodes = doc["tiles"].as_list();
	GTEST_ASSERT_EQ(nodes.size(), 8u);
	struct row {
		const char *tiles, *image;
		bool opaque, alpha;
		const char *solid_color; // null: none
		bool draw_area;
	};
	const char *const SHEET = "tiles-compiled-0.png";
	// Sheet 0 holds the alpha zorder 200 (2 slots) and then zorder 100 (6);
	// slots are given in node order and shared only inside one node.
	const row rows[] = {
	    {"+0", SHEET, true, false, "10,20,30,255", false},
	    // Two colours that differ: no solid colour.
	    {"+1|+2", SHEET, true, false, nullptr, false},
	    {"+3", SHEET, false, true, nullptr, true},
	    {"+4", SHEET, true, false, nullptr, false},
	    {"+5", SHEET, true, false, nullptr, false},
	    {"+6", SHEET, true, false, nullptr, false},
	    // Never placed: the recorded image number and the source image.
	    {"+1", "tile_fixtures/compile.png", true, false, "10,20,30,255", false},
	    {"+7", SHEET, true, false, "10,20,30,255", false},
	};
	for(size_t i = 0; i != nodes.size(); ++i) {
		const variant &n = nodes[i];
		const row &r = rows[i];
		EXPECT_EQ(n["tiles"].as_string(), r.tiles) << i;
		EXPECT_EQ(n["image"].as_string(), r.image) << i;
		EXPECT_EQ(n["opaque"], r.opaque ? variant(1) : variant()) << i;
		EXPECT_EQ(n["uses_alpha_channel"], r.alpha ? variant(1) : variant()) << i;
		EXPECT_EQ(n["solid_color"], r.solid_color ? variant(std::string(r.solid_color)) : variant()) << i;
		EXPECT_EQ(n["draw_area"].is_null(), !r.draw_area) << i;
		EXPECT_TRUE(n["palettes"].is_null()) << i;
		EXPECT_EQ(n["id"].as_string(), "c") << i;
	}
	EXPECT_EQ(nodes[2]["draw_area"].as_string(), rect(2, 5, 4, 3).to_string());

	// The slots hold the source cells, alpha included.
	const graphics::surface sheet =
	    graphics::surface::convert_opengl_format(graphics::get_surface_from_cache("tiles-compiled-0.png"));
	EXPECT_EQ(sheet->w, 1024);
	EXPECT_EQ(sheet->h, 1024);
	const auto pixel = [&](int x, int y) {
		const unsigned char *p = static_cast<const unsigned char *>(sheet->pixels) + y * sheet->pitch + x * 4;
		return std::vector<int>{p[0], p[1], p[2], p[3]};
	};
	EXPECT_EQ(pixel(0, 0), (std::vector<int>{10, 20, 30, 255}));
	EXPECT_EQ(pixel(2 * 16, 0), (std::vector<int>{90, 90, 200, 255}));
	EXPECT_EQ(pixel(3 * 16 + 2, 5), (std::vector<int>{50, 60, 70, 128}));
	EXPECT_EQ(pixel(3 * 16, 0)[3], 0);
	EXPECT_EQ(pixel(8 * 16, 0)[3], 0);

	// Compiled definitions load on demand from the documents.
	compiling_tiles() = false;
	const const_level_object_ptr loaded = level_object::get_compiled(index_text(2).c_str());
	EXPECT_EQ(loaded->tiles(), std::vector<int>{3});
	EXPECT_EQ(loaded->draw_area(), rect(2, 5, 4, 3));
	EXPECT_EQ(level_object::get_compiled(index_text(2).c_str()), loaded);
	assert_recover_scope scope;
	try {
		level_object::get_compiled(index_text(8).c_str());
		ADD_FAILURE() << "loaded a tile the document does not hold";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("COULD NOT LOAD COMPILED TILE: 008 -> 8"), std::string::npos) << e.msg;
	}
}

TEST_F(CompiledTilesGl, SixtyFourNodesToADocument)
{
	struct row {
		int nodes;
		size_t in_last; // nodes of document 1; 1 is a map, not a list
	};
	for(const row &r : {row{64, 0}, row{65, 1}}) {
		clear_compiled_tiles();
		std::vector<level_object_ptr> defs;
		for(int i = 0; i != r.nodes; ++i) {
			defs.push_back(make("tiles: '0'"));
		}
		level_object::write_compiled();
		EXPECT_EQ(document(0)["tiles"].num_elements(), 64) << r.nodes;
		const variant last = document(1);
		if(r.in_last == 0) {
			EXPECT_EQ(last, json::parse("{}"));
		} else {
			EXPECT_TRUE(last["tiles"].is_map());
			EXPECT_EQ(last["tiles"]["tiles"].as_string(), "+1");
		}
	}
}

TEST_F(CompiledTilesGl, AZorderBeyondOneSheetIsSpreadOverNewSheets)
{
	// 5000 distinct images in one zorder: two new sheets of 4096 slots.
	std::vector<level_object_ptr> defs;
	for(int i = 0; i != 5000; ++i) {
		defs.push_back(make("tiles: '+" + std::to_string(i) + "'"));
		defs.back()->record_zorder(5);
	}
	level_object::write_compiled();
	std::map<std::string, int> per_sheet;
	for(int n = 0; n <= 5000 / 64; ++n) {
		for(const variant &node : document(n)["tiles"].as_list()) {
			++per_sheet[node["image"].as_string()];
			const int slot = std::atoi(node["tiles"].as_string().c_str() + 1);
			EXPECT_GE(slot, 0);
			EXPECT_LT(slot, 4096);
		}
	}
	// Unpaletted nodes start on the second sheet and go on to the first.
	EXPECT_EQ(per_sheet, (std::map<std::string, int>{{"tiles-compiled-0.png", 904}, {"tiles-compiled-1.png", 4096}}));

	// One node with more images than a sheet has slots fits nowhere.
	clear_compiled_tiles();
	std::string tiles = "+0";
	for(int i = 1; i != 4097; ++i) {
		tiles += "|+" + std::to_string(i);
	}
	const level_object_ptr big = make("tiles: '" + tiles + "'");
	big->record_zorder(5);
	assert_recover_scope scope;
	try {
		level_object::write_compiled();
		ADD_FAILURE() << "placed 4097 images on one sheet";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("COULD NOT PLACE TILES IN SHEET"), std::string::npos) << e.msg;
	}
}

TEST_F(CompiledTilesGl, ASheetThatCannotBeWrittenFails)
{
	// A directory where the sheet should go: the image cannot replace it.
	std::filesystem::create_directories("images/tiles-compiled-0.png/in_the_way");
	const level_object_ptr plain = make("tiles: '0'");
	plain->record_zorder(1);
	assert_recover_scope scope;
	try {
		level_object::write_compiled();
		ADD_FAILURE() << "reported success";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("COULD NOT WRITE TILE SHEET images/tiles-compiled-0.png"), std::string::npos) << e.msg;
	}
}
} // namespace
