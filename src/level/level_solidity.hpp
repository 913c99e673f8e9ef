#pragma once
// A level's solidity: the solid and standable grids built from its tiles,
// the document's solid rectangles and the scripts' solid areas, and the
// largest tile sizes seen. Changed only by its own functions and the level's
// solidity (level/level_solidity.cpp).

#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "level/level_solid_map.hpp"

class variant;

struct level_solid_rect {
	rect area;
	int friction, traction, damage;
};

struct level_solidity {
	level_solidity() = default;
	// A copy starts with empty grids.
	level_solidity(const level_solidity &o)
	    : rects(o.rects), areas(o.areas), widest_tile(o.widest_tile), highest_tile(o.highest_tile)
	{
	}
	level_solidity &operator=(const level_solidity &) = delete;

	// The document's solid rectangles.
	void read_rects(const variant &node);
	// Moves the solid rectangles by the offset.
	void move_rects(int dx, int dy);
	// Empties both grids, or their cells over r.
	void clear();
	void clear_cells_in(const rect &r);
	// Adds to the solid grid the solidity that does not come from tiles.
	void add_extras();

	level_solid_map solid, standable;
	std::vector<level_solid_rect> rects;
	// Areas given to set_solid_area, in order, re-applied at each refresh.
	std::vector<std::pair<rect, bool>> areas;
	int widest_tile = 0, highest_tile = 0;
};
