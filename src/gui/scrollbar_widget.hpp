#pragma once
// The vertical scrollbar. A content of `total` units shows a window of
// `window` units from `position` on. The arrows move the window one step,
// the track beside the handle about a window, the wheel three steps, and the
// handle drags it; every change made with the mouse lays the pieces out and
// is reported to the handler. Six pieces: the two arrows, the track's
// background and the handle with a cap at each end, by default GUI sections,
// any widget from a document. The width is always the up arrow's. Main
// thread only.

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class scrollbar_widget : public widget
{
public:
	// A scrollbar for code: every number 0, nothing laid out until the owner
	// calls set_loc or set_dim.
	explicit scrollbar_widget(boost::function<void(int)> handler);
	// The widget keys, then "on_scroll" (required; it sees the new position
	// as "yscroll"), the pieces "up_arrow", "down_arrow", "handle",
	// "handle_bottom", "handle_top" and "background", and "range" ([total,
	// window]). Needs the environment.
	scrollbar_widget(const variant &document, game_logic::formula_callable *environment);

	// Stores both; a position outside [0, total - window] becomes
	// total - window. No layout, no callback.
	void set_range(int total, int window);
	// Stored as it is: no clamping, no layout, no callback.
	void set_window_pos(int pos) { window_pos_ = pos; }
	void set_step(int step) { step_ = step; }

	int window_pos() const { return window_pos_; }
	int window_size() const { return window_size_; }
	int total_size() const { return total_size_; }
	int step() const { return step_; }
	bool dragging() const { return dragging_; }
	// The pieces, for owners and tests that look at the layout.
	const widget_ptr &up_arrow() const { return up_arrow_; }
	const widget_ptr &down_arrow() const { return down_arrow_; }
	const widget_ptr &handle() const { return handle_; }
	const widget_ptr &handle_bottom() const { return handle_bottom_; }
	const widget_ptr &handle_top() const { return handle_top_; }
	const widget_ptr &background() const { return background_; }

	// The document's handler: runs "on_scroll" with "yscroll" set to pos
	// against the environment, and executes its result there.
	void handler_delegate(int pos);

	// "position" and "range"; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// Moves the scrollbar and lays the pieces out again.
	void set_loc(int x, int y) override;
	// Lays the pieces out over the height h; the width stays the up arrow's.
	void set_dim(int w, int h) override;
	// "position", "range", "on_scroll" and the pieces, then every key to the
	// widget. Nothing is laid out and the handler is not called.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	struct piece_row {
		const char *key;
		const std::string *section;
		widget_ptr scrollbar_widget::*member;
	};
	static const std::vector<piece_row> &pieces();

	void clamp_window();
	int track_height() const;
	void layout() { set_dim(width(), height()); }
	void set_range_from(const variant &range);

	boost::function<void(int)> handler_;
	widget_ptr up_arrow_, down_arrow_, handle_, handle_bottom_, handle_top_, background_;
	int window_pos_ = 0, window_size_ = 0, total_size_ = 0, step_ = 0;
	bool dragging_ = false;
	int drag_start_pos_ = 0, drag_anchor_y_ = 0;
	game_logic::formula_ptr on_scroll_formula_;
};

typedef boost::intrusive_ptr<scrollbar_widget> scrollbar_widget_ptr;
} // namespace gui
