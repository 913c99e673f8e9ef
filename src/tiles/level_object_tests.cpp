// Built-in test of the tile index codes, run by "--tests".

#include "tiles/level_object.hpp"

#include "core/test_registry.hpp"

UNIT_TEST(level_object_base64)
{
	const char *text = "4O0";
	char buf[4];
	write_tile_index(read_tile_index(text), buf);
	for(int i = 0; i != 3; ++i) {
		CHECK_EQ(buf[i], text[i]);
	}
}
