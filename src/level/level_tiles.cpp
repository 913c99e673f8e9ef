// The level's placed tiles: their lookups by position and rectangle, and
// the rebuild and refresh that remake them (and the solidity) from the
// layers.

#include "level/level.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "level/hex_layer.hpp"
#include "level/level_solid_map.hpp"
#include "level/rect_cells.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"

// Gives the tiles placed at the cell that holds the pixel, as an empty range if there are none.
// The iterators point into the position index, so they last only until it is next remade.
std::pair<level::tile_iterator, level::tile_iterator> level::tiles_at(int x, int y) const
{
	// Only a differing size marks the index as stale here. A rebuild that ends with the same
	// number of tiles is covered because refresh_tiles remakes the index itself.
	if(tiles_by_position_.size() != tiles_.size()) {
		tiles_by_position_ = tiles_;
		std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	}
	level_tile key;
	key.x = level_solid_map::round_down_to_cell(x);
	key.y = level_solid_map::round_down_to_cell(y);
	return std::equal_range(tiles_by_position_.cbegin(), tiles_by_position_.cend(), key, tile_position_order);
}

// Appends to tiles without clearing it: one entry for each cell visited, or a single empty string
// if the layer does not exist, whatever the size of the rectangle.
void level::get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const
{
	const auto layer = tile_maps_.find(zorder);
	if(layer == tile_maps_.end()) {
		tiles.push_back(std::string());
		return;
	}
	rect_cells::for_each(rect_cells::square_tiles(x1, y1, x2, y2), [&](int x, int y) {
		const char *id = layer->second.get_tile_from_pixel_pos(x, y);
		// A cell without a tile still gets an entry, so that positions in the list keep matching
		// cells.
		tiles.push_back(id ? id : "");
	});
}

void level::get_hex_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string> &tiles) const
{
	const auto layer = hex_maps_.find(zorder);
	if(layer == hex_maps_.end()) {
		tiles.push_back(std::string());
		return;
	}
	rect_cells::for_each(rect_cells::hex_cells(x1, y1, x2, y2),
	                     [&](int x, int y) { tiles.push_back(layer->second->get_tile_code_from_pixel_pos(x, y)); });
}

void level::get_all_hex_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const
{
	// Only hex layers can give codes, whether or not tiles use their zorder.
	for(const auto &layer : hex_maps_) {
		if(editor_view_.hidden_layers.count(layer.first)) {
			continue;
		}
		std::vector<std::string> codes;
		get_hex_tile_rect(layer.first, x1, y1, x2, y2, codes);
		// A layer with no code in the rectangle gets no entry, while one with a single code keeps
		// its blanks too.
		if(std::any_of(codes.begin(), codes.end(), [](const std::string &code) { return !code.empty(); })) {
			tiles[layer.first].swap(codes);
		}
	}
}

void level::get_all_tile_rect(int x1, int y1, int x2, int y2, std::map<int, std::vector<std::string>> &tiles) const
{
	// The tile layers themselves: a layer made since the last rebuild of the
	// placed tiles has no zorder among the layers in use yet.
	for(const auto &layer : tile_maps_) {
		const int zorder = layer.first;
		if(editor_view_.hidden_layers.count(zorder)) {
			continue;
		}
		std::vector<std::string> ids;
		get_tile_rect(zorder, x1, y1, x2, y2, ids);
		// For example, {"", "a", ""} is stored whole, and {"", ""} adds no key.
		if(std::any_of(ids.begin(), ids.end(), [](const std::string &id) { return !id.empty(); })) {
			tiles[zorder].swap(ids);
		}
	}
}

void level::rebuild_tiles()
{
	// The request is dropped without a record; the rebuild at the last unfreeze makes up for it.
	if(tiles_freeze_count_ > 0) {
		return;
	}
	tiles_.clear();
	for(const auto &layer : tile_maps_) {
		layer.second.build_tiles(&tiles_, nullptr);
	}
	refresh_tiles();
}

// Freezes nest: after two of them, the first release takes the count from 2 to 1 and does nothing,
// and the second reaches 0 and rebuilds. The count must drop before the call, as rebuild_tiles
// returns early while it is positive.
void level::freeze_rebuild_tiles(bool freeze)
{
	if(freeze) {
		++tiles_freeze_count_;
		return;
	}
	ASSERT_MSG(tiles_freeze_count_ > 0, "freeze_rebuild_tiles(false) without a freeze in level ", id_);
	if(--tiles_freeze_count_ == 0) {
		rebuild_tiles();
	}
}

void level::sort_tiles()
{
	// std::sort may reorder tiles that compare equal, so a list already in order is left
	// untouched.
	if(!std::is_sorted(tiles_.begin(), tiles_.end(), tile_draw_order)) {
		std::sort(tiles_.begin(), tiles_.end(), tile_draw_order);
	}
}

// Brings everything derived from tiles_ up to date, and must follow any change to its contents.
// Objects are told last, so their handlers find the solidity, draw order and position index
// finished.
void level::refresh_tiles()
{
	const Uint32 start = SDL_GetTicks();
	std::cerr << "adding solids..." << (SDL_GetTicks() - start) << "\n";
	// Starting from empty grids keeps removed tiles from leaving solid cells behind.
	solidity_.clear();
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(), [](const level_tile &t) { return !t.object; }),
	             tiles_.end());
	for(const level_tile &t : tiles_) {
		add_tile_solid(t);
		// Zorders are only added here, so one whose tiles are all gone stays in the set.
		layers_.insert(t.zorder);
	}
	// Objects must not fall through ground that did not come from tiles.
	solidity_.add_extras();
	add_sub_level_solidity();
	std::cerr << "sorting..." << (SDL_GetTicks() - start) << "\n";
	sort_tiles();
	draw_cache_.forget();
	tiles_by_position_ = tiles_;
	std::sort(tiles_by_position_.begin(), tiles_by_position_.end(), tile_position_order);
	std::cerr << "done..." << (SDL_GetTicks() - start) << "\n";
	// Handlers may add or remove objects, which would upset a loop over chars_ itself. The copy
	// also keeps each object alive until its turn, so one removed by an earlier handler still gets
	// the event.
	const std::vector<entity_ptr> chars = chars_;
	for(const entity_ptr &e : chars) {
		e->handle_event("level_tiles_refreshed");
	}
}
