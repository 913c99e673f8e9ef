/*
 * Hands lower code three callbacks, one that makes hex layers and two that look up tile types,
 * each returning only interface pointers.
 */
#include "hex/hex_setup.hpp"

#include "core/reference_counted_object.hpp"
#include "functions/hex_services.hpp"
#include "hex/hex_map.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_tile.hpp"
#include "level/hex_layer.hpp"
#include "values/variant.hpp"

#include <functional>
#include <string>
#include <vector>

namespace hex
{
void install_hex_maps()
{
	set_hex_layer_factory([](const variant *node, uint64_t cells_before) -> hex_layer_ptr {
		// A null node asks for a new empty map, and cells_before then plays no part.
		return node ? hex_layer_ptr(new hex_map(*node, cells_before)) : hex_layer_ptr(new hex_map());
	});
	hex_tile_services &services = tile_services();
	services.get_hex_tile = [](const std::string &name) {
		return const_hex_tile_view_ptr(hex_object::get_hex_tile(name).get());
	};
	services.editor_tiles = []() {
		const std::vector<hex_tile_ptr> &tiles = hex_object::get_editor_tiles();
		// Builds a new list of interface pointers, so the registry's own list is not exposed.
		return std::vector<const_hex_tile_view_ptr>(tiles.begin(), tiles.end());
	};
}
} // namespace hex
