#pragma once
// Packing image areas onto square sheets of SHEET_SIZE pixels, as the object
// compiler lays out the compiled animation sheets.
//
// Areas go on in placement_order: those with semi-transparent pixels first
// (they share sheets with each other), each group by falling height. Each is
// put at the top-left corner of the free rectangle that wastes least
// (free area minus the area's own; the earlier free rectangle on a tie),
// which is then cut guillotine-fashion into the strip below (the whole free
// width) and the strip to the right (only the area's height). When nothing
// is free enough a new sheet is opened.

#include <cstddef>
#include <vector>

#include "core/geometry.hpp"

namespace sheet_packer
{
constexpr int SHEET_SIZE = 1024;

struct area_request {
	int width = 0, height = 0;
	bool translucent = false;
};

struct placement {
	// The sheet's index, from 0.
	int sheet = -1;
	rect area;
};

// Indices into `areas` in the order they are placed; equal areas keep their
// order.
std::vector<size_t> placement_order(const std::vector<area_request> &areas);

// Places every area in `order` (indices into `areas`, each at most
// SHEET_SIZE wide and high; a larger one fails an assertion). The result is
// indexed like `areas`; *sheets receives the number of sheets used, at least
// one.
std::vector<placement> pack(const std::vector<area_request> &areas, const std::vector<size_t> &order, int *sheets);

// A pair of placements (*first placed before *second in index order) that
// share pixels of one sheet; false when none do. Time grows with the sheets' pixels, not with
// the square of the number of areas.
bool find_overlap(const std::vector<placement> &placements, int sheets, size_t *first, size_t *second);
} // namespace sheet_packer
