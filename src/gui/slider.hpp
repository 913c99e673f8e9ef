#pragma once
// A horizontal slider: a value from 0 at the left end of a track to 1 at its
// right end, changed by dragging the slider's button. Every drag motion that
// changes the value stores it and reports it; the release reports the value
// under the mouse to the drag-end callback when there is one. The slider is
// made of four pieces (left end, track, right end, button), each by default
// a GUI section drawn at twice its size; a document may give any widget for
// any piece. Main thread only.

#include <string>

#include <boost/function.hpp>

#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class slider : public widget
{
public:
	// A track `width` pixels long.
	slider(int width, boost::function<void(double)> onchange, double position = 0.0);
	// The widget keys, then "on_change" (required), "on_drag_end", "position"
	// and the pieces "slider_left", "slider_right", "slider_middle" and
	// "slider_button". The track is "width" pixels long (200 when absent; at
	// least 1). Needs the environment.
	slider(const variant &document, game_logic::formula_callable *environment);

	// Stores the value as it is: no clamping, no callback.
	void set_position(double position) { position_ = position; }
	double position() const { return position_; }
	void set_drag_end(boost::function<void(double)> ondragend) { ondragend_ = ondragend; }
	int track_width() const { return width_; }
	bool dragging() const { return dragging_; }

	// The document's handlers: run "on_change" or "on_drag_end" with
	// "position" set to the value, against the environment.
	void change_delegate(double value);
	void dragend_delegate(double value);

	// "position" as a decimal; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "position" (a number, unclamped), then every key to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void init() const;
	void take_size();
	bool in_button(int x, int y) const;
	double value_at(int x) const;

	int width_;
	boost::function<void(double)> onchange_;
	boost::function<void(double)> ondragend_;
	bool dragging_ = false;
	double position_;
	widget_ptr slider_left_, slider_right_, slider_middle_, slider_button_;
	game_logic::formula_ptr on_change_formula_, on_drag_end_formula_;
};

typedef boost::intrusive_ptr<slider> slider_ptr;
} // namespace gui
