// Times the level's drawing at 800 x 600: a five-layer level of 100 x 40
// tiles (one layer half-transparent, one scrolling at half speed) with 300
// objects and one water area, its camera moving one pixel a frame. Prints the
// median frame time and the GL draw calls of a frame. Needs an X display.
//
//   level_draw_bench [frames=300]

#include <GL/glew.h>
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
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/frame.hpp"
#include "support/test_entity.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
// A cell covers 32 x 32 pixels, and the level text below spells the resulting size out as
// literals: 100 * 32 - 1 = 3199 and 40 * 32 - 1 = 1279. Changing COLS or ROWS means changing those
// too.
const int COLS = 100, ROWS = 40, OBJECTS = 300;
const int VIEW_W = 800, VIEW_H = 600;

// Draws a plain 24 x 24 rectangle in level coordinates and ignores its frame, so no object texture
// enters the measurement.
class square : public test_support::test_entity
{
public:
	square(std::shared_ptr<const frame> f, int x, int y, int zorder) : test_entity(std::move(f), x, y, true)
	{
		zorder_ = zorder;
		set_random_label();
	}
	void draw(int, int) const override { graphics::draw_rect(rect(x(), y(), 24, 24), graphics::color(0, 200, 0)); }
	bool exists_at_difficulty(int) const override { return true; }
};

std::string grid(const char *cell)
{
	std::string text;
	for(int y = 0; y != ROWS; ++y) {
		for(int x = 0; x != COLS; ++x) {
			text += x ? "," : "";
			text += cell;
		}
		text += "\n";
	}
	return text;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	// At least one frame, since the median and best figures read from the list of times; text that
	// is not a number also gives 1.
	const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
	const std::string root = enter_bench_folder("level-draw-bench", {"/data/tiles"});
	set_bench_screen(VIEW_W, VIEW_H);

	// Stays 1 when the window cannot be opened, so the exit code tells a skipped run from a
	// finished one.
	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			// The masks put alpha in the top byte: the left tile's 0xff is opaque, the right
			// tile's 0x80 about half transparent.
			SDL_Surface *sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 16, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
			SDL_Rect left = {0, 0, 16, 16}, right = {16, 0, 16, 16};
			SDL_FillRect(sheet, &left, 0xff336699);
			SDL_FillRect(sheet, &right, 0x80996633);
			if(save_png_file(root + "/images/bench_sheet.png", sheet, 0) != 0) {
				std::fprintf(stderr, "cannot write the tile sheet\n");
			}
			SDL_FreeSurface(sheet);
			// The temporary stream closes at the end of this statement, so the file is complete
			// before the level is built.
			std::ofstream(root + "/data/tiles/bench.cfg")
			    << "{tile_pattern: [{image: 'bench_sheet.png', tiles: '+0', opaque: true, pattern: 'a'},"
			       "{image: 'bench_sheet.png', tiles: '+1', pattern: 'b'}]}";
			tile_map::init(json::parse("{a: 'bench.cfg', b: 'bench.cfg'}"));

			std::string layers;
			const char *cells[] = {"a", "a", "b", "a", "b"};
			for(int z = 0; z != 5; ++z) {
				// Layers get z orders 0, 10, 20, 30 and 40; the objects' 5 to 45 put 60 of them
				// just above each layer.
				layers += std::string(z ? "," : "") + "{x: 0, y: 0, zorder: " + std::to_string(z * 10) +
				          (z == 1 ? ", x_speed: 50" : "") + ", unique_tiles: 'a,b', tiles: '" + grid(cells[z]) + "'}";
			}
			// The water starts at y 640, so it comes into the 600-pixel view only once the
			// camera's y passes 40.
			const std::string text = "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 3199, 1279], "
			                         "tile_map: [" +
			                         layers +
			                         "], water: {zorder: 25, area: {rect: [0, 640, 3199, 1279], color: [70, 70, 0, "
			                         "0]}}}";
			const level_ptr lvl(new level("bench.cfg", json::parse(text, json::JSON_PARSE_PLAIN)));
			const std::shared_ptr<const frame> f(
			    new frame(json::parse("{id: 'body', image: 'bench_sheet.png', rect: [0, 0, 15, 15]}")));
			for(int i = 0; i != OBJECTS; ++i) {
				lvl->add_character(entity_ptr(new square(f, (i * 37) % 780, (i * 53) % 580, (i % 5) * 10 + 5)));
			}
			// level::process never runs here, so the active list is filled by hand with every
			// object, in z order.
			std::vector<entity_ptr> active = lvl->get_chars();
			std::sort(active.begin(), active.end(), entity::zorder_compare);
			lvl->set_active_chars(active, lvl->boundaries());
			lvl->process_water();

			const auto rebuild_start = std::chrono::steady_clock::now();
			lvl->rebuild_tile_draw_layers();
			const double rebuild =
			    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - rebuild_start).count();

			std::vector<double> times;
			unsigned long calls = 0;
			for(int n = 0; n != frames; ++n) {
				// The camera wraps separately on each axis: frame 450 is at x 50, y 50.
				const int x = n % 400, y = n % 200;
				const auto start = std::chrono::steady_clock::now();
				// The counter is a running total, so the difference is one frame's calls; the last
				// frame's is printed.
				const unsigned long counted = graphics::draw_call_count();
				graphics::prepare_raster();
				lvl->draw_background(x, y, 0);
				glPushMatrix();
				glTranslatef(GLfloat(-x), GLfloat(-y), 0);
				lvl->draw(x, y, VIEW_W, VIEW_H);
				glPopMatrix();
				// Waits for GL to finish, so the time covers the drawing itself and not just
				// issuing it. The buffer swap comes after the clock is read.
				glFinish();
				times.push_back(
				    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
				calls = graphics::draw_call_count() - counted;
				SDL_GL_SwapBuffers();
			}
			std::sort(times.begin(), times.end());
			std::printf("level_draw_bench: 5 layers of %dx%d tiles, %d objects, 1 water area, view %dx%d\n", COLS, ROWS,
			            OBJECTS, VIEW_W, VIEW_H);
			std::printf("  rebuild_tile_draw_layers: %.2f ms\n", rebuild);
			// With an even count this is the upper of the two middle times: index 150 of 300.
			std::printf("  frame: %.3f ms median, %.3f ms best of %d; %lu GL draw calls a frame\n",
			            times[times.size() / 2], times.front(), frames, calls);
			tile_map::init(json::parse("{}"));
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
