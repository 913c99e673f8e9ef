#pragma once
// An open polyline: a connected strip of straight segments through a list
// of points, in one colour and line width. The points are in the
// container's coordinates; the widget's rectangle is their bounding box
// (the points stay where they are whatever the widget's alignment). Tree
// views draw their connecting lines with it; widget documents of type
// "poly_line_widget" declare one.

#include <vector>

#include <SDL.h>

#include "core/geometry.hpp"
#include "gui/widget.hpp"

namespace gui
{
class poly_line_widget : public virtual widget
{
public:
	poly_line_widget(const std::vector<point> &points, const SDL_Color &colour, float width = 1.0f);
	// The widget keys; then "width" (the line's too, 1 by default), "color"
	// (white) and "points", a list of [x, y] lists. With "points" the widget
	// takes their bounding box, (0, 0, 0, 0) for none; a point of fewer than
	// two integers fails, naming its position.
	poly_line_widget(const variant &document, game_logic::formula_callable *environment);

	const SDL_Color &colour() const { return colour_; }
	float line_width() const { return width_; }
	const std::vector<point> &points() const { return points_; }

protected:
	void handle_draw() const override;

private:
	// Places the widget on the points' bounding box.
	void enclose_points();

	SDL_Color colour_ = {255, 255, 255, 255};
	float width_ = 1.0f;
	std::vector<point> points_;
};
} // namespace gui
