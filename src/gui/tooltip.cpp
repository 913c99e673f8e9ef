/*
 * Holds one item with its rendered text and paints both near the mouse. set_tooltip() renders the
 * text into the shared state from display(), and draw_tooltip() only places and copies that
 * texture. A later change to the item's text or font size therefore shows only after another
 * set_tooltip().
 */
#include "gui/tooltip.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

namespace gui
{
namespace
{
struct display_state {
	tooltip_item_ptr item;
	graphics::texture text;
};

display_state &display()
{
	static display_state state;
	return state;
}
} // namespace

void set_tooltip(const tooltip_item_ptr &item)
{
	ASSERT_MSG(item != nullptr, "set_tooltip needs an item");
	display_state &d = display();
	d.item = item;
	SDL_Color yellow = {255, 255, 0, 255};
	d.text = font::render_text(item->text, yellow, item->font_size);
}

void remove_tooltip(const tooltip_item_ptr &item)
{
	display_state &d = display();
	// Compares pointers, not texts: an equal text in another item does not match. A null item
	// removes nothing.
	if(item && item == d.item) {
		d.item.reset();
		d.text = graphics::texture();
	}
}

const tooltip_item_ptr &current_tooltip()
{
	return display().item;
}

tooltip_box place_tooltip(int mx, int my, int text_width, int text_height, int screen_width, int screen_height)
{
	tooltip_box box;
	box.w = text_width + 20;
	box.h = text_height + 20;
	// A text of 100 by 20 makes a box of 120 by 40. With the pointer at (30, 25) that gives (-30,
	// -15), moved to (0, 0).
	box.x = mx - box.w / 2;
	if(box.x < 0) {
		box.x = 0;
	}
	if(box.x > screen_width - box.w) {
		box.x = screen_width - box.w;
	}
	box.y = my - box.h;
	if(box.y < 0) {
		box.y = 0;
	}
	if(box.y > screen_height - box.h) {
		box.y = screen_height - box.h;
	}
	return box;
}

void draw_tooltip()
{
	const display_state &d = display();
	if(!d.item) {
		return;
	}
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	const tooltip_box box =
	    place_tooltip(mx, my, d.text.width(), d.text.height(), graphics::screen_width(), graphics::screen_height());
	SDL_Rect r = {Sint16(box.x), Sint16(box.y), Uint16(box.w), Uint16(box.h)};
	const SDL_Color black = {0, 0, 0, 255};
	graphics::draw_rect(r, black, 160);
	graphics::blit_texture(d.text, box.x + 10, box.y + 10);
}
} // namespace gui
