// Times merging object type documents with their prototypes and building the
// types: 500 generated types, each with two prototypes (one with a prototype
// of its own), five animations, handlers with "%PROTO%", variables,
// properties, editor variables and dimension lists. The goal is about 5 ms a
// type, 500 types within 3 s.
//
//   object_type_bench [types=500]
//
// Run from anywhere: the frames are read from the test fixture images.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// Only the duration depends on n: it cycles through 3 to 7, so n = 7 gives 3 + 7 % 5 = 5. Every
// animation reads the same image.
std::string animation(const std::string &id, int n)
{
	return "{id: '" + id +
	       "', image: 'frames/sheet.png', rect: [0, 0, 15, 15], duration: " + std::to_string(3 + n % 5) +
	       ", collide_x: 2, collide_y: 2, collide_w: 10, collide_h: 12}";
}

// The path is relative, so this must run after main has changed to the fixture folder. The key is
// the id with ".cfg" added, as in "walker.cfg", and all three prototypes are registered before the
// first merge.
void add_prototype(const std::string &id, const std::string &text)
{
	const std::string path = "bench_prototypes/" + id + ".cfg";
	json::set_file_contents(path, text);
	custom_object_type::prototype_file_paths()[id + ".cfg"] = path;
}

// Varies the numbers with n so that the documents differ: n = 10 gives hitpoints 1 + 10 % 9 = 2
// and durations 3, 4, 5, 6, 7. Several keys deliberately collide with the walker prototype's,
// namely anim0, on_process, the speed property and the speed editor variable, so the merge has to
// combine entries as well as copy them.
std::string type_document(int n)
{
	std::string doc = "{id: 'type" + std::to_string(n) +
	                  "', prototype: ['walker', 'item'], hitpoints: " + std::to_string(1 + n % 9) + ", animation: [";
	for(int a = 0; a != 5; ++a) {
		doc += (a ? ", " : "") + animation("anim" + std::to_string(a), n + a);
	}
	doc += "], on_process: 'if(x > 10, %PROTO%, null)', on_create: 'set(vars.count, 0)', on_die: 'null', "
	       "vars: {count: 0, speed: " +
	       std::to_string(n) +
	       "}, properties: {speed: 'vars.speed * 2', size: 3}, solid_dimensions: ['player', '~enemy'], "
	       "editor_info: {category: 'bench', var: [{name: 'speed', enum_values: [1, 2, 3]}]}}";
	return doc;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int ntypes = argc > 1 ? std::atoi(argv[1]) : 500;
	if(chdir(TARNWICK_TEST_DATA) != 0) {
		std::perror("chdir");
		return 1;
	}
	graphics::texture::manager textures;

	add_prototype("creature", "{id: 'creature', hitpoints: 3, mass: 50, animation: [" + animation("stand", 0) + ", " +
	                              animation("hurt", 1) +
	                              "], on_hurt: 'add(hitpoints, -1)', vars: {alive: true}, properties: {size: 1}}");
	// Names creature as its own prototype, so stand and hurt can reach a generated type only
	// through a second level of merging.
	add_prototype("walker", "{id: 'walker', prototype: ['creature'], traction: 900, animation: [" +
	                            animation("anim0", 2) + ", " + animation("walk", 3) +
	                            "], on_process: 'set(velocity_x, 100)', properties: {speed: 5, gait: 2}, "
	                            "editor_info: {var: [{name: 'speed', enum_values: [3, 4]}, {name: 'gait'}]}}");
	add_prototype("item", "{id: 'item', on_collide_object: 'die()', tmp: {seen: 0}, collide_dimensions: ['item']}");

	// Parsing is finished before the clock starts, so the figures cover merging and construction
	// alone.
	std::vector<variant> docs;
	for(int n = 0; n != ntypes; ++n) {
		docs.push_back(json::parse(type_document(n), json::JSON_PARSE_PLAIN));
	}

	// Holds every type until the end, which keeps destruction out of the timing; the reserve does
	// the same for regrowth of the vector.
	std::vector<std::unique_ptr<custom_object_type>> types;
	types.reserve(docs.size());
	const auto start = std::chrono::steady_clock::now();
	double merge_seconds = 0;
	for(const variant &d : docs) {
		const auto m0 = std::chrono::steady_clock::now();
		// Timed separately inside the overall span. Construction is later taken as the total minus
		// this sum, so it also carries the small cost of the loop and clock reads.
		const variant merged = custom_object_type::merge_prototype(d);
		merge_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count();
		types.emplace_back(new custom_object_type(merged));
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

	std::printf("%d types: %.1f ms in all, %.3f ms a type (merge %.3f ms, construction %.3f ms)\n", ntypes,
	            seconds * 1000, seconds * 1000 / ntypes, merge_seconds * 1000 / ntypes,
	            (seconds - merge_seconds) * 1000 / ntypes);
	// Keeps the work from being dropped and checks the merge took effect.
	const custom_object_type &last = *types.back();
	// Eight is anim0 to anim4 from the document plus walk, stand and hurt; walker's anim0 shares a
	// name with the type's own and adds none. The traction of 900 comes from walker.
	if(last.frames().size() != 8 || last.traction() != 900) {
		std::fprintf(stderr, "unexpected type: %zu animations, traction %d\n", last.frames().size(), last.traction());
		return 1;
	}
	return 0;
}
