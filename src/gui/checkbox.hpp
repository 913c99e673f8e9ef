#pragma once
// The check box: a button whose face is a tick box ("checkbox_ticked" or
// "checkbox_unticked") followed by a label, and whose click flips a checked
// state and tells a callback the new one. The label is the caller's widget
// or a text in the bitmap font "door_label". The box keeps the size it was
// built with whatever the size of the face of the other state.
//
// From a document (type "checkbox") it is a plain button: the button's keys
// and "on_click" formula, no tick box, never checked. Main thread only.

#include <string>

#include <boost/function.hpp>

#include "gui/button.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"

namespace gui
{
class checkbox : public virtual button
{
public:
	// Resolution 0 draws the tick box at its own size and the frames as they
	// are; any other at twice the size and upscaled. The callback must not
	// be empty.
	checkbox(widget_ptr label, bool checked, boost::function<void(bool)> onclick, int resolution = 0);
	checkbox(const std::string &label, bool checked, boost::function<void(bool)> onclick, int resolution = 0);
	// A button document; "on_click" is required.
	checkbox(const variant &document, game_logic::formula_callable *environment);

	bool checked() const { return checked_; }
	// Flips the state, shows the face of the new one and tells the callback.
	void toggle();

private:
	std::string label_text_;
	widget_ptr label_widget_;
	boost::function<void(bool)> onclick_;
	bool checked_ = false;
};

typedef boost::intrusive_ptr<checkbox> checkbox_ptr;
} // namespace gui
