#pragma once
// An invisible drag handle. It watches a thin band along one edge of a
// rectangle (the left edge for a horizontal drag, the top edge for a
// vertical one) and a small handle image on the left edge, shows a double
// arrow as the mouse cursor while the mouse is over either, and reports the
// start, every movement and the end of a drag with any mouse button.
//
// The handlers are function objects given in code, or the formulas
// "on_drag_start" (drag_x, drag_y), "on_drag" (drag_dx, drag_dy: the
// previous position minus the current one) and "on_drag_end" (drag_x,
// drag_y) of a widget document of type "drag_widget". The rectangle is in
// window pixels, where SDL_GetMouseState reads the mouse; the widget moves
// it with every reported drag so that the band stays under the pointer.
// What a drag means is up to the handlers. Main thread only.

#include <SDL.h>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class drag_widget : public widget
{
public:
	enum drag_direction { DRAG_HORIZONTAL, DRAG_VERTICAL };
	typedef boost::function<void(int, int)> handler;

	// The rectangle (x, y, w, h), the direction (another value fails) and
	// the handlers of the drag's start, end and movements (each may be
	// empty).
	drag_widget(int x, int y, int w, int h, int direction, handler drag_start, handler drag_end, handler drag);
	// The widget keys; then "direction" (exactly "horizontal", the default,
	// is horizontal, any other text vertical), the three handler formulas
	// and the required "rect" [x, y, w, h]. The environment is required.
	drag_widget(const variant &document, game_logic::formula_callable *environment);

	int direction() const { return direction_; }
	// The watched rectangle as it stands now.
	rect area() const { return rect(x_, y_, w_, h_); }
	SDL_Cursor *drag_cursor() const { return drag_cursor_.get(); }
	const widget_ptr &handle() const { return handle_; }

protected:
	// The handle image, and nothing else.
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void init();
	// The formula handlers of a document-built widget.
	void drag_start(int x, int y);
	void drag(int dx, int dy);
	void drag_end(int x, int y);

	// The band along the watched edge, and the handle image's area.
	rect band() const;
	rect handle_area() const;
	bool on_band_or_handle(const point &p) const;

	int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
	handler drag_start_, drag_end_, drag_;
	game_logic::formula_ptr drag_formula_, drag_start_formula_, drag_end_formula_;
	widget_ptr handle_;
	int direction_ = DRAG_HORIZONTAL;
	// The cursor before this widget showed its own; not owned.
	SDL_Cursor *old_cursor_ = nullptr;
	boost::shared_ptr<SDL_Cursor> drag_cursor_;
	int last_x_ = 0, last_y_ = 0;
	// The button that started the drag; 0 while none is in progress.
	int drag_button_ = 0;
};
} // namespace gui
