#pragma once
// What the cycle benchmarks share: processor time of the calling thread, a
// scratch game folder holding the test fixture images and the benchmark's
// object types, and the walled 6400 x 640 ground they run on.

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/filesystem.hpp"
#include "support/fixture_level.hpp"

namespace cycle_bench
{
// The one frame every benchmark type draws from.
const char *const CELL = "image: 'frames/sheet.png', rect: [0, 16, 15, 31]";

inline double thread_ms()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Makes /tmp/tarnwick-<name>-XXXXXX with the fixture images and the given
// "data/objects/" files (name, text), and makes it the working directory.
// False when any of it could not be made.
inline bool enter_game_folder(const std::string &name, const std::vector<std::pair<std::string, std::string>> &types)
{
	std::string pattern = "/tmp/tarnwick-" + name + "-XXXXXX";
	if(!mkdtemp(&pattern[0])) {
		return false;
	}
	std::filesystem::copy(TARNWICK_TEST_DATA "/images", pattern + "/images", std::filesystem::copy_options::recursive);
	std::filesystem::create_directories(pattern + "/data/objects");
	std::filesystem::current_path(pattern);
	for(const auto &type : types) {
		if(!sys::write_file("data/objects/" + type.first, type.second)) {
			return false;
		}
	}
	return true;
}

// The floor's top at row 608 and a wall at each end, on the 32-pixel grid
// as tiles lie.
inline void add_walled_ground(test_support::fixture_level &lvl)
{
	const surface_info ground{10, 1000, 0, nullptr};
	lvl.set_solid(rect(0, 608, 6400, 32), ground);
	lvl.set_solid(rect(0, 0, 32, 608), ground);
	lvl.set_solid(rect(6368, 0, 32, 608), ground);
}
} // namespace cycle_bench
