#pragma once
// The level's tile draw layers: per zorder one vertex array of all its
// placed tiles with a grid from tile position to quad, so that a frame only
// picks the indexes of the visible cells and draws them in one or two
// indexed calls; plain-colour tiles become merged rectangles instead.
//
// Derived from the level's placed tiles; the level rebuilds them after each
// change of its tiles, palettes or boundaries. Main thread only.

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "tiles/draw_tile.hpp"

struct layer_blit_info {
	// The GL texture of every quad, or -1 when the quads use several.
	long texture_id = -1;
	// Four corners per drawn tile.
	std::vector<tile_corner> blit_vertexes;
	// One GL texture per quad, in quad order.
	std::vector<unsigned int> vertex_textures;
	// The smallest tile position; -1 while no tile was seen.
	int xbase = -1, ybase = -1;
	// [row][column] from (xbase, ybase) in 32-pixel cells: the quad's first
	// vertex, positive for an opaque tile, zero or negated for a blended
	// one; NO_TILE where there is none.
	std::vector<std::vector<int>> vertex_index;
	// The triangle indexes of the view in draw_area (6 per tile); kept while
	// the view stays inside the same tile rectangle.
	mutable std::vector<uint32_t> opaque_indexes, translucent_indexes;
	mutable rect draw_area;
	mutable bool draw_area_set = false;

	static constexpr int NO_TILE = INT_MAX;
};

struct solid_color_rect {
	graphics::color colour;
	rect area;
	int zorder;
};

// A level's draw layers by zorder and its merged plain-colour rectangles,
// rebuilt by its next draw once they are stale (level/level_draw.cpp).
struct tile_draw_cache {
	std::map<int, layer_blit_info> blit;
	std::vector<solid_color_rect> solid_color_rects;
	// Set by each tile refresh; the next draw rebuilds the draw layers.
	bool stale = true;
	void forget() { stale = true; }
};
