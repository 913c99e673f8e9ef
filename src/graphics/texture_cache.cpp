// The texture caches by image name (with options, formula or palette) and
// hot reload. Part of graphics::texture; see texture.hpp.

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/file_watcher.hpp"
#include "core/thread.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_formula.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"

namespace graphics
{
namespace
{
struct cache_entry {
	// The file the image was read from.
	std::string file_path;
	texture tex;
	// What the path cache's key was made from.
	std::string path;
	int options = 0;
	// The image a formula entry transformed; its cached transformations go
	// when the file reloads.
	surface source;
};

// A map guarded by its own lock, held only to look up, store and erase.
template <typename Key> class texture_cache
{
public:
	cache_entry lookup(const Key &key)
	{
		threading::lock lock(mutex_);
		const auto it = entries_.find(key);
		return it == entries_.end() ? cache_entry() : it->second;
	}
	void store(const Key &key, const cache_entry &entry)
	{
		threading::lock lock(mutex_);
		entries_[key] = entry;
	}
	void erase(const Key &key)
	{
		threading::lock lock(mutex_);
		entries_.erase(key);
	}
	size_t size()
	{
		threading::lock lock(mutex_);
		return entries_.size();
	}
	std::vector<Key> keys()
	{
		threading::lock lock(mutex_);
		std::vector<Key> result;
		for(const auto &entry : entries_) {
			result.push_back(entry.first);
		}
		return result;
	}
	void clear()
	{
		std::map<Key, cache_entry> dropped;
		threading::lock lock(mutex_);
		dropped.swap(entries_);
	}

private:
	threading::mutex mutex_;
	std::map<Key, cache_entry> entries_;
};

using palette_key = std::pair<std::string, int>;
using formula_key = std::pair<std::string, std::string>;

texture_cache<std::string> &path_cache()
{
	static texture_cache<std::string> cache;
	return cache;
}

texture_cache<formula_key> &formula_cache()
{
	static texture_cache<formula_key> cache;
	return cache;
}

texture_cache<palette_key> &palette_cache()
{
	static texture_cache<palette_key> cache;
	return cache;
}

std::string path_key(const std::string &path, int options)
{
	return options == 0 ? path : path + " ~~ " + std::to_string(options);
}

// Main thread only.
struct reload_state {
	size_t last_entry_count = 0;
	std::set<std::string> watched_paths, updated_paths;
};

reload_state &reloads()
{
	static reload_state state;
	return state;
}

void watch(const std::string &path)
{
	reload_state &state = reloads();
	if(state.watched_paths.count(path)) {
		return;
	}
	sys::watch_file(path, [path] {
		std::cerr << "FILE UPDATED: " << path << "\n";
		reloads().updated_paths.insert(path);
	});
	state.watched_paths.insert(path);
}

std::string key_text(const std::string &key)
{
	return key;
}
std::string key_text(const palette_key &key)
{
	return key.first;
}
std::string key_text(const formula_key &key)
{
	return key.first;
}

// Watches every entry's file and makes again the entries whose files
// changed; `remake` is the getter that made an entry.
template <typename Key, typename Remake>
void reload_cache(texture_cache<Key> &cache, Remake remake, std::set<std::string> &failed)
{
	for(const Key &key : cache.keys()) {
		const cache_entry entry = cache.lookup(key);
		const std::string &file = entry.file_path;
		watch(file);
		if(!reloads().updated_paths.count(file)) {
			continue;
		}
		std::cerr << "IMAGE UPDATED: " << key_text(key) << " " << file << "\n";
		cache.erase(key);
		try {
			const texture fresh = remake(key, entry);
			texture::replace_everywhere(entry.tex, fresh);
			if(entry.source) {
				forget_surface_formulas(entry.source);
			}
		} catch(const load_image_error &) {
			cache.store(key, entry);
			failed.insert(file);
		}
	}
}
} // namespace

texture texture::get(const std::string &path, int options)
{
	ASSERT_MSG(!path.empty(), "Empty string passed to texture::get()");
	const std::string key = path_key(path, options);
	const texture cached = path_cache().lookup(key).tex;
	if(cached.valid()) {
		return cached;
	}
	cache_entry entry;
	const surface image = load_surface_uncached(path, &entry.file_path);
	if(image->w % 2 != 0) {
		// Reported once, when the image loads; the texture is usable all the same.
		std::cerr << "\nIMAGE WIDTH IS NOT AN EVEN NUMBER OF PIXELS:" << path << "\n";
	}
	entry.tex = texture(texture::key{image}, options);
	entry.tex.set_info(path);
	entry.path = path;
	entry.options = options;
	std::fprintf(stderr, "LOADTEXTURE: %s -> %p\n", path.c_str(), entry.tex.id_address());
	path_cache().store(key, entry);
	return entry.tex;
}

texture texture::get(const std::string &path, const std::string &formula)
{
	if(formula.empty()) {
		return get(path, 0);
	}
	const formula_key key(path, formula);
	const texture cached = formula_cache().lookup(key).tex;
	if(cached.valid()) {
		return cached;
	}
	cache_entry entry;
	entry.source = load_surface_uncached(path, &entry.file_path);
	entry.tex = texture(texture::key{get_surface_formula(entry.source, formula)}, 0);
	std::fprintf(stderr, "LOADTEXTURE: %s -> %p\n", path.c_str(), entry.tex.id_address());
	formula_cache().store(key, entry);
	return entry.tex;
}

texture texture::get_palette_mapped(const std::string &path, int palette)
{
	const palette_key key(path, palette);
	const texture cached = palette_cache().lookup(key).tex;
	if(cached.valid()) {
		return cached;
	}
	cache_entry entry;
	const surface image = load_surface_uncached(path, &entry.file_path);
	entry.tex = texture(texture::key{map_palette(image, palette)}, 0);
	std::fprintf(stderr, "get palette mapped: %s, %d -> %p\n", path.c_str(), palette, entry.tex.id_address());
	palette_cache().store(key, entry);
	return entry.tex;
}

void texture::clear_cache()
{
	path_cache().clear();
	// The next reload pass looks at the caches whatever their size: what
	// loads from now on is not watched yet, even when as many entries come
	// back as there were.
	reloads().last_entry_count = SIZE_MAX;
}

void texture::refresh_cache()
{
	path_cache().keys();
}

void texture::reload_modified_textures()
{
	reload_state &state = reloads();
	const size_t count = path_cache().size() + formula_cache().size() + palette_cache().size();
	if(count == state.last_entry_count && state.updated_paths.empty()) {
		return;
	}
	state.last_entry_count = count;
	std::set<std::string> failed;
	reload_cache(
	    path_cache(), [](const std::string &, const cache_entry &e) { return get(e.path, e.options); }, failed);
	reload_cache(
	    formula_cache(), [](const formula_key &k, const cache_entry &) { return get(k.first, k.second); }, failed);
	reload_cache(
	    palette_cache(),
	    [](const palette_key &k, const cache_entry &) { return get_palette_mapped(k.first, k.second); }, failed);
	std::cerr << "END FILES UPDATED: " << state.updated_paths.size() << "\n";
	state.updated_paths = failed;
}
} // namespace graphics
