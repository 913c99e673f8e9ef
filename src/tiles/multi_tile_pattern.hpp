#pragma once
// Multi-tile patterns: a rectangle of cells, each a regular expression over
// layer cell texts with the tiles it places, put down as one block wherever
// a layer's cells fit. Whether a fitting place is used, and which of the
// alternatives it gets, come from the fixed position noise tables, so a
// layer builds the same tiles every time.
//
// Patterns come from the "multi_tile_pattern" lists of the pattern files and
// live in one global list until tile_map::init empties it. The list is a
// deque: appending never moves an element, so layers keep plain pointers to
// them. Hold pattern_state_mutex() while using the list.

#include <boost/shared_ptr.hpp>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "tiles/level_object.hpp"
#include "tiles/tile_pattern.hpp"
#include "values/variant.hpp"

// Position noise, 256 values in 0..99 each, indexed by the low 8 bits of a
// column, row or zorder. Tile drawing picks image variations with them too.
extern const int tile_noise_x[256];
extern const int tile_noise_y[256];

struct mtp_tile {
	// Null when the name has no definition: the cell places nothing for it.
	level_object_ptr object;
	// INT_MIN: the layer's own zorder.
	int zorder = INT_MIN;
};

struct mtp_cell {
	regex_handle regex;
	std::vector<mtp_tile> tiles;
};

struct mtp_check {
	int x, y;
	// Cells directly left of this one, in the same row, with the same
	// expression: when this cell fails, so do the next skip positions.
	int skip;
};

class multi_tile_pattern
{
public:
	multi_tile_pattern(variant node, const std::string &default_tile_id);

	// Appends every pattern of the document's "multi_tile_pattern" list.
	static void load(const variant &file_doc, const std::string &tile_id);
	static std::deque<multi_tile_pattern> &get_all();
	static void clear_all();

	const mtp_cell &cell_at(int x, int y) const { return tiles_[x + y * width_]; }
	int width() const { return width_; }
	int height() const { return height_; }
	int chance() const { return chance_; }
	const std::string &id() const { return id_; }
	const std::vector<mtp_check> &check_order() const { return check_order_; }
	const std::vector<boost::shared_ptr<multi_tile_pattern>> &alternatives() const { return alternatives_; }

	// Itself, or one of its alternatives, by seed.
	const multi_tile_pattern &choose_variant(unsigned seed) const;

private:
	std::string default_tile_id_;
	std::string id_;
	std::vector<mtp_cell> tiles_;
	std::vector<boost::shared_ptr<multi_tile_pattern>> alternatives_;
	std::vector<mtp_check> check_order_;
	int width_;
	int height_;
	int chance_;
};
