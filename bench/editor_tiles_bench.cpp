// Times the level editor's tile commands on a 200 x 100-cell level held
// twice (the edited copy and the playing one): filling a 100 x 100-cell
// rectangle and undoing it (the command on the main thread, then the
// background rebuilds it asked for), and a 200-point pencil stroke, one new
// point a frame after the press's, timing editor::process. Budgets: 50 ms a command with one
// background rebuild per level, 33 ms a frame. Needs an X display.
//
//   editor_tiles_bench [repeats=5]

#include <SDL.h>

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
#include "core/module.hpp"
#include "editor/editor.hpp"
#include "level/level_files.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace
{
const int WIDTH = 200, HEIGHT = 100;

double millis(std::chrono::steady_clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// Ground of g over the lower half, the rest empty.
std::string ground_text()
{
	std::string out;
	for(int y = 0; y != HEIGHT; ++y) {
		out += y ? "\n" : "";
		for(int x = 0; x != WIDTH; ++x) {
			out += std::string(x ? "," : "") + (y >= HEIGHT / 2 ? "g" : "");
		}
	}
	return out;
}

// Polls the levels' rebuilds to the end, as frames would; the completions.
int finish_rebuilds(editor &e)
{
	const int before = level::tile_rebuild_state_id();
	for(int i = 0; i != 20000; ++i) {
		bool busy = false;
		for(const level_ptr &lvl : e.get_level_list()) {
			lvl->complete_rebuild_tiles_in_background();
			busy = busy || lvl->tile_rebuild_state().rebuild_in_progress;
		}
		if(!busy) {
			break;
		}
		SDL_Delay(1);
	}
	return level::tile_rebuild_state_id() - before;
}

struct figures {
	std::vector<double> command, rebuild;
	std::vector<int> rebuilds;
	void add(double c, double r, int n)
	{
		command.push_back(c);
		rebuild.push_back(r);
		rebuilds.push_back(n);
	}
	void print(const char *what)
	{
		std::sort(command.begin(), command.end());
		std::sort(rebuild.begin(), rebuild.end());
		std::printf("  %-6s command %.2f ms median, %.2f ms worst; background rebuilds %d (median %.2f ms)\n", what,
		            command[command.size() / 2], command.back(), *std::max_element(rebuilds.begin(), rebuilds.end()),
		            rebuild[rebuild.size() / 2]);
	}
};

int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;

void mouse_event(editor &e, Uint8 type)
{
	SDL_Event event = {};
	event.type = type;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.x = 10;
	event.button.y = 300;
	e.handle_event(event, false);
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
	const std::string root = enter_bench_folder("editor-tiles-bench", {"/data/tiles", "/data/level"});
	std::ofstream(root + "/data/tiles/bench.cfg")
	    << "{tile_pattern: [{image: 'bench_tiles.bmp', tiles: '0', pattern: 'g', solid: true}]}";
	std::ofstream(root + "/data/editor.cfg") << "{tileset: [{category: 'ground', type: 'g'}]}";
	std::ofstream(root + "/data/level/bench.cfg")
	    << "{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " << WIDTH * 32 - 1 << ", " << HEIGHT * 32 - 1
	    << "], tile_map: [{x: 0, y: 0, zorder: 0, unique_tiles: 'g', tiles: " << variant(ground_text()).write_json()
	    << "}]}";

	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			write_bench_tile_sheet(root);
			tile_map::init(json::parse("{g: 'bench.cfg'}"));
			reload_level_paths();

			editor &e = *editor::get_editor("bench.cfg");
			e.set_playing_level(level_ptr(load_level("bench.cfg")));
			e.setup_for_editing();
			e.toggle_active_level();
			finish_rebuilds(e);

			// A 100 x 100-cell rectangle over the ground's edge, and back.
			figures fill, undo;
			for(int n = 0; n != repeats; ++n) {
				auto start = std::chrono::steady_clock::now();
				e.add_tile_rect(0, "g", 0, 0, 100 * 32 - 1, 100 * 32 - 1);
				auto done = std::chrono::steady_clock::now();
				int rebuilds = finish_rebuilds(e);
				fill.add(millis(done - start), millis(std::chrono::steady_clock::now() - done), rebuilds);

				start = std::chrono::steady_clock::now();
				e.undo_command();
				done = std::chrono::steady_clock::now();
				rebuilds = finish_rebuilds(e);
				undo.add(millis(done - start), millis(std::chrono::steady_clock::now() - done), rebuilds);
			}

			// A pencil stroke of 200 points, one new point a frame.
			editor::mouse_reader() = [](int *x, int *y) {
				*x = mouse_x;
				*y = mouse_y;
				return mouse_buttons;
			};
			e.change_tool(editor::TOOL_PENCIL);
			e.set_pos(0, 0);
			mouse_x = 20;
			mouse_y = 20;
			mouse_buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
			const size_t steps = e.undo_depth();
			mouse_event(e, SDL_MOUSEBUTTONDOWN);
			std::vector<double> frames;
			for(int n = 1; n != 200; ++n) {
				mouse_x = 20 + n * 2;
				mouse_y = 20 + (n % 40);
				const auto start = std::chrono::steady_clock::now();
				e.process();
				frames.push_back(millis(std::chrono::steady_clock::now() - start));
				SDL_Delay(2);
			}
			mouse_buttons = 0;
			mouse_event(e, SDL_MOUSEBUTTONUP);
			finish_rebuilds(e);
			editor::mouse_reader() = nullptr;
			const size_t painted = e.undo_depth() - steps;
			std::sort(frames.begin(), frames.end());

			std::printf("editor_tiles_bench: %dx%d-cell level and its playing copy, %d repeats\n", WIDTH, HEIGHT,
			            repeats);
			fill.print("fill");
			undo.print("undo");
			std::printf("  pencil %zu points: editor::process %.2f ms median, %.2f ms worst a frame\n", painted,
			            frames[frames.size() / 2], frames.back());
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
