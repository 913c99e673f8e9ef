#include "app/video_session.hpp"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

#include "app/preferences.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

struct video_session::textures {
	graphics::texture::manager manager;
};

video_session::video_session()
{
	// The engine draws through X11 only; without this SDL falls back to
	// text-terminal drivers when no display is reachable.
	setenv("SDL_VIDEODRIVER", "x11", 0);
	if(SDL_Init(SDL_INIT_VIDEO) != 0) {
		std::cerr << "Could not start video: " << SDL_GetError() << "\n";
		return;
	}
	textures_.reset(new textures);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	if(!graphics::set_video_mode(preferences::actual_screen_width(), preferences::actual_screen_height())) {
		std::cerr << "Could not set the video mode: " << SDL_GetError() << "\n";
		return;
	}
	graphics::prepare_raster();
	ok_ = true;
}

video_session::~video_session()
{
	textures_.reset();
	SDL_Quit();
}
