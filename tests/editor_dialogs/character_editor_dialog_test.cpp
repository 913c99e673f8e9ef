#include "editor_dialogs/character_editor_dialog.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor_palette_fixture.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/tooltip.hpp"
#include "support/sanitized_build.hpp"

namespace
{
using editor_dialogs::character_editor_dialog;

const std::vector<std::pair<std::string, std::string>> SEARCH_IDS = {
    {"crab", "sea"},         {"big_crab", "sea"},   {"crabby", "sea"},
    {"sea_crab_b", "shore"}, {"acrab_crab", "sea"}, {"mod:bat_small", "air"},
};

class CharacterEditorDialogGl : public EditorPaletteFixture
{
protected:
	// The object palette of a new editor, its object tool chosen.
	character_editor_dialog &palette(const std::string &level)
	{
		editor *e = edited(level);
		editor_ = e;
		testing::internal::CaptureStderr();
		e->change_tool(editor::TOOL_ADD_OBJECT);
		testing::internal::GetCapturedStderr();
		return *const_cast<character_editor_dialog *>(
		    dynamic_cast<const character_editor_dialog *>(e->character_dialog()));
	}
	// The last grid of the palette's children.
	static const gui::grid *grid_of(const gui::dialog &d)
	{
		const gui::grid *found = nullptr;
		for(const gui::widget_ptr &w : d.children()) {
			if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
				found = g;
			}
		}
		return found;
	}
	// The tooltips of the grid's objects, in order, joined by blanks; '*'
	// marks the one framed white.
	static std::string objects_of(const gui::dialog &d)
	{
		std::string out;
		for(const gui::widget_ptr &cell : grid_of(d)->cells()) {
			if(const gui::border_widget *b = dynamic_cast<const gui::border_widget *>(cell.get())) {
				out += (out.empty() ? "" : " ") + b->child()->tooltip()->text + (b->color().a() == 255 ? "*" : "");
			}
		}
		return out;
	}
	// The text of the button labelled "right" or "left", "" when none.
	static const gui::button *facing_button(const gui::dialog &d)
	{
		for(const gui::widget_ptr &w : d.children()) {
			const gui::button *b = dynamic_cast<const gui::button *>(w.get());
			const gui::label *l = b ? dynamic_cast<const gui::label *>(b->label().get()) : nullptr;
			if(l && (l->text() == "right" || l->text() == "left")) {
				return b;
			}
		}
		return nullptr;
	}
	editor *editor_ = nullptr;
};

TEST_F(CharacterEditorDialogGl, TheSearchFindsIdsAtTheirStartOrAfterAnUnderscore)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("search.cfg");
	EXPECT_EQ(p.x(), graphics::screen_width() - 220);
	EXPECT_EQ(p.y(), 160);
	const std::vector<std::pair<std::string, std::string>> searches = {
	    {"crab", "crab* big_crab crabby sea_crab_b"},
	    {"rab", ""},
	    {"Crab", ""},
	    {"bat", "mod:bat_small"},
	    {"small", "mod:bat_small"},
	};
	for(const auto &s : searches) {
		testing::internal::CaptureStderr();
		p.search_box()->set_text(s.first);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(objects_of(p), s.second) << s.first;
		EXPECT_NE(err.find("generate grid: \n"), std::string::npos) << err;
		EXPECT_NE(err.find("done generate grid: \n"), std::string::npos) << err;
		// The search result shows under the facing button.
		ASSERT_TRUE(facing_button(p));
		EXPECT_LT(facing_button(p)->y(), grid_of(p)->y());
	}
	// Clearing the search brings back the category and its grid.
	p.search_box()->set_text("");
	EXPECT_EQ(objects_of(p), "crab* big_crab crabby acrab_crab");
}

TEST_F(CharacterEditorDialogGl, ChoosingInASearchOrByCategoryFindsTheRightObject)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("search_choice.cfg");
	p.search_box()->set_text("crab");
	// An object of the result: selected, its category taken, result kept.
	const gui::grid &result = *grid_of(p);
	const gui::widget_ptr cell = result.cells().at(3);
	click(p, p.x() + result.x() + cell->x(), p.y() + result.y() + cell->y(), cell->width(), cell->height());
	EXPECT_EQ(editor_->get_object(), 3);
	EXPECT_EQ(p.category(), "shore");
	EXPECT_EQ(objects_of(p), "crab big_crab crabby sea_crab_b*");
	// A category chosen while searching selects its own first object.
	testing::internal::CaptureStderr();
	p.select_category("air");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SELECT CATEGORY: air\n"), std::string::npos);
	EXPECT_EQ(editor_->get_object(), 5);
	EXPECT_EQ(p.category(), "air");
	// The object tool chosen again: the editor's object and its category.
	p.search_box()->set_text("");
	editor_->set_object(3);
	testing::internal::CaptureStderr();
	editor_->change_tool(editor::TOOL_ADD_OBJECT);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(p.category(), "shore");
	EXPECT_EQ(objects_of(p), "sea_crab_b*");
}

// The pointer rests on an object, its tooltip shows; another grid then takes
// the panel's place (a category chosen from the menu over it, the search
// cleared) and the tooltip goes with the grid it belongs to.
TEST_F(CharacterEditorDialogGl, AGridLeavingTheScreenTakesItsTooltip)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("tooltips.cfg");
	const struct {
		const char *search;
		std::function<void()> change;
	} cases[] = {
	    {"", [&] { p.select_category("air"); }},
	    {"crab", [&] { p.search_box()->set_text(""); }},
	};
	for(const auto &c : cases) {
		p.select_category("sea");
		p.search_box()->set_text(c.search);
		const gui::grid &grid = *grid_of(p);
		const gui::widget_ptr cell = grid.cells().at(1);
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.x = Uint16(p.x() + grid.x() + cell->x() + cell->width() / 2);
		e.motion.y = Uint16(p.y() + grid.y() + cell->y() + cell->height() / 2);
		testing::internal::CaptureStderr();
		p.process_event(e, false);
		GTEST_ASSERT_TRUE(gui::current_tooltip()) << c.search;
		EXPECT_EQ(gui::current_tooltip()->text, "big_crab") << c.search;
		c.change();
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(gui::current_tooltip()) << c.search << ": " << gui::current_tooltip()->text;
	}
}

TEST_F(CharacterEditorDialogGl, CategoriesDifferingInCaseMakeOneMenuRow)
{
	characters({{"a", "Enemies"}, {"b", "enemies"}, {"c", "Props"}, {"d", "Enemies"}});
	character_editor_dialog &p = palette("menu.cfg");
	mouse_at(graphics::screen_width() - 30, 200);
	p.show_category_menu();
	ASSERT_TRUE(p.context_menu());
	const gui::grid &menu = dynamic_cast<const gui::grid &>(*p.context_menu());
	std::string rows;
	for(const gui::widget_ptr &cell : menu.cells()) {
		if(const gui::label *l = dynamic_cast<const gui::label *>(cell.get())) {
			rows += l->text() + " ";
		}
	}
	EXPECT_EQ(rows, "Enemies Props ");
	// Pulled inside the screen, then 20 further left.
	EXPECT_EQ(p.x() + menu.x() + menu.width(), graphics::screen_width() - 20);
	testing::internal::CaptureStderr();
	click(p, p.x() + menu.x(), p.y() + menu.y(), menu.width(), menu.row_height());
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(p.context_menu());
	EXPECT_EQ(p.category(), "Enemies");
	EXPECT_EQ(objects_of(p), "a* d");
}

TEST_F(CharacterEditorDialogGl, TheFacingButtonFlipsTheEditorsFacing)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("facing.cfg");
	if(!editor_->face_right()) {
		editor_->toggle_facing();
	}
	p.init();
	const gui::button *b = facing_button(p);
	ASSERT_TRUE(b);
	EXPECT_EQ(dynamic_cast<const gui::label &>(*b->label()).text(), "right");
	EXPECT_EQ(b->tooltip()->text, "f  Change Facing");
	EXPECT_EQ(b->tooltip()->font_size, 18);
	const gui::widget_ptr held(const_cast<gui::button *>(b));
	click(p, p.x() + b->x(), p.y() + b->y(), b->width(), b->height());
	EXPECT_FALSE(editor_->face_right());
	EXPECT_EQ(dynamic_cast<const gui::label &>(*facing_button(p)->label()).text(), "left");
}

// A grid already built takes in an object appended to the palette later.
TEST_F(CharacterEditorDialogGl, AnAppendedTypeShowsInItsCategorysGrid)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("appended.cfg");
	EXPECT_EQ(objects_of(p), "crab* big_crab crabby acrab_crab");
	editor::all_characters().emplace_back("new_crab", "sea",
	                                      json::parse(object_type_fixture::STAND, json::JSON_PARSE_PLAIN));
	p.init();
	EXPECT_EQ(objects_of(p), "crab* big_crab crabby acrab_crab new_crab");
}

TEST_F(CharacterEditorDialogGl, AnEmptyPaletteGivesAnEmptyPanel)
{
	characters(SEARCH_IDS);
	character_editor_dialog &p = palette("empty_palette.cfg");
	// No type offers itself to the palette any more. The editor cache may
	// have recorded the documents in this same second: their times move on.
	for(const char *id : {"hero", "box"}) {
		const std::string path = std::string("data/objects/") + id + ".cfg";
		file(path, "{id: '" + std::string(id) + "', animation: [" + object_type_fixture::STAND + "]}");
		std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
	}
	custom_object_type::invalidate_all_objects();
	characters({});
	ASSERT_TRUE(editor::all_characters().empty());
	p.init();
	EXPECT_TRUE(p.children().empty());
	p.select_category("sea");
	p.set_character(2);
	EXPECT_TRUE(p.children().empty());
}
// Every keystroke of a search builds the result again.
TEST_F(CharacterEditorDialogGl, ASearchKeystrokeRedrawsWithinFiftyMillisecondsAmongFiveHundred)
{
	std::vector<std::pair<std::string, std::string>> many;
	for(int n = 0; n != 500; ++n) {
		many.emplace_back("crab_" + std::to_string(n), "sea");
	}
	characters(many);
	character_editor_dialog &p = palette("five_hundred.cfg");
	// The pictures are made once, on first use.
	p.search_box()->set_text("crab");
	int n = 0;
	testing::internal::CaptureStderr();
	const double ms = best_ms(5, [&] {
		p.search_box()->set_text(n++ % 2 ? "crab" : "crab_");
		p.draw();
	});
	testing::internal::GetCapturedStderr();
	const std::string shown = objects_of(p);
	EXPECT_EQ(std::count(shown.begin(), shown.end(), ' '), 499);
	std::cerr << "SEARCH OF 500 ENTRIES REDRAWN IN " << ms << " ms\n";
	if(!SANITIZED_BUILD) {
		EXPECT_LE(ms, 50.0);
	}
}
} // namespace
