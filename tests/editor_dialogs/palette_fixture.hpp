#pragma once
// The tile pictures of the palette tests: a scratch game folder with the
// fixture images and the tile type "q", one 32 x 32 tile that is the red
// quarter of quadrants_64x64.png, in the test window.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/gl_window.hpp"
#include "../graphics/image_dir.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

namespace palette_fixture
{
const uint32_t BLACK = 0xff000000u, RED = 0xff0000ffu, WHITE = 0xffffffffu;

// A tile layer document whose cells are `tiles` (rows split by "\n").
inline variant layer(const std::string &tiles)
{
	return json::parse("{tiles: " + variant(tiles).write_json() + "}", json::JSON_PARSE_PLAIN);
}

class red_tiles
{
public:
	red_tiles()
	{
		gl_window::ensure();
		std::filesystem::create_directories("data/tiles");
		std::ofstream("data/tiles/q.cfg") << "{tile_pattern: [{image: 'quadrants_64x64.png', tiles: '+0', "
		                                     "pattern: 'q', id: 'red'}]}";
		tile_map::init(json::parse("{q: 'q.cfg'}"));
		tile_map::load_all();
	}
	~red_tiles() { tile_map::init(json::parse("{}")); }
	red_tiles(const red_tiles &) = delete;
	red_tiles &operator=(const red_tiles &) = delete;

private:
	scoped_image_dir dir_;
};

// Screen pixel (x, y) of a read-back screen.
inline uint32_t pixel(const std::vector<uint32_t> &screen, int x, int y)
{
	return screen[size_t(x) + size_t(y) * size_t(preferences::actual_screen_width())];
}

// The pixels of the rectangle that are not `colour`, as "(x,y)" texts,
// the first few only.
inline std::string pixels_not(const std::vector<uint32_t> &screen, int x, int y, int w, int h, uint32_t colour)
{
	std::string out;
	int found = 0;
	for(int py = y; py != y + h; ++py) {
		for(int px = x; px != x + w; ++px) {
			if(pixel(screen, px, py) != colour && found++ < 4) {
				out += "(" + std::to_string(px) + "," + std::to_string(py) + ")";
			}
		}
	}
	return found ? out + " of " + std::to_string(found) : "";
}
} // namespace palette_fixture
