/*
 * Turns SDL events into drags and clicks, keeping the state of one gesture in the listener from
 * event to event. An event that arrives already claimed cancels the gesture. Otherwise position,
 * buttons and modifiers are gathered, tested against the listener's filter, and on_drag or
 * on_click is called. The return value tells the caller whether the event is now claimed.
 */
#include "input/mouse_listener.hpp"

#include "input/key_listener.hpp"

namespace input
{
bool mouse_listener::in_area(int x, int y) const
{
	if(area_.w == 0 || area_.h == 0) {
		return true;
	}
	return x >= area_.x && x < area_.x + area_.w && y >= area_.y && y < area_.y + area_.h;
}

bool mouse_drag_listener::process_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		dragging_ = false;
		return claimed;
	}
	int x = 0, y = 0, modifiers = 0, button_bit = 0, key_modifier_bit = 0;
	Sint16 dx = 0, dy = 0;
	Uint8 buttons = 0;
	switch(event.type) {
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		buttons = SDL_GetMouseState(&x, &y);
		modifiers = event.key.keysym.mod;
		key_modifier_bit = modifier_bit_of_key(event.key.keysym.sym) & modifier_mask_;
		break;
	case SDL_MOUSEMOTION:
		x = event.motion.x;
		y = event.motion.y;
		dx = event.motion.xrel;
		dy = event.motion.yrel;
		buttons = event.motion.state;
		modifiers = SDL_GetModState();
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		x = event.button.x;
		y = event.button.y;
		buttons = SDL_GetMouseState(nullptr, nullptr);
		modifiers = SDL_GetModState();
		button_bit = SDL_BUTTON(event.button.button) & button_mask_;
		break;
	default:
		return claimed;
	}
	// Bits outside the masks are ignored: with required and mask both 1 (left), a state of 5 (left
	// and right held) gives 5 & 1 = 1 and matches.
	if((buttons & button_mask_) != required_buttons_ || (modifiers & modifier_mask_) != required_modifiers_) {
		dragging_ = false;
		return claimed;
	}
	if(!dragging_) {
		const bool starts =
		    required_buttons_ != 0 ? button_bit != 0 : (required_modifiers_ == 0 || key_modifier_bit != 0);
		if(!starts || !in_area(x, y)) {
			return claimed;
		}
	}
	x_ = x;
	y_ = y;
	buttons_ = buttons;
	modifiers_ = modifiers;
	dx_ = dx;
	dy_ = dy;
	if(dragging_) {
		total_dx_ += dx;
		total_dy_ += dy;
	} else {
		start_x_ = x;
		start_y_ = y;
		total_dx_ = dx;
		total_dy_ = dy;
	}
	dragging_ = true;
	on_drag();
	return true;
}

bool mouse_click_listener_base::process_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		click_count_ = 0;
		pressed_ = false;
		return claimed;
	}
	switch(event.type) {
	case SDL_MOUSEMOTION:
		x_ = event.motion.x;
		y_ = event.motion.y;
		buttons_ = event.motion.state;
		button_ = 0;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		x_ = event.button.x;
		y_ = event.button.y;
		buttons_ = SDL_GetMouseState(nullptr, nullptr);
		button_ = SDL_BUTTON(event.button.button);
		if(event.type == SDL_MOUSEBUTTONDOWN) {
			// Several events can be queued before this one is handled, so SDL's state may already
			// show the button as up; adding its bit lets a quick press still match.
			buttons_ |= button_;
		}
		break;
	default:
		return claimed;
	}
	modifiers_ = SDL_GetModState();
	if((buttons_ & button_mask_) == required_buttons_) {
		if(event.type == SDL_MOUSEMOTION) {
			return pressed_;
		}
		if(event.type == SDL_MOUSEBUTTONDOWN && !pressed_ && (modifiers_ & modifier_mask_) == required_modifiers_ &&
		   in_area(x_, y_)) {
			pressed_ = true;
			const Uint32 now = SDL_GetTicks();
			// With the default interval of 300, a press 200 ms after the last release turns count
			// 1 into 2, and one after 300 ms starts again at 1. The unsigned difference stays
			// right when the tick counter wraps.
			click_count_ = click_count_ == 0 || now - last_release_ >= multi_click_interval_ ? 1 : click_count_ + 1;
			return true;
		}
		return claimed;
	}
	// Reached when the masked buttons no longer match. Area and modifiers are not tested again, so
	// a press inside with its release outside still clicks.
	if(pressed_) {
		pressed_ = false;
		last_release_ = SDL_GetTicks();
		on_click(x_, y_, click_count_, buttons_, button_, modifiers_);
	}
	return claimed;
}
} // namespace input
