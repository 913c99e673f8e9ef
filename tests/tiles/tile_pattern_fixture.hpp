#pragma once
// A scratch game folder with the fixture images and tile pattern files
// (data/tiles/), a GL window for the tile textures, and a fresh tiles
// document naming match.cfg for the tile type "g".

#include <filesystem>
#include <string>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "tiles/tile_map.hpp"
#include "values/json_parser.hpp"

class tile_pattern_dir
{
public:
	tile_pattern_dir()
	{
		gl_window::ensure();
		std::filesystem::create_directories(dir_.root() + "/data");
		std::filesystem::copy(std::string(TARNWICK_TEST_DATA) + "/tiles", dir_.root() + "/data/tiles",
		                      std::filesystem::copy_options::recursive);
		tile_map::init(json::parse("{g: 'match.cfg', w: '', r: ''}"));
	}
	~tile_pattern_dir() { tile_map::init(json::parse("{}")); }

private:
	scoped_image_dir dir_;
};
