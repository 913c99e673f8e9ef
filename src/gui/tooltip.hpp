#pragma once
// The one tooltip on display in the whole program. Widgets put their own
// item on display and take it off (only their own: a widget leaving never
// removes the tooltip of the widget just entered); loops that show
// tooltips draw it once per frame. Main thread only.

#include <memory>
#include <string>

namespace gui
{
struct tooltip_item {
	tooltip_item(const std::string &text, int font_size) : text(text), font_size(font_size) {}
	// Already translated.
	std::string text;
	int font_size;
};

typedef std::shared_ptr<tooltip_item> tooltip_item_ptr;

// Puts the item on display and renders its text once; item must not be null.
void set_tooltip(const tooltip_item_ptr &item);
// Takes the item off the display when it is the very one on display.
void remove_tooltip(const tooltip_item_ptr &item);
// The item on display, or null.
const tooltip_item_ptr &current_tooltip();
// Draws the tooltip on display beside the mouse pointer; nothing when none.
void draw_tooltip();

struct tooltip_box {
	int x, y, w, h;
};
// Where a tooltip of a text of the given size goes for the pointer at
// (mx, my): centred on the pointer's column with its bottom on the pointer's
// row, 10 pixels of margin around the text, pushed back inside the screen
// (the right and bottom edges win over the left and top).
tooltip_box place_tooltip(int mx, int my, int text_width, int text_height, int screen_width, int screen_height);
} // namespace gui
