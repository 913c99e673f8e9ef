// Times the text editor at the sizes of the code editor: 100 keys typed
// into 5,000 rows while a search is set (each key re-runs the search over
// the whole text), and the draw of a 600 x 400 editor over 10,000 rows
// (finished with glFinish). Prints the first, median and worst key and draw times
// in milliseconds and the GL draw calls of one draw. Needs an X display.
//
//   text_editor_bench [draws=200]

#include <GL/glew.h>
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace
{
double ms_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string rows_of_code(int n)
{
	std::string text;
	for(int i = 0; i != n; ++i) {
		text += "\tif(value_" + std::to_string(i) + " > limit) { total += value * 2; } // row\n";
	}
	return text;
}

// The first run apart: it takes the undo snapshot, or builds the glyphs.
void report(const char *what, std::vector<double> times)
{
	const double first = times.front();
	times.erase(times.begin());
	std::sort(times.begin(), times.end());
	std::printf("%s: first %.3f ms, then median %.3f ms, worst %.3f ms (%zu runs)\n", what, first,
	            times[times.size() / 2], times.back(), times.size() + 1);
}

// Through the widget's event entry, as the window delivers keys.
struct bench_editor : gui::text_editor_widget {
	bench_editor(int w, int h) : text_editor_widget(w, h) {}
	bool key(char c)
	{
		SDL_Event e = {};
		e.type = SDL_KEYDOWN;
		e.key.keysym.sym = SDLKey(c);
		e.key.keysym.unicode = Uint16(c);
		return process_event(e, false);
	}
};
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int draws = argc > 1 ? std::atoi(argv[1]) : 200;
	// A scratch folder with the engine's font and the test data's GUI images,
	// whose sections make the scroll bar.
	const std::string source = TARNWICK_SOURCE_DIR;
	const std::string scratch = enter_editor_bench_folder("text-editor-bench", source);
	bench_window window;
	if(!window.ok()) {
		return 1;
	}
	const font::manager ttf;
	gui_section::init(json::parse_from_file(source + "/tests/data/gui/gui.cfg"));

	bench_editor typing(620, 400);
	typing.set_text(rows_of_code(5000));
	typing.set_search("limit");
	typing.set_focus(true);
	typing.set_cursor(2500, 5);
	std::vector<double> keys;
	for(int i = 0; i != 100; ++i) {
		const auto start = std::chrono::steady_clock::now();
		typing.key(char('a' + i % 26));
		keys.push_back(ms_since(start));
	}
	report("key typed into 5000 rows with a search", keys);

	bench_editor shown(620, 400);
	shown.set_text(rows_of_code(10000));
	shown.set_search("value");
	shown.set_cursor(5000, 3);
	std::vector<double> times;
	unsigned long calls = 0;
	for(int i = 0; i != draws; ++i) {
		graphics::prepare_raster();
		glClear(GL_COLOR_BUFFER_BIT);
		const unsigned long before = graphics::draw_call_count();
		const auto start = std::chrono::steady_clock::now();
		shown.draw();
		glFinish();
		times.push_back(ms_since(start));
		calls = graphics::draw_call_count() - before;
		SDL_GL_SwapBuffers();
	}
	report("draw of a 600 x 400 editor over 10000 rows", times);
	std::printf("GL draw calls of one draw: %lu\n", calls);
	std::filesystem::current_path("/");
	std::filesystem::remove_all(scratch);
	return 0;
}
