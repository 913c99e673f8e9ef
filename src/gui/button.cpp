/*
 * Draws a framed push button and turns mouse events into a call of its callback. Both ways of
 * building it end in setup(), which picks three frames by style and sizes the button from its
 * label and paddings, so paddings and style have to be final before it runs. After that
 * handle_event() moves current_frames_ between the three frames, and handle_draw() paints
 * whichever is current. The current frame is also state: a release counts as a click only while
 * the pressed frame is showing.
 */
#include "gui/button.hpp"

#include <iostream>
#include <memory>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "gui/label.hpp"
#include "gui/widget_factory.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const SDL_Color WHITE = {255, 255, 255, 255};

// The row is the style (0 regular, 1 default) and the column the state, in the order setup() reads
// them: normal, pressed, focus.
const char *const FRAME_NAMES[2][3] = {
    {"regular_button", "regular_button_pressed", "regular_button_focus"},
    {"default_button", "default_button_pressed", "default_button_focus"},
};

// SDL 1.2 reports each wheel step as a button press and release, so the wheel has to be told apart
// from real clicks.
bool is_wheel(const SDL_Event &event)
{
	return (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
	       (event.button.button == SDL_BUTTON_WHEELUP || event.button.button == SDL_BUTTON_WHEELDOWN);
}

widget_ptr label_of(const variant &v, game_logic::formula_callable *e)
{
	const variant &text = v["label"];
	if(text.is_map()) {
		return widget_factory::create_part(text, e, "label");
	}
	return widget_ptr(new label(text.is_null() ? std::string("Button") : text.as_string(), WHITE, 14));
}
} // namespace

button::button(widget_ptr label, boost::function<void()> onclick, BUTTON_STYLE style, BUTTON_RESOLUTION resolution)
    : resolution_(resolution), style_(style), label_(label), onclick_(onclick)
{
	setup();
}

button::button(const std::string &text, boost::function<void()> onclick)
    : button(widget_ptr(new gui::label(text, WHITE, 14)), onclick)
{
}

button::button(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), resolution_(BUTTON_SIZE_NORMAL_RESOLUTION), style_(BUTTON_STYLE_DEFAULT), label_(label_of(v, e))
{
	ASSERT_MSG(v.has_key("on_click"), "Button must be supplied with an on_click handler");
	ASSERT_MSG(environment(), "You must specify a callable environment");
	click_formula_ = environment()->create_formula(v["on_click"]);
	// The callback holds a bare pointer, not a handle, so the button does not keep itself alive.
	onclick_ = [this] { click(); };
	// Any text but "normal" selects the double resolution; likewise any "style" but "default"
	// selects the normal style.
	if(v.has_key("resolution") && v["resolution"].as_string() != "normal") {
		resolution_ = BUTTON_SIZE_DOUBLE_RESOLUTION;
	}
	if(v.has_key("style") && v["style"].as_string() != "default") {
		style_ = BUTTON_STYLE_NORMAL;
	}
	hpadding_ = v["hpad"].as_int(10);
	vpadding_ = v["vpad"].as_int(4);
	// Read after "hpad" and "vpad", so the pair overrides both.
	if(v.has_key("padding")) {
		const std::vector<variant> padding = v["padding"].as_list();
		ASSERT_MSG(padding.size() == 2, "Incorrect number of padding elements specifed.", padding.size());
		hpadding_ = padding[0].as_int();
		vpadding_ = padding[1].as_int();
	}
	setup();
}

void button::setup()
{
	const char *const *names = FRAME_NAMES[style_ == BUTTON_STYLE_DEFAULT ? 1 : 0];
	normal_frames_ = framed_gui_element::get(names[0]);
	pressed_frames_ = framed_gui_element::get(names[1]);
	focus_frames_ = framed_gui_element::get(names[2]);
	current_frames_ = normal_frames_;
	set_label(label_);
}

void button::set_label(widget_ptr label)
{
	ASSERT_MSG(label, "A button needs a label");
	label_ = label;
	// A label of 60 by 14 with the paddings 10 and 4 gives a button of 80 by 22.
	set_dim(label_->width() + hpadding_ * 2, label_->height() + vpadding_ * 2);
}

void button::click()
{
	if(!environment()) {
		std::cerr << "button::click() called without environment!" << std::endl;
		return;
	}
	environment()->execute_command(click_formula_->execute(*environment()));
}

variant button::get_value(const std::string &key) const
{
	if(key == "label") {
		return variant(label_.get());
	}
	return widget::get_value(key);
}

widget_ptr button::get_widget_by_id(const std::string &id)
{
	if(label_->get_widget_by_id(id)) {
		return label_;
	}
	return widget::get_widget_by_id(id);
}

void button::handle_process()
{
	widget::handle_process();
	label_->process();
}

void button::handle_draw() const
{
	// Centred anew at each draw, so the label follows a moved or resized button: at x 100, width
	// 80 and label width 60 it lands at 100 + 40 - 30 = 110.
	label_->set_loc(x() + width() / 2 - label_->width() / 2, y() + height() / 2 - label_->height() / 2);
	current_frames_->blit(x(), y(), width(), height(), resolution_ != BUTTON_SIZE_NORMAL_RESOLUTION);
	label_->draw();
}

bool button::handle_event(const SDL_Event &event, bool claimed)
{
	// Tested before anything else, so that scrolling over the button neither presses it nor
	// changes its frame.
	if(is_wheel(event) && in_widget(event.button.x, event.button.y)) {
		return claimed;
	}
	if(claimed) {
		current_frames_ = normal_frames_;
		down_ = false;
	}
	if(event.type == SDL_MOUSEMOTION) {
		if(in_widget(event.motion.x, event.motion.y)) {
			// A press dragged out and back in shows the pressed frame again, because down_
			// survives leaving the button; releasing then still clicks.
			current_frames_ = down_ ? pressed_frames_ : focus_frames_;
		} else {
			current_frames_ = normal_frames_;
		}
		return claimed;
	}
	if(event.type == SDL_MOUSEBUTTONDOWN) {
		// A press another widget took is not this button's.
		if(!claimed && in_widget(event.button.x, event.button.y)) {
			current_frames_ = pressed_frames_;
			down_ = true;
			return true;
		}
		return claimed;
	}
	if(event.type == SDL_MOUSEBUTTONUP) {
		down_ = false;
		// Not pressed here, dragged outside, or claimed by another widget (reset above): no click.
		if(current_frames_ != pressed_frames_) {
			return claimed;
		}
		if(in_widget(event.button.x, event.button.y)) {
			current_frames_ = focus_frames_;
			// Last: the callback may drop the last handle to this button.
			onclick_();
			return true;
		}
		current_frames_ = normal_frames_;
	}
	return claimed;
}
} // namespace gui
