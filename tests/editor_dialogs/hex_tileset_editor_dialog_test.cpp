/*
 * Tests the hex tileset panel with five made-up tile types in two categories. The chosen type
 * lives in the editor, while the panel holds the category and a grid that frames the chosen type,
 * so the tests read both sides after each action. The tile rules are shared by the whole run:
 * SetUp loads the test's own and TearDown puts an empty set in their place.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_fixture.hpp"
#include "editor_dialogs/hex_tileset_editor_dialog.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "gui/border_widget.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_image_fixture.hpp"
#include "gui/gui_section.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::hex_tileset_editor_dialog;

// Five types in id order, of the groups a, a, b, a, a.
std::string rules()
{
	// The letter at position i is the group of type i, so "a" holds the indices 0, 1, 3 and 4 and
	// "b" holds only 2. The gap lets a step within "a" be told from a plain step by one.
	std::string tiles;
	const char *groups = "aabaa";
	for(int i = 0; i != 5; ++i) {
		const std::string n = std::to_string(i + 1);
		tiles += (i ? ", " : "") + std::string("t") + n + ": {name: 'T" + n + "', editor_info: {name: 'E" + n +
		         "', image: '', group: '" + groups[i] + "', type: 'C" + n + "', rect: [0, 0, 1, 1]}, variations: [{}]}";
	}
	return "{rules: [], functions: [], handlers: {}, tiles: {" + tiles + "}}";
}

SDL_Event key(SDLKey k)
{
	SDL_Event e{};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = k;
	return e;
}
} // namespace

class HexTilesetPanelGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		EditorFixture::SetUp();
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
		static font::manager fonts;
		gui_section::init(gui_image_fixture::gui_document());
		framed_gui_element::init(gui_image_fixture::gui_document());
		hex::install_hex_maps();
		hex::load_tile_rules(json::parse(rules()));
	}
	void TearDown() override
	{
		hex::load_tile_rules(json::parse("{rules: [], functions: [], handlers: {}, tiles: {}}"));
		EditorFixture::TearDown();
	}
	// The framed flags of the grid's cells, "1" framed, "0" not, "-" empty.
	static std::string frames(const hex_tileset_editor_dialog &d)
	{
		std::string text;
		for(const gui::widget_ptr &w : d.children()) {
			if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
				for(const gui::widget_ptr &c : g->cells()) {
					const gui::border_widget *b = dynamic_cast<const gui::border_widget *>(c.get());
					// A cell with a type is a border widget whether framed or not; full alpha in
					// its colour marks the frame.
					text += !b ? "-" : b->color().a() == 255 ? "1" : "0";
				}
			}
		}
		return text;
	}
};

// The category's types in a three-column grid, the editor's type framed;
// choosing a category selects its first type; comma and period step within
// the category and wrap, and do nothing while the menu is open or when the
// category has no type.
TEST_F(HexTilesetPanelGl, CategoriesGridAndStepping)
{
	editor &e = *open("room.cfg");
	e.set_hex_tileset(0);
	const boost::intrusive_ptr<hex_tileset_editor_dialog> d(new hex_tileset_editor_dialog(e));
	EXPECT_EQ(d->x(), graphics::screen_width() - 220);
	EXPECT_EQ(d->category(), "a");
	// Four types in three columns take two rows, and the last two cells stay empty.
	EXPECT_EQ(frames(*d), "100"
	                      "0--");

	d->select_category("b");
	EXPECT_EQ(e.get_hex_tileset(), 2);
	EXPECT_EQ(frames(*d), "1--");

	// From 1, period skips index 2 of the other category and gives 3; from 4 it wraps to 0, and
	// comma from 0 wraps to 4. A category with one type steps onto itself.
	struct row {
		const char *category;
		int from;
		SDLKey k;
		int to;
	} rows[] = {
	    {"a", 1, SDLK_PERIOD, 3}, {"a", 4, SDLK_PERIOD, 0},  {"a", 0, SDLK_COMMA, 4},
	    {"b", 2, SDLK_PERIOD, 2}, {"zz", 1, SDLK_PERIOD, 1}, {"zz", 1, SDLK_COMMA, 1},
	};
	for(const row &r : rows) {
		d->select_category(r.category);
		// Set after select_category(), which moves the editor to the category's first type and
		// would overwrite the starting point. init() then rebuilds the panel for it.
		e.set_hex_tileset(r.from);
		d->init();
		EXPECT_TRUE(d->process_event(key(r.k), false)) << r.category << " " << r.from;
		EXPECT_EQ(e.get_hex_tileset(), r.to) << r.category << " " << r.from;
	}

	d->select_category("a");
	d->show_category_menu();
	ASSERT_TRUE(d->context_menu());
	EXPECT_EQ(d->context_menu()->nrows(), 2) << "one row per category";
	const int before = e.get_hex_tileset();
	d->process_event(key(SDLK_PERIOD), false);
	EXPECT_EQ(e.get_hex_tileset(), before);
	// Closing with -1 chooses no row, so the category stays as it was.
	d->close_context_menu(-1);
	EXPECT_FALSE(d->context_menu());
	EXPECT_EQ(d->category(), "a");
}

// Without hex tile types the panel is empty, not an abort.
TEST_F(HexTilesetPanelGl, NoTypesGiveAnEmptyPanel)
{
	hex::load_tile_rules(json::parse("{rules: [], functions: [], handlers: {}, tiles: {}}"));
	editor &e = *open("room.cfg");
	const boost::intrusive_ptr<hex_tileset_editor_dialog> d(new hex_tileset_editor_dialog(e));
	EXPECT_TRUE(d->children().empty());
	// The key is still claimed although there is nothing to step through, and the editor's index
	// stays at 0.
	EXPECT_TRUE(d->process_event(key(SDLK_PERIOD), false));
	EXPECT_EQ(e.get_hex_tileset(), 0);
}
