// Times tile_map::build_tiles of a 200 x 100 layer of four terrain texts
// against 20 tile patterns: the first build after the patterns load (cold:
// the expression match cache and the layer's lists start empty) and then
// repeated builds (warm). Needs an X display for the tile textures.
//
//   tile_bench [runs=20]

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
const int WIDTH = 200, HEIGHT = 100;

// 20 patterns over the texts g, w, d and s, most specific first, with a
// catch-all last.
std::string pattern_file()
{
	const char *texts[] = {"g", "w", "d", "s"};
	const char *sides[] = {"", "!g", "[gw]", "w", "!"};
	std::string out = "{tile_pattern: [\n";
	for(int i = 0; i != 19; ++i) {
		const std::string centre = texts[i % 4];
		const std::string above = sides[i % 5], left = sides[(i / 2) % 5], below = sides[(i / 3 + 1) % 5];
		out += "{image: 'bench_tiles.bmp', tiles: '" + std::to_string(i % 16) + "', pattern: '.*," + above + ",.*, " +
		       left + "," + centre + ",.*, .*," + below + ",.*'},\n";
	}
	out += "{image: 'bench_tiles.bmp', tiles: '+0', pattern: '!'},\n]}\n";
	return out;
}

// Hills of g over d, lakes of w, scattered s; the same every run.
std::string layer_text()
{
	std::string out;
	unsigned state = 12345;
	for(int y = 0; y != HEIGHT; ++y) {
		if(y) {
			out += '\n';
		}
		for(int x = 0; x != WIDTH; ++x) {
			state = state * 1103515245u + 12345u;
			const int ground = 40 + (x / 7 % 5) * 3;
			const char *t = y < ground ? (y > 30 && x % 37 < 9 ? "w" : "") : (y == ground ? "g" : "d");
			if(y > ground && (state >> 16) % 23 == 0) {
				t = "s";
			}
			out += (x ? "," : "") + std::string(t);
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
	const std::string root = enter_bench_folder("tile-bench", {"/data/tiles"});
	std::ofstream(root + "/data/tiles/bench.cfg") << pattern_file();

	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			write_bench_tile_sheet(root);

			tile_map::init(json::parse("{g: 'bench.cfg'}"));
			const variant node = json::parse("{unique_tiles: 'g', tiles: " + variant(layer_text()).write_json() + "}");
			const auto load_start = std::chrono::steady_clock::now();
			const tile_map layer(node);
			const auto cold_start = std::chrono::steady_clock::now();
			std::vector<level_tile> tiles;
			layer.build_tiles(&tiles);
			const auto cold_end = std::chrono::steady_clock::now();
			std::vector<double> warm;
			for(int i = 0; i != runs; ++i) {
				std::vector<level_tile> again;
				again.reserve(tiles.size());
				const auto start = std::chrono::steady_clock::now();
				layer.build_tiles(&again);
				warm.push_back(millis(std::chrono::steady_clock::now() - start));
			}
			std::sort(warm.begin(), warm.end());
			std::printf("tile_bench: %dx%d cells, %zu patterns, %zu tiles\n", WIDTH, HEIGHT,
			            layer.get_active_patterns().size(), tiles.size());
			std::printf("  load and read layer: %.2f ms\n", millis(cold_start - load_start));
			std::printf("  build_tiles cold:    %.2f ms\n", millis(cold_end - cold_start));
			std::printf("  build_tiles warm:    %.2f ms median, %.2f ms best of %d\n", warm[warm.size() / 2],
			            warm.front(), runs);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
