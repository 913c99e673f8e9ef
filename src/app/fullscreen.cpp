#include "app/fullscreen.hpp"

#include "core/preferences.hpp"
#include "graphics/raster.hpp"

bool toggle_fullscreen()
{
	preferences::set_fullscreen(!preferences::fullscreen());
	if(graphics::set_video_mode(graphics::screen_width(), graphics::screen_height())) {
		return true;
	}
	preferences::set_fullscreen(!preferences::fullscreen());
	// The toggle has failed whether or not the earlier mode comes back.
	static_cast<void>(graphics::set_video_mode(graphics::screen_width(), graphics::screen_height()));
	return false;
}
