// custom_object_type's built-in benchmarks, run by "--benchmarks".

#include "objects/custom_object_type.hpp"

#include <map>
#include <string>
#include <utility>

#include "core/module.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"

namespace
{
// Times building object types from their documents, first for the whole object directory and then
// for one type; both use create(), which bypasses the type cache, so every iteration builds
// afresh.
BENCHMARK(custom_object_type_load)
{
	// Always the plain documents, whatever the compiled preference says.
	static std::map<std::string, std::string> files;
	if(files.empty()) {
		module::get_unique_filenames_under_dir("data/objects", files);
	}
	while(benchmark_iterations--) {
		for(const auto &f : files) {
			// A file named just ".cfg" would leave an empty id; "crate.cfg" gives "crate".
			if(f.first.size() > 4 && custom_object_type::is_object_file_name(f.first)) {
				custom_object_type::create(f.first.substr(0, f.first.size() - 4));
			}
		}
		// Emptied after the whole pass, not after each type.
		graphics::invalidate_surface_cache();
		graphics::texture::refresh_cache();
	}
}

BENCHMARK(custom_object_type_tarnwick_load)
{
	while(benchmark_iterations--) {
		custom_object_type::create("tarnwick_playable");
		graphics::texture::refresh_cache();
		graphics::invalidate_surface_cache();
	}
}
} // namespace
