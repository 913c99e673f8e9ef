/*
 * Keeps the installed factory in a function-local static, built on first use, so that even another
 * file's static initialiser can install one.
 */
#include "level/hex_layer.hpp"

#include "core/asserts.hpp"

namespace
{
hex_layer_factory &factory()
{
	static hex_layer_factory f;
	return f;
}
} // namespace

void set_hex_layer_factory(const hex_layer_factory &f)
{
	factory() = f;
}

hex_layer_ptr make_hex_layer(const variant *node, uint64_t cells_before)
{
	ASSERT_MSG(bool(factory()), "hex layers (\"hex_tile_map\") need the hex maps, which are not installed: call "
	                            "hex::install_hex_maps() at start-up");
	return factory()(node, cells_before);
}
