#pragma once
// What the hex and tile coordinate functions use of hex maps: the cell
// geometry, the map at a pixel, and the tile types.
//
// Cells are 72 by 72 pixel boxes; columns are 54 pixels apart and every odd
// column sits 36 pixels lower than the even ones. The geometry is plain
// arithmetic and lives here, below both the functions and the hex maps, so
// that the two agree. Maps and tile types belong to the hex map subsystem:
// its map derives from hex_map_view, its tile types from hex_tile_view, and
// it fills tile_services() when start-up installs it.

#include <functional>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "values/formula_callable.hpp"

namespace hex
{
// The top-left corner of the cell's box.
point tile_to_pixel_pos(int col, int row);
// The cell whose hexagon holds the pixel; the hexagons' slanted sides
// decide the pixels that two boxes share.
point pixel_to_tile_pos(int x, int y);
// The cell one step away in a named direction ("n", "south_east", "nw",
// ...); any other name fails "Unreognised direction NAME".
point loc_in_dir(int col, int row, const std::string &dir);

class hex_map_view : public game_logic::formula_callable
{
public:
	// The hex object at the cell holding the pixel; null outside the map or
	// for an empty cell.
	virtual variant get_tile_from_pixel_pos(int x, int y) const = 0;
};

class hex_tile_view : public game_logic::formula_callable
{
public:
	// The "type" text inside the tile definition's "editor_info".
	virtual const std::string &editor_type() const = 0;
};

typedef boost::intrusive_ptr<const hex_tile_view> const_hex_tile_view_ptr;

struct hex_tile_services {
	// The tile types the editor offers, in the order they were loaded.
	std::function<std::vector<const_hex_tile_view_ptr>()> editor_tiles;
	// The tile type registered under a name, or null.
	std::function<const_hex_tile_view_ptr(const std::string &)> get_hex_tile;
};

// Empty until the hex map subsystem installs its tile types: no tiles then.
hex_tile_services &tile_services();
} // namespace hex
