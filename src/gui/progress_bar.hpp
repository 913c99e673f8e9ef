#pragma once
// A bar filled in one colour as far as a value has moved from a minimum to a
// maximum, optionally inside a nine-slice frame. Reaching the maximum fires
// a completion callback once, until the bar is reset or its maximum moves
// above the value; a bar built from a document runs its "on_completion"
// formula then. Scripts move it through its "progress" field. Main thread
// only.

#include <string>

#include <boost/function.hpp>

#include "graphics/color_utils.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class progress_bar : public widget
{
public:
	// No size (the owner sets it); a frame when the name is not empty.
	progress_bar(int progress, int min, int max, const std::string &frame = "");
	// The widget keys, then "min" (0), "max" (100), "progress" (0, stored as
	// given), "on_completion" (needs the environment), "frame_set" (none, also
	// for "none"), "resolution", "color" or "colour" (grey) and "padding"
	// ([h, v], [10, 10]).
	progress_bar(const variant &document, game_logic::formula_callable *environment);

	// Clamped to min..max (max first, so min wins when min > max); fires the
	// callback on reaching max unless the bar has completed already.
	void set_progress(int value);
	void advance_progress(int delta);
	// An empty callback removes it.
	void set_completion_callback(boost::function<void()> f) { on_completion_ = f; }
	// Progress back to min and not completed; nothing fires.
	void reset() override;
	// Runs the "on_completion" formula against the environment and executes
	// its result there.
	void complete();

	int progress() const { return progress_; }
	int min_value() const { return min_; }
	int max_value() const { return max_; }
	bool completed() const { return completed_; }
	const graphics::color &color() const { return color_; }
	int hpadding() const { return hpad_; }
	int vpadding() const { return vpad_; }
	bool upscaled() const { return upscaled_; }

	// "progress", "min" and "max"; null for every other key, the widget's
	// fields included.
	variant get_value(const std::string &key) const override;
	// "progress", "min", "max", "resolution", "color" or "colour" and
	// "padding"; then every key to the widget as well.
	void set_value(const std::string &key, const variant &value) override;

protected:
	// The frame over the whole widget, then the filled part. A bar whose max
	// is its min fills nothing.
	void handle_draw() const override;

private:
	void apply_completion();
	void set_padding(const variant &value);

	graphics::color color_{128, 128, 128, 255};
	int hpad_ = 10, vpad_ = 10;
	int min_, max_, progress_;
	bool completed_ = false;
	boost::function<void()> on_completion_;
	game_logic::const_formula_ptr completion_formula_;
	bool upscaled_ = false;
	const_framed_gui_element_ptr frame_;
};

typedef boost::intrusive_ptr<progress_bar> progress_bar_ptr;
} // namespace gui
