// Times the drawing of a level's hex map at 800 x 600: 200 x 200 cells of
// grass and water on the repository's hex rules (data/hex_tiles.cfg), the
// shore on grass below water, the camera crossing the map diagonally one
// cell box every 18 frames. Prints the build time, the median and best frame
// times, the GL draw calls of a frame and, for comparison, the times of
// frames that are only cleared. Needs an X display.
//
//   hex_draw_bench [frames=300]

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "hex/hex_setup.hpp"
#include "hex/hex_tile_rules.hpp"
#include "level/level.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
const int CELLS = 200;
const int VIEW_W = 800, VIEW_H = 600;

// Lakes of water in grass, the same every run.
std::string tiles()
{
	std::string text;
	for(int y = 0; y != CELLS; ++y) {
		for(int x = 0; x != CELLS; ++x) {
			text += x ? "," : "";
			text += ((x / 5) * 7 + (y / 4) * 3) % 4 == 0 ? "Ww" : "Gg";
		}
		text += "\\n";
	}
	return text;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
	// The rules and their images lie in the repository.
	std::filesystem::current_path(TARNWICK_SOURCE_DIR);
	preferences::set_actual_screen_width(VIEW_W);
	preferences::set_actual_screen_height(VIEW_H);
	preferences::set_virtual_screen_width(VIEW_W);
	preferences::set_virtual_screen_height(VIEW_H);
	preferences::set_debug(false);

	bench_window video;
	if(!video.ok()) {
		return 1;
	}
	hex::install_hex_maps();
	hex::load_tile_rules(json::parse_from_file("data/hex_tiles.cfg"));

	// Each shore overlay is logged as it is put; the log is not timed.
	std::ostringstream log;
	std::streambuf *const old_log = std::cerr.rdbuf(log.rdbuf());
	const auto build_start = std::chrono::steady_clock::now();
	const level_ptr lvl(new level("hex_bench.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], "
	                                                           "hex_tile_map: [{tiles: '" +
	                                                               tiles() + "'}]}",
	                                                           json::JSON_PARSE_PLAIN)));
	const double build =
	    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - build_start).count();
	std::cerr.rdbuf(old_log);

	const int span_x = CELLS * 54 - VIEW_W, span_y = CELLS * 72 - VIEW_H;
	// Frames with and without the level, alternating, so that both meet the
	// same load.
	std::vector<double> times, empty;
	unsigned long calls = 0;
	for(int n = 0; n != 2 * frames; ++n) {
		const bool draw = n % 2 == 0;
		const int x = (n / 2 * 3) % span_x, y = (n / 2 * 4) % span_y;
		const auto start = std::chrono::steady_clock::now();
		const unsigned long counted = graphics::draw_call_count();
		graphics::prepare_raster();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		if(draw) {
			glPushMatrix();
			glTranslatef(GLfloat(-x), GLfloat(-y), 0);
			lvl->draw(x, y, VIEW_W, VIEW_H);
			glPopMatrix();
		}
		glFinish();
		(draw ? times : empty)
		    .push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		if(draw) {
			calls = graphics::draw_call_count() - counted;
		}
		SDL_GL_SwapBuffers();
	}
	std::sort(times.begin(), times.end());
	std::sort(empty.begin(), empty.end());
	const std::string logged = log.str();
	std::printf("hex_draw_bench: hex map of %dx%d cells (%zu shore overlays), view %dx%d\n", CELLS, CELLS,
	            size_t(std::count(logged.begin(), logged.end(), '\n')), VIEW_W, VIEW_H);
	std::printf("  level read and built: %.1f ms\n", build);
	std::printf("  frame: %.3f ms median, %.3f ms best of %d; %lu GL draw calls a frame\n", times[times.size() / 2],
	            times.front(), frames, calls);
	std::printf("  cleared frame alone: %.3f ms median, %.3f ms best\n", empty[empty.size() / 2], empty.front());
	return 0;
}
