/*
 * Keeps the value as a fraction of the track and converts it to and from pixels. init() places the
 * pieces from position_, and value_at() turns a mouse column back into a fraction. Each draw runs
 * init() again, so a changed position needs no layout call. handle_event() runs a drag from a
 * press accepted by in_button() to the release, calling onchange_ and ondragend_ on the way. For a
 * document slider these lead to the two delegates, which run its formulas.
 */
#include "gui/slider.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/widget_factory.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <initializer_list>

namespace gui
{
namespace
{
// The track of a document slider, and of the system's own sliders.
const int DEFAULT_TRACK_WIDTH = 200;

widget_ptr default_piece(const char *section)
{
	return widget_ptr(new gui_section_widget(section, -1, -1, 2));
}

widget_ptr piece(const variant &v, game_logic::formula_callable *e, const char *key, const char *section)
{
	return v.has_key(key) ? widget_factory::create_part(v[key], e, key) : default_piece(section);
}

int track_width_of(const variant &v)
{
	const int width = v["width"].as_int(DEFAULT_TRACK_WIDTH);
	// value_at() divides by the track width, so 0 must not get through.
	ASSERT_MSG(width >= 1, "Slider \"width\" must be at least 1, found ", width);
	return width;
}

variant as_decimal_variant(double value)
{
	return variant(decimal(value));
}
} // namespace

// onchange must hold a function: a drag calls it without a test, and an empty boost::function
// throws when called.
slider::slider(int width, boost::function<void(double)> onchange, double position)
    : width_(width), onchange_(onchange), position_(position), slider_left_(default_piece("slider_side_left")),
      slider_right_(default_piece("slider_side_right")), slider_middle_(default_piece("slider_middle")),
      slider_button_(default_piece("slider_button"))
{
	take_size();
}

slider::slider(const variant &v, game_logic::formula_callable *e) : widget(v, e), width_(DEFAULT_TRACK_WIDTH)
{
	ASSERT_MSG(environment(), "You must specify a callable environment");
	width_ = track_width_of(v);
	onchange_ = [this](double value) { change_delegate(value); };
	on_change_formula_ = environment()->create_formula(v["on_change"]);
	// Without this key ondragend_ stays empty, and a release skips the call.
	if(v.has_key("on_drag_end")) {
		ondragend_ = [this](double value) { dragend_delegate(value); };
		on_drag_end_formula_ = environment()->create_formula(v["on_drag_end"]);
	}
	position_ = v["position"].as_decimal().as_float();
	slider_left_ = piece(v, e, "slider_left", "slider_side_left");
	slider_right_ = piece(v, e, "slider_right", "slider_side_right");
	slider_middle_ = piece(v, e, "slider_middle", "slider_middle");
	slider_button_ = piece(v, e, "slider_button", "slider_button");
	take_size();
}

void slider::take_size()
{
	init();
	// The right end is taken to be as wide as the left one.
	set_dim(width_ + slider_left_->width() * 2, slider_button_->height());
	// set_dim() may have changed height(), on which the vertical centring of the ends and track
	// depends.
	init();
}

// Const because only the widgets pointed to are moved. With x() = 100, a left end of 10, a track
// of 200, a position of 0.25 and a button 16 wide, the button goes to 100 + 10 + 50 - 8 = 152,
// centred on the value.
void slider::init() const
{
	const int left_width = slider_left_->width();
	const int middle_y = y() + height() / 2 - slider_middle_->height() / 2;
	slider_left_->set_loc(x(), middle_y);
	slider_middle_->set_loc(x() + left_width, middle_y);
	slider_middle_->set_dim(width_, slider_middle_->height());
	slider_right_->set_loc(x() + left_width + width_, middle_y);
	slider_button_->set_loc(int(x() + left_width + width_ * position_ - slider_button_->width() / 2), y());
}

// The reverse of the placing in init(): with the same slider, a mouse at 160 gives 50 / 200 =
// 0.25. Columns beyond the track count as its nearer end, so the result stays within 0 and 1.
double slider::value_at(int mouse_x) const
{
	int d = mouse_x - x() - slider_left_->width();
	if(d < 0) {
		d = 0;
	} else if(d > width_) {
		d = width_;
	}
	return double(d) / double(width_);
}

bool slider::in_button(int px, int py) const
{
	const int c = x() + slider_left_->width() + int(width_ * position_);
	// Generous around the button, but never beyond the slider's own ends:
	// a press beside them is the neighbouring widget's.
	return c - 39 <= px && px <= c + slider_button_->width() + 39 && x() <= px && px < x() + width() && y() - 9 <= py &&
	       py <= y() + height() + 9;
}

void slider::handle_draw() const
{
	init();
	// The button comes last so that it covers the track and the ends.
	for(const widget_ptr &w : {slider_left_, slider_middle_, slider_right_, slider_button_}) {
		w->draw_content();
	}
}

bool slider::handle_event(const SDL_Event &event, bool claimed)
{
	if(claimed) {
		// A claimed event ends the drag, so a claimed release does not reach ondragend_.
		dragging_ = false;
	}
	switch(event.type) {
	case SDL_MOUSEMOTION: {
		if(!dragging_) {
			return claimed;
		}
		const double value = value_at(Sint16(event.motion.x));
		// A value that is not a number differs from everything, itself too.
		if(!(value == position_)) {
			// Stored before the call, so a handler that reads position() gets the new value.
			position_ = value;
			onchange_(value);
		}
		return true;
	}
	case SDL_MOUSEBUTTONDOWN:
		if(in_button(Sint16(event.button.x), Sint16(event.button.y))) {
			dragging_ = true;
			return true;
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		if(!dragging_) {
			return claimed;
		}
		// Cleared first, so the drag-end handler already finds dragging() false. The value it gets
		// is not stored in position_.
		dragging_ = false;
		if(ondragend_) {
			ondragend_(value_at(Sint16(event.button.x)));
		}
		return true;
	default:
		return claimed;
	}
}

variant slider::get_value(const std::string &key) const
{
	if(key == "position") {
		return as_decimal_variant(position_);
	}
	return widget::get_value(key);
}

void slider::set_value(const std::string &key, const variant &value)
{
	if(key == "position") {
		// onchange_ is not called, and the button moves at the next draw. During a drag the next
		// motion replaces this value.
		position_ = value.as_decimal().as_float();
	}
	widget::set_value(key, value);
}

void slider::change_delegate(double value)
{
	run_document_handler(on_change_formula_, "slider::change_delegate", "position", as_decimal_variant(value));
}

void slider::dragend_delegate(double value)
{
	run_document_handler(on_drag_end_formula_, "slider::dragend_delegate", "position", as_decimal_variant(value));
}

} // namespace gui
