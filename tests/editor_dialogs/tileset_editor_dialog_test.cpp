#include "editor_dialogs/tileset_editor_dialog.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor_dialogs/preview_tileset_widget.hpp"
#include "editor_palette_fixture.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "support/sanitized_build.hpp"

namespace
{
using editor_dialogs::tileset_editor_dialog;
using palette_fixture::BLACK;
using palette_fixture::pixels_not;
using palette_fixture::WHITE;

class TilesetEditorDialogGl : public EditorPaletteFixture
{
protected:
	static tileset_editor_dialog &palette_of(editor *e)
	{
		return *const_cast<tileset_editor_dialog *>(dynamic_cast<const tileset_editor_dialog *>(e->tileset_dialog()));
	}
	static gui::grid &grid_of(const gui::dialog &d) { return dynamic_cast<gui::grid &>(*d.children().at(1)); }
	// The frame colour of each cell of the palette's grid, in order: 'W'
	// white, '.' transparent, '-' an empty cell.
	static std::string frames_of(const gui::dialog &d)
	{
		std::string out;
		for(const gui::widget_ptr &cell : grid_of(d).cells()) {
			const gui::border_widget *b = dynamic_cast<const gui::border_widget *>(cell.get());
			out += !b ? '-' : b->color().a() == 255 && b->color().r() == 255 ? 'W' : b->color().a() == 0 ? '.' : '?';
		}
		return out;
	}
};

TEST_F(TilesetEditorDialogGl, TheCategoryThreeToARowOnOpaqueBlackTheSelectedFramedWhite)
{
	tilesets({"A", "A", "B", "A", "A"});
	editor *e = edited("tile_grid.cfg");
	tileset_editor_dialog &p = palette_of(e);
	EXPECT_EQ(p.x(), graphics::screen_width() - 220);
	EXPECT_EQ(p.y(), 160);
	EXPECT_EQ(p.width(), 220);
	EXPECT_EQ(p.category(), "A");
	// Four tilesets of A: a second row with one cell and two empty ones.
	EXPECT_EQ(frames_of(p), "W...--");
	for(const gui::widget_ptr &cell : grid_of(p).cells()) {
		if(cell) {
			EXPECT_EQ(cell->width(), 48);
			EXPECT_EQ(cell->height(), 48);
		}
	}

	// Drawn over white: the panel is black wherever nothing is on it, the
	// selected cell's frame is white.
	gl_window::clear_frame();
	graphics::draw_rect(rect(0, 0, 1280, 1024), graphics::color(255, 255, 255, 255));
	p.draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	EXPECT_EQ(pixels_not(screen, p.x(), p.y() + 300, 220, 100, BLACK), "");
	const gui::grid &grid = grid_of(p);
	const int cell_x = p.x() + grid.x(), cell_y = p.y() + grid.y();
	// The frame's top row and left edge (rows may fall one pixel higher on
	// this window), and the left edge of the next cell's clear frame.
	EXPECT_EQ(pixels_not(screen, cell_x, cell_y, 48, 1, WHITE), "");
	EXPECT_EQ(pixels_not(screen, cell_x, cell_y + 4, 2, 40, WHITE), "");
	EXPECT_EQ(pixels_not(screen, cell_x + 48, cell_y + 4, 2, 40, BLACK), "");
	// The red tile of the first tileset's preview inside its button.
	EXPECT_EQ(palette_fixture::pixel(screen, cell_x + 6, cell_y + 6), palette_fixture::RED);
}

TEST_F(TilesetEditorDialogGl, SettingTheCurrentTilesetDoesNotRebuild)
{
	tilesets({"A", "A"});
	editor *e = edited("tile_same.cfg");
	tileset_editor_dialog &p = palette_of(e);
	// Held, so that a new grid cannot take its place in memory.
	const gui::widget_ptr before = p.children().at(1);
	p.set_tileset(e->get_tileset());
	EXPECT_EQ(p.children().at(1), before);
	p.set_tileset(1);
	EXPECT_EQ(e->get_tileset(), 1);
	EXPECT_NE(p.children().at(1), before);
	EXPECT_EQ(frames_of(p), ".W-");
}

// ',' and '.' walk the list within the category, wrapping at both ends,
// and the white frame follows.
TEST_F(TilesetEditorDialogGl, CommaAndPeriodStepWithinTheCategory)
{
	tilesets({"A", "B", "A", "C", "B"});
	editor *e = edited("tile_steps.cfg");
	tileset_editor_dialog &p = palette_of(e);
	struct step {
		int from;
		SDLKey key;
		int to;
		const char *frames;
	};
	const std::vector<step> steps = {
	    {0, SDLK_PERIOD, 2, ".W-"}, {2, SDLK_PERIOD, 0, "W.-"}, {0, SDLK_COMMA, 2, ".W-"}, {2, SDLK_COMMA, 0, "W.-"},
	    {1, SDLK_PERIOD, 4, ".W-"}, {4, SDLK_PERIOD, 1, "W.-"}, {3, SDLK_COMMA, 3, "W--"}, {3, SDLK_PERIOD, 3, "W--"},
	};
	for(const step &s : steps) {
		p.select_category(editor::all_tilesets()[size_t(s.from)].category);
		p.set_tileset(s.from);
		EXPECT_TRUE(p.process_event(key(s.key), false));
		EXPECT_EQ(e->get_tileset(), s.to) << "from " << s.from << " key " << char(s.key);
		EXPECT_EQ(frames_of(p), s.frames) << "from " << s.from << " key " << char(s.key);
	}
}

TEST_F(TilesetEditorDialogGl, TheCategoryMenuOneRowPerCategoryEndingAtTheScreenEdge)
{
	tilesets({"A", "B", "A", "C", "B"});
	editor *e = edited("tile_menu.cfg");
	tileset_editor_dialog &p = palette_of(e);
	mouse_at(graphics::screen_width() - 30, 300);
	p.show_category_menu();
	ASSERT_TRUE(p.context_menu());
	const gui::grid &menu = dynamic_cast<const gui::grid &>(*p.context_menu());
	std::string rows;
	for(const gui::widget_ptr &cell : menu.cells()) {
		if(const gui::label *l = dynamic_cast<const gui::label *>(cell.get())) {
			rows += l->text();
		}
	}
	EXPECT_EQ(rows, "ABC");
	EXPECT_EQ(p.x() + menu.x() + menu.width(), graphics::screen_width());
	EXPECT_EQ(p.y() + menu.y(), 300);

	// While it is open the keys do nothing to the tileset.
	p.process_event(key(SDLK_PERIOD), false);
	EXPECT_EQ(e->get_tileset(), 0);
	// A click on the row of C selects C's first tileset and closes the menu.
	const int row_h = menu.row_height();
	click(p, p.x() + menu.x(), p.y() + menu.y() + 2 * row_h, menu.width(), row_h);
	EXPECT_FALSE(p.context_menu());
	EXPECT_EQ(p.category(), "C");
	EXPECT_EQ(e->get_tileset(), 3);
	// A press off the rows only closes it.
	p.show_category_menu();
	click(p, 0, 0, 2, 2);
	EXPECT_FALSE(p.context_menu());
	EXPECT_EQ(e->get_tileset(), 3);
}

// A rebuild while the menu is open takes it away for good: the palette
// does not go on handing it every event.
TEST_F(TilesetEditorDialogGl, ARebuildDropsTheOpenMenuAndEveryLivePaletteIsRebuilt)
{
	// As long as the lists of the earlier tests: their editors' palettes
	// are alive too.
	tilesets({"A", "A", "B", "B", "B"});
	editor *first = edited("tile_rebuild1.cfg");
	editor *second = edited("tile_rebuild2.cfg");
	tileset_editor_dialog &p = palette_of(first);
	const gui::widget_ptr before[] = {p.children().at(1), palette_of(second).children().at(1)};
	p.show_category_menu();
	tileset_editor_dialog::global_tile_update();
	EXPECT_NE(p.children().at(1), before[0]);
	EXPECT_NE(palette_of(second).children().at(1), before[1]);
	EXPECT_FALSE(p.context_menu());
	EXPECT_TRUE(p.process_event(key(SDLK_PERIOD), false));
	EXPECT_EQ(first->get_tileset(), 1);
}

TEST_F(TilesetEditorDialogGl, NoTilesetsGiveAnEmptyPanelAndATilesetWithoutPreviewStillSelects)
{
	tilesets({"A", "A"});
	editor *e = edited("tile_empty.cfg");
	tileset_editor_dialog &p = palette_of(e);
	// The second tileset has no preview: its empty cell is a button.
	const gui::grid &grid = grid_of(p);
	const gui::widget_ptr &cell = grid.cells().at(1);
	click(p, p.x() + grid.x() + cell->x(), p.y() + grid.y() + cell->y(), cell->width(), cell->height());
	EXPECT_EQ(e->get_tileset(), 1);
	EXPECT_EQ(frames_of(p), ".W-");

	editor::all_tilesets().clear();
	const editor_panels::tileset_panel_ptr empty(new tileset_editor_dialog(*e));
	EXPECT_TRUE(empty->children().empty());
	dynamic_cast<tileset_editor_dialog &>(*empty).show_category_menu();
	empty->process_event(key(SDLK_PERIOD), false);
	tilesets({"A"});
}
// Thirty previews of nine tiles each: the previews within 2 ms; the whole
// palette's figure (buttons and frames too) is written out.
TEST_F(TilesetEditorDialogGl, ThirtyPreviewsDrawWithinTwoMilliseconds)
{
	tilesets(std::vector<std::string>(30, "A"));
	std::vector<gui::widget_ptr> previews;
	for(editor::tileset &t : editor::all_tilesets()) {
		t = editor::tileset(json::parse("{category: 'A', type: 'q', preview: {tiles: 'q,q,q\\nq,q,q\\nq,q,q'}}"));
		previews.emplace_back(new gui::preview_tileset_widget(*t.preview()));
		previews.back()->set_dim(40, 40);
	}
	editor *e = edited("tile_thirty.cfg");
	tileset_editor_dialog &p = palette_of(e);
	p.init();
	ASSERT_EQ(grid_of(p).nrows(), 10);
	const double palette_ms = best_ms(20, [&] { p.draw(); });
	const double previews_ms = best_ms(20, [&] {
		for(const gui::widget_ptr &w : previews) {
			w->draw();
		}
	});
	std::cerr << "30 PREVIEWS DRAWN IN " << previews_ms << " ms, THE PALETTE IN " << palette_ms << " ms\n";
	if(!SANITIZED_BUILD) {
		EXPECT_LE(previews_ms, 2.0);
	}
}
} // namespace
