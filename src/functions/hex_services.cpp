#include "functions/hex_services.hpp"

#include "core/asserts.hpp"

namespace hex
{
namespace
{
const int CELL_PITCH_X = 54;
const int CELL_SIZE = 72;
const int HALF_CELL = 36;
// Two columns, one even and one odd, repeat every 108 pixels.
const int COLUMN_PAIR = 2 * CELL_PITCH_X;

// Which column of a pair (-1 the left neighbour pair's odd column, 0 even,
// 1 odd) and the row adjustment for a pixel at (u, v) of the pair's box.
void classify_in_pair(int u, int v, int *column_step, int *row_step)
{
	const int d = 2 * u;
	if(v <= 35) {
		if(v + d <= 35) {
			*column_step = -1;
			*row_step = -1;
		} else if(d - v > 107) {
			*column_step = 1;
			*row_step = -1;
		} else {
			*column_step = 0;
			*row_step = 0;
		}
		return;
	}
	*row_step = 0;
	if(d - v + HALF_CELL < 0) {
		*column_step = -1;
	} else {
		*column_step = v + d >= 180 ? 1 : 0;
	}
}
} // namespace

point tile_to_pixel_pos(int col, int row)
{
	return point(CELL_PITCH_X * col, CELL_SIZE * row + HALF_CELL * (col & 1));
}

point pixel_to_tile_pos(int x, int y)
{
	const int qx = x / COLUMN_PAIR;
	int u = x - COLUMN_PAIR * qx;
	int base = 2 * qx;
	// Floor division: an exact negative multiple already has its pair and row.
	if(u < 0) {
		base -= 2;
		u += COLUMN_PAIR;
	}
	int qy = y / CELL_SIZE;
	int v = y - CELL_SIZE * qy;
	if(v < 0) {
		--qy;
		v += CELL_SIZE;
	}
	int column_step = 0, row_step = 0;
	classify_in_pair(u, v, &column_step, &row_step);
	return point(base + column_step, qy + row_step);
}

point loc_in_dir(int col, int row, const std::string &dir)
{
	const int odd = col & 1;
	if(dir == "north" || dir == "n") {
		return point(col, row - 1);
	} else if(dir == "south" || dir == "s") {
		return point(col, row + 1);
	} else if(dir == "north_west" || dir == "nw" || dir == "northwest") {
		return point(col - 1, row + odd - 1);
	} else if(dir == "north_east" || dir == "ne" || dir == "northeast") {
		return point(col + 1, row + odd - 1);
	} else if(dir == "south_west" || dir == "sw" || dir == "southwest") {
		return point(col - 1, row + odd);
	} else if(dir == "south_east" || dir == "se" || dir == "southeast") {
		return point(col + 1, row + odd);
	}
	ASSERT_MSG(false, "Unreognised direction ", dir);
	return point(col, row);
}

hex_tile_services &tile_services()
{
	static hex_tile_services services;
	return services;
}
} // namespace hex
