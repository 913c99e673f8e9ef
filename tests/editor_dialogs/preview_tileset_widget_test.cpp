/*
 * Draws tile layers through the preview widget in the test window and compares the pixels read
 * back with red tiles on a black screen. The fixture member supplies the window and the tile type,
 * and the tests share one helper that clears, places, draws and reads. The tests cover shrinking,
 * empty layers, replacing the layer through a value write, and building from a document.
 */
#include "editor_dialogs/preview_tileset_widget.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../gui/test_widget.hpp"
#include "gui/widget_factory.hpp"
#include "palette_fixture.hpp"
#include "tiles/tile_map.hpp"

namespace
{
using palette_fixture::BLACK;
using palette_fixture::layer;
using palette_fixture::pixels_not;
using palette_fixture::RED;

class PreviewTilesetWidgetGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::clear_frame(); }
	// The screen after drawing the widget at (10, 10).
	static std::vector<uint32_t> drawn(gui::widget &w)
	{
		gl_window::clear_frame();
		w.set_loc(10, 10);
		w.draw();
		return gl_window::read_screen();
	}
	// As a member this is constructed before SetUp runs, so the window already exists when the
	// frame is cleared there.
	palette_fixture::red_tiles tiles_;
};

TEST_F(PreviewTilesetWidgetGl, ALayerIsShrunkToTheWidgetKeepingItsProportions)
{
	gui::preview_tileset_widget two(tile_map(layer("q,q")));
	EXPECT_EQ(two.width(), 64);
	EXPECT_EQ(two.height(), 32);
	// The width allows 40 / 64 = 0.625 and the height 40 / 32 = 1.25; the smaller factor has to
	// win for the layer to fit.
	two.set_dim(40, 40);
	const std::vector<uint32_t> screen = drawn(two);
	// Scale 0.625: 40 x 20 at the corner, the rest of the widget empty.
	EXPECT_EQ(pixels_not(screen, 10, 10, 40, 20, RED), "");
	EXPECT_EQ(pixels_not(screen, 0, 30, 60, 30, BLACK), "");
	EXPECT_EQ(pixels_not(screen, 50, 0, 20, 60, BLACK), "");
}

TEST_F(PreviewTilesetWidgetGl, ALayerWithoutTilesIsEmptyEvenWhenEnlarged)
{
	gui::preview_tileset_widget empty(tile_map(layer("")));
	EXPECT_EQ(empty.width(), 0);
	EXPECT_EQ(empty.height(), 0);
	// The layer measures 0 x 0, so there is no size to derive a scale from; drawing must still
	// leave the screen black.
	empty.set_dim(40, 40);
	EXPECT_EQ(pixels_not(drawn(empty), 0, 0, 80, 80, BLACK), "");
	// And a widget of no size shows nothing of its tiles.
	gui::preview_tileset_widget flat(tile_map(layer("q")));
	flat.set_dim(40, 0);
	EXPECT_EQ(pixels_not(drawn(flat), 0, 0, 80, 80, BLACK), "");
}

TEST_F(PreviewTilesetWidgetGl, WritingATileMapAddsTilesAndResetsTheSize)
{
	gui::preview_tileset_widget w(tile_map(layer("q,q")));
	// Shrinks the widget first, so that the 64 x 64 checked below can't be a size left from before
	// the write.
	w.set_dim(40, 40);
	// One tile below the first: the height grows, the width stays.
	w.set_value("tile_map", layer("\nq"));
	EXPECT_EQ(w.width(), 64);
	EXPECT_EQ(w.height(), 64);
	const std::vector<uint32_t> screen = drawn(w);
	EXPECT_EQ(pixels_not(screen, 10, 10, 64, 32, RED), "");
	// The added tile starts one tile lower, at 10 + 32 = 42, and the quarter to its right stays
	// empty.
	EXPECT_EQ(pixels_not(screen, 10, 42, 32, 32, RED), "");
	EXPECT_EQ(pixels_not(screen, 42, 42, 32, 32, BLACK), "");
}

TEST_F(PreviewTilesetWidgetGl, TheFactoryBuildsItAndScriptsSeeAPlainWidget)
{
	testing::internal::CaptureStderr();
	const gui::widget_ptr built = widget_factory::create(
	    widget_test::doc("{type: 'tileset_preview', id: 'pic', x: 3, y: 4, width: 10, height: 10, "
	                     "tooltip: 'tip', tile_map: {tiles: 'q,q,q'}}"),
	    nullptr);
	const gui::widget_ptr bare =
	    widget_factory::create(widget_test::doc("{type: 'tileset_preview', width: 10, height: 10}"), nullptr);
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(built && bare);
	// Three tiles of 32 make 96: the layer's size replaces the 10 x 10 asked for, and without a
	// layer it is 0 x 0.
	EXPECT_EQ(built->width(), 96);
	EXPECT_EQ(built->height(), 32);
	EXPECT_EQ(bare->width(), 0);
	EXPECT_EQ(bare->height(), 0);
	EXPECT_EQ(pixels_not(drawn(*bare), 0, 0, 80, 80, BLACK), "");

	// Every read answers as the plain widget's of the same size and place.
	widget_test::test_widget plain(widget_test::doc("{id: 'pic', tooltip: 'tip'}"), nullptr);
	// Place and size are copied so that keys depending on them can match; "tile_map" is in the
	// list too, so the layer can be written but reads as on a plain widget.
	plain.set_loc(built->x(), built->y());
	plain.set_dim(built->width(), built->height());
	for(const char *key : {"draw_area", "tooltip", "is_visible", "id", "tile_map", "width"}) {
		EXPECT_EQ(built->get_value(key), plain.get_value(key)) << key;
	}
}
} // namespace
