#pragma once
// The push button: a nine-slice frame with another widget, most often a
// text label, centred on it. The frame follows the pointer and the mouse
// button (normal, focus under the pointer, pressed); releasing a press over
// the button runs its click callback. Built in code with a callback, or from
// a document with an "on_click" formula run against the environment. The
// button has no keyboard activation. Main thread only.

#include <string>

#include <boost/function.hpp>

#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class button : public widget
{
public:
	enum BUTTON_RESOLUTION { BUTTON_SIZE_NORMAL_RESOLUTION, BUTTON_SIZE_DOUBLE_RESOLUTION };
	enum BUTTON_STYLE { BUTTON_STYLE_NORMAL, BUTTON_STYLE_DEFAULT };

	// The label must not be null; the callback must not be empty.
	button(widget_ptr label, boost::function<void()> onclick, BUTTON_STYLE style = BUTTON_STYLE_NORMAL,
	       BUTTON_RESOLUTION resolution = BUTTON_SIZE_NORMAL_RESOLUTION);
	// A white label of the translated text at size 14, the normal style.
	button(const std::string &text, boost::function<void()> onclick);
	// The widget keys, then "label" (a widget document or a text, "Button"),
	// "on_click" (required; needs the environment), "resolution", "style"
	// ("default" when absent), "hpad", "vpad" and "padding" ([h, v]). The
	// size always follows the label and the paddings.
	button(const variant &document, game_logic::formula_callable *environment);

	// The label becomes the widget and the button takes its size from it.
	void set_label(widget_ptr label);
	const widget_ptr &label() const { return label_; }
	// Runs the click formula against the environment and executes its result.
	void click();

	int hpadding() const { return hpadding_; }
	int vpadding() const { return vpadding_; }
	BUTTON_STYLE style() const { return style_; }
	BUTTON_RESOLUTION resolution() const { return resolution_; }

	// "label" (the label widget itself); the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// The label when the id is found in it (the label or anything inside);
	// otherwise this button when the id is its own.
	widget_ptr get_widget_by_id(const std::string &id) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void handle_process() override;

private:
	void setup();

	int vpadding_ = 4;
	int hpadding_ = 10;
	BUTTON_RESOLUTION resolution_;
	BUTTON_STYLE style_;
	widget_ptr label_;
	boost::function<void()> onclick_;
	bool down_ = false;
	game_logic::formula_ptr click_formula_;
	const_framed_gui_element_ptr normal_frames_, pressed_frames_, focus_frames_, current_frames_;
};

typedef boost::intrusive_ptr<button> button_ptr;
} // namespace gui
