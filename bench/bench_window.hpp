#pragma once
// The window the drawing benchmark programs open before they run: SDL
// video, the texture manager and an OpenGL window of the preferences' size
// (depth 24, stencil 8). The engine's own start-up (main) does far more;
// these programs time one layer and need only this.

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>

#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"

class bench_window
{
public:
	bench_window()
	{
		// The engine draws through X11 only; without this SDL falls back to
		// text-terminal drivers when no display is reachable.
		setenv("SDL_VIDEODRIVER", "x11", 0);
		if(SDL_Init(SDL_INIT_VIDEO) != 0) {
			std::cerr << "Could not start video: " << SDL_GetError() << "\n";
			return;
		}
		textures_.reset(new graphics::texture::manager);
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
	~bench_window()
	{
		textures_.reset();
		SDL_Quit();
	}
	bench_window(const bench_window &) = delete;
	bench_window &operator=(const bench_window &) = delete;

	// False when SDL video or the window could not be started; the reason was
	// written to standard error.
	bool ok() const { return ok_; }

private:
	std::unique_ptr<graphics::texture::manager> textures_;
	bool ok_ = false;
};

// A fresh scratch game folder "/tmp/tarnwick-<name>-XXXXXX" with "images"
// and the folders given (as "/data/tiles"), made the working directory; its
// path.
inline std::string enter_bench_folder(const std::string &name, std::initializer_list<const char *> dirs = {})
{
	std::string pattern = "/tmp/tarnwick-" + name + "-XXXXXX";
	const std::string root = mkdtemp(&pattern[0]);
	std::filesystem::create_directories(root + "/images");
	for(const char *dir : dirs) {
		std::filesystem::create_directories(root + dir);
	}
	std::filesystem::current_path(root);
	return root;
}

// A fresh scratch folder "/tmp/tarnwick-<name>-XXXXXX" for the editor
// benchmarks, made the working directory: the engine's font and the test
// data's images (whose GUI sections make the scroll bar) linked in from the
// source tree. Its path.
inline std::string enter_editor_bench_folder(const std::string &name, const std::string &source)
{
	std::string pattern = "/tmp/tarnwick-" + name + "-XXXXXX";
	const std::string root = mkdtemp(&pattern[0]);
	std::filesystem::create_symlink(source + "/UbuntuMono-R.ttf", root + "/UbuntuMono-R.ttf");
	std::filesystem::create_directory_symlink(source + "/tests/data/images", root + "/images");
	std::filesystem::current_path(root);
	return root;
}

// A 16 x 16 opaque sprite sheet of one colour written to `path` (a PNG);
// a failure is reported and the benchmark goes on with the image missing.
inline void write_bench_sprite(const std::string &path)
{
	SDL_Surface *sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
	SDL_FillRect(sheet, nullptr, 0xff996633);
	if(save_png_file(path, sheet, 0) != 0) {
		std::cerr << "cannot write the sprite image\n";
	}
	SDL_FreeSurface(sheet);
}

// The tile benchmarks' 64 x 64 sheet of one colour, "images/bench_tiles.bmp"
// under root.
inline void write_bench_tile_sheet(const std::string &root)
{
	SDL_Surface *sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
	SDL_FillRect(sheet, nullptr, 0xff336699);
	SDL_SaveBMP(sheet, (root + "/images/bench_tiles.bmp").c_str());
	SDL_FreeSurface(sheet);
}

// The window size of a drawing benchmark, actual and virtual alike.
inline void set_bench_screen(int w, int h)
{
	preferences::set_actual_screen_width(w);
	preferences::set_actual_screen_height(h);
	preferences::set_virtual_screen_width(w);
	preferences::set_virtual_screen_height(h);
}
