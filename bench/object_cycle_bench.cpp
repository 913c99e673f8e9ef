// Times the per-cycle work of game objects on the collision test level:
//
//   user collisions: 300 active candidates with collision areas, scattered
//   over a 1200 x 800 area so that some of them meet, one detection pass per
//   cycle (the budget is 1 ms per pass).
//
//   object_cycle_bench [cycles=200]
//
// Run from anywhere: the frames are read from the test fixture images.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/texture.hpp"
#include "objects/bitmap_level.hpp"
#include "objects/frame.hpp"
#include "objects/user_collision.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
using test_support::test_entity;

typedef std::chrono::steady_clock clock_type;

double ms_since(clock_type::time_point start)
{
	return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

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

double user_collisions(int cycles, long long *events)
{
	std::shared_ptr<const frame> f(
	    new frame(json::parse("{id: 'body', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
	                          "body_area: 'all', attack_area: [8, 4, 15, 11]}",
	                          json::JSON_PARSE_PLAIN)));
	bitmap_level lvl{rect(0, 0, 1200, 800)};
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
		const clock_type::time_point start = clock_type::now();
		for(int i = 0; i != cycles; ++i) {
			detect_user_collisions(lvl);
		}
		best = std::min(best, ms_since(start) / cycles);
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
	const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
	if(chdir(TARNWICK_TEST_DATA) != 0) {
		std::perror("chdir");
		return 1;
	}
	graphics::texture::manager textures;

	long long events = 0;
	const double ms = user_collisions(cycles, &events);
	std::printf("user collisions, 300 candidates: %8.3f ms per cycle (%lld events per cycle)\n", ms, events);
	return 0;
}
