#pragma once
// What the level needs of a hexagonal layer: a layer of hex cells under a
// zorder that the level reads from its document, builds, draws, edits by
// pixel position and writes back.
//
// The hex maps live in a higher subsystem, so the level sees them through
// this interface and makes them through a factory that subsystem installs
// at start-up. A layer is a hex_map_view, so scripts and the hex functions
// reach it as the same object the level holds.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "functions/hex_services.hpp"
#include "values/variant.hpp"

class hex_layer : public hex::hex_map_view
{
public:
	virtual int zorder() const = 0;
	virtual void set_zorder(int zorder) = 0;
	// In cells, as the layer was read (0 for an empty layer).
	virtual int width() const = 0;
	virtual int height() const = 0;
	// The cells it holds, an empty row counting as one.
	virtual uint64_t cells() const = 0;
	// The layer's document node.
	virtual variant write() const = 0;
	// Applies the hex tile rules to every cell.
	virtual void build() = 0;
	// Puts a cell with the code at the cell holding level pixel (x, y),
	// growing the layer as needed; false only when nothing changed.
	virtual bool set_tile(int x, int y, const std::string &code) = 0;
	// The code of the cell holding level pixel (x, y); empty when the layer
	// has no cell there.
	virtual std::string get_tile_code_from_pixel_pos(int x, int y) const = 0;
	// Draws the cells that may show in the area, in level pixels.
	virtual void draw(const rect &area) const = 0;
};

typedef boost::intrusive_ptr<hex_layer> hex_layer_ptr;

// The pixel step of the level's hex rectangle operations: one cell box.
const int HEX_EDIT_STEP = 72;

// The code of the cells a layer fills the places it grows into with, and
// that a cell whose tile was taken away holds: no type of its own.
const char HEX_FILLER_CODE[] = "Xv";

// Makes a layer from its node, or an empty layer (zorder -1000) for null.
// `cells_before` are the cells of the layers the level read before it: all
// of a level's hex layers together hold no more cells than one may.
typedef std::function<hex_layer_ptr(const variant *node, uint64_t cells_before)> hex_layer_factory;

// Installed once by the hex map subsystem; an empty factory uninstalls.
void set_hex_layer_factory(const hex_layer_factory &factory);
// Fails an assertion when no factory is installed.
hex_layer_ptr make_hex_layer(const variant *node, uint64_t cells_before = 0);
