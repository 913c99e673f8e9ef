// Times the level's solidity: the pixel query solid(x, y) over a level of
// 100 x 100 tile cells (in ns per query, over solid, shaped and empty cells
// and far outside the grid, scattered and row by row), and refresh_tiles of
// that level (both grids rebuilt from its 10,000 placed tiles). Needs an X
// display for the tile textures.
//
//   level_bench [runs=20]

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "level/level.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
const int CELLS = 100;

// Fully solid ground, two slopes, stepped heights and a passthrough ledge.
std::string pattern_file()
{
	return "{tile_pattern: [\n"
	       "{image: 'bench_tiles.bmp', tiles: '0', solid: true, pattern: 'g'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '1', solid: 'diagonal', pattern: 'd'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '2', solid: 'reverse_diagonal', pattern: 'r'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '3', solid_heights: [4, 9, 17, 30], pattern: 's'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '4', solid: true, passthrough: true, pattern: 'p'},\n"
	       "]}\n";
}

// Every cell holds a tile; one in five is fully solid.
std::string layer_text()
{
	const char *texts[] = {"g", "d", "r", "s", "p"};
	unsigned state = 12345;
	std::string out;
	for(int y = 0; y != CELLS; ++y) {
		if(y) {
			out += '\n';
		}
		for(int x = 0; x != CELLS; ++x) {
			state = state * 1103515245u + 12345u;
			out += (x ? "," : "") + std::string(texts[(state >> 16) % 5]);
		}
	}
	return out;
}

double millis(std::chrono::steady_clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
	const std::string root = enter_bench_folder("level-bench", {"/data/tiles"});
	std::ofstream(root + "/data/tiles/bench.cfg") << pattern_file();

	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			write_bench_tile_sheet(root);
			tile_map::init(json::parse("{g: 'bench.cfg', d: 'bench.cfg', r: 'bench.cfg', s: 'bench.cfg', "
			                           "p: 'bench.cfg'}"));
			const variant doc = json::parse("{preloads: '', auto_move_camera: [0, 0], tile_map: {unique_tiles: "
			                                "'g,d,r,s,p', tiles: " +
			                                variant(layer_text()).write_json() + "}}");
			const level_ptr lvl(new level("bench.cfg", doc));

			// The refresh reports its steps on standard error; keep them out of
			// the figures' output.
			std::stringstream sink;
			std::streambuf *const saved = std::cerr.rdbuf(sink.rdbuf());
			std::vector<double> refresh;
			for(int i = 0; i != runs; ++i) {
				const auto start = std::chrono::steady_clock::now();
				lvl->refresh_tiles();
				refresh.push_back(millis(std::chrono::steady_clock::now() - start));
			}
			std::cerr.rdbuf(saved);
			std::sort(refresh.begin(), refresh.end());

			// Pixel queries over the whole level and well beyond it, in a
			// scattered order so that neighbouring queries rarely share a cell.
			const int span = CELLS * 32, queries = 20000000;
			unsigned state = 777;
			int hits = 0;
			const auto start = std::chrono::steady_clock::now();
			for(int i = 0; i != queries; ++i) {
				state = state * 1664525u + 1013904223u;
				const int x = int(state % unsigned(span * 2)) - span / 2;
				const int y = int((state >> 8) % unsigned(span * 2)) - span / 2;
				hits += lvl->solid(x, y);
			}
			const double ns = millis(std::chrono::steady_clock::now() - start) * 1e6 / queries;

			// Row by row over the level, as a sweep along an object's edge goes.
			int row_hits = 0;
			const auto row_start = std::chrono::steady_clock::now();
			for(int pass = 0; pass != 2; ++pass) {
				for(int y = 0; y != span; ++y) {
					for(int x = 0; x != span; ++x) {
						row_hits += lvl->solid(x, y);
					}
				}
			}
			const double row_ns =
			    millis(std::chrono::steady_clock::now() - row_start) * 1e6 / (2.0 * double(span) * double(span));

			std::printf("level_bench: %dx%d cells, %zu tiles\n", CELLS, CELLS, lvl->tiles().size());
			std::printf("  refresh_tiles:  %.2f ms median, %.2f ms best of %d\n", refresh[refresh.size() / 2],
			            refresh.front(), runs);
			std::printf("  solid(x, y):    %.2f ns per query at scattered pixels (%d of %d solid)\n", ns, hits,
			            queries);
			std::printf("  solid(x, y):    %.2f ns per query row by row (%d solid)\n", row_ns, row_hits);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
