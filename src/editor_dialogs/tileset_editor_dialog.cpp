/*
 * Builds a palette of tileset buttons for one category and passes each choice to the editor. The
 * editor owns the selected index, while the palette keeps only the category and the first index
 * found in it. Clicks, the category menu and the stepping keys change one of these and then
 * rebuild all children, which is how the frame and the grid catch up. Live palettes register
 * themselves in a shared set, through which one static call can rebuild them all.
 */
#include "editor_dialogs/tileset_editor_dialog.hpp"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "editor_dialogs/preview_tileset_widget.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "tiles/tile_map.hpp"

namespace editor_dialogs
{
namespace
{
// A local static is built on first use, so the set exists whenever the first palette registers.
std::set<tileset_editor_dialog *> &all_tileset_editor_dialogs()
{
	static std::set<tileset_editor_dialog *> palettes;
	return palettes;
}

// The picture of a tileset; empty when it has no preview layer.
gui::widget_ptr preview_of(const editor::tileset &t, int size)
{
	const std::shared_ptr<tile_map> layer = t.preview();
	gui::widget_ptr w(new gui::preview_tileset_widget(layer ? *layer : tile_map()));
	w->set_dim(size, size);
	return w;
}
} // namespace

tileset_editor_dialog::tileset_editor_dialog(editor &e)
    : tileset_panel(graphics::screen_width() - 220, 160, 220, 440), editor_(e), first_index_(-1)
{
	all_tileset_editor_dialogs().insert(this);
	set_clear_bg_amount(255);
	if(!editor::all_tilesets().empty()) {
		category_ = editor::all_tilesets().front().category;
	}
	init();
}

tileset_editor_dialog::~tileset_editor_dialog()
{
	all_tileset_editor_dialogs().erase(this);
}

void tileset_editor_dialog::global_tile_update()
{
	// Rebuilding neither adds nor removes palettes, so the set does not change under this loop.
	for(tileset_editor_dialog *palette : all_tileset_editor_dialogs()) {
		palette->init();
	}
}

void tileset_editor_dialog::init()
{
	clear();
	// The menu went with the other children: events must not go on to it.
	context_menu_.reset();
	set_padding(20);
	// Found anew on each build, since the list may have changed. It stays -1 if the kept category
	// no longer occurs, and the palette then shows just the category button.
	first_index_ = -1;
	const std::vector<editor::tileset> &tilesets = editor::all_tilesets();
	if(tilesets.empty()) {
		return;
	}
	ASSERT_MSG(editor_.get_tileset() >= 0 && editor_.get_tileset() < int(tilesets.size()),
	           "editor_.get_tileset() >= 0 && editor_.get_tileset() < editor_.all_tilesets().size()");

	gui::widget_ptr category_button(new gui::button(gui::widget_ptr(new gui::label(category_, color_white(), 14)),
	                                                [this] { show_category_menu(); }));
	add_widget(category_button, 10, 10);

	gui::grid_ptr grid(new gui::grid(3));
	for(int i = 0; i != int(tilesets.size()); ++i) {
		if(tilesets[size_t(i)].category != category_) {
			continue;
		}
		if(first_index_ == -1) {
			first_index_ = i;
		}
		// The captured i is the index in the full list, not the place in the grid, because other
		// categories are skipped.
		gui::widget_ptr button(new gui::button(preview_of(tilesets[size_t(i)], 40), [this, i] { set_tileset(i); }));
		button->set_dim(44, 44);
		// Unselected buttons get a fully transparent frame of the same width, so every cell has
		// the same size and the selection does not shift the grid.
		const graphics::color frame =
		    i == editor_.get_tileset() ? graphics::color(255, 255, 255, 255) : graphics::color(0, 0, 0, 0);
		grid->add_col(gui::widget_ptr(new gui::border_widget(button, frame, 2)));
	}
	grid->finish_row();
	add_widget(grid);
}

void tileset_editor_dialog::set_tileset(int index)
{
	if(editor_.get_tileset() == index) {
		return;
	}
	editor_.set_tileset(index);
	init();
}

void tileset_editor_dialog::select_category(const std::string &category)
{
	category_ = category;
	init();
	// The grid is already rebuilt here, so it is correct even when set_tileset returns early
	// because the editor has this index. For an unknown category the editor keeps its tileset.
	if(first_index_ != -1) {
		set_tileset(first_index_);
	}
}

void tileset_editor_dialog::show_category_menu()
{
	gui::grid_ptr grid(new gui::grid(2));
	grid->set_swallow_clicks(true);
	grid->set_show_background(true);
	grid->set_hpad(10);
	grid->allow_selection();
	grid->register_selection_callback([this](int row) { close_context_menu(row); });

	// Gives one row per category, in order of first appearance, with that category's first tileset
	// as its picture.
	std::set<std::string> seen;
	for(const editor::tileset &t : editor::all_tilesets()) {
		if(!seen.insert(t.category).second) {
			continue;
		}
		grid->add_col(preview_of(t, 48)).add_col(gui::widget_ptr(new gui::label(t.category, color_white(), 14)));
		grid->register_row_selection_callback([this, category = t.category] { select_category(category); });
	}
	show_context_menu(*this, context_menu_, grid);
}

void tileset_editor_dialog::close_context_menu(int /*row*/)
{
	editor_dialogs::close_context_menu(*this, context_menu_);
}

bool tileset_editor_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		return gui::dialog::handle_event(event, true);
	}
	if(context_menu_) {
		// This second reference keeps the menu alive while it handles the event: choosing a row
		// resets context_menu_ from inside the call.
		const gui::widget_ptr menu = context_menu_;
		// The event is const, and normalize_event works on it in place, so the menu gets an
		// adjusted copy.
		SDL_Event copy = event;
		normalize_event(&copy);
		return menu->process_event(copy, false);
	}
	if(event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_COMMA || event.key.keysym.sym == SDLK_PERIOD)) {
		step_tileset(event.key.keysym.sym == SDLK_COMMA ? -1 : 1);
		// Passed on as claimed, since the key has already done its work here.
		return gui::dialog::handle_event(event, true);
	}
	return gui::dialog::handle_event(event, false);
}

void tileset_editor_dialog::step_tileset(int step)
{
	const std::vector<editor::tileset> &tilesets = editor::all_tilesets();
	if(first_index_ == -1) {
		return;
	}
	// The category has a tileset, so the walk ends within one round.
	for(size_t n = 0; n != tilesets.size(); ++n) {
		// The new index is used to read the list right away, so this relies on the editor bringing
		// a step past either end back into range. With categories A, B, A and tileset 0, a step of
		// 1 passes 1 and stops at 2. A category with a single tileset comes round to itself.
		editor_.set_tileset(editor_.get_tileset() + step);
		if(tilesets[size_t(editor_.get_tileset())].category == category_) {
			break;
		}
	}
	// The white frame follows the tileset.
	init();
}
} // namespace editor_dialogs
