/*
 * Checks the integer geometry of flat-topped hexagons in boxes of 72 by 72 pixels: from cell to
 * box corner, from pixel to cell, and from a cell to its six neighbours. Fixed tables pin down the
 * edges and negative coordinates, and sweeps over a 20 by 20 map then check that the conversions
 * agree with each other. Columns are 54 pixels apart, so neighbouring boxes overlap and only the
 * hexagon decides which cell owns a pixel.
 */
#include "functions/hex_services.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/asserts.hpp"

using hex::loc_in_dir;
using hex::pixel_to_tile_pos;
using hex::tile_to_pixel_pos;

namespace
{
// Strictly inside the hexagon of the cell whose box starts at corner: the
// top and bottom edges are flat, the left and right corners at mid-height.
bool inside_hexagon(const point &corner, int x, int y)
{
	// Coordinates are doubled because the middle of a 72 pixel box lies at 35.5. At mid-height dy
	// is 1, so x may run from 2 to 69 within the box; in the outermost rows allowed dy is 69 and x
	// runs from 19 to 52.
	const int dx = std::abs(2 * (x - corner.x) - 71), dy = std::abs(2 * (y - corner.y) - 71);
	return dy < 70 && 2 * dx + dy < 142 - 4;
}
} // namespace

TEST(hex_geometry, cell_boxes)
{
	const struct {
		int col, row, x, y;
	} rows[] = {{0, 0, 0, 0}, {1, 0, 54, 36}, {2, 1, 108, 72}, {3, 2, 162, 180}, {-1, 0, -54, 36}, {-2, -1, -108, -72}};
	// x is 54 * col and y is 72 * row, plus 36 for odd columns: cell (3, 2) starts at 162 and 144
	// + 36 = 180. Column -1 counts as odd too.
	for(const auto &r : rows) {
		EXPECT_EQ(tile_to_pixel_pos(r.col, r.row), point(r.x, r.y)) << r.col << "," << r.row;
	}
}

TEST(hex_geometry, pixels_to_cells)
{
	const struct {
		int x, y, col, row;
	} rows[] = {
	    {36, 36, 0, 0},
	    {90, 72, 1, 0},
	    {0, 0, -1, -1},
	    {17, 0, -1, -1},
	    {18, 0, 0, 0},
	    {71, 36, 0, 0},
	    {72, 36, 1, 0},
	    {-1, 36, -1, 0},
	    {36, -1, 0, -1},
	    {-18, -36, -1, -1},
	    // Exact negative multiples of a row or a column pair start their own.
	    {36, -72, 0, -1},
	    {36, -73, 0, -2},
	    {-108 + 36, 36, -2, 0},
	};
	// Divisions must round down, not towards zero: y = -73 belongs to row -2, where rounding
	// towards zero would give -1.
	for(const auto &r : rows) {
		EXPECT_EQ(pixel_to_tile_pos(r.x, r.y), point(r.col, r.row)) << r.x << "," << r.y;
	}
}

TEST(hex_geometry, round_trip_over_a_20_by_20_map)
{
	for(int col = 0; col < 20; ++col) {
		for(int row = 0; row < 20; ++row) {
			const point corner = tile_to_pixel_pos(col, row);
			EXPECT_EQ(pixel_to_tile_pos(corner.x + 36, corner.y + 36), point(col, row));
			for(int y = corner.y; y < corner.y + 72; ++y) {
				for(int x = corner.x; x < corner.x + 72; ++x) {
					// Pixels on an edge are left out, as either neighbour could own them.
					if(inside_hexagon(corner, x, y) && pixel_to_tile_pos(x, y) != point(col, row)) {
						ADD_FAILURE() << "pixel " << x << "," << y << " of cell " << col << "," << row << " maps to "
						              << pixel_to_tile_pos(x, y);
						// Stops at the first wrong pixel, since one misplaced edge would otherwise
						// report thousands.
						return;
					}
				}
			}
		}
	}
	// Every pixel of the map belongs to a cell whose box holds it.
	for(int y = 36; y < 20 * 72; ++y) {
		// Starting y at 36 skips the strip where odd columns still show row -1, and x stops where
		// the box of column 19 begins.
		for(int x = 0; x < 19 * 54; ++x) {
			const point cell = pixel_to_tile_pos(x, y);
			const point corner = tile_to_pixel_pos(cell.x, cell.y);
			if(x < corner.x || x >= corner.x + 72 || y < corner.y || y >= corner.y + 72) {
				ADD_FAILURE() << "pixel " << x << "," << y << " maps to " << cell << " outside its box";
				return;
			}
		}
	}
}

TEST(hex_geometry, neighbours)
{
	// The step from a cell's centre to its neighbour's, in pixels, and the
	// direction leading back.
	const struct {
		const char *names[3];
		int dx, dy;
		const char *back;
	} dirs[] = {
	    {{"north", "n", "n"}, 0, -72, "s"},
	    {{"south", "s", "s"}, 0, 72, "n"},
	    {{"north_west", "nw", "northwest"}, -54, -36, "se"},
	    {{"north_east", "ne", "northeast"}, 54, -36, "sw"},
	    {{"south_west", "sw", "southwest"}, -54, 36, "ne"},
	    {{"south_east", "se", "southeast"}, 54, 36, "nw"},
	};
	for(int col = 0; col < 20; ++col) {
		for(int row = 0; row < 20; ++row) {
			const point here = tile_to_pixel_pos(col, row);
			for(const auto &d : dirs) {
				const point next = loc_in_dir(col, row, d.names[0]);
				for(const char *alias : d.names) {
					EXPECT_EQ(loc_in_dir(col, row, alias), next) << alias;
				}
				const point there = tile_to_pixel_pos(next.x, next.y);
				// The step in pixels is the same for every cell, but the step in cells depends on
				// the column: north-east of (1, 0) is (2, 0), while north-east of (0, 0) is (1,
				// -1).
				EXPECT_EQ(point(there.x - here.x, there.y - here.y), point(d.dx, d.dy)) << d.names[0];
				EXPECT_EQ(loc_in_dir(next.x, next.y, d.back), point(col, row)) << d.names[0];
			}
		}
	}
	EXPECT_EQ(loc_in_dir(0, 0, "se"), point(1, 0));
	EXPECT_EQ(loc_in_dir(1, 0, "ne"), point(2, 0));

	// Makes a failed assertion throw instead of ending the program, so the message can be
	// examined.
	assert_recover_scope recover;
	try {
		loc_in_dir(0, 0, "up");
		FAIL() << "no throw";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("ASSERTION FAILED: Unreognised direction up\n"), std::string::npos) << e.msg;
	}
}
