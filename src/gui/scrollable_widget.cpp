/*
 * Ties a scroll offset to a scrollbar that exists only when the content needs it. Changes of size
 * or content height go to update_scrollbar, which hands the current numbers to the scrollbar; the
 * scrollbar's movements come back through its callback to set_yscroll and from there to the
 * derived widget's hook.
 */
#include "gui/scrollable_widget.hpp"

#include "values/variant.hpp"

namespace gui
{
namespace
{
// The width asked of the scrollbar; it takes its up arrow's.
const int SCROLLBAR_WIDTH = 10;
} // namespace

scrollable_widget::scrollable_widget() {}

scrollable_widget::scrollable_widget(const variant &v, game_logic::formula_callable *e) : widget(v, e)
{
	if(v.has_key("yscroll")) {
		yscroll_ = v["yscroll"].as_int();
	}
	if(v.has_key("virtual_height")) {
		virtual_height_ = v["virtual_height"].as_int();
	}
	if(v.has_key("step")) {
		step_ = v["step"].as_int();
	}
}

scrollable_widget::~scrollable_widget() {}

void scrollable_widget::set_yscroll(int value)
{
	const int old_value = yscroll_;
	// Stored before the hook runs, so yscroll() already gives the new value there.
	yscroll_ = value;
	on_set_yscroll(old_value, value);
}

void scrollable_widget::on_set_yscroll(int, int) {}

void scrollable_widget::set_virtual_height(int height)
{
	virtual_height_ = height;
	update_scrollbar();
}

void scrollable_widget::update_scrollbar()
{
	// Content of exactly the widget's height needs no scrollbar: at height 100, a virtual height
	// of 100 drops it and 101 makes one.
	if(height() >= virtual_height_) {
		scrollbar_.reset();
		return;
	}
	if(!scrollbar_) {
		scrollbar_.reset(new scrollbar_widget([this](int pos) { set_yscroll(pos); }));
	}
	scrollbar_->set_step(step_);
	scrollbar_->set_range(virtual_height_, height());
	scrollbar_->set_window_pos(yscroll_);
	// The scrollbar lies outside the widget's own width: at x 40 and width 200 it starts at 240.
	scrollbar_->set_loc(x() + width(), y());
	scrollbar_->set_dim(SCROLLBAR_WIDTH, height());
}

void scrollable_widget::set_loc(int x, int y)
{
	widget::set_loc(x, y);
	// A move changes neither height, so the scrollbar only has to follow.
	if(scrollbar_) {
		scrollbar_->set_loc(x + width(), y);
	}
}

void scrollable_widget::set_dim(int w, int h)
{
	widget::set_dim(w, h);
	// Comes after the new size is stored, because it reads width() and height().
	update_scrollbar();
}

void scrollable_widget::handle_draw() const
{
	if(scrollbar_) {
		scrollbar_->draw();
	}
}

bool scrollable_widget::handle_event(const SDL_Event &event, bool claimed)
{
	return scrollbar_ ? scrollbar_->process_event(event, claimed) : claimed;
}

variant scrollable_widget::get_value(const std::string &key) const
{
	if(key == "yscroll") {
		return variant(yscroll_);
	}
	if(key == "virtual_height") {
		return variant(virtual_height_);
	}
	if(key == "step") {
		return variant(step_);
	}
	return widget::get_value(key);
}

void scrollable_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "yscroll") {
		set_yscroll(value.as_int());
	} else if(key == "virtual_height") {
		set_virtual_height(value.as_int());
	} else if(key == "step") {
		step_ = value.as_int();
	}
	widget::set_value(key, value);
}
} // namespace gui
