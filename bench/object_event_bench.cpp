// Times raising events on a game object: an event with no handler, one
// whose type handler returns nothing, one whose handler adds to a variable
// (evaluation and command execution), and an object handler in front of the
// type's. The goal is at most 0.3 us of dispatch per handler.
//
//   object_event_bench [events=1000000]
//
// Run from anywhere: the frames are read from the test fixture images.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/service_wiring.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "values/json_file.hpp"

namespace
{
double ns_per_event(custom_object &obj, int event, int n)
{
	const auto start = std::chrono::steady_clock::now();
	for(int i = 0; i != n; ++i) {
		obj.handle_event(event);
	}
	return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
	if(chdir(TARNWICK_TEST_DATA) != 0) {
		std::perror("chdir");
		return 1;
	}
	graphics::texture::manager textures;
	const std::string path = "bench_objects/bench_ant.cfg";
	json::set_file_contents(path, "{id: 'bench_ant', vars: {n: 0}, animation: [{id: 'stand', image: "
	                              "'frames/sheet.png'}], on_idle: 'null', on_count: 'add(n, 1)', on_both: 'null'}");
	custom_object_type::object_file_paths()["core:bench_ant.cfg"] = path;

	const custom_object_ptr obj(new custom_object("bench_ant", 0, 0, false));
	obj->set_event_handler(object_event_id_from_name("both"), std::make_shared<game_logic::formula>(variant("null")));
	const struct {
		const char *name;
		const char *event;
		int handlers;
	} cases[] = {
	    {"no handler", "blahblah", 0},
	    {"type handler, null", "idle", 1},
	    {"type handler, add(n, 1)", "count", 1},
	    {"own and type handler, null", "both", 2},
	};
	for(const auto &c : cases) {
		const int id = object_event_id_from_name(c.event);
		ns_per_event(*obj, id, n / 10 + 1);
		double best = 1e30;
		for(int round = 0; round != 3; ++round) {
			const double ns = ns_per_event(*obj, id, n);
			best = ns < best ? ns : best;
		}
		std::printf("%-28s %8.1f ns per event", c.name, best);
		if(c.handlers > 0) {
			std::printf(", %8.1f ns per handler", best / c.handlers);
		}
		std::printf("\n");
	}
	// Keeps the counting handler's work observable.
	return obj->vars()->get_value("n").as_int() > 0 ? 0 : 1;
}
