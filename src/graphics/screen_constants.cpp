// The formula constants SCREEN_WIDTH and SCREEN_HEIGHT report the drawing
// space, zoom included.
#include "formula/formula_constants.hpp"
#include "graphics/raster.hpp"

#include <functional>

namespace
{
const bool screen_constants_installed = [] {
	game_logic::constant_sources::screen_width() = graphics::screen_width;
	game_logic::constant_sources::screen_height() = graphics::screen_height;
	return true;
}();
} // namespace
