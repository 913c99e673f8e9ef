#include "app/fullscreen.hpp"

#include "core/preferences.hpp"
#include "graphics/raster.hpp"

void toggle_fullscreen()
{
	preferences::set_fullscreen(!preferences::fullscreen());
	graphics::set_video_mode(graphics::screen_width(), graphics::screen_height());
}
