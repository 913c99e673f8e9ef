// Times tile and water drawing at 800 x 600: filling the corner array of
// five 200 x 100 tile layers (what a level does when it rebuilds its draw
// layers), then frames that draw the visible tiles of each layer with one
// indexed call and one water area between the third and fourth layers.
// Needs an X display.
//
//   tile_draw_bench [frames=200]

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "scenery/water.hpp"
#include "tiles/draw_tile.hpp"
#include "tiles/level_object.hpp"
#include "values/json_parser.hpp"

namespace
{
// The grid is 200 by 100 tiles of 32 units, 6400 by 3200 in all, so most of each layer lies
// outside the 800 by 600 view and is left out of the index lists below.
const int LAYERS = 5, COLS = 200, ROWS = 100;
const int VIEW_W = 800, VIEW_H = 600;

double millis(std::chrono::steady_clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// A level with nothing solid and a cycle that stays at 0, which gives the water the same input on
// each run.
struct flat_level : water::level_view {
	bool solid(int, int) const override { return false; }
	int cycle() const override { return 0; }
};
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	// At least one frame is run, even for an argument atoi reads as 0, because the median and best
	// lines index into the list of times.
	const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
	const std::string root = enter_bench_folder("tile-draw-bench");
	set_bench_screen(VIEW_W, VIEW_H);

	// Stays 1 unless the window opens and the measurements finish. The inner block ends the
	// window's lifetime before the scratch folder is removed.
	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			write_bench_tile_sheet(root);
			const level_object_ptr def(
			    new level_object(json::parse("{image: 'bench_tiles.bmp', tiles: '+0|+1|+2|+3'}")));

			std::vector<level_tile> tiles;
			for(int layer = 0; layer != LAYERS; ++layer) {
				for(int y = 0; y != ROWS; ++y) {
					for(int x = 0; x != COLS; ++x) {
						level_tile t;
						t.x = x * 32;
						t.y = y * 32;
						t.zorder = t.layer_from = layer;
						t.object = def.get();
						t.face_right = (x + y) % 3 == 0;
						tiles.push_back(t);
					}
				}
			}

			std::vector<tile_corner> corners(tiles.size() * 4);
			const auto rebuild_start = std::chrono::steady_clock::now();
			// n moves on by the number of corners each call reports, so the tiles lie packed one
			// after another in the array.
			size_t n = 0;
			for(const level_tile &t : tiles) {
				n += size_t(t.object->calculate_tile_corners(&corners[n], t));
			}
			const double rebuild = millis(std::chrono::steady_clock::now() - rebuild_start);

			// The tiles of the view, as triangles, per layer.
			std::vector<std::vector<GLuint>> visible(LAYERS);
			// Corner indices assume four corners a tile in the order of tiles: tile 2 starts at
			// corner 8 and gives the triangles 8, 9, 10 and 9, 10, 11. The view takes 25 columns
			// and 19 rows, so 475 tiles and 2850 indices a layer.
			for(size_t i = 0; i != tiles.size(); ++i) {
				const level_tile &t = tiles[i];
				if(t.x < VIEW_W && t.y < VIEW_H) {
					const GLuint c = GLuint(i * 4);
					visible[size_t(t.layer_from)].insert(visible[size_t(t.layer_from)].end(),
					                                     {c, c + 1, c + 2, c + 1, c + 2, c + 3});
				}
			}

			water w;
			const unsigned char colour[4] = {70, 70, 0, 0};
			w.add_rect(rect(0, 300, 800, 300), colour, variant());
			w.process(flat_level());

			std::vector<double> times;
			unsigned long calls = 0;
			for(int frame = 0; frame != frames; ++frame) {
				const auto start = std::chrono::steady_clock::now();
				const unsigned long counted = graphics::draw_call_count();
				graphics::prepare_raster();
				glClear(GL_COLOR_BUFFER_BIT);
				def->texture().set_as_current_texture();
				glVertexPointer(2, GL_SHORT, sizeof(tile_corner), &corners[0].vertex);
				glTexCoordPointer(2, GL_FLOAT, sizeof(tile_corner), &corners[0].uv);
				unsigned long layer_calls = 0;
				for(int layer = 0; layer != LAYERS; ++layer) {
					if(layer == 3) {
						w.begin_drawing();
						w.draw(0, 0, VIEW_W, VIEW_H);
						// GL draws from whichever arrays are current, so the tile arrays are set
						// again after the water for the last two layers.
						glVertexPointer(2, GL_SHORT, sizeof(tile_corner), &corners[0].vertex);
						glTexCoordPointer(2, GL_FLOAT, sizeof(tile_corner), &corners[0].uv);
					}
					// The indices reach 399,999, too many for 16 bits, hence GL_UNSIGNED_INT.
					glDrawElements(GL_TRIANGLES, GLsizei(visible[size_t(layer)].size()), GL_UNSIGNED_INT,
					               visible[size_t(layer)].data());
					++layer_calls;
				}
				// Waits until GL has carried out the frame, so the time covers the drawing and not
				// just the issuing of commands. The buffer swap stays outside it.
				glFinish();
				times.push_back(millis(std::chrono::steady_clock::now() - start));
				calls = layer_calls + (graphics::draw_call_count() - counted);
				SDL_GL_SwapBuffers();
			}
			std::sort(times.begin(), times.end());
			std::printf("tile_draw_bench: %d layers of %dx%d tiles, %zu corners, view %dx%d\n", LAYERS, COLS, ROWS, n,
			            VIEW_W, VIEW_H);
			std::printf("  corners of all tiles: %.2f ms (%.1f ns a tile)\n", rebuild, rebuild * 1e6 / tiles.size());
			std::printf("  frame: %.3f ms median, %.3f ms best of %d; %lu GL draw calls a frame\n",
			            times[times.size() / 2], times.front(), frames, calls);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
