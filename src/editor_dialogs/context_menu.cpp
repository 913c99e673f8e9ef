/*
 * Puts a choice list into its owning dialog at the mouse and takes it out again; the caller's slot
 * is the one record of which list is open, so opening goes through closing first.
 */
#include "editor_dialogs/context_menu.hpp"

#include <SDL.h>

#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/label.hpp"

#include <functional>

namespace editor_dialogs
{
void show_context_menu(gui::dialog &owner, gui::widget_ptr &slot, const gui::widget_ptr &menu, int dx, int dy)
{
	// The editor's own mouse, which tests may put in place of SDL's.
	int mx = 0, my = 0;
	if(editor::mouse_reader()) {
		editor::mouse_reader()(&mx, &my);
	} else {
		SDL_GetMouseState(&mx, &my);
	}
	if(mx + menu->width() > graphics::screen_width()) {
		// With a screen 800 wide, a list of 200 opened at x = 700 moves to 600.
		mx = graphics::screen_width() - menu->width();
	}
	if(my + menu->height() > graphics::screen_height()) {
		my = graphics::screen_height() - menu->height();
	}
	// Must come before the slot is overwritten: the old list is found only through it.
	close_context_menu(owner, slot);
	slot = menu;
	owner.add_widget(menu, mx - owner.x() + dx, my - owner.y() + dy);
}

gui::grid_ptr make_choice_list(const std::vector<std::string> &choices, int hpad, bool swallow_clicks)
{
	const gui::grid_ptr list(new gui::grid(1));
	if(hpad) {
		list->set_hpad(hpad);
	}
	list->set_show_background(true);
	list->allow_selection(true);
	list->set_swallow_clicks(swallow_clicks);
	const SDL_Color white{255, 255, 255, 255};
	for(const std::string &c : choices) {
		list->add_col(gui::widget_ptr(new gui::label(c, white, 14)));
	}
	return list;
}

void close_context_menu(gui::dialog &owner, gui::widget_ptr &slot)
{
	if(slot) {
		owner.remove_widget(slot);
		slot.reset();
	}
}
} // namespace editor_dialogs
