// Times the per-cycle work of game objects, in processor time:
//
//   the object cycle: 1,000 active walkers with a process handler, falling,
//   landing and jumping again, and 50 solid movers pacing the floor of a
//   6400 x 640 level and turning where they bump into each other; one level
//   cycle chooses the active objects, detects user collisions and processes
//   every object (the budget is 5 ms per cycle);
//
//   user collisions: 300 active candidates with collision areas, scattered
//   over a 1200 x 800 area so that some of them meet, one detection pass per
//   cycle (the budget is 1 ms per pass).
//
//   object_cycle_bench [cycles=200]
//
// Run from anywhere: the object types are written to a scratch game folder,
// with a copy of the test fixture images.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "core/filesystem.hpp"
#include "cycle_bench_world.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision.hpp"
#include "pacer_object.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

// Heap allocations are counted, to show what a cycle allocates.
namespace
{
long allocations = 0;
}

void *operator new(std::size_t size)
{
	++allocations;
	if(void *p = std::malloc(size ? size : 1)) {
		return p;
	}
	throw std::bad_alloc();
}
// The replacements pair with each other; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept
{
	std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
	std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
using test_support::test_entity;

// The processor time of this thread: on a shared machine the wall clock
// mostly measures the other programs.
// Counts the collide events it is given, as a handler that queues nothing.
class collider : public test_entity
{
public:
	using test_entity::test_entity;
	bool handle_event_delay(int, const game_logic::formula_callable *) override
	{
		++events;
		return true;
	}
	long long events = 0;
};

// Writes the object types into a scratch game folder and makes it the
// working directory.
bool make_game_folder()
{
	const std::string cell = cycle_bench::CELL;
	return cycle_bench::enter_game_folder(
	    "cycle-bench", {{"walker.cfg", "{id: 'walker', solid_area: [2, 0, 13, 15], solid_dimensions: [], "
	                                   "on_process: 'if(y < 0, null, null)', "
	                                   "animation: [{id: 'normal', " +
	                                       cell + ", accel_y: 80}]}"},
	                    {"mover.cfg", "{id: 'mover', solid_area: [2, 0, 13, 15], solid_shape: 'rect', "
	                                  "animation: [{id: 'normal', " +
	                                      cell + "}]}"}});
}

double object_cycle(int cycles, long long *jumps, double *allocations_per_cycle)
{
	test_support::fixture_level lvl{rect(0, 0, 6400, 640)};
	cycle_bench::add_walled_ground(lvl);
	const surface_info ground{10, 1000, 0, nullptr};
	// Low steps to climb and to fall from.
	for(int x = 320; x < 6300; x += 384) {
		lvl.set_solid(rect(x, 604, 64, 4), ground);
	}

	// A third of the walkers walk to and fro.
	std::vector<custom_object_ptr> walkers;
	for(int i = 0; i != 1000; ++i) {
		walkers.emplace_back(new pacer("walker", 40 + i * 63 / 10, 300 + (i % 7) * 32,
		                               i % 3 != 0   ? 0
		                               : i % 2 == 0 ? 100
		                                            : -100));
		lvl.add_character(walkers.back());
	}
	for(int k = 0; k != 50; ++k) {
		lvl.add_character(entity_ptr(new pacer("mover", 60 + k * 125, 568, k % 2 == 0 ? 200 : -200)));
	}

	const rect screen(0, 0, 6400, 640);
	const auto cycle = [&]() {
		lvl.advance_cycle();
		// Walkers take turns to jump.
		for(size_t i = lvl.cycle() % 60; i < walkers.size(); i += 60) {
			if(walkers[i]->is_standing(lvl)) {
				walkers[i]->set_velocity(walkers[i]->velocity_x(), -1000);
				++*jumps;
			}
		}
		lvl.set_active_chars(screen);
		detect_user_collisions(lvl);
		for(const entity_ptr &e : lvl.active_chars()) {
			e->process(lvl);
		}
	};
	// Let everything fall and settle first.
	for(int i = 0; i != 100; ++i) {
		cycle();
	}
	*jumps = 0;
	const long allocated = allocations;
	double best = 1e30;
	for(int round = 0; round != 3; ++round) {
		const double start = cycle_bench::thread_ms();
		for(int i = 0; i != cycles; ++i) {
			cycle();
		}
		best = std::min(best, (cycle_bench::thread_ms() - start) / cycles);
	}
	*jumps /= 3 * cycles;
	*allocations_per_cycle = double(allocations - allocated) / (3 * cycles);
	return best;
}

double user_collisions(int cycles, long long *events)
{
	std::shared_ptr<const frame> f(
	    new frame(json::parse("{id: 'body', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
	                          "body_area: 'all', attack_area: [8, 4, 15, 11]}",
	                          json::JSON_PARSE_PLAIN)));
	test_support::fixture_level lvl{rect(0, 0, 1200, 800)};
	std::vector<boost::intrusive_ptr<collider>> objects;
	std::vector<entity_ptr> active;
	srand(7);
	for(int i = 0; i != 300; ++i) {
		objects.emplace_back(new collider(f, rand() % 1168, rand() % 768, i % 2 == 0));
		// Half of them strike the other half.
		objects.back()->set_collide_dimensions(i % 2 == 0 ? 1 : 2, i % 2 == 0 ? 2 : 0);
		active.push_back(objects.back());
	}
	lvl.set_active_chars(active);
	for(int i = 0; i != 10; ++i) {
		detect_user_collisions(lvl);
	}
	double best = 1e30;
	for(int round = 0; round != 3; ++round) {
		const double start = cycle_bench::thread_ms();
		for(int i = 0; i != cycles; ++i) {
			detect_user_collisions(lvl);
		}
		best = std::min(best, (cycle_bench::thread_ms() - start) / cycles);
	}
	*events = 0;
	for(const auto &o : objects) {
		*events += o->events;
	}
	*events /= 3 * cycles + 10;
	return best;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
	if(!make_game_folder()) {
		std::perror("game folder");
		return 1;
	}
	const std::string folder = std::filesystem::current_path().string();
	graphics::texture::manager textures;

	long long jumps = 0;
	double allocated = 0;
	const double cycle_ms = object_cycle(cycles, &jumps, &allocated);
	std::printf("object cycle, 1000 walkers and 50 solid movers: %8.3f ms per cycle (%lld jumps, %.1f heap "
	            "allocations per cycle)\n",
	            cycle_ms, jumps, allocated);

	long long events = 0;
	const double ms = user_collisions(cycles, &events);
	std::printf("user collisions, 300 candidates: %8.3f ms per cycle (%lld events per cycle)\n", ms, events);
	std::filesystem::current_path("/");
	std::filesystem::remove_all(folder);
	return 0;
}
