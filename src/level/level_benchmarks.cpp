// The level unit's benchmarks, on levels of the game's content: solidity
// queries, loading and saving levels, and the object benchmarks that need a
// running level.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/random.hpp"
#include "core/reference_counted_object.hpp"
#include "core/test_registry.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "objects/custom_object.hpp"
#include "values/variant.hpp"

namespace
{
// The small level of the game's content the timing benchmarks use: every
// game has its title screen.
const char *const BENCH_LEVEL = "titlescreen.cfg";
} // namespace

BENCHMARK(level_solid)
{
	static level_ptr lvl;
	[[maybe_unused]] static const int released = test::register_benchmark_release([] { lvl.reset(); });
	if(!lvl) {
		lvl.reset(new level(BENCH_LEVEL, variant()));
	}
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
			const level_ptr lvl(load_level(name));
			const std::string path = (out / name).string();
			const bool written = sys::write_file(path, lvl->write().write_json(true));
			ASSERT_MSG(written, "COULD NOT WRITE ", path);
		}
	}
}

// The object benchmarks that need a running level of the game's content.
namespace
{
// What the object benchmarks keep for later runs: levels loaded once, and
// objects made once in them. Released before the process's static state
// goes, which the objects and levels use as they go.
std::map<std::string, level_ptr> &benchmark_levels()
{
	static std::map<std::string, level_ptr> levels;
	return levels;
}
std::map<std::string, custom_object_ptr> &benchmark_objects()
{
	static std::map<std::string, custom_object_ptr> objects;
	return objects;
}
const int RELEASE_BENCHMARK_STATE = test::register_benchmark_release([] {
	benchmark_objects().clear();
	level::clear_current_level();
	benchmark_levels().clear();
});

// Loaded once, finished and made current; kept for later runs.
level *benchmark_level(const std::string &name)
{
	level_ptr &lvl = benchmark_levels()[name];
	if(!lvl) {
		lvl.reset(load_level(name));
	}
	lvl->set_as_current_level();
	return lvl.get();
}

void time_object_creation(int iterations)
{
	benchmark_level("test.cfg");
	while(iterations--) {
		const custom_object_ptr obj(new custom_object("chain_base", 0, 0, false));
		obj->handle_event("create");
	}
}

// The argument is a type id, a colon and an event name.
void time_object_event(int iterations, const std::string &arg)
{
	const std::string::size_type colon = arg.find(':');
	ASSERT_MSG(colon != std::string::npos, "custom_object_event_handle argument must have a colon seperator: ", arg);
	custom_object_ptr &obj = benchmark_objects()[arg];
	if(!obj) {
		benchmark_level("titlescreen.cfg");
		obj.reset(new custom_object(arg.substr(0, colon), 0, 0, false));
	}
	const std::string event = arg.substr(colon + 1);
	while(iterations--) {
		obj->handle_event(event, nullptr);
	}
}

const int OBJECT_CREATION_BENCHMARK = test::register_benchmark("custom_object_spike", time_object_creation);
const int EVENT_BENCHMARK = test::register_benchmark("custom_object_handle_event ant_non_exist", [](int iterations) {
	time_object_event(iterations, "ant_black:blahblah");
});
const int EVENT_COMMAND_LINE_BENCHMARK =
    test::register_command_line_benchmark("custom_object_handle_event", time_object_event);
} // namespace
