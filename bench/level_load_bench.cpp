// Times loading a level by name (construction and finish_loading) from a
// generated level file of 10,000 tile cells in 5 tile layers and 300 objects.
// Cold is the first load in the process: the tile patterns and the object
// type are read and built as the level names them. Warm is every later load.
// The images are decoded before the cold load, so neither figure counts image
// decoding. Needs an X display for the textures.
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

#include "bench_window.hpp"
#include "graphics/surface_cache.hpp"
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
std::string layer_node(int n)
{
	const char *texts[] = {"g", "d", "w"};
	unsigned state = 12345u + unsigned(n);
	std::string cells;
	for(int y = 0; y != ROWS; ++y) {
		for(int x = 0; x != COLUMNS; ++x) {
			state = state * 1103515245u + 12345u;
			cells += (x ? "," : (y ? "\n" : "")) + std::string(texts[(state >> 16) % 3]);
		}
	}
	return "{x: 0, y: " + std::to_string(n * ROWS * 32) + ", zorder: " + std::to_string(n * 10 - 20) +
	       ", unique_tiles: 'g,d,w', tiles: " + variant(cells).write_json() + "}";
}

std::string level_file()
{
	std::string text = "{id: 'bench.cfg', preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " +
	                   std::to_string(COLUMNS * 32 - 1) + ", " + std::to_string(LAYERS * ROWS * 32 - 1) +
	                   "], tile_map: [";
	for(int n = 0; n != LAYERS; ++n) {
		text += (n ? ",\n" : "") + layer_node(n);
	}
	text += "],\ncharacter: [";
	for(int n = 0; n != OBJECTS; ++n) {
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

double load_millis(size_t *tiles, size_t *objects)
{
	const auto start = std::chrono::steady_clock::now();
	const level_ptr lvl(load_level("bench.cfg"));
	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	*tiles = lvl->tiles().size();
	*objects = lvl->get_chars().size();
	return ms;
}
} // namespace

int main(int argc, char **argv)
{
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
	const std::string root = enter_bench_folder("level-load-bench", {"/data/tiles", "/data/objects", "/data/level"});
	std::ofstream(root + "/data/tiles/bench.cfg") << pattern_file();
	std::ofstream(root + "/data/objects/bench_box.cfg") << type_file();
	std::ofstream(root + "/data/level/bench.cfg") << level_file();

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
			std::cerr.rdbuf(saved);
			std::sort(warm.begin(), warm.end());
			std::printf("level_load_bench: %d layers of %d x %d cells, %zu tiles, %zu objects\n", LAYERS, COLUMNS, ROWS,
			            tiles, objects);
			std::printf("  cold load: %.1f ms\n", cold);
			std::printf("  warm load: %.1f ms median, %.1f ms best of %d\n", warm[warm.size() / 2], warm.front(), runs);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
