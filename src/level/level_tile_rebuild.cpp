/*
 * Remakes placed tiles on a worker thread, so that building them from the layers does not hold up
 * the main thread. A request is merged into the pending list, and if no rebuild is marked as in
 * progress the worker starts on a private copy of the layers. The main thread then has to poll for
 * completion, which joins the worker, swaps its tiles in, refreshes the level and starts again if
 * requests came in meanwhile. Pausing uses the same in-progress flag, so requests pile up until
 * resuming.
 */
#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/thread.hpp"
#include "level/level.hpp"
#include "level/level_tile_rebuild.hpp"
#include "tiles/level_object.hpp"
#include "tiles/tile_map.hpp"

namespace
{
// One counter shared by all levels, so a rebuild finished in one level changes the number seen
// through any other.
int &rebuild_state_counter()
{
	static int id = 0;
	return id;
}

// Runs on the worker: reads only its own copy of the layers and writes only
// the record's tiles and complete.
void build_in_background(level_tile_rebuild_info *info, const std::map<int, tile_map> &layers)
{
	info->tiles.clear();
	if(info->rebuilding_layers.empty()) {
		for(const auto &layer : layers) {
			layer.second.build_tiles(&info->tiles, nullptr);
		}
	} else {
		for(int zorder : info->rebuilding_layers) {
			// A zorder whose layer is gone yields no tiles, and completion still erases its old
			// ones.
			const auto layer = layers.find(zorder);
			if(layer != layers.end()) {
				layer->second.build_tiles(&info->tiles, nullptr);
			}
		}
	}
	// Set only after the tiles are all built: whoever sees complete under the mutex may join and
	// take them.
	threading::lock lock(info->mutex);
	info->complete = true;
}
} // namespace

int level::tile_rebuild_state_id()
{
	return rebuild_state_counter();
}

void level::start_rebuild_tiles_in_background(const std::vector<int> &layers)
{
	level_tile_rebuild_info &info = tile_rebuild_.info();
	if(layers.empty()) {
		// Empty means every layer, so it absorbs narrower requests: pending {2, 5} becomes {}.
		info.pending_layers.clear();
	} else if(!(info.rebuild_again && info.pending_layers.empty())) {
		// Skipped when a rebuild of every layer is already queued, since adding {3} to that empty
		// list would narrow it to layer 3.
		info.pending_layers.insert(info.pending_layers.end(), layers.begin(), layers.end());
		// Completion searches this list with binary_search, so it must stay sorted.
		std::sort(info.pending_layers.begin(), info.pending_layers.end());
		info.pending_layers.erase(std::unique(info.pending_layers.begin(), info.pending_layers.end()),
		                          info.pending_layers.end());
	}
	if(info.rebuild_in_progress) {
		info.rebuild_again = true;
		return;
	}
	info.rebuild_in_progress = true;
	info.complete = false;
	info.rebuilding_layers.swap(info.pending_layers);
	info.pending_layers.clear();

	// The copy belongs to the worker; the live layers stay the main thread's.
	auto copy = std::make_shared<const std::map<int, tile_map>>(tile_maps_);
	level_tile_rebuild_info *record = &info;
	info.rebuild_thread.reset(new threading::thread([record, copy]() { build_in_background(record, *copy); }));
}

void level::complete_rebuild_tiles_in_background()
{
	level_tile_rebuild_info &info = tile_rebuild_.info();
	if(!info.rebuild_in_progress || !info.rebuild_thread) {
		return;
	}
	{
		// The scope ends the lock before the join below.
		threading::lock lock(info.mutex);
		if(!info.complete) {
			return;
		}
	}
	const Uint32 start = SDL_GetTicks();
	info.rebuild_thread->join();
	info.rebuild_thread.reset();

	if(info.rebuilding_layers.empty()) {
		tiles_.clear();
	} else {
		const std::vector<int> &done = info.rebuilding_layers;
		tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(),
		                            [&done](const level_tile &t) {
			                            return std::binary_search(done.begin(), done.end(), t.layer_from);
		                            }),
		             tiles_.end());
	}
	tiles_.insert(tiles_.end(), info.tiles.begin(), info.tiles.end());
	info.tiles.clear();
	refresh_tiles();
	std::cerr << "COMPLETE TILE REBUILD: " << (SDL_GetTicks() - start) << "\n";

	// Cleared only after refresh_tiles, so a request made by an object's refresh handler is queued
	// and started below.
	info.rebuild_in_progress = false;
	info.rebuilding_layers.clear();
	if(info.rebuild_again) {
		info.rebuild_again = false;
		// Copied because the call edits pending_layers while reading its argument; merging {2, 5}
		// with itself gives {2, 5} again.
		const std::vector<int> pending = info.pending_layers;
		start_rebuild_tiles_in_background(pending);
	}
	++rebuild_state_counter();
}

void level::pause_background_tile_rebuilds()
{
	tile_rebuild_.info().rebuild_in_progress = true;
}

void level::resume_background_tile_rebuilds()
{
	level_tile_rebuild_info &info = tile_rebuild_.info();
	if(info.rebuild_thread) {
		// The layers may have changed since the worker copied them.
		info.rebuild_again = true;
		return;
	}
	// This start serves every request made while paused.
	info.rebuild_in_progress = false;
	// With nothing pending, the empty list passed below rebuilds every layer.
	info.rebuild_again = false;
	const std::vector<int> pending = info.pending_layers;
	start_rebuild_tiles_in_background(pending);
}
