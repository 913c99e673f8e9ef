/*
 * Replaces colours in surfaces and single colours by looking up whole RGBA words in a mapping read
 * from a small image. A name is first turned into an id, which loads the image under the table's
 * mutex; the map_palette overloads then fetch the mapping by id and use it after the mutex is
 * released. That works because the process-wide table only grows.
 */
#include "graphics/surface_palette.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"

namespace
{
struct palette_entry {
	std::string name;
	std::map<uint32_t, uint32_t> mapping;
};

// Palette ids index the table; a name gets its id, and its entry, before its
// image is read.
struct palette_state {
	threading::mutex mutex;
	// A deque: entries stay where they are while the table grows.
	std::deque<palette_entry> table;
	std::map<std::string, int> ids;
};

palette_state &palettes()
{
	static palette_state state;
	return state;
}

// The RGBA word of a colour: bytes red, green, blue, alpha in memory order.
uint32_t word_of(const graphics::color &c)
{
	return uint32_t(c.r()) | uint32_t(c.g()) << 8 | uint32_t(c.b()) << 16 | uint32_t(c.a()) << 24;
}

const std::map<uint32_t, uint32_t> *mapping_of(int id)
{
	threading::lock lock(palettes().mutex);
	// An id out of range, -1 included, and a palette without pairs look the same to callers:
	// nothing to substitute.
	if(id < 0 || size_t(id) >= palettes().table.size() || palettes().table[id].mapping.empty()) {
		return nullptr;
	}
	// Entries are never removed and a mapping never changes once read.
	return &palettes().table[id].mapping;
}

std::map<uint32_t, uint32_t> read_palette_image(const std::string &name)
{
	const graphics::surface image = graphics::load_surface_uncached("palette/" + name + ".png");
	const graphics::surface rgba = graphics::surface::create_rgba(image->w, image->h);
	ASSERT_MSG(rgba.get(), "COULD NOT LOAD PALETTE IMAGE ", name);
	ASSERT_MSG(rgba->format->BytesPerPixel == 4, "PALETTE ", name, " NOT IN 32bpp PIXEL FORMAT");
	// With blending off the blit copies alpha as it is; blending would put other words into the
	// mapping.
	SDL_SetAlpha(image.get(), 0, 255);
	SDL_BlitSurface(image.get(), nullptr, rgba.get(), nullptr);
	std::vector<uint32_t> words;
	for(int y = 0; y != rgba->h; ++y) {
		const uint32_t *row =
		    reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(rgba->pixels) + y * rgba->pitch);
		words.insert(words.end(), row, row + rgba->w);
	}
	std::map<uint32_t, uint32_t> mapping;
	// Pairs run on across row ends: in an image 3 wide, the third pixel of the first row is the
	// source for the first pixel of the second. An odd last pixel is dropped.
	for(size_t i = 0; i + 1 < words.size(); i += 2) {
		// The first pair wins when a source colour occurs twice.
		mapping.emplace(words[i], words[i + 1]);
	}
	return mapping;
}
} // namespace

int get_palette_id(const std::string &name)
{
	if(name.empty()) {
		return -1;
	}
	palette_state &state = palettes();
	threading::lock lock(state.mutex);
	const auto found = state.ids.find(name);
	if(found != state.ids.end()) {
		return found->second;
	}
	const int id = int(state.ids.size());
	state.ids[name] = id;
	state.table.push_back(palette_entry{name, {}});
	// If this throws, the id and its empty entry stay, so ids keep matching table positions and a
	// repeated request returns the id without another load.
	state.table[id].mapping = read_palette_image(name);
	return id;
}

const std::string &get_palette_name(int id)
{
	static const std::string empty;
	threading::lock lock(palettes().mutex);
	// The reference stays valid after the lock is released, since a deque does not move entries
	// when it grows at the end.
	return id < 0 || size_t(id) >= palettes().table.size() ? empty : palettes().table[id].name;
}

graphics::surface map_palette(const graphics::surface &s, int palette)
{
	const std::map<uint32_t, uint32_t> *mapping = mapping_of(palette);
	if(!mapping) {
		return s;
	}
	graphics::surface result = graphics::surface::create_rgba(s->w, s->h);
	// Brings the pixels into the byte layout of the mapping's keys, whatever the layout of s.
	const graphics::surface converted(SDL_ConvertSurface(s.get(), result->format, 0));
	ASSERT_MSG(converted.get() && converted->format->BytesPerPixel == 4, "SURFACE NOT IN 32bpp PIXEL FORMAT");
	std::cerr << "mapping palette " << palette << "\n";
	for(int y = 0; y != s->h; ++y) {
		const uint32_t *in =
		    reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(converted->pixels) + y * converted->pitch);
		uint32_t *out = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(result->pixels) + y * result->pitch);
		for(int x = 0; x != s->w; ++x) {
			const auto it = mapping->find(in[x]);
			// Looked up once per pixel: with pairs A to B and B to C, a pixel A becomes B.
			out[x] = it == mapping->end() ? in[x] : it->second;
		}
	}
	return result;
}

graphics::color map_palette(const graphics::color &c, int palette)
{
	const std::map<uint32_t, uint32_t> *mapping = mapping_of(palette);
	if(mapping) {
		const auto it = mapping->find(word_of(c));
		if(it != mapping->end()) {
			const uint32_t w = it->second;
			return graphics::color(int(w & 0xff), int((w >> 8) & 0xff), int((w >> 16) & 0xff), int(w >> 24));
		}
	}
	return graphics::color(c.r(), c.g(), c.b(), c.a());
}

SDL_Color map_palette(const SDL_Color &c, int palette)
{
	// The fourth byte of c is ignored; only pairs whose source has alpha 255 can match.
	const graphics::color mapped = map_palette(graphics::color(c.r, c.g, c.b, 255), palette);
	return SDL_Color{Uint8(mapped.r()), Uint8(mapped.g()), Uint8(mapped.b()), 255};
}
