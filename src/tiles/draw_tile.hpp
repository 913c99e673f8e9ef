#pragma once
// Tile drawing: one placed tile as a textured quad at twice its image size,
// either as four corners in an array the caller keeps (the level fills one
// for all its tiles when it rebuilds its draw layers and draws it through
// index lists) or appended to a blit queue (single tiles, as in previews).
// Also the pixel tests on single tile images that the tile compiler uses.
//
// An image number n names the 16 x 16 cell at ((n mod c) x 16, (n / c) x 16)
// of its texture, c = max(width, height) / 16: the larger side decides the
// cells per row, also for tall images.

#include "core/geometry.hpp"

namespace graphics
{
class texture;
class color;
struct blit_queue;
} // namespace graphics

// One corner of a tile quad; a tile has four, in triangle-strip order:
// top-left, bottom-left, top-right, bottom-right. Laid out as GLshort[2]
// followed by GLfloat[2], so an array of corners feeds the GL vertex and
// texture-coordinate pointers directly (stride sizeof(tile_corner)).
struct tile_corner {
	short vertex[2];
	float uv[2];
};

// Writes the four corners of image tile_num's `area` (image pixels within
// its cell) drawn with its top-left cell corner at level pixel (x, y), and
// returns 4; reverse mirrors the quad horizontally. Writes nothing and
// returns 0 when there is nothing to draw (negative image number, empty or
// negative area, texture smaller than one cell). A corner outside the 16-bit
// vertex range is an assertion: the level would otherwise draw wrapped
// coordinates.
int get_tile_corners(tile_corner *result, const graphics::texture &t, const rect &area, int tile_num, int x, int y,
                     bool reverse);

// The same quad appended to the queue (vertex positions through the draw
// mask, as every queue entry), after pointing the queue at the texture.
void queue_draw_tile(graphics::blit_queue &q, const graphics::texture &t, const rect &area, int tile_num, int x, int y,
                     bool reverse);

// Tests on the cell of image n. Transparency comes from the texture's alpha
// map; colours need the texture's pixels in system memory (kept while levels
// are compiled, or before the first upload): without them the colour tests
// raise an assertion.
bool tile_image_opaque(const graphics::texture &t, int n);
// The bounding box of the cell's visible pixels, relative to the cell;
// empty (0, 0, 0, 0) for a fully transparent cell.
rect tile_image_used_area(const graphics::texture &t, int n);
bool tile_image_uses_alpha(const graphics::texture &t, int n);
// Whether all 256 pixels are opaque and of one colour; col follows the
// pixels as they are read, so on false it holds the one that failed.
bool tile_image_solid_color(const graphics::texture &t, int n, graphics::color &col);
