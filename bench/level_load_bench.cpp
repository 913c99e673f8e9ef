// Times loading a level by name (construction and finish_loading) from a
// generated level file of 10,000 tile cells in 5 tile layers and 300 objects.
// Cold is the first load in the process: the tile patterns and the object
// type are read and built as the level names them. Warm is every later load.
// The images are decoded before the cold load, so neither figure counts image
// decoding. Then the same level with 7,000 and with 21,000 labelled objects
// (the best of a few loads each, and how the time grows with the count: 3.0
// is linear), and the heap a level of 1000 x 1000 tile cells holds (one
// layer of the same three tile kinds), over the 300-object level's. Needs an
// X display for the textures.
//
//   level_load_bench [warm_runs=20]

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
#include "graphics/surface_cache.hpp"
#include "heap_in_use.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
const int LAYERS = 5, COLUMNS = 50, ROWS = 40, OBJECTS = 300;

std::string pattern_file()
{
	return "{tile_pattern: [\n"
	       "{image: 'bench_tiles.bmp', tiles: '0', solid: true, pattern: 'g'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '1', solid: 'diagonal', pattern: 'd'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '2', pattern: 'w'},\n"
	       "]}\n";
}

std::string type_file()
{
	return "{id: 'bench_box', hitpoints: 1, on_create: 'set(vars.n, 1)', animation: [{id: 'stand', image: "
	       "'bench_object.bmp', rect: [0, 0, 15, 15], collide_x: 2, collide_y: 2, collide_w: 12, collide_h: 12}]}\n";
}

// Every cell of each layer holds one of the three tile types.
std::string layer_node(int n, int columns = COLUMNS, int rows = ROWS)
{
	const char *texts[] = {"g", "d", "w"};
	unsigned state = 12345u + unsigned(n);
	std::string cells;
	for(int y = 0; y != rows; ++y) {
		for(int x = 0; x != columns; ++x) {
			state = state * 1103515245u + 12345u;
			cells += (x ? "," : (y ? "\n" : "")) + std::string(texts[(state >> 16) % 3]);
		}
	}
	return "{x: 0, y: " + std::to_string(n * rows * 32) + ", zorder: " + std::to_string(n * 10 - 20) +
	       ", unique_tiles: 'g,d,w', tiles: " + variant(cells).write_json() + "}";
}

std::string level_file(int objects)
{
	std::string text = "{id: 'bench.cfg', preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " +
	                   std::to_string(COLUMNS * 32 - 1) + ", " + std::to_string(LAYERS * ROWS * 32 - 1) +
	                   "], tile_map: [";
	for(int n = 0; n != LAYERS; ++n) {
		text += (n ? ",\n" : "") + layer_node(n);
	}
	text += "],\ncharacter: [";
	for(int n = 0; n != objects; ++n) {
		char addr[32];
		std::snprintf(addr, sizeof(addr), "0x%x", n + 1);
		text += std::string(n ? ",\n" : "") + "{_addr: '" + addr +
		        "', type: 'bench_box', x: " + std::to_string((n * 37) % (COLUMNS * 32)) +
		        ", y: " + std::to_string((n * 53) % (LAYERS * ROWS * 32)) + ", label: 'o" + std::to_string(n) + "'}";
	}
	return text + "]}\n";
}

void save_image(const std::string &path, int w, int h, Uint32 color)
{
	SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
	SDL_FillRect(s, nullptr, color);
	SDL_SaveBMP(s, path.c_str());
	SDL_FreeSurface(s);
}

// The level of 1000 x 1000 cells in one layer.
std::string large_level_file()
{
	const int side = 1000;
	return "{id: 'large.cfg', preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " +
	       std::to_string(side * 32 - 1) + ", " + std::to_string(side * 32 - 1) + "], tile_map: [" +
	       layer_node(0, side, side) + "]}\n";
}

// The heap a loaded level holds while it lives, in bytes.
double level_heap(const std::string &name)
{
	const size_t before = heap_in_use();
	const level_ptr lvl(load_level(name));
	return double(heap_in_use()) - double(before);
}

double load_millis(size_t *tiles, size_t *objects, const std::string &name = "bench.cfg")
{
	const auto start = std::chrono::steady_clock::now();
	const level_ptr lvl(load_level(name));
	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	*tiles = lvl->tiles().size();
	*objects = lvl->get_chars().size();
	return ms;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
	const std::string root = enter_bench_folder("level-load-bench", {"/data/tiles", "/data/objects", "/data/level"});
	std::ofstream(root + "/data/tiles/bench.cfg") << pattern_file();
	std::ofstream(root + "/data/objects/bench_box.cfg") << type_file();
	std::ofstream(root + "/data/level/bench.cfg") << level_file(OBJECTS);
	const int labelled[] = {7000, 21000};
	for(const int count : labelled) {
		std::ofstream(root + "/data/level/bench" + std::to_string(count) + ".cfg") << level_file(count);
	}
	std::ofstream(root + "/data/level/large.cfg") << large_level_file();

	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			save_image(root + "/images/bench_tiles.bmp", 64, 64, 0xff336699);
			save_image(root + "/images/bench_object.bmp", 16, 16, 0xff996633);
			graphics::get_surface_from_cache("bench_tiles.bmp");
			graphics::get_surface_from_cache("bench_object.bmp");
			tile_map::init(json::parse("{g: 'bench.cfg', d: 'bench.cfg', w: 'bench.cfg'}"));

			// Loading reports its steps on standard error; keep them out of the
			// figures' output.
			std::stringstream sink;
			std::streambuf *const saved = std::cerr.rdbuf(sink.rdbuf());
			size_t tiles = 0, objects = 0;
			const double cold = load_millis(&tiles, &objects);
			std::vector<double> warm;
			for(int i = 0; i != runs; ++i) {
				warm.push_back(load_millis(&tiles, &objects));
				sink.str(std::string());
			}
			// Alternating rounds, so that a change in the machine's load
			// touches both counts alike.
			std::vector<double> best(2, 1e30);
			std::vector<size_t> counted(2, 0);
			for(int round = 0; round != std::max(2, runs / 5); ++round) {
				for(size_t i = 0; i != 2; ++i) {
					size_t t = 0;
					best[i] =
					    std::min(best[i], load_millis(&t, &counted[i], "bench" + std::to_string(labelled[i]) + ".cfg"));
					sink.str(std::string());
				}
			}
			const double small_heap = level_heap("bench.cfg");
			const double large_heap = level_heap("large.cfg");
			sink.str(std::string());
			std::cerr.rdbuf(saved);
			std::sort(warm.begin(), warm.end());
			std::printf("level_load_bench: %d layers of %d x %d cells, %zu tiles, %zu objects\n", LAYERS, COLUMNS, ROWS,
			            tiles, objects);
			std::printf("  cold load: %.1f ms\n", cold);
			std::printf("  warm load: %.1f ms median, %.1f ms best of %d\n", warm[warm.size() / 2], warm.front(), runs);
			for(size_t i = 0; i != 2; ++i) {
				std::printf("  %zu labelled objects: %.1f ms best\n", counted[i], best[i]);
			}
			std::printf("  21,000 / 7,000 labelled objects: %.2fx (linear: 3.00x)\n", best[1] / best[0]);
			std::printf(
			    "  heap of the 1000 x 1000-cell level: %.1f MB (%.1f bytes a cell), over this level's %.1f MB\n",
			    (large_heap - small_heap) / 1048576.0, (large_heap - small_heap) / 1e6, small_heap / 1048576.0);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
