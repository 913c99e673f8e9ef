#pragma once
// The state of a level's background tile rebuild: requests gathered on the
// main thread, the worker that builds placed tiles from a private copy of
// the tile layers, and its result.
//
// Only the main thread touches the record, except that the worker writes
// tiles and complete; the main thread reads complete under mutex and tiles
// only after it has seen complete and joined the worker.

#include <memory>
#include <vector>

#include "core/thread.hpp"
#include "tiles/level_object.hpp"

struct level_tile_rebuild_info {
	// A rebuild runs, or rebuilds are paused: requests only accumulate.
	bool rebuild_in_progress = false;
	bool rebuild_again = false;
	std::unique_ptr<threading::thread> rebuild_thread;
	// Sorted zorders without duplicates; empty means every layer.
	std::vector<int> pending_layers;
	std::vector<int> rebuilding_layers;
	bool complete = false;
	threading::mutex mutex;
	std::vector<level_tile> tiles;
};

// The record as a member of its level: a copied level starts without a
// rebuild, and destruction waits for a running worker before the record
// the worker writes goes away.
class level_tile_rebuild_slot
{
public:
	level_tile_rebuild_slot() = default;
	level_tile_rebuild_slot(const level_tile_rebuild_slot &) {}
	level_tile_rebuild_slot &operator=(const level_tile_rebuild_slot &) { return *this; }
	~level_tile_rebuild_slot()
	{
		if(info_.rebuild_thread) {
			info_.rebuild_thread->join();
		}
	}
	level_tile_rebuild_info &info() { return info_; }
	const level_tile_rebuild_info &info() const { return info_; }

private:
	level_tile_rebuild_info info_;
};
