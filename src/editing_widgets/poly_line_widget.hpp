#pragma once
// An open polyline: a connected strip of straight segments through a list
// of points, in one colour and line width. The points are in the
// coordinates of whatever draws the widget; the widget's rectangle is their
// bounding box, kept so that hit tests and tooltips cover the line (the
// points stay where they are whatever the widget's alignment). Tree views
// draw their connecting lines with it; widget documents of type
// "poly_line_widget" declare one; scripts read and write "points", "width"
// and "color". It takes no input.

#include <string>
#include <vector>

#include <SDL.h>

#include "core/geometry.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class poly_line_widget : public virtual widget
{
public:
	// The generic part keeps its defaults and has no environment.
	poly_line_widget(const std::vector<point> &points, const SDL_Color &colour, float width = 1.0f);
	// The widget keys; then "width" (the line's too, an integer, 1 by
	// default), "color" (white) and "points", a list of [x, y] lists. With
	// "points" the widget takes their bounding box; a point of fewer than two
	// integers is a type error naming its element.
	poly_line_widget(const variant &document, game_logic::formula_callable *environment);

	const SDL_Color &colour() const { return colour_; }
	float line_width() const { return width_; }
	const std::vector<point> &points() const { return points_; }

	// "points" ([[x, y], ...]), "width" (a decimal), "color" ([r, g, b,
	// 255]); the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "points", "width" and "color" as read; every key, these too, then goes
	// on to the widget ("width" is the widget's width there as well).
	void set_value(const std::string &key, const variant &value) override;

	// The bounding box of the points; without points (2147483647,
	// 2147483647) and 1 x 1, out of every container's way.
	void recalculate_bounds();

protected:
	bool handle_event(const SDL_Event &event, bool claimed) override;
	// The alpha byte is kept but the line is always opaque.
	void handle_draw() const override;

private:
	void set_points(const variant &points);

	SDL_Color colour_ = {255, 255, 255, 255};
	float width_ = 1.0f;
	std::vector<point> points_;
};
} // namespace gui
