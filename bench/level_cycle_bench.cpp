// Times level::process, in processor time:
//
//   against LOVE 11: one cycle of a 6400 x 640 level with 100, 1,000,
//   10,000 and 30,000 scripted objects (a process handler that counts in its vars and
//   jumps when it stands; gravity; landing on the ground; past 1,000 the
//   positions repeat, so the work per object stays the same) and 50 solid
//   movers pacing the floor, against the same logic written in Lua for LOVE
//   (level_cycle_love/, run headless with the "love" command); microseconds
//   per cycle and the ratio (the goal is no slower than LOVE); then the
//   same script with LuaJIT's compiler off, and under Lua 5.4 ("lua5.4");
//   and how much each grows from 1,000 to 10,000 and to 30,000 objects
//   (flat cost per object: 10x and 30x);
//
//   300 active objects: the same level with 300 scripted objects (the
//   budget is 3 ms per cycle);
//
//   heap per 1,000 scripted objects: the heap in use (heap_in_use.hpp) before and
//   after adding a second 1,000 to a level that holds a first 1,000 (so the
//   type is loaded and no freed object's block is reused), against the same
//   objects as Lua 5.4 tables.
//
//   level_cycle_bench [CYCLES=200] [COUNTS=100,1000,10000,30000] [--engine-only]
//
// CYCLES is for 1,000 objects; other counts run CYCLES * 1000 / count (at
// least 20), after 100 cycles that are not timed. The engine's figure is the
// best of five timed rounds of that many cycles (a single round of a few
// cycles at 30,000 objects swings with the machine's load). --engine-only
// leaves out the peers and the 300-object line (for profiling).
//
// Run from anywhere: the object types are written to a scratch game folder,
// with a copy of the test fixture images.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "cycle_bench_world.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/texture.hpp"
#include "heap_in_use.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "objects/playable_custom_object.hpp"
#include "pacer_object.hpp"
#include "support/fixture_level.hpp"

namespace
{
bool make_game_folder()
{
	const std::string cell = cycle_bench::CELL;
	if(!cycle_bench::enter_game_folder(
	       "level-cycle-bench",
	       {{"scripted.cfg", "{id: 'scripted', solid_area: [2, 0, 13, 15], solid_dimensions: [], vars: {n: 0}, "
	                         "on_process: '[add(vars.n, 1), if(is_standing, set(velocity_y, -600))]', "
	                         "animation: [{id: 'normal', " +
	                             cell + ", accel_y: 80}]}"},
	        {"mover.cfg", "{id: 'mover', solid_area: [2, 0, 13, 15], solid_shape: 'rect', "
	                      "animation: [{id: 'normal', " +
	                          cell + "}]}"},
	        {"hero.cfg", "{id: 'hero', animation: [{id: 'normal', " + cell + "}]}"}})) {
		return false;
	}
	std::filesystem::copy(TARNWICK_BENCH_DIR "/level_cycle_love", "love");
	return true;
}

custom_object_ptr scripted_object(int i)
{
	return new pacer("scripted", 40 + i % 1000 * 63 / 10, 300 + (i % 7) * 32, i % 3 != 0 ? 0 : i % 2 == 0 ? 100 : -100);
}

// The heap a level's second 1,000 scripted objects take, in bytes.
double heap_per_thousand()
{
	const boost::intrusive_ptr<test_support::fixture_level> held(
	    new test_support::fixture_level(rect(0, 0, 6400, 640)));
	test_support::fixture_level &lvl = *held;
	cycle_bench::add_walled_ground(lvl);
	std::vector<custom_object_ptr> scripted;
	scripted.reserve(2000);
	size_t before = 0;
	for(int i = 0; i != 2000; ++i) {
		if(i == 1000) {
			before = heap_in_use();
		}
		scripted.push_back(scripted_object(i));
		lvl.add_character(scripted.back());
	}
	return double(heap_in_use()) - double(before);
}

// Microseconds per level::process; *count receives the first object's
// counter, to show the handlers ran.
double level_cycles(int objects, int movers, int cycles, int *count)
{
	// On the heap: the current level holds its level by reference count.
	const boost::intrusive_ptr<test_support::fixture_level> held(
	    new test_support::fixture_level(rect(0, 0, 6400, 640)));
	test_support::fixture_level &lvl = *held;
	cycle_bench::add_walled_ground(lvl);

	std::vector<custom_object_ptr> scripted;
	for(int i = 0; i != objects; ++i) {
		scripted.push_back(scripted_object(i));
		lvl.add_character(scripted.back());
	}
	for(int k = 0; k != movers; ++k) {
		lvl.add_character(entity_ptr(new pacer("mover", 60 + k * 125, 576, k % 2 == 0 ? 200 : -200)));
	}
	const custom_object_ptr base(new custom_object("hero", 3200, 100, true));
	const entity_ptr player(new playable_custom_object(*base));
	player->set_label("hero");
	lvl.add_character(player);
	lvl.set_as_current_level();

	for(int i = 0; i != 100; ++i) {
		lvl.process(last_draw_position());
	}
	double best = 1e30;
	for(int round = 0; round != 5; ++round) {
		const double start = cycle_bench::thread_ms();
		for(int i = 0; i != cycles; ++i) {
			lvl.process(last_draw_position());
		}
		best = std::min(best, (cycle_bench::thread_ms() - start) / cycles);
	}
	if(int(lvl.active_chars().size()) != objects + movers + 1) {
		std::fprintf(stderr, "only %d of %d objects were active\n", int(lvl.active_chars().size()),
		             objects + movers + 1);
	}
	*count = scripted.front()->vars()->get_value("n").as_int();
	level::clear_current_level();
	return best * 1000.0;
}

// The number a peer prints after the key ("LOVE_US_PER_CYCLE": its
// microseconds per cycle, "LUA_HEAP_BYTES": its heap), or a negative number
// when it did not run.
double peer_figure(const std::string &command, const std::string &key)
{
	FILE *out = popen((command + " 2>/dev/null").c_str(), "r");
	if(!out) {
		return -1;
	}
	double figure = -1;
	const std::string format = key + " %lf";
	char line[256];
	while(std::fgets(line, sizeof(line), out)) {
		std::sscanf(line, format.c_str(), &figure);
	}
	pclose(out);
	return figure;
}

double peer_cycles(const std::string &command)
{
	return peer_figure(command, "LOVE_US_PER_CYCLE");
}

void print_peer(const char *label, double engine_us, double peer_us)
{
	if(peer_us > 0) {
		std::printf("%-53s %9.1f us per cycle (engine / it %.2f)\n", label, peer_us, engine_us / peer_us);
	} else {
		std::printf("%-53s did not run\n", label);
	}
}

// The cycles to time at an object count.
int cycles_at(int cycles, int objects)
{
	return std::max(20, int(int64_t(cycles) * 1000 / std::max(1, objects)));
}

struct size_figures {
	int objects;
	double engine_us, love_us, interpreted_us, lua_us;
};

// How a figure grows from 1,000 objects to the larger count.
void print_growth(const char *label, const std::vector<size_figures> &sizes, int larger, double size_figures::*field)
{
	const size_figures *thousand = nullptr, *large = nullptr;
	for(const size_figures &f : sizes) {
		thousand = f.objects == 1000 ? &f : thousand;
		large = f.objects == larger ? &f : large;
	}
	if(thousand && large && thousand->*field > 0 && large->*field > 0) {
		std::printf("%-53s %9.2fx\n", label, large->*field / thousand->*field);
	}
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	int cycles = 200;
	std::vector<int> counts;
	bool peers = true;
	int positional = 0;
	for(int a = 1; a < argc; ++a) {
		const std::string arg = argv[a];
		if(arg == "--engine-only") {
			peers = false;
		} else if(positional++ == 0) {
			cycles = std::max(1, atoi(arg.c_str()));
		} else {
			for(size_t at = 0; at < arg.size();) {
				const size_t comma = std::min(arg.find(',', at), arg.size());
				counts.push_back(std::max(1, atoi(arg.substr(at, comma - at).c_str())));
				at = comma + 1;
			}
		}
	}
	if(counts.empty()) {
		counts = {100, 1000, 10000, 30000};
	}
	if(!make_game_folder()) {
		std::perror("game folder");
		return 1;
	}
	const std::string folder = std::filesystem::current_path().string();
	// Every object is on screen.
	preferences::set_virtual_screen_width(6400);
	preferences::set_virtual_screen_height(640);
	graphics::texture::manager textures;

	const double heap = heap_per_thousand();
	std::printf("heap per 1,000 scripted objects:                       %9.1f KB\n", heap / 1024.0);
	if(peers) {
		const double lua_bytes = peer_figure("lua5.4 love/plain_lua.lua 0 1000 heap", "LUA_HEAP_BYTES");
		if(lua_bytes > 0) {
			std::printf("  the same as Lua 5.4 tables:                          %9.1f KB (engine / it %.2f)\n",
			            lua_bytes / 1024.0, heap / lua_bytes);
		} else {
			std::printf("  the same as Lua 5.4 tables:                          did not run\n");
		}
	}

	std::vector<size_figures> sizes;
	for(const int objects : counts) {
		const int n = cycles_at(cycles, objects);
		int count = 0;
		size_figures f{objects, level_cycles(objects, 50, n, &count), -1, -1, -1};
		std::printf(
		    "level cycle, %5d scripted objects and 50 solid movers: %9.1f us per cycle (%d cycles, counter %d)\n",
		    objects, f.engine_us, n, count);
		if(peers) {
			const std::string args = " " + std::to_string(n) + " " + std::to_string(objects);
			f.love_us = peer_cycles("love love" + args);
			f.interpreted_us = peer_cycles("love love" + args + " interpreted");
			f.lua_us = peer_cycles("lua5.4 love/plain_lua.lua" + args);
			print_peer("  the same in LOVE 11:", f.engine_us, f.love_us);
			// The same script without LuaJIT's compiler, and under Lua 5.4:
			// what the engine's interpreted handlers stand against when no
			// machine code is made.
			print_peer("  the same in LOVE 11, its JIT compiler off:", f.engine_us, f.interpreted_us);
			print_peer("  the same script in Lua 5.4:", f.engine_us, f.lua_us);
		}
		sizes.push_back(f);
	}
	for(const int larger : {10000, 30000}) {
		const std::string title = "growth from 1,000 to " + std::to_string(larger / 1000) + ",000 objects, engine:";
		print_growth(title.c_str(), sizes, larger, &size_figures::engine_us);
		print_growth("  LOVE 11:", sizes, larger, &size_figures::love_us);
		print_growth("  LOVE 11, its JIT compiler off:", sizes, larger, &size_figures::interpreted_us);
		print_growth("  Lua 5.4:", sizes, larger, &size_figures::lua_us);
	}
	if(peers) {
		int count = 0;
		const double small_us = level_cycles(300, 0, cycles, &count);
		std::printf("level::process, 300 active objects:                   %9.3f ms per cycle\n", small_us / 1000.0);
	}

	std::filesystem::current_path("/");
	std::filesystem::remove_all(folder);
	return 0;
}
