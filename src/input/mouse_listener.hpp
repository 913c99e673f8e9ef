#pragma once
// Listeners that recognise drags and clicks within an area, for a set of
// buttons and modifiers. Whoever makes one sets its filter.

#include <SDL.h>

#include "input/input.hpp"

namespace input
{
class mouse_listener : public listener
{
public:
	// No area test while w or h is 0.
	void set_area(const SDL_Rect &area) { area_ = area; }
	// (buttons AND mask) must equal required; SDL_BUTTON(n) bits.
	void set_buttons(Uint8 required, Uint8 mask)
	{
		required_buttons_ = required;
		button_mask_ = mask;
	}
	// (modifiers AND mask) must equal required; SDLMod bits.
	void set_modifiers(int required, int mask)
	{
		required_modifiers_ = required;
		modifier_mask_ = mask;
	}

protected:
	bool in_area(int x, int y) const;

	SDL_Rect area_ = {0, 0, 0, 0};
	Uint8 required_buttons_ = 0;
	Uint8 button_mask_ = 0;
	int required_modifiers_ = 0;
	int modifier_mask_ = 0;
};

// A drag starts on a masked button press (or, with no buttons required, a
// masked modifier key press, or any event when no modifiers are required)
// inside the area, and lasts while the buttons and modifiers match.
class mouse_drag_listener : public mouse_listener
{
public:
	bool process_event(const SDL_Event &event, bool claimed) override;
	void reset() override { dragging_ = false; }
	// Called on every event of a drag; the accessors describe it.
	virtual void on_drag() {}

	bool dragging() const { return dragging_; }
	int x() const { return x_; }
	int y() const { return y_; }
	int start_x() const { return start_x_; }
	int start_y() const { return start_y_; }
	Sint16 dx() const { return dx_; }
	Sint16 dy() const { return dy_; }
	Sint16 total_dx() const { return total_dx_; }
	Sint16 total_dy() const { return total_dy_; }
	int modifiers() const { return modifiers_; }
	Uint8 buttons() const { return buttons_; }

private:
	int x_ = 0, y_ = 0, start_x_ = 0, start_y_ = 0;
	Sint16 dx_ = 0, dy_ = 0, total_dx_ = 0, total_dy_ = 0;
	int modifiers_ = 0;
	Uint8 buttons_ = 0;
	bool dragging_ = false;
};

// A click is a press inside the area followed by the release of the
// buttons; a press within the multi-click interval of the last release
// counts as the next click of a series.
class mouse_click_listener_base : public mouse_listener
{
public:
	explicit mouse_click_listener_base(Uint32 multi_click_interval = 300) : multi_click_interval_(multi_click_interval)
	{
	}
	bool process_event(const SDL_Event &event, bool claimed) override;
	void reset() override { pressed_ = false; }
	virtual void on_click(int x, int y, int click_count, Uint8 buttons, Uint8 button, int modifiers) = 0;

private:
	bool pressed_ = false;
	int click_count_ = 0;
	Uint32 last_release_ = 0;
	Uint32 multi_click_interval_;
	Uint8 buttons_ = 0;
	Uint8 button_ = 0;
	int modifiers_ = 0;
	int x_ = 0, y_ = 0;
};
} // namespace input
