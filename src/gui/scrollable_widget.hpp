#pragma once
// The base of widgets whose content can be taller than they are: a scroll
// offset, the height of the whole content and a vertical scrollbar just
// right of the widget, present exactly while the content is the taller.
// Every change of the offset made through set_yscroll (the scrollbar's
// movements and scripts' writes of "yscroll" included) reaches the derived
// widget through on_set_yscroll. A derived widget draws its content first
// and then calls this class's handle_draw, and offers events to this
// class's handle_event before its own handling.
//
// The widget part is a virtual base: the most derived class builds it, so
// every document constructor down the chain names widget(v, e) itself.
// Main thread only.

#include <string>

#include "gui/scrollbar_widget.hpp"
#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class scrollable_widget : public virtual widget
{
public:
	scrollable_widget();
	// "yscroll", "virtual_height" and "step" when present; no hook call and
	// no scrollbar until the first set_dim or set_virtual_height.
	scrollable_widget(const variant &document, game_logic::formula_callable *environment);
	~scrollable_widget() override;

	variant get_value(const std::string &key) const override;
	// Then update_scrollbar.
	void set_dim(int w, int h) override;

protected:
	// The scrollbar, drawn over the content.
	void handle_draw() const override;
	// The scrollbar's answer when there is one.
	bool handle_event(const SDL_Event &event, bool claimed) override;

public:
	// Moves an existing scrollbar to (x + width, y).
	void set_loc(int x, int y) override;
	// "yscroll" as set_yscroll, "virtual_height" then update_scrollbar,
	// "step" stored; every key then to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	// After every set_yscroll, also when the value did not change.
	virtual void on_set_yscroll(int old_value, int new_value);

public:
	// Stored unclamped; the scrollbar takes it at the next update_scrollbar.
	void set_yscroll(int value);
	void set_virtual_height(int height);
	// Taken by the scrollbar at the next update_scrollbar.
	void set_scroll_step(int step) { step_ = step; }
	// Makes, updates or drops the scrollbar.
	void update_scrollbar();

	int yscroll() const { return yscroll_; }
	int virtual_height() const { return virtual_height_; }
	int scroll_step() const { return step_; }
	const scrollbar_widget_ptr &scrollbar() const { return scrollbar_; }

protected:
	int yscroll_ = 0;
	int virtual_height_ = 0;
	int step_ = 0;
	scrollbar_widget_ptr scrollbar_;
};
} // namespace gui
