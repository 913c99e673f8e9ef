// Times one play cycle with rewind: level::process followed by level::backup,
// in processor time, on a 6400 x 640 level with 300 active scripted objects
// (a process handler that counts in its vars and jumps when it stands;
// gravity; landing on the ground), each holding a reference to its
// neighbour in its vars so that every snapshot has references to remap. The
// budget is 3 ms per cycle; the backup's share is printed on its own.
//
//   level_backup_bench [cycles=300]
//
// Run from anywhere: the object types are written to a scratch game folder,
// with a copy of the test fixture images.

#include <unistd.h>

#include <algorithm>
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
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/playable_custom_object.hpp"
#include "pacer_object.hpp"
#include "support/fixture_level.hpp"

namespace
{
bool make_game_folder()
{
	const std::string cell = cycle_bench::CELL;
	return cycle_bench::enter_game_folder(
	    "level-backup-bench",
	    {{"scripted.cfg", "{id: 'scripted', solid_area: [2, 0, 13, 15], solid_dimensions: [], "
	                      "vars: {n: 0, neighbour: null}, "
	                      "on_process: '[add(vars.n, 1), if(is_standing, set(velocity_y, -600))]', "
	                      "animation: [{id: 'normal', " +
	                          cell + ", accel_y: 80}]}"},
	     {"hero.cfg", "{id: 'hero', animation: [{id: 'normal', " + cell + "}]}"}});
}

struct timing {
	double process_ms, backup_ms;
	size_t kept;
};

timing run(int objects, int cycles)
{
	// On the heap: the current level holds its level by reference count.
	const boost::intrusive_ptr<test_support::fixture_level> held(
	    new test_support::fixture_level(rect(0, 0, 6400, 640)));
	test_support::fixture_level &lvl = *held;
	cycle_bench::add_walled_ground(lvl);

	std::vector<custom_object_ptr> scripted;
	for(int i = 0; i != objects; ++i) {
		scripted.emplace_back(new pacer("scripted", 40 + i * 63 / 10, 300 + (i % 7) * 32,
		                                i % 3 != 0   ? 0
		                                : i % 2 == 0 ? 100
		                                             : -100));
		lvl.add_character(scripted.back());
	}
	for(size_t i = 1; i < scripted.size(); ++i) {
		scripted[i]->vars()->add("neighbour", variant(scripted[i - 1].get()));
	}
	const custom_object_ptr base(new custom_object("hero", 3200, 100, true));
	const entity_ptr player(new playable_custom_object(*base));
	player->set_label("hero");
	lvl.add_character(player);
	lvl.set_as_current_level();

	// Warm up, and fill the history to its cap so that every timed backup
	// also drops the oldest snapshot, as in long play.
	for(size_t i = 0; i != level::MAX_BACKUPS + 10; ++i) {
		lvl.process(last_draw_position());
		lvl.backup();
	}
	timing best{1e30, 1e30, 0};
	for(int round = 0; round != 3; ++round) {
		double process_ms = 0, backup_ms = 0;
		for(int i = 0; i != cycles; ++i) {
			const double start = cycle_bench::thread_ms();
			lvl.process(last_draw_position());
			const double processed = cycle_bench::thread_ms();
			lvl.backup();
			const double backed_up = cycle_bench::thread_ms();
			process_ms += processed - start;
			backup_ms += backed_up - processed;
		}
		if(process_ms + backup_ms < (best.process_ms + best.backup_ms) * cycles) {
			best.process_ms = process_ms / cycles;
			best.backup_ms = backup_ms / cycles;
		}
	}
	best.kept = lvl.backups().size();
	if(int(lvl.active_chars().size()) != objects + 1) {
		std::fprintf(stderr, "only %d of %d objects were active\n", int(lvl.active_chars().size()), objects + 1);
	}
	level::clear_current_level();
	return best;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
	if(!make_game_folder()) {
		std::perror("game folder");
		return 1;
	}
	const std::string folder = std::filesystem::current_path().string();
	// Every object is on screen.
	preferences::set_virtual_screen_width(6400);
	preferences::set_virtual_screen_height(640);
	graphics::texture::manager textures;

	const timing t = run(300, cycles);
	const double total = t.process_ms + t.backup_ms;
	std::printf("300 active objects, %d cycles, %zu snapshots kept\n", cycles, t.kept);
	std::printf("level::process:                 %7.3f ms per cycle\n", t.process_ms);
	std::printf("level::backup:                  %7.3f ms per cycle (%.0f%% of the cycle)\n", t.backup_ms,
	            100.0 * t.backup_ms / total);
	std::printf("level::process + level::backup: %7.3f ms per cycle (budget 3 ms)\n", total);

	std::filesystem::current_path("/");
	std::filesystem::remove_all(folder);
	return 0;
}
