#include "editor_dialogs/context_menu.hpp"

#include <SDL.h>

#include "editor/editor.hpp"
#include "graphics/raster.hpp"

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
		mx = graphics::screen_width() - menu->width();
	}
	if(my + menu->height() > graphics::screen_height()) {
		my = graphics::screen_height() - menu->height();
	}
	close_context_menu(owner, slot);
	slot = menu;
	owner.add_widget(menu, mx - owner.x() + dx, my - owner.y() + dy);
}

void close_context_menu(gui::dialog &owner, gui::widget_ptr &slot)
{
	if(slot) {
		owner.remove_widget(slot);
		slot.reset();
	}
}
} // namespace editor_dialogs
