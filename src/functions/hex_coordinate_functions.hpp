#pragma once
// The hex and tile coordinate functions of scripts: hex_get_tile_at,
// pixel_to_tile_coords, tile_to_pixel_coords, hex_pixel_coords,
// hex_location, hex_get_tile and hex_get_random_tile, in module "core".
// The geometry they apply is functions/hex_services.hpp's.

#include <vector>

#include "core/decimal.hpp"

namespace game_logic
{
// The corners of the cell's hexagon round its centre as x0, y0, ... x5, y5,
// from the bottom corner on towards the lower right. The angle step is pi/3
// as a float, so some corners sit a few millionths off the exact hexagon.
std::vector<decimal> hex_cell_outline(int col, int row);
} // namespace game_logic
