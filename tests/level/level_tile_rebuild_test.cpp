/*
 * Runs a level's background tile rebuilds through their states and checks which layers come out
 * changed. A start request hands layers to a worker thread, or leaves them pending if one is
 * already running. The finished tiles appear once the level is polled, so each test alternates
 * requests with wait_for_rebuild. That helper watches a counter which is read through the class,
 * not through one level, so tests compare it with an earlier reading and never with a fixed
 * number.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "level/level.hpp"
#include "tiles/tile_pattern_fixture.hpp"
#include "values/json_parser.hpp"

namespace
{
class LevelTileRebuildGl : public testing::Test
{
protected:
	// Layers 1, 2 and 3 with one row of g each, and the tiles they make.
	static level_ptr three_layers()
	{
		std::string layers;
		for(int z = 1; z <= 3; ++z) {
			// The separator comes before each layer but the first, so the joined text is a list
			// without a trailing comma.
			layers += (z > 1 ? ", " : "") + std::string("{x: 0, y: 0, zorder: ") + std::to_string(z) +
			          ", tiles: 'g,g', unique_tiles: 'g'}";
		}
		return level_ptr(
		    new level("rebuild.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], tile_map: [" + layers + "]}",
		                                         json::JSON_PARSE_PLAIN)));
	}
	static int from_layer(const level &lvl, int z)
	{
		int n = 0;
		for(const level_tile &t : lvl.tiles()) {
			// The comparison adds 1 for a match and 0 otherwise.
			n += t.layer_from == z;
		}
		return n;
	}
	// Polls as the game loop does until one more rebuild has completed.
	static void wait_for_rebuild(level &lvl)
	{
		// The counter has to be read before the first poll, or a rebuild finished by that poll
		// would be missed. The loop gives up after 5000 polls, at least five seconds, so a stuck
		// worker fails the test instead of hanging it. A failed assertion here leaves this helper,
		// not the calling test.
		const int id = level::tile_rebuild_state_id();
		for(int i = 0; i < 5000 && level::tile_rebuild_state_id() == id; ++i) {
			SDL_Delay(1);
			lvl.complete_rebuild_tiles_in_background();
		}
		GTEST_ASSERT_EQ(level::tile_rebuild_state_id(), id + 1);
	}

	// Built with the fixture, so it exists before a test body makes its first level and is
	// destroyed after the body's levels are gone.
	tile_pattern_dir patterns_;
};

TEST_F(LevelTileRebuildGl, RequestsDuringARebuildAreServedByOneMore)
{
	const level_ptr lvl = three_layers();
	const int per_layer = from_layer(*lvl, 1);
	GTEST_ASSERT_GT(per_layer, 0);
	// Widen every layer; only rebuilt layers show it.
	for(int z = 1; z <= 3; ++z) {
		// Both corners are the same point, so this adds a single cell at x 64 to the layer.
		lvl->add_tile_rect(z, 64, 0, 64, 0, "g");
	}
	const int id = level::tile_rebuild_state_id();
	// A poll with no rebuild under way must leave the counter alone.
	lvl->complete_rebuild_tiles_in_background();
	EXPECT_EQ(level::tile_rebuild_state_id(), id);

	// Layers are reported in rising order, whatever order they were asked for. The next request
	// names layer 1 again although the worker has it already: it still becomes pending, because
	// the running rebuild may have begun from older contents.
	lvl->start_rebuild_tiles_in_background({3, 1});
	EXPECT_EQ(lvl->tile_rebuild_state().rebuilding_layers, (std::vector<int>{1, 3}));
	lvl->start_rebuild_tiles_in_background({1});
	lvl->start_rebuild_tiles_in_background({2});
	EXPECT_EQ(lvl->tile_rebuild_state().pending_layers, (std::vector<int>{1, 2}));
	// The old tiles stay until a poll sees the worker done.
	EXPECT_EQ(from_layer(*lvl, 3), per_layer);

	// The poll that completes {1, 3} also starts the worker on the pending {1, 2}. Layer 2
	// therefore still has its old count here, while a thread exists and the pending list is empty.
	wait_for_rebuild(*lvl);
	EXPECT_GT(from_layer(*lvl, 1), per_layer);
	EXPECT_EQ(from_layer(*lvl, 2), per_layer);
	EXPECT_GT(from_layer(*lvl, 3), per_layer);
	EXPECT_NE(lvl->tile_rebuild_state().rebuild_thread, nullptr);
	EXPECT_EQ(lvl->tile_rebuild_state().rebuilding_layers, (std::vector<int>{1, 2}));
	EXPECT_TRUE(lvl->tile_rebuild_state().pending_layers.empty());

	wait_for_rebuild(*lvl);
	EXPECT_FALSE(lvl->tile_rebuild_state().rebuild_in_progress);
	EXPECT_EQ(lvl->tile_rebuild_state().rebuild_thread, nullptr);
	// Nothing more is pending.
	SDL_Delay(5);
	lvl->complete_rebuild_tiles_in_background();
	EXPECT_EQ(level::tile_rebuild_state_id(), id + 2);
}

TEST_F(LevelTileRebuildGl, PausedRequestsMerge)
{
	// An empty request absorbs the named ones: {5}, {}, {7} ends as an empty list, just as
	// resuming without a request does. Named layers are merged, sorted and freed of duplicates.
	const struct {
		std::vector<std::vector<int>> requests;
		std::vector<int> rebuilt;
	} cases[] = {
	    {{{3, 1}, {1}, {2}}, {1, 2, 3}},
	    {{{5}, {}, {7}}, {}},
	    {{}, {}},
	};
	for(const auto &c : cases) {
		const level_ptr lvl = three_layers();
		lvl->pause_background_tile_rebuilds();
		for(const std::vector<int> &r : c.requests) {
			lvl->start_rebuild_tiles_in_background(r);
		}
		EXPECT_EQ(lvl->tile_rebuild_state().rebuild_thread, nullptr);
		lvl->resume_background_tile_rebuilds();
		EXPECT_NE(lvl->tile_rebuild_state().rebuild_thread, nullptr);
		EXPECT_EQ(lvl->tile_rebuild_state().rebuilding_layers, c.rebuilt);
		// A resume while the worker runs asks for one more rebuild.
		lvl->resume_background_tile_rebuilds();
		EXPECT_TRUE(lvl->tile_rebuild_state().rebuild_again);
		// The first wait covers the rebuild started by the first resume, the second the one that
		// rebuild_again asked for.
		wait_for_rebuild(*lvl);
		wait_for_rebuild(*lvl);
		EXPECT_FALSE(lvl->tile_rebuild_state().rebuild_in_progress);
	}
}

TEST_F(LevelTileRebuildGl, DestroyingALevelWaitsForItsWorker)
{
	for(int i = 0; i < 3; ++i) {
		const level_ptr lvl = three_layers();
		lvl->add_tile_rect(2, 0, 0, 3200, 320, "g");
		// The level goes out of scope right after this call, so its destructor may meet a worker
		// that is still busy with the large rectangle.
		lvl->start_rebuild_tiles_in_background({});
	}
	// A copy starts without the rebuild of the level it copies.
	const level_ptr lvl = three_layers();
	lvl->start_rebuild_tiles_in_background({2});
	const level copy(*lvl);
	EXPECT_FALSE(copy.tile_rebuild_state().rebuild_in_progress);
}

TEST_F(LevelTileRebuildGl, LargeLayerRebuildsOffTheMainThread)
{
	const level_ptr lvl = three_layers();
	// The corners are inclusive pixels: 200 * 32 - 1 = 6399 lies in column 199, which makes 200
	// columns, and likewise 100 rows.
	lvl->add_tile_rect(2, 0, 0, 200 * 32 - 1, 100 * 32 - 1, "g");
	const auto start = std::chrono::steady_clock::now();
	lvl->start_rebuild_tiles_in_background({2});
	const auto started = std::chrono::steady_clock::now();
	wait_for_rebuild(*lvl);
	const auto done = std::chrono::steady_clock::now();
	// The times are printed for the reader and have no limit. The first is the cost of the start
	// call alone, the second runs until the new tiles are in place.
	std::cerr << "200x100 layer: start " << std::chrono::duration<double, std::milli>(started - start).count()
	          << " ms, complete " << std::chrono::duration<double, std::milli>(done - start).count() << " ms\n";
	EXPECT_GE(from_layer(*lvl, 2), 200 * 100);
}
} // namespace
