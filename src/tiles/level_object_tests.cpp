// The built-in unit tests of level_object: the tile index text.

#include "core/test_registry.hpp"
#include "tiles/level_object.hpp"

#include <memory>

UNIT_TEST(level_object_base64)
{
	const char *text = "4O0";
	char buf[4];
	write_tile_index(read_tile_index(text), buf);
	for(int i = 0; i != 3; ++i) {
		CHECK_EQ(buf[i], text[i]);
	}
}
