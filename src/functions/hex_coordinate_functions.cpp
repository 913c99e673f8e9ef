/*
 * Converts between pixels and hex cells, steps across the grid and looks tiles up for scripts. The
 * functions evaluate their arguments to integers or text, leave the grid arithmetic to the hex
 * namespace and hand points back as two-element lists through point_value. Named and random tiles
 * come from the two hooks in hex::tile_services(), which are tested before use because they stay
 * empty until the hex maps are installed.
 */
#include "functions/hex_coordinate_functions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <streambuf>
#include <string>

#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/hex_services.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
namespace
{
// Half the side of a cell's 72-pixel box. It leads from the box's corner to its centre and is also
// the distance from the centre to each outline corner.
const int HALF_CELL = 36;
// pi / 3 as a float, widened.
const double CORNER_STEP = 1.0471975803375244;

variant point_value(const point &p)
{
	std::vector<variant> xy{variant(p.x), variant(p.y)};
	return variant(&xy);
}

// Cell (1, 0) has its box at (54, 36), as odd columns sit 36 pixels lower, so its centre is (90,
// 72).
point centre_of(int col, int row)
{
	const point corner = hex::tile_to_pixel_pos(col, row);
	return point(corner.x + HALF_CELL, corner.y + HALF_CELL);
}

int int_argument(const function_expression &f, const formula_callable &variables, size_t i)
{
	return f.args()[i]->evaluate(variables).as_int();
}

// [column, row] of the cell holding the pixel given as the first two arguments.
variant cell_of_pixel_arguments(const function_expression &f, const formula_callable &variables)
{
	// x is read in a statement of its own, which fixes the order: the first argument is evaluated
	// before the second. Pixel (90, 72) gives [1, 0].
	const int x = int_argument(f, variables, 0);
	return point_value(hex::pixel_to_tile_pos(x, int_argument(f, variables, 1)));
}

variant hex_get_tile_at_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	// A value that is no object and an object of another kind both end as a null pointer, so one
	// assertion covers them. It fails before the coordinates are evaluated.
	const auto *map = value.is_callable() ? dynamic_cast<const hex::hex_map_view *>(value.as_callable()) : nullptr;
	ASSERT_MSG(map != nullptr, "hexmap not of the correct type.");
	const int x = int_argument(f, variables, 1);
	const int y = int_argument(f, variables, 2);
	return map->get_tile_from_pixel_pos(x, y);
}

variant pixel_to_tile_coords_function(const function_expression &f, const formula_callable &variables)
{
	if(f.args().size() == 2) {
		return cell_of_pixel_arguments(f, variables);
	}
	const variant xy = f.args()[0]->evaluate(variables);
	// The length is checked here because both elements are indexed below.
	ASSERT_MSG(xy.is_list() && xy.num_elements() == 2, "Single argument must be a list of two elements");
	return point_value(hex::pixel_to_tile_pos(xy[0].as_int(), xy[1].as_int()));
}

variant hex_pixel_coords_function(const function_expression &f, const formula_callable &variables)
{
	return cell_of_pixel_arguments(f, variables);
}

variant tile_to_pixel_coords_function(const function_expression &f, const formula_callable &variables)
{
	const int col = int_argument(f, variables, 0);
	const int row = int_argument(f, variables, 1);
	if(f.args().size() == 3) {
		const variant mode_value = f.args()[2]->evaluate(variables);
		const std::string &mode = mode_value.as_string();
		// The result is [x, y, width, height] from the box's top-left corner, not its centre: cell
		// (1, 0) gives [54, 36, 72, 72].
		if(mode == "bounding" || mode == "rect") {
			const point corner = hex::tile_to_pixel_pos(col, row);
			std::vector<variant> box{variant(corner.x), variant(corner.y), variant(2 * HALF_CELL),
			                         variant(2 * HALF_CELL)};
			return variant(&box);
		} else if(mode == "hex") {
			std::vector<variant> outline;
			// The outline is one flat list of twelve numbers, x and y alternating.
			for(decimal d : hex_cell_outline(col, row)) {
				outline.push_back(variant(d));
			}
			return variant(&outline);
		}
	}
	// Reached without a third argument and also with any mode not matched above, so an unknown
	// mode gives the centre rather than an error.
	return point_value(centre_of(col, row));
}

variant hex_location_function(const function_expression &f, const formula_callable &variables)
{
	point cell(int_argument(f, variables, 0), int_argument(f, variables, 1));
	const variant dir = f.args()[2]->evaluate(variables);
	if(dir.is_string()) {
		cell = hex::loc_in_dir(cell.x, cell.y, dir.as_string());
	} else if(dir.is_list()) {
		// Each step starts from the cell the last one reached, and the column's parity decides the
		// row change. From (0, 0), "ne" leads to (1, -1) and "se" from there to (2, 0). An empty
		// list, or a direction that is neither text nor list, leaves the start cell.
		for(const variant &step : dir.as_list()) {
			count_evaluation_work(1);
			cell = hex::loc_in_dir(cell.x, cell.y, step.as_string());
		}
	}
	return point_value(cell);
}

variant tile_value(const hex::const_hex_tile_view_ptr &tile)
{
	return variant(tile.get());
}

variant hex_get_tile_function(const function_expression &f, const formula_callable &variables)
{
	const variant name = f.args()[0]->evaluate(variables);
	const auto &lookup = hex::tile_services().get_hex_tile;
	const std::string &text = name.as_string();
	// Calling an empty std::function would throw, so without a hook the answer is null.
	return lookup ? tile_value(lookup(text)) : variant();
}

variant hex_get_random_tile_function(const function_expression &f, const formula_callable &variables)
{
	// Each evaluation draws anew; a value folded at parse time would not.
	fail_if_static_context();
	const variant expression = f.args()[0]->evaluate(variables);
	const boost::regex pattern(expression.as_string());
	const auto &list_tiles = hex::tile_services().editor_tiles;
	const std::vector<hex::const_hex_tile_view_ptr> tiles =
	    list_tiles ? list_tiles() : std::vector<hex::const_hex_tile_view_ptr>();
	std::vector<hex::const_hex_tile_view_ptr> candidates;
	for(const auto &tile : tiles) {
		// regex_match demands that the pattern cover the whole type text: "gra" does not pick
		// "grass", while "gra.*" does.
		if(boost::regex_match(tile->editor_type(), pattern)) {
			candidates.push_back(tile);
		}
	}
	// With no match the answer is null even when a count was given, and the count is not
	// evaluated. Returning here also keeps the modulus in pick from being zero.
	if(candidates.empty()) {
		return variant();
	}
	auto pick = [&]() { return tile_value(candidates[size_t(std::rand()) % candidates.size()]); };
	if(f.args().size() == 1) {
		return pick();
	}
	std::vector<variant> picks;
	// Picks are independent, so a tile may come up more than once. A count of 1 gives a list of
	// one, unlike a call without a count, and zero or less gives an empty list.
	for(int n = int_argument(f, variables, 1); n > 0; --n) {
		count_evaluation_work(1);
		picks.push_back(pick());
	}
	return variant(&picks);
}
} // namespace

std::vector<decimal> hex_cell_outline(int col, int row)
{
	const point centre = centre_of(col, row);
	std::vector<decimal> outline;
	// Angles run from straight down, since y grows downwards: sine moves x and cosine moves y. For
	// cell (0, 0) with centre (36, 36), i = 0 gives (36, 72) and i = 1 about (67.18, 54).
	for(int i = 0; i < 6; ++i) {
		const double angle = i * CORNER_STEP;
		outline.push_back(decimal(centre.x + HALF_CELL * std::sin(angle)));
		outline.push_back(decimal(centre.y + HALF_CELL * std::cos(angle)));
	}
	return outline;
}

// An optional argument shows as a maximum above the minimum; the functions with one test
// args().size() before reading it.
const function_table_entry hex_coordinate_table[] = {
    {"hex_get_tile_at", 3, 3, plain_function<hex_get_tile_at_function>,
     "hex_get_tile_at(hexmap, x, y) -> hex_tile object: Finds the hex tile at the given level "
     "co-ordinates"},
    {"pixel_to_tile_coords", 1, 2, plain_function<pixel_to_tile_coords_function>,
     "pixel_to_tile_coords(args) -> [x,y]: Gets the tile at the pixel position given in the "
     "arguments. The positioncan either be a single list of two values suck as [x,y] or two seperate "
     "x,y co-ordinates."},
    {"tile_to_pixel_coords", 2, 3, plain_function<tile_to_pixel_coords_function>,
     "tile_to_pixel_coords(x, y, (opt)string) -> [x,y]: Gets the center pixel co-ordinates of a "
     "given tile co-ordinate.string can be effect the co-ordinates returned. \"bounding\" -> "
     "[x,y,w,h] Bounding rect of the tile. \"center\" -> [x,y] center co-ordinates of the "
     "tile(default)\"hex\" -> [[x0,y0],[x1,y1],[x2,y2],[x3,y3],[x4,y4],[x5,y5]] Co-ordinates of "
     "points around outside of the tile."},
    {"hex_pixel_coords", 2, 2, plain_function<hex_pixel_coords_function>,
     "hex_pixel_coords(x,y) -> [x,y]: Converts a pair of pixel co-ordinates to the corresponding "
     "tile co-ordinate."},
    {"hex_location", 3, 3, plain_function<hex_location_function>,
     "hex_location(x,y,string dir) -> [x,y]: calculates the co-ordinates of the tile in the given "
     "direction."},
    {"hex_get_tile", 1, 1, plain_function<hex_get_tile_function>,
     "hex_get_tile(string) -> hex_tile object: Returns a hex tile object with the given name."},
    {"hex_get_random_tile", 1, 2, plain_function<hex_get_random_tile_function>,
     "hex_get_random_tile(regex, (opt)count) -> hex_tile object(s): Generates either a single random "
     "tile or an array of count random tiles, picked from the given regular expression"},
};
const int hex_coordinate_registered = register_function_table("core", hex_coordinate_table);
} // namespace game_logic
