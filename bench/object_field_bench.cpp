// Times reading a game object's fields: by slot (what compiled formulas
// do), by name for a built-in field ("x"), a property, a variable and a name
// nothing knows (every step of the lookup), and a formula reading a field.
// Goals: a slot read at most 50 ns, a built-in name 200 ns, an unknown name
// 1 us.
//
//   object_field_bench [reads=1000000]
//
// Run from anywhere: the frames are read from the test fixture images.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/service_wiring.hpp"
#include "formula/formula.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "values/json_file.hpp"

namespace
{
volatile long sink;

// The best of three rounds of n reads, in ns a read.
double ns_per_read(int n, const std::function<long()> &read)
{
	double best = 1e30;
	for(int round = 0; round != 3; ++round) {
		const auto start = std::chrono::steady_clock::now();
		for(int i = 0; i != n; ++i) {
			sink = sink + read();
		}
		const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
		best = ns / n < best ? ns / n : best;
	}
	return best;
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
	const std::string path = "bench_objects/bench_reader.cfg";
	json::set_file_contents(path, "{id: 'bench_reader', vars: {speed: 3}, properties: {double_speed: 'speed * 2'}, "
	                              "animation: [{id: 'stand', image: 'frames/sheet.png'}]}");
	custom_object_type::object_file_paths()["core:bench_reader.cfg"] = path;
	const custom_object_ptr obj(new custom_object("bench_reader", 0, 0, false));
	const game_logic::formula formula(variant("x + velocity_x"), nullptr, &obj->type()->callable_definition());

	const std::string x = "x", property = "double_speed", var = "speed", unknown = "xxxx";
	const struct {
		const char *name;
		std::function<long()> read;
	} cases[] = {
	    {"slot x", [&] { return long(obj->get_value_by_slot(custom_object_callable::CUSTOM_OBJECT_X).as_int()); }},
	    {"slot velocity_xy", [&] { return long(obj->get_value_by_slot(57).num_elements()); }},
	    {"name x", [&] { return long(obj->get_value(x).as_int()); }},
	    {"name of a property", [&] { return long(obj->get_value(property).as_int()); }},
	    {"name of a var", [&] { return long(obj->get_value(var).as_int()); }},
	    {"unknown name", [&] { return long(obj->get_value(unknown).is_null()); }},
	    {"formula x + velocity_x", [&] { return long(formula.execute(*obj).as_int()); }},
	};
	for(const auto &c : cases) {
		ns_per_read(n / 10 + 1, c.read);
		std::printf("%-24s %8.1f ns a read\n", c.name, ns_per_read(n, c.read));
	}
	return 0;
}
