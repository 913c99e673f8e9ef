#pragma once
// hex_map: one hexagonal layer of a level, rows of hex cells.
//
// Cells are flat-topped hexagons in 72 x 72 pixel boxes, columns 54 pixels
// apart, odd columns 36 pixels lower (the geometry of functions/
// hex_services). The cell at position c of row r has the absolute cell
// coordinates (x_ + c, y_ + r); rows may differ in length and may be empty,
// and no cell pointer is ever null. Placing a tile outside the map grows it,
// filling the new places with "Xv" cells.
//
// The document node: {x, y, zorder, tiles}, "tiles" a text of one line per
// row and one comma-separated code per cell. An empty row is an empty line,
// so that a map grown downwards from its first row reads back in place.

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "hex/hex_object.hpp"
#include "level/hex_layer.hpp"
#include "values/variant.hpp"

namespace hex
{
class hex_map;
typedef boost::intrusive_ptr<hex_map> hex_map_ptr;

class hex_map : public hex_layer
{
public:
	// An empty map at zorder -1000.
	hex_map();
	// `cells_before`: the cells of the level's hex maps read before this one,
	// which count against the same bound.
	explicit hex_map(const variant &node, uint64_t cells_before = 0);
	~hex_map() override;

	variant write() const override;
	std::string make_tile_string() const;

	static point tile_to_pixel_pos(int x, int y);
	static point pixel_to_tile_pos(int x, int y);
	static point loc_in_dir(int x, int y, direction d);
	static point loc_in_dir(int x, int y, const std::string &name);
	// False for a name that is no direction (names are case-sensitive).
	static bool parse_direction(const std::string &name, direction *d);

	// The cell at absolute cell coordinates, or null.
	hex_object_ptr get_tile_at(int x, int y) const;
	// The cell holding the pixel, as an object value; null when none.
	variant get_tile_from_pixel_pos(int x, int y) const override;
	std::string get_tile_code_from_pixel_pos(int x, int y) const override;
	hex_object_ptr get_hex_tile(direction d, int x, int y) const;

	bool set_tile(int x, int y, const std::string &code) override;
	// Clears every cell's overlays, then runs every rule of the rules file,
	// in its order, over every cell.
	void build() override;
	// The cells that may show in the area (level pixels), row by row from
	// the top, each row from the left.
	void draw(const rect &area) const override;

	int zorder() const override { return zorder_; }
	void set_zorder(int zorder) override { zorder_ = zorder; }
	int width() const override { return width_; }
	int height() const override { return height_; }
	uint64_t cells() const override;
	int x() const { return x_; }
	int y() const { return y_; }
	const std::vector<std::vector<hex_object_ptr>> &tiles() const { return tiles_; }

	variant get_value(const std::string &key) const override;
	// Nothing of a map is writable.
	void set_value(const std::string &, const variant &) override {}

private:
	// Whether a tile may go at cell (c, r): inside the coordinate bound, and
	// the grown map within the layer cell bound. Says why not.
	bool can_grow_to(int c, int r) const;
	void report_unknown_codes() const;

	std::vector<std::vector<hex_object_ptr>> tiles_;
	int width_ = 0, height_ = 0;
	int x_ = 0, y_ = 0;
	int zorder_ = -1000;
	// " at FILE line L (column C)" of the map's node, for messages; empty
	// for a map made otherwise.
	std::string source_;
};
} // namespace hex
