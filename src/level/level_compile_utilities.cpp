// The level unit's command-line utilities and benchmarks: compiling every
// level into "data/compiled/level/" with its index and tile sheets, freeing
// objects that level files bury in the ground, and timing solidity queries
// and level loading.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "core/test_registry.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/level_object.hpp"
#include "values/variant_utils.hpp"

void level::record_compiled_zorders()
{
	for(level_tile &t : tiles_) {
		// A definition placed in a second zorder gets a copy of its own,
		// which the compiled tile documents keep alive.
		const level_object_ptr copy = const_cast<level_object *>(t.object)->record_zorder(t.zorder);
		if(copy) {
			t.object = copy.get();
		}
	}
}

namespace
{
// The level files of the level directory across the modules, bare names.
std::vector<std::string> module_level_files()
{
	std::vector<std::string> files;
	module::get_files_in_dir(preferences::level_path(), &files, nullptr, 1);
	return files;
}

// The level files directly in the level directory, bare names.
std::vector<std::string> local_level_files()
{
	std::vector<std::string> files;
	sys::list_directory(preferences::level_path(), &files, nullptr, 1);
	return files;
}

level_ptr finished_level(const std::string &name)
{
	const level_ptr lvl(new level(name, variant()));
	lvl->finish_loading();
	return lvl;
}

// The small level of the game's content the timing benchmarks use: every
// game has its title screen.
const char *const BENCH_LEVEL = "titlescreen.cfg";

struct compiling_scope {
	compiling_scope() { compiling_tiles() = true; }
	~compiling_scope() { compiling_tiles() = false; }
	compiling_scope(const compiling_scope &) = delete;
	compiling_scope &operator=(const compiling_scope &) = delete;
};

void write_or_fail(bool written, const std::string &path)
{
	ASSERT_MSG(written, "COULD NOT WRITE ", path);
}
} // namespace

VIDEO_UTILITY(compile_levels)
{
	const compiling_scope compiling;
	std::cerr << "COMPILING LEVELS...\n";
	variant_map_builder index;
	for(const std::string &name : module_level_files()) {
		std::cerr << "LOADING LEVEL '" << name << "'\n";
		const level_ptr lvl = finished_level(name);
		lvl->record_compiled_zorders();
		const std::string path = "data/compiled/level/" + name;
		write_or_fail(module::write_file(path, lvl->write().write_json(true)), path);
		variant_map_builder entry;
		entry.set("level", variant(lvl->id()));
		entry.set("title", variant(lvl->title()));
		entry.set("music", variant(lvl->music()));
		index.add("level", entry.build());
	}
	const std::string index_path = "data/compiled/level_index.cfg";
	write_or_fail(module::write_file(index_path, index.build().write_json(true)), index_path);
	level_object::write_compiled();
}

VIDEO_UTILITY(correct_solidity)
{
	for(const std::string &name : local_level_files()) {
		if(name.size() <= 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) {
			continue;
		}
		const level_ptr lvl = finished_level(name);
		lvl->set_as_current_level();
		// The list changes as the editor events run.
		const std::vector<entity_ptr> objects = lvl->get_chars();
		for(const entity_ptr &e : objects) {
			if(entity_collides_with_level(*lvl, *e, MOVE_NONE)) {
				const bool placed = place_entity_in_level_nearby(*lvl, *e);
				std::cerr << "LEVEL: " << lvl->id() << (placed ? " CORRECTED " : " FAILED TO CORRECT ")
				          << e->debug_description() << "\n";
			}
			e->handle_event("editor_removed");
			e->handle_event("editor_added");
		}
		const std::string path = preferences::level_path() + name;
		write_or_fail(sys::write_file(path, lvl->write().write_json(true)), path);
	}
}

BENCHMARK(level_solid)
{
	static const level_ptr lvl(new level(BENCH_LEVEL, variant()));
	int64_t solid = 0;
	while(benchmark_iterations--) {
		const int a = rng_generate(), b = rng_generate();
		solid += lvl->solid(b % 1000, a % 1000);
	}
	test::benchmark_sink(solid);
}

BENCHMARK(load_lusk)
{
	while(benchmark_iterations--) {
		const level_ptr lvl(new level(BENCH_LEVEL, variant()));
	}
}

BENCHMARK(load_all_levels)
{
	const std::vector<std::string> files = module_level_files();
	while(benchmark_iterations--) {
		for(const std::string &name : files) {
			const level_ptr lvl(new level(name, variant()));
		}
	}
}

BENCHMARK(load_and_save_all_levels)
{
	// The written levels go to a scratch folder: writing them over the
	// files just read would lose whatever the writer does not reproduce.
	struct scratch_folder {
		std::filesystem::path path =
		    std::filesystem::temp_directory_path() / ("tarnwick-saved-levels-" + std::to_string(getpid()));
		scratch_folder() { std::filesystem::create_directories(path); }
		~scratch_folder()
		{
			std::error_code ignored;
			std::filesystem::remove_all(path, ignored);
		}
	} scratch;
	const std::filesystem::path &out = scratch.path;
	while(benchmark_iterations--) {
		for(const std::string &name : local_level_files()) {
			std::cerr << "LOAD_LEVEL '" << name << "'\n";
			const level_ptr lvl = finished_level(name);
			const std::string path = (out / name).string();
			write_or_fail(sys::write_file(path, lvl->write().write_json(true)), path);
		}
	}
}
