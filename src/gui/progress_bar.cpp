/*
 * Keeps a value between two bounds and draws it as a filled rectangle. New progress goes through
 * set_progress, which clamps it and lets apply_completion decide whether the callback fires;
 * completed_ remembers that between calls. The constructors bypass this path, so a bar built at
 * its maximum has not completed yet.
 */
#include "gui/progress_bar.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "formula/formula.hpp"
#include "graphics/raster.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// "color" wins when a document has both spellings.
graphics::color colour_of(const variant &v)
{
	if(v.has_key("color")) {
		return graphics::color(v["color"]);
	}
	if(v.has_key("colour")) {
		return graphics::color(v["colour"]);
	}
	return graphics::color(128, 128, 128, 255);
}
} // namespace

progress_bar::progress_bar(int progress, int min, int max, const std::string &frame)
    : min_(min), max_(max), progress_(progress)
{
	if(!frame.empty()) {
		frame_ = framed_gui_element::get(frame);
	}
}

progress_bar::progress_bar(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), min_(v["min"].as_int(0)), max_(v["max"].as_int(100)), progress_(v["progress"].as_int(0))
{
	if(v.has_key("on_completion")) {
		ASSERT_MSG(environment(), "You must specify a callable environment");
		completion_formula_ = environment()->create_formula(v["on_completion"]);
		// set_completion_callback replaces this, after which reaching the maximum no longer runs
		// the formula.
		on_completion_ = [this] { complete(); };
	}
	const std::string frame = v.has_key("frame_set") ? v["frame_set"].as_string() : std::string();
	if(!frame.empty() && frame != "none") {
		frame_ = framed_gui_element::get(frame);
	}
	upscaled_ = v.has_key("resolution") && v["resolution"].as_string() != "normal";
	color_ = colour_of(v);
	if(v.has_key("padding")) {
		set_padding(v["padding"]);
	}
}

void progress_bar::set_padding(const variant &value)
{
	const std::vector<variant> padding = value.as_list();
	ASSERT_MSG(padding.size() == 2, "Padding field must be two element, found ", padding.size());
	hpad_ = padding[0].as_int();
	vpad_ = padding[1].as_int();
}

void progress_bar::set_progress(int value)
{
	progress_ = std::max(std::min(value, max_), min_);
	apply_completion();
}

void progress_bar::advance_progress(int delta)
{
	set_progress(progress_ + delta);
}

void progress_bar::apply_completion()
{
	if(progress_ >= max_ && !completed_) {
		// Set before the call, so a callback that sets the progress does not fire again and one
		// that calls reset leaves the bar reset. Falling below the maximum does not clear it:
		// going 100, 50, 100 with a maximum of 100 fires once.
		completed_ = true;
		if(on_completion_) {
			on_completion_();
		}
	}
}

void progress_bar::reset()
{
	progress_ = min_;
	completed_ = false;
}

void progress_bar::complete()
{
	if(!environment()) {
		std::cerr << "progress_bar::complete() called without environment!" << std::endl;
		return;
	}
	if(completion_formula_) {
		environment()->execute_command(completion_formula_->execute(*environment()));
	}
}

variant progress_bar::get_value(const std::string &key) const
{
	if(key == "progress") {
		return variant(progress_);
	}
	if(key == "min") {
		return variant(min_);
	}
	if(key == "max") {
		return variant(max_);
	}
	return variant();
}

void progress_bar::set_value(const std::string &key, const variant &value)
{
	if(key == "progress") {
		set_progress(value.as_int());
	} else if(key == "min") {
		min_ = value.as_int();
	} else if(key == "max") {
		max_ = value.as_int();
		// A completed bar at 100 whose maximum rises to 200 can complete again at 200. An
		// uncompleted bar at 70 whose maximum drops to 40 is pulled back to 40 and completes at
		// once.
		if(progress_ < max_) {
			completed_ = false;
		} else if(!completed_) {
			progress_ = max_;
			apply_completion();
		}
	} else if(key == "resolution") {
		// Null counts as "normal", like an absent field in a document.
		upscaled_ = (value.is_null() ? std::string("normal") : value.as_string()) != "normal";
	} else if(key == "color" || key == "colour") {
		color_ = graphics::color(value);
	} else if(key == "padding") {
		set_padding(value);
	}
	widget::set_value(key, value);
}

void progress_bar::handle_draw() const
{
	if(frame_) {
		frame_->blit(x(), y(), width(), height(), upscaled_);
	}
	// Guards the division below; the frame is drawn by now.
	if(max_ == min_) {
		return;
	}
	// A width of 220 with padding 10 leaves 200, so 25 in 0..100 fills 50 pixels. The product is a
	// double, so it cannot overflow an int, and the cast drops the fraction.
	const int filled = int(double(width() - 2 * hpad_) * (progress_ - min_) / (max_ - min_));
	graphics::draw_rect(rect(x() + hpad_, y() + vpad_, filled, height() - 2 * vpad_), color_);
}
} // namespace gui
