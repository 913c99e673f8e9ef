// Times the code editor's work after one keystroke: a key typed into a
// formula string in the middle of a generated 2,000-line document, through
// the widget's event entry, so that each key re-reads the whole document,
// re-tokenises it and recolours every character. Prints the first, median
// and worst key in milliseconds. Needs an X display.
//
//   code_editor_bench [keys=100]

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
#include "editing_widgets/code_editor_widget.hpp"
#include "graphics/font.hpp"
#include "gui/gui_section.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace
{
// A map of 1,998 members whose strings hold formulas, between its braces.
std::string document_of(int rows)
{
	std::string text = "{\n";
	for(int i = 0; i != rows - 2; ++i) {
		text += "\ton_event_" + std::to_string(i) + ": \"if(value_" + std::to_string(i) +
		        " > 3 and not done, [set(x, x + 2), fire_event('hit')], {a: 1, b: 'two'})\",\n";
	}
	return text + "}";
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int keys = argc > 1 ? std::atoi(argv[1]) : 100;
	const std::string source = TARNWICK_SOURCE_DIR;
	const std::string scratch = enter_editor_bench_folder("code-editor-bench", source);
	bench_window window;
	if(!window.ok()) {
		return 1;
	}
	const font::manager ttf;
	gui_section::init(json::parse_from_file(source + "/tests/data/gui/gui.cfg"));

	gui::code_editor_widget_ptr editor(new gui::code_editor_widget(600, 400));
	editor->set_text(document_of(2000));
	editor->set_focus(true);
	// Inside the string of row 1,000, after "if(".
	editor->set_cursor(1000, 20);
	std::vector<double> times;
	for(int i = 0; i != keys; ++i) {
		SDL_Event e = {};
		e.type = SDL_KEYDOWN;
		e.key.keysym.sym = SDLKey('a' + i % 26);
		e.key.keysym.unicode = Uint16('a' + i % 26);
		const auto start = std::chrono::steady_clock::now();
		editor->process_event(e, false);
		times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
	}
	const double first = times.front();
	times.erase(times.begin());
	std::sort(times.begin(), times.end());
	std::printf("key typed into a 2000-row document: first %.3f ms, then median %.3f ms, worst %.3f ms (%d keys, "
	            "%zu rows)\n",
	            first, times[times.size() / 2], times.back(), keys, editor->get_data().size());
	std::filesystem::current_path("/");
	std::filesystem::remove_all(scratch);
	return 0;
}
