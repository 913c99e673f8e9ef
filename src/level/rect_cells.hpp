#pragma once
// The cells the level's rectangle reads and edits visit. The editor undoes an
// edit by reading a rectangle first and writing the list back later, so the
// reader and the writer walk the same cells in the same order through these.

#include <utility>

#include "level/hex_layer.hpp"
#include "level/level_solid_map.hpp"

namespace rect_cells
{
// The positions from (x1, y1) while below (x_end, y_end), `step` apart,
// column by column.
struct walk {
	int x1, y1, x_end, y_end, step;
};

// Makes (x1, y1) the smaller corner and (x2, y2) the larger.
inline void order_corners(int &x1, int &y1, int &x2, int &y2)
{
	if(x2 < x1) {
		std::swap(x1, x2);
	}
	if(y2 < y1) {
		std::swap(y1, y2);
	}
}

// Between corners given in any order: square tiles from the cell holding
// the smaller corner to the cell holding the larger one.
inline walk square_tiles(int x1, int y1, int x2, int y2)
{
	order_corners(x1, y1, x2, y2);
	return {level_solid_map::round_down_to_cell(x1), level_solid_map::round_down_to_cell(y1),
	        level_solid_map::round_down_to_cell(x2) + 32, level_solid_map::round_down_to_cell(y2) + 32, 32};
}

// Hex cells: from the smaller corner in steps of a cell box, the larger
// corner included, so that a single click visits one cell.
inline walk hex_cells(int x1, int y1, int x2, int y2)
{
	order_corners(x1, y1, x2, y2);
	return {x1, y1, x2 + 1, y2 + 1, HEX_EDIT_STEP};
}

template <typename Visit> void for_each(const walk &w, Visit visit)
{
	for(int x = w.x1; x < w.x_end; x += w.step) {
		for(int y = w.y1; y < w.y_end; y += w.step) {
			visit(x, y);
		}
	}
}
} // namespace rect_cells
