#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/color_utils.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "image_dir.hpp"
#include "test_surfaces.hpp"

namespace
{
constexpr uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return r | g << 8 | b << 16 | a << 24;
}
const uint32_t RED = word(255, 0, 0), GREEN = word(0, 255, 0), BLUE = word(0, 0, 255);

std::vector<uint32_t> mapped_words(const graphics::surface &s)
{
	std::vector<uint32_t> words;
	for(int y = 0; y != s->h; ++y) {
		for(int x = 0; x != s->w; ++x) {
			words.push_back(test_surfaces::word_at(s, x, y));
		}
	}
	return words;
}

std::vector<uint32_t> map_words(const std::vector<uint32_t> &words, int palette)
{
	const graphics::surface s = test_surfaces::make(int(words.size()), 1, words);
	return mapped_words(map_palette(s, palette));
}

// One process-wide table, which other suites of the process fill too: every
// case of this file runs in one test, and only this test asks for "missing"
// and "single", so their ids follow the table's end.
TEST(SurfacePalette, IdsNamesAndMappings)
{
	const scoped_image_dir dir;
	EXPECT_EQ(get_palette_id(""), -1);
	const int swap = get_palette_id("swap");
	EXPECT_EQ(get_palette_id("swap"), swap);
	EXPECT_EQ(get_palette_name(swap), "swap");
	EXPECT_EQ(get_palette_name(-1), "");
	EXPECT_EQ(get_palette_name(swap + 100), "");

	// A failed load keeps its id, and the next palette asked for takes the
	// one after it.
	EXPECT_THROW(get_palette_id("missing"), graphics::load_image_error);
	const int missing = get_palette_id("missing");
	EXPECT_EQ(get_palette_name(missing), "missing");
	const int single = get_palette_id("single");
	EXPECT_EQ(single, missing + 1);
	const int odd = get_palette_id("odd"), twice = get_palette_id("twice");
	EXPECT_EQ(get_palette_name(odd), "odd");

	// Each row of swap: red->green, green->blue, (1,2,3,128)->white.
	testing::internal::CaptureStderr();
	EXPECT_EQ(map_words({RED, GREEN, BLUE, word(1, 2, 3, 128), word(1, 2, 3)}, swap),
	          (std::vector<uint32_t>{GREEN, BLUE, BLUE, word(255, 255, 255), word(1, 2, 3)}));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "mapping palette " + std::to_string(swap) + "\n");
	EXPECT_EQ(map_words({RED, GREEN}, odd), (std::vector<uint32_t>{BLUE, GREEN})) << "the third pixel is unpaired";
	EXPECT_EQ(map_words({RED}, twice), (std::vector<uint32_t>{BLUE})) << "the first pair wins";

	// Nothing to substitute: the surface itself comes back.
	const graphics::surface s = test_surfaces::make(1, 1, std::vector<uint32_t>{RED});
	for(int id : {single, missing, -1, swap + 100}) {
		EXPECT_EQ(map_palette(s, id).get(), s.get()) << id;
	}

	const graphics::color c = map_palette(graphics::color(255, 0, 0, 255), swap);
	EXPECT_EQ((std::vector<int>{c.r(), c.g(), c.b(), c.a()}), (std::vector<int>{0, 255, 0, 255}));
	const graphics::color half = map_palette(graphics::color(1, 2, 3, 128), swap);
	EXPECT_EQ(half.rgba(), 0xffffffffu);
	const SDL_Color sdl = map_palette(SDL_Color{1, 2, 3, 128}, swap);
	EXPECT_EQ((std::vector<int>{sdl.r, sdl.g, sdl.b, sdl.unused}), (std::vector<int>{1, 2, 3, 255}))
	    << "only opaque sources match an SDL colour";
	const SDL_Color green = map_palette(SDL_Color{255, 0, 0, 0}, swap);
	EXPECT_EQ((std::vector<int>{green.r, green.g, green.b, green.unused}), (std::vector<int>{0, 255, 0, 255}));
}
} // namespace
