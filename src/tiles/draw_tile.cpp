/*
 * Maps an image number to a 16 x 16 texture cell and draws the cell, or a part of it, as a quad at
 * twice its size. The corner-array path and the blit-queue path both get their geometry from one
 * quad builder and differ in texel insets and in how they hand over the result. The pixel tests
 * locate their cell by the same column arithmetic and scan it row by row. The level_object methods
 * at the end feed these functions the definition's texture, draw area and image list, picking the
 * image from the tile's position.
 */
#include "tiles/draw_tile.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "tiles/level_object.hpp"
#include "tiles/multi_tile_pattern.hpp"

// Corners reach GL as raw memory, so a platform with other type sizes has to fail the build here.
static_assert(sizeof(short) == sizeof(GLshort) && sizeof(float) == sizeof(GLfloat),
              "tile_corner must match the GL vertex and texture-coordinate types");

namespace
{
// Edges in level pixels with the texture coordinate belonging to each edge; a mirrored quad swaps
// u_left and u_right but keeps left below right.
struct tile_quad {
	int left, top, right, bottom;
	float u_left, u_right, v_top, v_bottom;
};

// Tests lower limits only: a cell number or an area reaching past the texture still passes.
bool drawable(const rect &area, int tile_num)
{
	return tile_num >= 0 && area.w() > 0 && area.h() > 0 && area.x() >= 0 && area.y() >= 0;
}

int cells_per_row(const graphics::texture &t)
{
	// Gives 0 when both sides are under 16 pixels, so callers must test the result before dividing
	// by it.
	return std::max(t.width(), t.height()) / BaseTileSize;
}

// Call only when the texture holds at least one cell. The texture
// coordinates come inset by `inset_start` and `inset_end` texels so that
// filtering never reaches a neighbouring cell.
tile_quad make_quad(const graphics::texture &t, const rect &area, int tile_num, int x, int y, bool reverse,
                    float inset_start, float inset_end)
{
	const int c = cells_per_row(t);
	const float w = float(t.width()), h = float(t.height());
	// In a 128 x 128 texture c is 8, so tile 10 is column 2, row 1, and its cell starts at texel
	// (32, 16).
	const int x0 = area.x() + (tile_num % c) * BaseTileSize;
	const int y0 = area.y() + (tile_num / c) * BaseTileSize;
	tile_quad q;
	q.u_left = t.translate_coord_x((float(x0) + inset_start) / w);
	q.u_right = t.translate_coord_x((float(x0 + area.w()) - inset_end) / w);
	q.v_top = t.translate_coord_y((float(y0) + inset_start) / h);
	q.v_bottom = t.translate_coord_y((float(y0 + area.h()) - inset_end) / h);
	int xoff = 2 * area.x();
	// Mirroring also moves a partial area to the other side of the 32-pixel tile: x 2 and width 10
	// cover 4 to 24 plainly, but 8 to 28 reversed.
	if(reverse) {
		xoff = 2 * (BaseTileSize - area.x() - area.w());
		std::swap(q.u_left, q.u_right);
	}
	q.left = x + xoff;
	q.top = y + 2 * area.y();
	q.right = q.left + 2 * area.w();
	q.bottom = q.top + 2 * area.h();
	return q;
}

bool in_vertex_range(int v)
{
	return v >= SHRT_MIN && v <= SHRT_MAX;
}

void set_corner(tile_corner &c, int x, int y, float u, float v)
{
	c.vertex[0] = short(x);
	c.vertex[1] = short(y);
	c.uv[0] = u;
	c.uv[1] = v;
}

// The cell's top-left pixel in the texture.
point cell_origin(const graphics::texture &t, int n)
{
	const int c = cells_per_row(t);
	// Without a whole cell there are no columns, and the modulo below would divide by zero.
	if(c <= 0) {
		return point(0, 0);
	}
	return point((n % c) * BaseTileSize, (n / c) * BaseTileSize);
}

const unsigned char *pixel(const graphics::texture &t, const point &origin, int x, int y)
{
	const unsigned char *p = t.color_at(origin.x + x, origin.y + y);
	ASSERT_MSG(p != nullptr, "COULD NOT FIND COLOR IN TEXTURE");
	return p;
}

// The variation a tile at level pixel (x, y) draws: a fixed pattern over
// the grid that repeats every 256 tiles in each direction.
int variation_at(const std::vector<int> &tiles, int x, int y)
{
	const int qx = x / 32, qy = y / 32;
	// The mask keeps the table index within 0..255 for negative positions too: x = -32 gives -1,
	// which becomes 255. The list must not be empty; read_tile_numbers ensures that by adding cell
	// 0.
	const int noise = tile_noise_y[qy & 255] + tile_noise_x[qx & 255];
	return tiles[size_t(noise) % tiles.size()];
}
} // namespace

int get_tile_corners(tile_corner *result, const graphics::texture &t, const rect &area, int tile_num, int x, int y,
                     bool reverse)
{
	// Has to come before make_quad, which divides by the cells per row.
	if(!drawable(area, tile_num) || cells_per_row(t) < 1) {
		return 0;
	}
	const tile_quad q = make_quad(t, area, tile_num, x, y, reverse, 0.1f, 0.1f);
	// Checked while the edges are still ints, since set_corner narrows them to short.
	ASSERT_MSG(in_vertex_range(q.left) && in_vertex_range(q.right) && in_vertex_range(q.top) &&
	               in_vertex_range(q.bottom),
	           "TILE AT (", x, ", ", y, ") LIES OUTSIDE THE 16-BIT VERTEX RANGE");
	set_corner(result[0], q.left, q.top, q.u_left, q.v_top);
	set_corner(result[1], q.left, q.bottom, q.u_left, q.v_bottom);
	set_corner(result[2], q.right, q.top, q.u_right, q.v_top);
	set_corner(result[3], q.right, q.bottom, q.u_right, q.v_bottom);
	return 4;
}

void queue_draw_tile(graphics::blit_queue &q, const graphics::texture &t, const rect &area, int tile_num, int x, int y,
                     bool reverse)
{
	if(!drawable(area, tile_num)) {
		return;
	}
	// The queue changes texture even if the next test then adds no corners; an undrawable tile
	// leaves it untouched.
	q.texture = t.get_id();
	if(cells_per_row(t) < 1) {
		return;
	}
	// Only the far edges are inset here, so the texture coordinates differ slightly from those of
	// get_tile_corners.
	const tile_quad quad = make_quad(t, area, tile_num, x, y, reverse, 0.0f, 0.01f);
	q.add(short(quad.left), short(quad.top), quad.u_left, quad.v_top);
	q.add(short(quad.left), short(quad.bottom), quad.u_left, quad.v_bottom);
	q.add(short(quad.right), short(quad.top), quad.u_right, quad.v_top);
	q.add(short(quad.right), short(quad.bottom), quad.u_right, quad.v_bottom);
}

bool tile_image_opaque(const graphics::texture &t, int n)
{
	const point o = cell_origin(t, n);
	for(int y = 0; y != BaseTileSize; ++y) {
		for(int x = 0; x != BaseTileSize; ++x) {
			if(t.is_alpha(o.x + x, o.y + y)) {
				return false;
			}
		}
	}
	return true;
}

rect tile_image_used_area(const graphics::texture &t, int n)
{
	const point o = cell_origin(t, n);
	// The box starts inside out, so a cell without visible pixels fails the test after the loops.
	// Right and bottom are one past the last pixel: a lone pixel at (3, 5) gives rect(3, 5, 1, 1).
	int left = BaseTileSize, top = BaseTileSize, right = 0, bottom = 0;
	for(int y = 0; y != BaseTileSize; ++y) {
		for(int x = 0; x != BaseTileSize; ++x) {
			if(!t.is_alpha(o.x + x, o.y + y)) {
				left = std::min(left, x);
				right = std::max(right, x + 1);
				top = std::min(top, y);
				bottom = std::max(bottom, y + 1);
			}
		}
	}
	if(left < right && top < bottom) {
		return rect(left, top, right - left, bottom - top);
	}
	return rect(0, 0, 0, 0);
}

bool tile_image_uses_alpha(const graphics::texture &t, int n)
{
	const point o = cell_origin(t, n);
	for(int y = 0; y != BaseTileSize; ++y) {
		for(int x = 0; x != BaseTileSize; ++x) {
			const unsigned char alpha = pixel(t, o, x, y)[3];
			// Only partial transparency counts: a cell holding just 0 and 255 gives false, while a
			// single 128 gives true.
			if(alpha != 0 && alpha != 255) {
				return true;
			}
		}
	}
	return false;
}

bool tile_image_solid_color(const graphics::texture &t, int n, graphics::color &col)
{
	const point o = cell_origin(t, n);
	const unsigned char *previous = nullptr;
	for(int y = 0; y != BaseTileSize; ++y) {
		for(int x = 0; x != BaseTileSize; ++x) {
			const unsigned char *p = pixel(t, o, x, y);
			col = graphics::color(p[0], p[1], p[2], p[3]);
			// The first pixel has no predecessor and is tested for alpha alone; comparing
			// neighbours is enough, as equality carries along the whole chain.
			if(p[3] != 255 || (previous && !std::equal(p, p + 4, previous))) {
				return false;
			}
			previous = p;
		}
	}
	return true;
}

int level_object::image_at(int x, int y) const
{
	return variation_at(tiles_, x, y);
}

int level_object::calculate_tile_corners(tile_corner *result, const level_tile &t) const
{
	// The corners are computed from the present texture and draw area, so an array filled earlier
	// does not follow a later set_palette or calculate_draw_area.
	return get_tile_corners(result, texture_, draw_area_, image_at(t.x, t.y), t.x, t.y, t.face_right);
}

void level_object::queue_draw(graphics::blit_queue &q, const level_tile &t) const
{
	queue_draw_tile(q, texture_, draw_area_, image_at(t.x, t.y), t.x, t.y, t.face_right);
}

bool level_object::all_images_opaque() const
{
	return std::all_of(tiles_.begin(), tiles_.end(), [this](int n) { return tile_image_opaque(texture_, n); });
}

bool level_object::any_image_uses_alpha() const
{
	return std::any_of(tiles_.begin(), tiles_.end(), [this](int n) { return tile_image_uses_alpha(texture_, n); });
}

bool level_object::all_images_solid_color(graphics::color &col) const
{
	return std::all_of(tiles_.begin(), tiles_.end(),
	                   [this, &col](int n) { return tile_image_solid_color(texture_, n, col); });
}

bool level_object::calculate_draw_area()
{
	// Cleared first because the whole cell set at construction would otherwise keep the union at
	// full size; a "draw_area" read from the node is replaced as well.
	draw_area_ = rect(0, 0, 0, 0);
	for(int n : tiles_) {
		draw_area_ = rect_union(draw_area_, tile_image_used_area(texture_, n));
	}
	return !(draw_area_ == rect(0, 0, 16, 16));
}
