#pragma once
// One child widget over a rectangle of solid colour: a border around the
// child when the rectangle is larger than it (the editors mark the selected
// tool this way, recolouring its border). The border widget draws,
// processes and passes input on for its child, which sits in the border
// widget's coordinates. Main thread only.

#include <SDL.h>

#include "graphics/color_utils.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

namespace gui
{
class border_widget : public widget
{
public:
	// Sized to the child plus the border on every side, the child moved to
	// (border, border). The child must not be null.
	border_widget(widget_ptr child, const graphics::color &color, int border_size = 2);
	// The same; the colour's fourth byte is its alpha.
	border_widget(widget_ptr child, const SDL_Color &color, int border_size = 2);
	// A map: the widget keys (they alone give the size), then "color"
	// (opaque black), "border_size" (2, only stored) and "child" (required,
	// a widget document; it keeps the place its document gives it).
	border_widget(const variant &document, game_logic::formula_callable *environment);

	// Takes effect at the next draw.
	void set_color(const graphics::color &color) { color_ = color; }
	const graphics::color &color() const { return color_; }
	const widget_ptr &child() const { return child_; }
	int border_size() const { return border_size_; }

	// The child's answer first, then this widget's own.
	widget_ptr get_widget_by_id(const std::string &id) override;

protected:
	// The whole rectangle in the colour, then the child translated to the
	// border widget's corner.
	void handle_draw() const override;
	// The child's answer to the event made relative to this widget.
	bool handle_event(const SDL_Event &event, bool claimed) override;
	// This widget's own handler, then the child's processing.
	void handle_process() override;

private:
	widget_ptr child_;
	graphics::color color_;
	int border_size_;
};

typedef boost::intrusive_ptr<border_widget> border_widget_ptr;
} // namespace gui
