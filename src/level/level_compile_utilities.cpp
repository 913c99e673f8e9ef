// The level unit's command-line utilities: compiling every level into
// "data/compiled/level/" with its index and tile sheets, and freeing objects
// that level files bury in the ground.

#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "core/test_registry.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "objects/collision_utils.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "tiles/compiled_tiles.hpp"
#include "tiles/level_object.hpp"
#include "tiles/object_collision.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

// Both utilities load levels by name, change them in memory and write them out as JSON, stopping
// at the first write that fails. Compiling keeps the tile code in compiling mode for the whole run
// and writes the shared tile output once, after the last level. The solidity pass works with each
// level made current and writes it under the preferences' level path.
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
// Clears the flag even when an exception leaves the scope. It sets false instead of the earlier
// value, so an inner scope would end compiling for the outer one.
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
		const level_ptr lvl(load_level(name));
		// Has to come before lvl->write(), so that tiles are written while pointing at their
		// copies.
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
	// After the loop, when the zorders of every level have been recorded.
	level_object::write_compiled();
}

VIDEO_UTILITY(correct_solidity)
{
	for(const std::string &name : local_level_files()) {
		// The size test keeps size() - 4 from wrapping below zero, and skips a bare ".cfg";
		// "a.cfg" has size 5 and is compared from index 1.
		if(name.size() <= 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) {
			continue;
		}
		const level_ptr lvl(load_level(name));
		const current_level_scope current(lvl.get());
		// The list changes as the editor events run.
		const std::vector<entity_ptr> objects = lvl->get_chars();
		for(const entity_ptr &e : objects) {
			if(entity_collides_with_level(*lvl, *e, MOVE_NONE)) {
				// A failed placement is only logged: the object is not removed and the level is
				// still written.
				const bool placed = place_entity_in_level_nearby(*lvl, *e);
				std::cerr << "LEVEL: " << lvl->id() << (placed ? " CORRECTED " : " FAILED TO CORRECT ")
				          << e->debug_description() << "\n";
			}
			// Sent to every object, moved or not, with removal first.
			e->handle_event("editor_removed");
			e->handle_event("editor_added");
		}
		const std::string path = preferences::level_path() + name;
		write_or_fail(sys::write_file(path, lvl->write().write_json(true)), path);
	}
}
