/*
 * Builds a check box out of a button by giving it a two-column grid as its label: the tick box
 * image and the caption. The button's click callback is bound to toggle(), which flips the state,
 * builds a new grid for it and then reports it to the caller's callback.
 */
#include "gui/checkbox.hpp"

#include "gui/graphical_font_label.hpp"
#include "gui/grid.hpp"
#include "gui/gui_section_widget.hpp"

namespace gui
{
namespace
{
button::BUTTON_RESOLUTION resolution_of(int resolution)
{
	return resolution == 0 ? button::BUTTON_SIZE_NORMAL_RESOLUTION : button::BUTTON_SIZE_DOUBLE_RESOLUTION;
}

widget_ptr text_label(const std::string &text)
{
	return widget_ptr(new graphical_font_label(text, "door_label", 2));
}

// The tick box of the state, then the label.
widget_ptr face(const widget_ptr &label, bool checked, int resolution)
{
	grid_ptr g(new grid(2));
	g->set_hpad(12);
	g->add_col(widget_ptr(
	    new gui_section_widget(checked ? "checkbox_ticked" : "checkbox_unticked", -1, -1, resolution == 0 ? 1 : 2)));
	g->add_col(label);
	return g;
}
} // namespace

checkbox::checkbox(widget_ptr label, bool checked, boost::function<void(bool)> onclick, int resolution)
    : button(
          face(label, checked, resolution), [this] { toggle(); }, BUTTON_STYLE_NORMAL, resolution_of(resolution)),
      label_widget_(label), onclick_(onclick), checked_(checked)
{
}

checkbox::checkbox(const std::string &label, bool checked, boost::function<void(bool)> onclick, int resolution)
    : button(
          face(text_label(label), checked, resolution), [this] { toggle(); }, BUTTON_STYLE_NORMAL,
          resolution_of(resolution)),
      label_text_(label), onclick_(onclick), checked_(checked)
{
}

checkbox::checkbox(const variant &v, game_logic::formula_callable *e) : button(v, e) {}

void checkbox::toggle()
{
	checked_ = !checked_;
	// set_label() resizes the button to the new face, so the old size is saved here and put back
	// afterwards.
	const int w = width(), h = height();
	// A caller's widget is reused in the new grid, while a text caption is built afresh. The enum
	// fits the int parameter: normal is 0, double is 1.
	set_label(face(label_widget_ ? label_widget_ : text_label(label_text_), checked_, resolution()));
	set_dim(w, h);
	onclick_(checked_);
}
} // namespace gui
