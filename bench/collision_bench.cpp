// Times the collision tests of objects on the collision test level (floor,
// walls, ramp, gap): 1,000 objects step a pixel at a time among 50 solid
// movers, asking entity_collides below and point_standable at their feet on
// every step. Each pass runs once walking every solid object and once
// through the level's column index of them, checking the answers agree.
//
//   collision_bench [steps=200]
//
// Run from anywhere: the frames are read from the test fixture images.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/service_wiring.hpp"
#include "graphics/texture.hpp"
#include "objects/collision_utils.hpp"
#include "objects/frame.hpp"
#include "support/collision_level.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
using test_support::test_entity;
typedef boost::intrusive_ptr<test_entity> test_entity_ptr;

struct result {
	double ns_per_test;
	long long hits;
};

result run(test_support::fixture_level &lvl, std::vector<test_entity_ptr> &movers,
           std::vector<test_entity_ptr> &walkers, int steps, bool use_index)
{
	lvl.set_use_spatial_index(use_index);
	unsigned state = 99;
	const auto next = [&state] {
		state = state * 1103515245u + 12345u;
		return int(state / 65536u);
	};
	for(size_t i = 0; i != movers.size(); ++i) {
		movers[i]->set_pos(40 + next() % 560, 100 + next() % 280);
	}
	for(size_t i = 0; i != walkers.size(); ++i) {
		walkers[i]->set_pos(20 + next() % 600, 50 + next() % 340);
	}
	long long hits = 0, tests = 0;
	const auto start = std::chrono::steady_clock::now();
	for(int s = 0; s != steps; ++s) {
		for(size_t i = 0; i != movers.size(); ++i) {
			test_entity &m = *movers[i];
			const int dx = (i % 2 ? 1 : -1), nx = m.x() + dx;
			m.set_pos(nx < 30 || nx > 590 ? 300 : nx, m.y());
		}
		for(test_entity_ptr &w : walkers) {
			const int nx = w->x() + (w->face_right() ? 1 : -1);
			w->set_pos(nx < 20 || nx > 600 ? 300 : nx, w->y());
			collision_info info;
			hits += entity_collides(lvl, *w, MOVE_DOWN, &info) ? 1 : 0;
			hits += point_standable(lvl, *w, w->feet_x(), w->feet_y() + 1) ? 1 : 0;
			tests += 2;
		}
	}
	const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
	return result{ns / double(tests), hits};
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int steps = argc > 1 ? std::atoi(argv[1]) : 200;
	if(chdir(TARNWICK_TEST_DATA) != 0) {
		std::perror("chdir");
		return 1;
	}
	graphics::texture::manager textures;
	std::shared_ptr<const frame> body(new frame(
	    json::parse("{id: 'body', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}", json::JSON_PARSE_PLAIN)));
	const variant shape = json::parse("{solid_area: [0, 4, 7, 15], solid_shape: 'rect'}", json::JSON_PARSE_PLAIN);

	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	test_support::build_collision_level(lvl);
	std::vector<test_entity_ptr> movers, walkers;
	for(int i = 0; i != 50; ++i) {
		movers.emplace_back(new test_entity(body, 0, 0, i % 2 == 0, shape));
		movers.back()->set_solid_dims(1);
		lvl.add_character(movers.back());
	}
	for(int i = 0; i != 1000; ++i) {
		walkers.emplace_back(new test_entity(body, 0, 0, i % 2 == 0, shape));
		walkers.back()->set_solid_dims(1);
	}

	// Warm up both roads, then take the better of three passes each.
	run(lvl, movers, walkers, steps / 10 + 1, false);
	run(lvl, movers, walkers, steps / 10 + 1, true);
	result walk{1e30, 0}, indexed{1e30, 0};
	for(int round = 0; round != 3; ++round) {
		const result w = run(lvl, movers, walkers, steps, false), x = run(lvl, movers, walkers, steps, true);
		walk = w.ns_per_test < walk.ns_per_test ? w : walk;
		indexed = x.ns_per_test < indexed.ns_per_test ? x : indexed;
	}
	std::printf("collision tests, 1000 objects among 50 solid movers, %d steps\n", steps);
	std::printf("  every solid object:  %8.1f ns per test (%lld hits)\n", walk.ns_per_test, walk.hits);
	std::printf("  column index:        %8.1f ns per test (%lld hits)\n", indexed.ns_per_test, indexed.hits);
	if(walk.hits != indexed.hits) {
		std::printf("ANSWERS DIFFER\n");
		return 1;
	}
	return 0;
}
