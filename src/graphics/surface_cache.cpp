/*
 * A key is first turned into a file path, then loaded through SDL_image and kept in one
 * process-wide map together with that path and the file's modification time. One mutex guards the
 * map and is held for map work alone; file access happens outside it. Lookups therefore work on
 * copies of entries, whose surface handles keep the pixels alive after an entry is removed.
 */
#include "graphics/surface_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <iostream>
#include <iterator>
#include <map>
#include <utility>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"

namespace graphics
{
namespace
{
const std::string IMAGE_ROOT = "./images/";

struct cache_entry {
	surface image;
	std::string file_path;
	int64_t mod_time = 0;
};

struct surface_cache {
	threading::mutex mutex;
	std::map<std::string, cache_entry> entries;
};

surface_cache &cache()
{
	static surface_cache c;
	return c;
}

// The copy is made while the lock is held, so its surface reference is counted before another
// thread can erase the entry. An unknown key gives a null image and an empty path.
cache_entry copy_entry(const std::string &key)
{
	threading::lock lock(cache().mutex);
	const auto it = cache().entries.find(key);
	return it == cache().entries.end() ? cache_entry() : it->second;
}

// A relative path none of whose parts is "..", without NUL bytes.
bool stays_inside(const std::string &path)
{
	return !path.empty() && path.find('\0') == std::string::npos && module::is_safe_module_path(path);
}

// A plain file name: no folder parts.
bool bare_file_name(const std::string &name)
{
	return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
	       name.find('\0') == std::string::npos;
}

// The file a key names, or "" when the key reaches outside the image folders.
std::string file_of_key(const std::string &key)
{
	// The key must not be empty, which both callers check first. "#shot.png" becomes
	// tmp_images/shot.png under the user data path, while "#a/shot.png" is refused.
	if(key[0] == '#') {
		const std::string name = key.substr(1);
		return bare_file_name(name) ? preferences::user_data_path() + "/tmp_images/" + name : std::string();
	}
	if(!stays_inside(key)) {
		return std::string();
	}
	// A file found relative to the working directory wins over one in the images folders.
	if(sys::file_exists(key)) {
		return key;
	}
	return module::map_file(IMAGE_ROOT + key);
}
} // namespace

bool image_file_exists(const std::string &key)
{
	const std::string file = key.empty() ? std::string() : file_of_key(key);
	return !file.empty() && sys::file_exists(file);
}

surface load_surface_uncached(const std::string &key, std::string *file_path)
{
	const std::string file = key.empty() ? std::string() : file_of_key(key);
	surface result(file.empty() ? nullptr : IMG_Load(file.c_str()));
	// Stored before the failure check, so the caller learns the path even when the load throws.
	if(file_path) {
		*file_path = file;
	}
	if(result.null() || result->w == 0) {
		if(!key.empty()) {
			std::cerr << "failed to load image '" << key << "'\n";
		}
		throw load_image_error(key);
	}
	return result;
}

surface get_surface_from_cache(const std::string &key)
{
	const surface cached = copy_entry(key).image;
	if(!cached.null()) {
		return cached;
	}
	cache_entry entry;
	entry.image = load_surface_uncached(key, &entry.file_path);
	if(!entry.file_path.empty()) {
		entry.mod_time = sys::file_mod_time(entry.file_path);
	}
	threading::lock lock(cache().mutex);
	cache().entries[key] = entry;
	return entry.image;
}

void invalidate_surface_cache()
{
	// Declared before the lock and so destroyed after it: the surfaces are released with the mutex
	// already free.
	std::map<std::string, cache_entry> dropped;
	threading::lock lock(cache().mutex);
	dropped.swap(cache().entries);
}

void clear_unused_surfaces()
{
	threading::lock lock(cache().mutex);
	auto &entries = cache().entries;
	for(auto it = entries.begin(); it != entries.end();) {
		// A count of 1 is the map's own handle. It cannot grow here, because copies of that handle
		// are made under this mutex.
		it = it->second.image.use_count() == 1 ? entries.erase(it) : std::next(it);
	}
}

void invalidate_modified_surfaces(std::vector<std::string> *keys)
{
	std::vector<std::string> snapshot;
	{
		threading::lock lock(cache().mutex);
		for(const auto &entry : cache().entries) {
			snapshot.push_back(entry.first);
		}
	}
	for(const std::string &key : snapshot) {
		const cache_entry entry = copy_entry(key);
		// An entry removed since the snapshot comes back with an empty path and is skipped. Any
		// difference in time counts as a change, even an older file.
		if(entry.file_path.empty() || sys::file_mod_time(entry.file_path) == entry.mod_time) {
			continue;
		}
		{
			threading::lock lock(cache().mutex);
			cache().entries.erase(key);
		}
		if(keys) {
			keys->push_back(key);
		}
	}
}
} // namespace graphics
