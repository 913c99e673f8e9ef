/*
 * Turns a level name into a document or a finished level by way of name-to-path maps. load_level
 * constructs a level with a null document, and that constructor calls back load_level_document,
 * which reads save names without the preprocessor and sends other names through get_level_path and
 * find_level_path. The module paths, the given directory's paths and the level index are statics
 * filled on first use and shared by later calls. The three listing functions bypass these maps and
 * look at the directories anew.
 */
#include "level/level_files.hpp"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "level/level.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

namespace
{
std::map<std::string, std::string> &level_paths()
{
	static std::map<std::string, std::string> paths;
	return paths;
}

struct index_entry {
	std::string music, title;
};

struct level_index {
	// Tells an index that was read and has no entries from one not read yet.
	bool loaded = false;
	std::map<std::string, index_entry> entries;
};

level_index &index_cache()
{
	static level_index index;
	return index;
}

// Saved games are read without the preprocessor. The one directive the
// level writer emits is an object reference, "@eval deserialize('<id>')":
// that exact form becomes the reference again, without evaluating anything,
// and every other text stays text.
variant restore_object_references(const variant &v)
{
	static const std::string PREFIX = "@eval deserialize('", SUFFIX = "')";
	if(v.is_string()) {
		const std::string &text = v.as_string();
		variant::serialized_address address = 0;
		// The size test comes first so that the subtraction in the suffix comparison cannot wrap,
		// and it demands at least one character between the quotes. "@eval deserialize('1f')" has
		// 23 characters against 19 + 2, leaving "1f" to parse.
		if(text.size() > PREFIX.size() + SUFFIX.size() && text.compare(0, PREFIX.size(), PREFIX) == 0 &&
		   text.compare(text.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) == 0 &&
		   game_logic::parse_serialization_identity(
		       text.substr(PREFIX.size(), text.size() - PREFIX.size() - SUFFIX.size()), &address)) {
			return variant::from_serialized_address(address);
		}
		return v;
	}
	if(v.is_list()) {
		std::vector<variant> items;
		for(const variant &item : v.as_list()) {
			items.push_back(restore_object_references(item));
		}
		return variant(&items);
	}
	if(v.is_map()) {
		variant_map_type entries;
		for(const auto &entry : v.as_map()) {
			// Only values are restored; a key that looks like a reference stays as it is.
			entries[entry.first] = restore_object_references(entry.second);
		}
		return variant(std::move(entries));
	}
	return v;
}

variant read_saved_game(const std::string &path)
{
	return restore_object_references(json::parse_from_file(path, json::JSON_PARSE_PLAIN));
}

bool ends_with_cfg(const std::string &name)
{
	return name.size() >= 4 && name.compare(name.size() - 4, 4, ".cfg") == 0;
}
} // namespace

std::string level_directory()
{
	return preferences::load_compiled() ? "data/compiled/level/" : "data/level/";
}

namespace
{
std::map<std::string, std::string> &filled_level_paths()
{
	std::map<std::string, std::string> &paths = level_paths();
	// Empty stands for not filled, so if a scan finds nothing, the next look-up scans again.
	if(paths.empty()) {
		load_level_paths();
	}
	return paths;
}

// The levels below the directory given on the command line (--level-path),
// by file name as its level list shows them, for the directory they were
// read from.
struct given_levels {
	std::string dir;
	bool read = false;
	std::map<std::string, std::string> paths;
};

given_levels &given_level_paths()
{
	static given_levels given;
	return given;
}

// The level's file: one of the given directory's when a directory was
// given (what its level list shows and what the editor saves there is what
// plays), else the modules'; null when there is none.
const std::string *find_level_path(const std::string &name)
{
	if(preferences::level_path_set()) {
		given_levels &given = given_level_paths();
		// A changed directory forces a new scan, since the paths held belong to the old one.
		if(!given.read || given.dir != preferences::level_path()) {
			given.paths.clear();
			sys::map_file_names_under_dir(preferences::level_path(), given.paths, "");
			// Recorded only after the scan, so one that throws is repeated at the next look-up.
			given.dir = preferences::level_path();
			given.read = true;
		}
		const auto found = given.paths.find(name);
		if(found != given.paths.end()) {
			return &found->second;
		}
	}
	std::map<std::string, std::string> &paths = filled_level_paths();
	const auto found = module::find(paths, name);
	// The pointer leads into the map itself and lasts only until that entry is cleared.
	return found == paths.end() ? nullptr : &found->second;
}
} // namespace

bool level_file_exists(const std::string &name)
{
	return is_save_file_name(name) || find_level_path(name);
}

const std::string &get_level_path(const std::string &name)
{
	const std::string *path = find_level_path(name);
	if(!path) {
		std::cerr << "FILE NOT FOUND: " << name << std::endl;
		ASSERT_MSG(false, "FILE NOT FOUND: ", name);
	}
	// A reference into a path map: copy it before anything that may reload or rescan the paths.
	return *path;
}

void load_level_paths()
{
	module::get_unique_filenames_under_dir(level_directory(), level_paths());
	// The given directory is read again at the next look-up.
	given_level_paths().read = false;
}

void reload_level_paths()
{
	// Loading only adds entries, so paths of modules no longer in use would stay without this.
	level_paths().clear();
	load_level_paths();
}

bool is_save_file_name(const std::string &name)
{
	if(name == "autosave.cfg" || name == "save.cfg") {
		return true;
	}
	// "save.cfg" has 8 characters, so a longer name has something between "save" and ".cfg". For
	// "save12.cfg" the check below sees "12"; "save-1.cfg" fails on the dash.
	if(name.size() <= 8 || name.compare(0, 4, "save") != 0 || !ends_with_cfg(name)) {
		return false;
	}
	return std::all_of(name.begin() + 4, name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

variant load_level_document(const std::string &name)
{
	// Must come before the general test, which also accepts this name and would make it the save
	// file name.
	if(name == "autosave.cfg") {
		return read_saved_game(preferences::auto_save_file_path());
	}
	if(is_save_file_name(name)) {
		preferences::set_save_file_name(name);
		return read_saved_game(preferences::save_file_path());
	}
	return json::parse_from_resolved_file(get_level_path(name));
}

level *load_level(const std::string &name)
{
	// The null document makes the constructor read the one its name stands for. The unique_ptr
	// frees the level if finish_loading throws.
	std::unique_ptr<level> res(new level(name, variant()));
	res->finish_loading();
	return res.release();
}

std::vector<std::string> list_level_files()
{
	std::map<std::string, std::string> files;
	if(preferences::level_path_set()) {
		sys::map_file_names_under_dir(preferences::level_path(), files, "");
	} else {
		module::get_unique_filenames_under_dir(preferences::level_path(), files);
	}
	std::vector<std::string> res;
	for(const auto &entry : files) {
		if(ends_with_cfg(entry.first)) {
			res.push_back(entry.first);
		}
	}
	// The map gives them sorted already.
	return res;
}

std::vector<std::string> module_level_files()
{
	std::vector<std::string> files;
	module::get_files_in_dir(preferences::level_path(), &files, nullptr, 1);
	return files;
}

std::vector<std::string> local_level_files()
{
	std::vector<std::string> files;
	sys::list_directory(preferences::level_path(), &files, nullptr, 1);
	return files;
}

std::pair<std::string, std::string> get_level_index_info(const std::string &level_name)
{
	level_index &index = index_cache();
	if(!index.loaded) {
		const variant doc = json::parse_from_file("data/compiled/level_index.cfg");
		// Filled aside and swapped in when complete, so an entry that throws leaves the cache
		// unread and unchanged. Of two entries for one level, the later wins.
		std::map<std::string, index_entry> entries;
		for(const variant &entry : variant_as_node_list(doc["level"])) {
			entries[entry["level"].as_string()] = {entry["music"].as_string_or_default(""),
			                                       entry["title"].as_string_or_default("")};
		}
		index.entries.swap(entries);
		index.loaded = true;
	}
	const auto found = index.entries.find(level_name);
	if(found == index.entries.end()) {
		return std::pair<std::string, std::string>();
	}
	return std::make_pair(found->second.music, found->second.title);
}

void clear_level_index_cache()
{
	// Replacing the whole struct also resets loaded, which is what makes the next query read the
	// file again.
	index_cache() = level_index();
}

void preload_level(const std::string &) {}

// level::finish_loading calls this for the left and right exits that name a level, once its
// objects are made.
void preload_neighbour_level(const std::string &) {}

void level_loader_after_edit() {}
