/*
 * Edits a level's tiles on two levels: the source layers, tile_maps_ and hex_maps_, and the placed
 * tiles in tiles_ that are built from tile_maps_. Painting or clearing a rectangle changes only
 * the source layers, so tiles_ keeps its old content until rebuild_tiles_rect runs over the area.
 * add_tile and remove_tiles_at work on tiles_ directly and leave the layers as they are. Whichever
 * way tiles_ changes, tiles_by_position_ has to be copied and sorted again and the draw cache
 * marked stale, or lookups and drawing would use old tiles.
 */
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "level/hex_layer.hpp"
#include "level/level.hpp"
#include "level/level_solid_map.hpp"
#include "level/rect_cells.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"

namespace
{
// The right and bottom edges are exclusive: a 32 pixel wide tile at x 64 holds 64 to 95. A tile
// without an object counts as one 32x32 cell.
bool tile_holds(const level_tile &t, int x, int y)
{
	const int w = t.object ? t.object->width() : 32, h = t.object ? t.object->height() : 32;
	return x >= t.x && x < t.x + w && y >= t.y && y < t.y + h;
}

// Hands the ids to the cells of the walk, the last id repeating once the list
// runs out; whether any cell changed.
template <typename SetCell>
bool paint_cells(const rect_cells::walk &cells, const std::vector<std::string> &tiles, SetCell set_cell)
{
	// tiles must not be empty, since the first cell reads tiles[0]; both callers return early for
	// an empty list.
	bool changed = false;
	size_t i = 0;
	rect_cells::for_each(cells, [&](int x, int y) {
		// set_cell stands before the || so that it runs for each cell; the other way round,
		// painting would stop at the first change. With ids a, b and four cells, the cells get a,
		// b, b, b.
		changed = set_cell(x, y, tiles[i]) || changed;
		if(i + 1 < tiles.size()) {
			++i;
		}
	});
	return changed;
}
} // namespace

bool level::add_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2, const std::vector<std::string> &tiles)
{
	// Tested before the lookup below, which would otherwise create a layer for a zorder that gets
	// no tiles.
	if(tiles.empty()) {
		return false;
	}
	tile_map &layer = tile_maps_[zorder];
	layer.set_zorder(zorder);
	return paint_cells(rect_cells::square_tiles(x1, y1, x2, y2), tiles,
	                   [&layer](int x, int y, const std::string &tile) { return layer.set_tile(x, y, tile); });
}

void level::add_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string &tile)
{
	add_tile_rect_vector(zorder, x1, y1, x2, y2, std::vector<std::string>(1, tile));
}

void level::clear_tile_rect(int x1, int y1, int x2, int y2)
{
	// Every tile layer, also one made since the last rebuild of the placed
	// tiles; a zorder that only objects use gets no empty layer.
	const std::vector<std::string> empty(1);
	std::vector<int> zorders;
	for(const auto &layer : tile_maps_) {
		if(!editor_view_.hidden_layers.count(layer.first)) {
			zorders.push_back(layer.first);
		}
	}
	// The list passed on holds one id, because an empty list would return without touching a cell.
	// Hidden layers keep their tiles.
	for(int zorder : zorders) {
		add_tile_rect_vector(zorder, x1, y1, x2, y2, empty);
	}
}

bool level::add_hex_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2, const std::vector<std::string> &tiles)
{
	if(tiles.empty()) {
		return false;
	}
	hex_layer_ptr &layer = hex_maps_[zorder];
	// A zorder seen for the first time gives a null pointer here, so the layer is made before its
	// first use.
	if(!layer) {
		layer = make_hex_layer(nullptr);
	}
	layer->set_zorder(zorder);
	return paint_cells(rect_cells::hex_cells(x1, y1, x2, y2), tiles,
	                   [&layer](int x, int y, const std::string &tile) { return layer->set_tile(x, y, tile); });
}

void level::add_hex_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string &tile)
{
	add_hex_tile_rect_vector(zorder, x1, y1, x2, y2, std::vector<std::string>(1, tile));
}

void level::clear_hex_tile_rect(int x1, int y1, int x2, int y2)
{
	// Only layers that exist have cells to clear: making a layer here would
	// write a hex layer of empty cells into the level for every tile zorder.
	const std::vector<std::string> empty(1);
	std::vector<int> zorders;
	for(const auto &h : hex_maps_) {
		if(!editor_view_.hidden_layers.count(h.first)) {
			zorders.push_back(h.first);
		}
	}
	for(int zorder : zorders) {
		add_hex_tile_rect_vector(zorder, x1, y1, x2, y2, empty);
	}
}

void level::rebuild_hex_tile_layer(const std::vector<int> &zorders)
{
	if(zorders.empty()) {
		return;
	}
	// find, unlike [], adds no null entry for a zorder without a hex layer.
	const auto layer = hex_maps_.find(zorders.front());
	if(layer != hex_maps_.end()) {
		layer->second->build();
	}
}

void level::set_tile_layer_speed(int zorder, int x_speed, int y_speed)
{
	tile_map &layer = tile_maps_[zorder];
	layer.set_zorder(zorder);
	layer.set_speed(x_speed, y_speed);
}

void level::get_tile_layers(std::set<int> *all_layers, std::set<int> *hidden_layers) const
{
	// Either pointer may be null. Zorders of placed tiles are added to what all_layers already
	// holds, while hidden_layers is overwritten.
	if(all_layers) {
		for(const level_tile &t : tiles_) {
			all_layers->insert(t.zorder);
		}
	}
	if(hidden_layers) {
		*hidden_layers = editor_view_.hidden_layers;
	}
}

void level::rebuild_tiles_rect(const rect &r)
{
	// While frozen, nothing is rebuilt and the request is not remembered here; the edited layers
	// keep their changes for a later rebuild.
	if(tiles_freeze_count_ > 0) {
		return;
	}
	solidity_.clear_cells_in(r);
	// A tile belongs to r by its top left corner alone, so one that starts left of r and reaches
	// into it is kept.
	const auto inside = [&r](const level_tile &t) {
		return t.x >= r.x() && t.x < r.x2() && t.y >= r.y() && t.y < r.y2();
	};
	// The old tiles must go before the new ones are appended, or the area would hold both.
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(), inside), tiles_.end());
	std::vector<level_tile> built;
	for(const auto &layer : tile_maps_) {
		layer.second.build_tiles(&built, &r);
	}
	for(const level_tile &t : built) {
		// The build covers whole rows and columns; tiles outside r were kept.
		if(!t.object || !inside(t)) {
			continue;
		}
		add_tile_solid(t);
		tiles_.push_back(t);
		layers_.insert(t.zorder);
	}
	// New tiles were appended at the end, which usually breaks the draw order; the sort is skipped
	// when it still holds.
	if(!std::is_sorted(tiles_.begin(), tiles_.end(), tile_draw_order)) {
		std::sort(tiles_.begin(), tiles_.end(), tile_draw_order);
	}
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	draw_cache_.forget();
}

void level::rebuild_tiles_around(int x1, int y1, int x2, int y2)
{
	// Widens the area by 128 pixels, four cells, on each side: x1 100 and x2 200 give x -28 and
	// width 356, which ends at 328.
	rebuild_tiles_rect(rect(x1 - 128, y1 - 128, x2 - x1 + 256, y2 - y1 + 256));
}

void level::flip_tile_variations(int xtile, int ytile, int delta)
{
	for(auto &layer : tile_maps_) {
		std::cerr << "get_variations zorder: " << layer.first << "\n";
		if(layer.second.num_variations_at(xtile, ytile) > 1) {
			layer.second.flip_variation(xtile, ytile, delta);
		}
	}
	// Cell positions become pixels here: cell (3, 2) rebuilds the 32x32 rectangle at (96, 64).
	rebuild_tiles_rect(rect(xtile * 32, ytile * 32, 32, 32));
}

void level::add_tile(const level_tile &t)
{
	// Goes in front of the first tile whose zorder is not lower, which keeps the zorders
	// ascending: adding 3 to 1, 3, 3, 5 puts it at index 1, before its equals.
	const auto at =
	    std::find_if(tiles_.begin(), tiles_.end(), [&t](const level_tile &o) { return o.zorder >= t.zorder; });
	tiles_.insert(at, t);
	add_tile_solid(t);
	layers_.insert(t.zorder);
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	draw_cache_.forget();
}

void level::remove_tiles_at(int x, int y)
{
	tiles_.erase(
	    std::remove_if(tiles_.begin(), tiles_.end(), [x, y](const level_tile &t) { return tile_holds(t, x, y); }),
	    tiles_.end());
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	draw_cache_.forget();
}

const level_tile *level::get_tile_at(int x, int y) const
{
	const auto at =
	    std::find_if(tiles_.begin(), tiles_.end(), [x, y](const level_tile &t) { return tile_holds(t, x, y); });
	// Points into tiles_, so it is valid only until the tiles next change. Where several tiles
	// overlap, the first in tiles_ wins.
	return at == tiles_.end() ? nullptr : &*at;
}

int level::variations(int xtile, int ytile) const
{
	// The first layer with a choice decides; 1 means that no layer has more than one variation at
	// this cell.
	for(const auto &layer : tile_maps_) {
		const int n = layer.second.num_variations_at(xtile, ytile);
		if(n > 1) {
			return n;
		}
	}
	return 1;
}
