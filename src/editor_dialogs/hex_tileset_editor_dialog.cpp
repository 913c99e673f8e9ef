/*
 * Shows the hex tile types of one category as a grid of picture buttons and passes the one picked
 * to the editor. The chosen index lives in the editor and category_ only filters what is shown;
 * init rebuilds the widgets from both, so it has to run after either changes. The choice also
 * moves by keyboard, and a menu switches the category. Open dialogs are kept in a shared list so
 * that all of them can be rebuilt at once.
 */
#include "editor_dialogs/hex_tileset_editor_dialog.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor_dialogs/context_menu.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_tile.hpp"
#include "hex/hex_tile_rules.hpp"

namespace editor_dialogs
{
namespace
{
const SDL_Color WHITE{255, 255, 255, 255};
const SDL_Color CLEAR{0, 0, 0, 0};

// Plain pointers that own nothing: the constructor adds the dialog and the destructor takes it
// out, so an entry lasts no longer than its dialog.
std::vector<hex_tileset_editor_dialog *> &registry()
{
	static std::vector<hex_tileset_editor_dialog *> dialogs;
	return dialogs;
}

// The editor's types; the rules file is read first, as it fills the lists.
const std::vector<hex::hex_tile_ptr> &editor_types()
{
	hex::get_tile_rules();
	return hex::hex_object::get_editor_tiles();
}

gui::widget_ptr picture(const hex::hex_tile &type)
{
	const hex::hex_tile::editor_info &info = type.get_editor_info();
	const boost::intrusive_ptr<gui::image_widget> image(new gui::image_widget(info.texture, 54, 54));
	image->set_area(info.area);
	return image;
}
} // namespace

hex_tileset_editor_dialog::hex_tileset_editor_dialog(editor &e)
    : editor_panels::hex_tileset_panel(graphics::screen_width() - 220, 160, 220, 440), editor_(e), first_index_(-1)
{
	set_clear_bg_amount(255);
	const std::vector<hex::hex_tile_ptr> &types = editor_types();
	if(!types.empty()) {
		// The first type decides the starting category, whatever the editor has chosen; if that
		// choice lies in another category, no button is framed.
		category_ = types.front()->get_editor_info().group;
	}
	registry().push_back(this);
	init();
}

hex_tileset_editor_dialog::~hex_tileset_editor_dialog()
{
	std::vector<hex_tileset_editor_dialog *> &all = registry();
	all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Rebuilding keeps each dialog's category but drops its open menu.
void hex_tileset_editor_dialog::refresh_all()
{
	for(hex_tileset_editor_dialog *d : registry()) {
		d->init();
	}
}

void hex_tileset_editor_dialog::init()
{
	clear();
	// The menu has to be forgotten together with the cleared widgets, or handle_event would keep
	// sending every unclaimed event to it.
	context_menu_.reset();
	set_padding(20);
	first_index_ = -1;
	const std::vector<hex::hex_tile_ptr> &types = editor_types();
	if(types.empty()) {
		// No hex tile types: nothing to choose from.
		return;
	}
	const int index = editor_.get_hex_tileset();
	ASSERT_MSG(index >= 0 && index < int(types.size()), "Index of hex tileset out of bounds must be between 0 and ",
	           types.size(), ", found ", index);

	add_widget(gui::widget_ptr(new gui::button(gui::widget_ptr(new gui::label(category_, WHITE, 14)),
	                                           [this] { show_category_menu(); })),
	           10, 10);
	const gui::grid_ptr grid(new gui::grid(3));
	for(int i = 0; i != int(types.size()); ++i) {
		const hex::hex_tile &type = *types[size_t(i)];
		if(type.get_editor_info().group != category_) {
			continue;
		}
		// Remembers where the category starts in the full list: with groups a, a, b, b and
		// category b this is 2. It stays -1 when no type matches.
		if(first_index_ == -1) {
			first_index_ = i;
		}
		// The captured i is the index in the full list, not the place in the grid, because the
		// editor counts across all categories.
		const gui::button_ptr b(new gui::button(picture(type), [this, i] { set_tileset(i); }));
		b->set_tooltip(type.name() + "/" + type.get_editor_info().name, 14);
		b->set_dim(58, 58);
		// The other buttons get a transparent frame of the same width, so the layout does not
		// shift when the choice moves.
		grid->add_col(gui::widget_ptr(new gui::border_widget(b, i == index ? WHITE : CLEAR, 2)));
	}
	grid->finish_row();
	add_widget(grid);
}

void hex_tileset_editor_dialog::set_tileset(int index)
{
	if(index != editor_.get_hex_tileset()) {
		editor_.set_hex_tileset(index);
		init();
	}
}

// init must come first, since it finds first_index_ for the new category; set_tileset then
// rebuilds once more if the choice really changes. A category without editor types leaves the
// choice alone.
void hex_tileset_editor_dialog::select_category(const std::string &category)
{
	category_ = category;
	init();
	if(first_index_ != -1) {
		set_tileset(first_index_);
	}
}

void hex_tileset_editor_dialog::show_category_menu()
{
	const gui::grid_ptr menu(new gui::grid(2));
	menu->set_hpad(10);
	menu->allow_selection(true);
	menu->swallow_clicks(true);
	menu->set_show_background(true);
	menu->register_selection_callback([this](int row) { close_context_menu(row); });
	std::set<std::string> shown;
	for(const hex::hex_tile_ptr &type : hex::hex_object::get_hex_tiles()) {
		const std::string &group = type->get_editor_info().group;
		// Each group gets one row, placed where it first occurs: insert reports false for a group
		// already listed.
		if(!shown.insert(group).second) {
			continue;
		}
		menu->add_col(picture(*type));
		menu->add_col(gui::widget_ptr(new gui::label(group, WHITE, 14)));
		// The capture copies the string although group is a reference here, so the callback keeps
		// its own text.
		menu->register_row_selection_callback([this, group] { select_category(group); });
	}
	gui::widget_ptr slot = context_menu_;
	show_context_menu(*this, slot, menu);
	context_menu_ = menu;
}

void hex_tileset_editor_dialog::close_context_menu(int)
{
	gui::widget_ptr slot = context_menu_;
	// The qualified name is needed because the member function of the same name hides the free
	// one.
	editor_dialogs::close_context_menu(*this, slot);
	context_menu_.reset();
}

// Moves the choice by delta until it lands in the shown category. With groups a, b, a and category
// a, a step of 1 from index 0 passes 1 and stops at 2. The sum can be -1 or the list's size, so
// the index is read back from the editor, which has to keep it in range.
void hex_tileset_editor_dialog::step(int delta)
{
	const std::vector<hex::hex_tile_ptr> &types = editor_types();
	// Once round the list at most: a category without types stops.
	for(size_t tries = 0; tries != types.size(); ++tries) {
		editor_.set_hex_tileset(editor_.get_hex_tileset() + delta);
		if(types[size_t(editor_.get_hex_tileset())]->get_editor_info().group == category_) {
			return;
		}
	}
}

// An event already claimed goes straight to the base class; otherwise an open menu comes before
// the comma and period keys, which therefore do nothing while it is shown.
bool hex_tileset_editor_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		return gui::dialog::handle_event(event, claimed);
	}
	if(context_menu_) {
		// The menu takes everything while it is open; keep it alive should
		// a click close it.
		const gui::grid_ptr menu = context_menu_;
		// normalize_event works on a copy, as the event passed in is const.
		SDL_Event e = event;
		normalize_event(&e);
		return menu->process_event(e, claimed);
	}
	if(event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_COMMA || event.key.keysym.sym == SDLK_PERIOD)) {
		const int before = editor_.get_hex_tileset();
		step(event.key.keysym.sym == SDLK_COMMA ? -1 : 1);
		if(editor_.get_hex_tileset() != before) {
			// The frame follows the step.
			init();
		}
		// Passed on as claimed, so the base class knows the key has been used.
		return gui::dialog::handle_event(event, true);
	}
	return gui::dialog::handle_event(event, false);
}
} // namespace editor_dialogs
