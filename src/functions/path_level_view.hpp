#pragma once
// What the graph and path functions read of a level: its area and which of
// its pixels are solid.
//
// The level lives in a higher subsystem, so the functions see it through
// this view: the level derives from level_view (a formula callable, so a
// script value that is an object can be tested for being a level) and sets
// functions_services' current_level while it is current. Nothing here owns
// a level.

#include "core/geometry.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace pathfinding
{
class level_view : public game_logic::formula_callable
{
public:
	// The rect read from the level document's "dimensions".
	virtual rect dimensions() const = 0;
	// True when any pixel of the w by h box at (x, y) is solid; a box of
	// zero width or height never is.
	virtual bool solid(int x, int y, int w, int h) const = 0;
};

// The level of a script value, or null when the value holds none.
const level_view *as_level(const variant &value);

// The running level (functions_services' current_level); fails "Tried to
// query current level when there is none".
const level_view &current_level();
} // namespace pathfinding
