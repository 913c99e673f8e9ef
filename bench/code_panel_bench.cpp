// Times the code panel's live application and its suggestion refresh on a
// level of 200 x 60 tiles and 300 objects: applying an edited object
// document (its type reloads and the 300 objects move onto it), applying an
// edited tile document (the tile definitions and the level's tiles are
// rebuilt), and one frame of the panel with nothing pending and the cursor
// in a formula string of a 2,000-row document (the suggestions refresh).
// Prints the median and the
// worst of each in milliseconds. Needs an X display.
//
//   code_panel_bench [runs=10]

#include <SDL.h>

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
#include "editor_dialogs/code_editor_dialog.hpp"
#include "graphics/font.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "objects/custom_object_type.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// With cells 32 pixels a side, the level spans 6400 x 1920 pixels.
const int COLUMNS = 200, ROWS = 60, OBJECTS = 300;

// Only the tile drawn for 'g' depends on the argument, so two different numbers give two documents
// that differ in that one value.
std::string pattern_file(int variant_tile)
{
	return "{tile_pattern: [\n"
	       "{image: 'bench_tiles.bmp', tiles: '" +
	       std::to_string(variant_tile) +
	       "', solid: true, pattern: 'g'},\n"
	       "{image: 'bench_tiles.bmp', tiles: '2', pattern: 'w'},\n"
	       "]}\n";
}

// Only the hit points vary, so a new number is enough to make a new text. The animation's rect
// covers the whole 16 x 16 image that main saves as bench_object.bmp.
std::string type_file(int hitpoints)
{
	return "{id: 'bench_box', hitpoints: " + std::to_string(hitpoints) +
	       ", on_create: \"set(vars.n, abs(x))\", animation: [{id: 'stand', image: 'bench_object.bmp', rect: [0, 0, "
	       "15, 15]}]}\n";
}

std::string level_file()
{
	std::string cells;
	for(int y = 0; y != ROWS; ++y) {
		for(int x = 0; x != COLUMNS; ++x) {
			// A cell is 'w' where x + y divides by 3 and 'g' elsewhere, so both kinds appear in
			// every row: row 0 starts "w,g,g,w" and row 1 "g,g,w". A newline goes before each row
			// but the first, a comma before every other cell that follows one.
			cells += (x ? "," : (y ? "\n" : "")) + std::string((x + y) % 3 ? "g" : "w");
		}
	}
	std::string text =
	    "{id: 'bench.cfg', preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, " +
	    std::to_string(COLUMNS * 32 - 1) + ", " + std::to_string(ROWS * 32 - 1) +
	    "], tile_map: [{x: 0, y: 0, zorder: 0, unique_tiles: 'g,w', tiles: " + variant(cells).write_json() +
	    "}],\ncharacter: [";
	for(int n = 0; n != OBJECTS; ++n) {
		char addr[32];
		// Addresses run from 0x1 to 0x12c, distinct for each object; n + 1 keeps zero out.
		std::snprintf(addr, sizeof(addr), "0x%x", n + 1);
		// The remainders keep every position inside the level: object 299 gets x = 11063 % 6400 =
		// 4663 and y = 15847 % 1920 = 487.
		text += std::string(n ? ",\n" : "") + "{_addr: '" + addr +
		        "', type: 'bench_box', x: " + std::to_string((n * 37) % (COLUMNS * 32)) +
		        ", y: " + std::to_string((n * 53) % (ROWS * 32)) + ", label: 'o" + std::to_string(n) + "'}";
	}
	return text + "]}\n";
}

void save_image(const std::string &path, int w, int h, Uint32 color)
{
	// These masks put red in the lowest byte and alpha in the highest, and SDL_FillRect takes the
	// pixel value as stored. So 0xff336699 is opaque, with red 0x99, green 0x66 and blue 0x33.
	SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
	SDL_FillRect(s, nullptr, color);
	SDL_SaveBMP(s, path.c_str());
	SDL_FreeSurface(s);
}

// The text editor's clock once main installs it as ticks_source. Only apply_once moves it, so the
// result does not depend on how long a run really takes. At namespace scope a lambda without
// captures can read it.
unsigned fake_now = 1000000;

double millis_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One edit of the shown document and the frame that applies it.
double apply_once(code_editor_dialog &d, const std::string &text)
{
	d.editor_widget()->set_text(text, false);
	// The jump makes the edit due at once, without a real wait. Both it and set_text come before
	// the timer starts, so the figure covers process() alone.
	fake_now += 1000;
	const auto start = std::chrono::steady_clock::now();
	d.process();
	return millis_since(start);
}

// Takes a copy, so sorting leaves the caller's order alone. The list must hold at least one time;
// with 10 of them the median is times[5], the sixth smallest.
void report(const char *what, std::vector<double> times)
{
	std::sort(times.begin(), times.end());
	std::printf("  %-28s %.3f ms median, %.3f ms worst of %zu\n", what, times[times.size() / 2], times.back(),
	            times.size());
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	// At least one run, since report needs a sample; text that is not a number reads as 0 and
	// becomes 1.
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
	const std::string source = TARNWICK_SOURCE_DIR;
	const std::string root = enter_bench_folder("code-panel-bench", {"/data/tiles", "/data/objects", "/data/level"});
	std::filesystem::create_symlink(source + "/UbuntuMono-R.ttf", root + "/UbuntuMono-R.ttf");
	std::filesystem::copy_file(source + "/tests/data/images/gui_64x64.png", root + "/images/gui_64x64.png");
	std::ofstream(root + "/data/tiles/bench.cfg") << pattern_file(0);
	std::ofstream(root + "/data/tiles.cfg") << "{g: 'bench.cfg', w: 'bench.cfg'}";
	std::ofstream(root + "/data/objects/bench_box.cfg") << type_file(1);
	std::ofstream(root + "/data/level/bench.cfg") << level_file();

	// Stays 1 unless the benchmark reaches its end, so a window that fails to open gives a failing
	// exit code after the folder is removed.
	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			const font::manager ttf;
			save_image(root + "/images/bench_tiles.bmp", 64, 64, 0xff336699);
			save_image(root + "/images/bench_object.bmp", 16, 16, 0xff996633);
			const variant gui = json::parse_from_file(source + "/tests/data/gui/gui.cfg");
			gui_section::init(gui);
			framed_gui_element::init(gui);
			for(const char *id : {"drag-widget-horizontal", "drag-widget-vertical"}) {
				gui_section::get(json::parse(std::string("{id: '") + id +
				                             "', rect: [0, 0, 15, 15], image: 'images/gui_64x64.png'}"));
			}
			gui::text_editor_widget::ticks_source() = [] { return fake_now; };

			std::stringstream sink;
			// From here the engine's messages collect in memory, where they can be counted
			// afterwards. The old buffer is kept because std::cerr must get it back before sink is
			// destroyed.
			std::streambuf *const saved = std::cerr.rdbuf(sink.rdbuf());
			tile_map::init(json::parse_from_file("data/tiles.cfg"));
			const level_ptr lvl(load_level("bench.cfg"));
			const code_editor_dialog_ptr d(new code_editor_dialog(rect(380, 30, 620, 570)));

			d->load_file(*custom_object_type::get_object_path("bench_box.cfg"), true);
			std::vector<double> object_times;
			for(int i = 0; i != runs; ++i) {
				// The file on disk has 1 hit point and the runs use 2, 3, 4 and so on, so every
				// text differs from the one before it.
				object_times.push_back(apply_once(*d, type_file(2 + i)));
			}
			// Read before the next load_file puts another document in the panel; it tells how the
			// last edit went.
			const bool object_ok = d->error_label()->text() == "Ok";

			d->load_file("data/tiles/bench.cfg", true);
			std::vector<double> tile_times;
			for(int i = 0; i != runs; ++i) {
				// Tiles 0 and 1 alternate, so each run's text differs from the previous run's.
				tile_times.push_back(apply_once(*d, pattern_file(i % 2)));
			}
			const bool tile_ok = d->error_label()->text() == "Ok";

			// The cursor inside a formula string, after "ab" (the change is
			// never applied: the clock stands still from here on).
			d->load_file(*custom_object_type::get_object_path("bench_box.cfg"), true);
			// A document of 2,000 rows, as large as the panel's documents get.
			std::string typing = "{id: 'bench_box', on_create: \"set(vars.n, ab)\", animation: [],\n";
			for(int i = 0; i != 2000; ++i) {
				typing += "\ton_event_" + std::to_string(i) + ": \"if(value > 3, [set(x, x + 2)], null)\",\n";
			}
			typing += "}";
			d->editor_widget()->set_text(typing, false);
			// The offset in the whole text serves as the column because "ab)" is in row 0: it is
			// found at 42, which puts the cursor at 44, between "b" and the bracket.
			d->editor_widget()->set_cursor(0, int(typing.find("ab)")) + 2);
			std::vector<double> refresh_times;
			// The default of 10 runs gives 200 frames here.
			for(int i = 0; i != runs * 20; ++i) {
				const auto start = std::chrono::steady_clock::now();
				d->process();
				refresh_times.push_back(millis_since(start));
			}
			const size_t offered = d->suggestions().size();
			std::cerr.rdbuf(saved);
			const std::string log = sink.str();
			size_t reloads = 0;
			// Each search resumes one character past the last match, so every occurrence is
			// counted once. The log starts before tile_map::init, so matching messages from the
			// initial loading count as well.
			for(size_t at = log.find("RELOAD OBJECT: "); at != std::string::npos;
			    at = log.find("RELOAD OBJECT: ", at + 1)) {
				++reloads;
			}
			size_t tile_rebuilds = 0;
			for(size_t at = log.find("INIT TILE MAP OK"); at != std::string::npos;
			    at = log.find("INIT TILE MAP OK", at + 1)) {
				++tile_rebuilds;
			}

			std::printf("code_panel_bench: %d x %d tiles (%zu built), %zu objects; %zu type reloads, %zu tile "
			            "rebuilds\n",
			            COLUMNS, ROWS, lvl->tiles().size(), lvl->get_chars().size(), reloads, tile_rebuilds);
			report(object_ok ? "apply object document:" : "apply object document (ERR):", object_times);
			report(tile_ok ? "apply tile document:" : "apply tile document (ERR):", tile_times);
			// The temporary string lives until report returns, so its c_str() stays valid
			// throughout the call.
			report(("frame with " + std::to_string(offered) + " suggestions:").c_str(), refresh_times);
			gui::text_editor_widget::ticks_source() = nullptr;
			status = 0;
		}
	}
	// The block above has closed, so the panel, level and window are gone before their files are.
	// The working directory moves out of the folder first, and the font is removed only as a link,
	// leaving the source tree's copy in place.
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
