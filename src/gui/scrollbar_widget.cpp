/*
 * Turns mouse input into a scroll position and the position into places for six pieces.
 * handle_event() changes window_pos_, clamps it, then lays the pieces out before calling handler_,
 * so a handler sees the finished layout. set_dim() does the placing, and layout() repeats it for
 * the current size. With a document, handler_ leads through handler_delegate() to the "on_scroll"
 * formula. Construction from code or from a document and piece replacement in set_value() all walk
 * the table in pieces().
 */
#include "gui/scrollbar_widget.hpp"

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/widget_factory.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const std::string UP_ARROW_SECTION = "scrollbar-vertical-up-arrow";
const std::string DOWN_ARROW_SECTION = "scrollbar-vertical-down-arrow";
const std::string HANDLE_SECTION = "scrollbar-vertical-handle-middle";
const std::string HANDLE_BOTTOM_SECTION = "scrollbar-vertical-handle-bottom";
const std::string HANDLE_TOP_SECTION = "scrollbar-vertical-handle-top";
const std::string BACKGROUND_SECTION = "scrollbar-vertical-background";

// The shortest handle drawn, in pixels, however small the window.
const int MIN_HANDLE_LENGTH = 6;

widget_ptr default_piece(const std::string &section)
{
	return widget_ptr(new gui_section_widget(section, -1, -1, 1));
}
} // namespace

// The pieces in the order a document's keys are read.
const std::vector<scrollbar_widget::piece_row> &scrollbar_widget::pieces()
{
	// Built on the first call and shared by all scrollbars, as it holds member pointers and not
	// widgets. A new piece needs a row here, and also a place in set_dim() and in the list in
	// handle_draw().
	static const std::vector<piece_row> rows = {
	    {"up_arrow", &UP_ARROW_SECTION, &scrollbar_widget::up_arrow_},
	    {"down_arrow", &DOWN_ARROW_SECTION, &scrollbar_widget::down_arrow_},
	    {"handle", &HANDLE_SECTION, &scrollbar_widget::handle_},
	    {"handle_bottom", &HANDLE_BOTTOM_SECTION, &scrollbar_widget::handle_bottom_},
	    {"handle_top", &HANDLE_TOP_SECTION, &scrollbar_widget::handle_top_},
	    {"background", &BACKGROUND_SECTION, &scrollbar_widget::background_},
	};
	return rows;
}

scrollbar_widget::scrollbar_widget(boost::function<void(int)> handler) : handler_(handler)
{
	for(const piece_row &p : pieces()) {
		this->*p.member = default_piece(*p.section);
	}
}

scrollbar_widget::scrollbar_widget(const variant &v, game_logic::formula_callable *e) : widget(v, e)
{
	// The lambda keeps a bare this. handler_ is a member, so it lasts no longer than the widget it
	// calls.
	handler_ = [this](int pos) { handler_delegate(pos); };
	ASSERT_MSG(environment(), "You must specify a callable environment");
	on_scroll_formula_ = environment()->create_formula(v["on_scroll"]);
	for(const piece_row &p : pieces()) {
		this->*p.member =
		    v.has_key(p.key) ? widget_factory::create_part(v[p.key], e, p.key) : default_piece(*p.section);
	}
	// window_pos_ is still 0 here, so a range whose total is at least its window leaves the
	// scrollbar at the start.
	if(v.has_key("range")) {
		set_range_from(v["range"]);
	}
}

void scrollbar_widget::set_range_from(const variant &value)
{
	const std::vector<int> range = value.as_list_int();
	ASSERT_EQ(range.size(), 2u);
	set_range(range[0], range[1]);
}

void scrollbar_widget::set_range(int total, int window)
{
	total_size_ = total;
	window_size_ = window;
	// With a total of 100 and a window of 30, a position of 90 becomes 70, and so does one of -5,
	// while 50 stays.
	if(window_pos_ < 0 || window_pos_ > total - window) {
		window_pos_ = total - window;
	}
}

void scrollbar_widget::clamp_window()
{
	if(window_pos_ < 0) {
		window_pos_ = 0;
	}
	// Tested after the lower limit, so this one wins when the window is larger than the content.
	if(total_size_ - window_size_ < window_pos_) {
		window_pos_ = total_size_ - window_size_;
	}
}

int scrollbar_widget::track_height() const
{
	return height() - up_arrow_->height() - down_arrow_->height();
}

void scrollbar_widget::set_loc(int x, int y)
{
	// The base goes first because set_dim() reads x() and y() to place the pieces.
	widget::set_loc(x, y);
	layout();
}

// For h = 200 and arrows 20 high the track is 160. A total of 1000, a window of 250 and a position
// of 500 then give an offset of 80 and a length of 40, so the handle starts 100 below Y.
// Multiplying before dividing keeps the integer ratios from dropping to 0.
void scrollbar_widget::set_dim(int, int h)
{
	const int X = x();
	const int Y = y();
	const int up_height = up_arrow_->height();
	up_arrow_->set_loc(X, Y);
	down_arrow_->set_loc(X, Y + h - down_arrow_->height());
	background_->set_loc(X, Y + up_height);
	const int track = h - (down_arrow_->height() + up_height);
	background_->set_dim(background_->width(), track);
	// An empty range would divide by zero. The handle and its caps then stay where they were.
	if(total_size_ != 0) {
		const int offset = window_pos_ * track / total_size_;
		const int length = window_size_ * track / total_size_;
		const int top = Y + up_height + offset;
		handle_->set_loc(X, top);
		handle_->set_dim(handle_->width(), std::max(length, MIN_HANDLE_LENGTH));
		handle_top_->set_loc(X, top);
		handle_bottom_->set_loc(X, top + length - handle_bottom_->height() + 1);
	}
	widget::set_dim(up_arrow_->width(), h);
}

void scrollbar_widget::handle_draw() const
{
	// Later pieces cover earlier ones: the handle goes over the background and its caps over the
	// handle.
	for(const widget_ptr &w : {up_arrow_, down_arrow_, background_, handle_, handle_bottom_, handle_top_}) {
		w->draw();
	}
}

bool scrollbar_widget::handle_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		return true;
	}
	switch(event.type) {
	case SDL_MOUSEBUTTONDOWN: {
		// Read as a signed 16-bit number, a coordinate of 65531 counts as -5, so a pointer left of
		// or above the origin fails the test below.
		const int mx = Sint16(event.button.x);
		const int my = Sint16(event.button.y);
		if(mx < x() || mx > x() + width() || my < y() || my > y() + height()) {
			return false;
		}
		const int before = window_pos_;
		if(event.button.button == SDL_BUTTON_WHEELUP) {
			window_pos_ -= 3 * step_;
		} else if(event.button.button == SDL_BUTTON_WHEELDOWN) {
			window_pos_ += 3 * step_;
		} else {
			if(my < up_arrow_->y() + up_arrow_->height()) {
				window_pos_ -= step_;
			} else if(my > down_arrow_->y()) {
				window_pos_ += step_;
			} else if(my < handle_->y()) {
				// A page less one step, so one step of the old view stays in sight: a window of
				// 250 and a step of 10 move by 240.
				window_pos_ += step_ - window_size_;
			} else if(my > handle_->y() + handle_->height()) {
				window_pos_ += window_size_ - step_;
			} else {
				// The position stays as it is, so starting a drag does not call the handler. The
				// two saved values are the base for each later motion.
				dragging_ = true;
				drag_start_pos_ = window_pos_;
				drag_anchor_y_ = my;
			}
			std::cerr << "HANDLE: " << handle_->y() << ", " << handle_->height() << std::endl;
		}
		clamp_window();
		// Compared after clamping: a press on an arrow at the end of the range reports nothing,
		// yet is still claimed.
		if(window_pos_ != before) {
			layout();
			handler_(window_pos_);
		}
		return true;
	}
	case SDL_MOUSEBUTTONUP:
		dragging_ = false;
		return false;
	case SDL_MOUSEMOTION: {
		// A release claimed elsewhere returns at the top and leaves dragging_ set, so motion with
		// no button held ends the drag too.
		if(input::held_mouse_buttons() == 0) {
			dragging_ = false;
			return false;
		}
		const int track = track_height();
		// Over a track of no height the handle has nowhere to go.
		if(!dragging_ || track == 0) {
			return false;
		}
		// Measured from the press and not from the last motion, so rounding does not add up. With
		// a total of 1000 over a track of 160, 16 pixels down from 500 gives 600.
		window_pos_ = drag_start_pos_ + (Sint16(event.motion.y) - drag_anchor_y_) * total_size_ / track;
		// A step of 0 means no snapping and would also divide by zero. With a step of 70, 600
		// becomes 560. Clamping follows, so the end of the range can be reached even when it is no
		// multiple of the step.
		if(step_ != 0) {
			window_pos_ -= window_pos_ % step_;
		}
		clamp_window();
		layout();
		handler_(window_pos_);
		return false;
	}
	default:
		return false;
	}
}

variant scrollbar_widget::get_value(const std::string &key) const
{
	if(key == "position") {
		return variant(window_pos_);
	}
	if(key == "range") {
		std::vector<variant> range = {variant(total_size_), variant(window_size_)};
		return variant(&range);
	}
	return widget::get_value(key);
}

void scrollbar_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "position") {
		// Clamped against the range held now, so set "range" first: while total and window are
		// both 0, any position ends as 0.
		window_pos_ = value.as_int();
		clamp_window();
	} else if(key == "range") {
		set_range_from(value);
	} else if(key == "on_scroll") {
		ASSERT_MSG(environment(), "You must specify a callable environment");
		on_scroll_formula_ = environment()->create_formula(value);
	}
	for(const piece_row &p : pieces()) {
		if(key == p.key) {
			this->*p.member = widget_factory::create_part(value, environment(), key);
		}
	}
	widget::set_value(key, value);
}

void scrollbar_widget::handler_delegate(int pos)
{
	run_document_handler(on_scroll_formula_, "scrollbar_widget::handler_delegate", "yscroll", variant(pos));
}
} // namespace gui
