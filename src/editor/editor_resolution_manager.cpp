/*
 * Counts the living scopes and remembers one window size, both shared by the whole process. The
 * size outlives the scopes: a later first scope reuses it, including what resized() last stored,
 * until forget_size() zeroes it.
 */
#include "editor/editor_resolution_manager.hpp"

#include <iostream>

#include <SDL.h>

#include "graphics/raster.hpp"

namespace
{
int count = 0;
int editor_resolution_width = 0, editor_resolution_height = 0;

void set_mode(int w, int h, bool resizable, bool *ok)
{
	int flags = SDL_OPENGL;
	if(resizable) {
		flags |= SDL_RESIZABLE;
	}
	if(preferences::fullscreen()) {
		flags |= SDL_FULLSCREEN;
	}
	*ok = graphics::set_video_mode(w, h, 0, flags) != nullptr;
	if(*ok) {
		preferences::set_actual_screen_width(w);
		preferences::set_actual_screen_height(h);
	}
}
} // namespace

editor_resolution_manager::editor_resolution_manager(int xres, int yres)
    : original_width_(preferences::actual_screen_width()), original_height_(preferences::actual_screen_height())
{
	std::cerr << "EDITOR RESOLUTION MANAGER: " << xres << ", " << yres << "\n";
	// Width 0 means no size is remembered yet; xres and yres are taken only when both are nonzero.
	if(editor_resolution_width == 0) {
		if(xres != 0 && yres != 0) {
			editor_resolution_width = xres;
			editor_resolution_height = yres;
		} else {
			// An original height of 600 gives 1200 x 640 here.
			editor_resolution_width = 1200;
			editor_resolution_height = original_height_ + 40;
		}
	}
	if(++count == 1) {
		std::cerr << "EDITOR RESOLUTION: " << editor_resolution_width << "," << editor_resolution_height << "\n";
		bool ok = false;
		set_mode(editor_resolution_width, editor_resolution_height, true, &ok);
		if(!ok) {
			// After a failed switch the original size is remembered, so a later first scope asks
			// for that one.
			editor_resolution_width = original_width_;
			editor_resolution_height = original_height_;
		}
	}
}

editor_resolution_manager::~editor_resolution_manager()
{
	if(--count == 0) {
		bool ok = false;
		set_mode(original_width_, original_height_, preferences::resizable(), &ok);
		// Repeated here because set_mode() leaves the preferences untouched when the switch fails.
		preferences::set_actual_screen_width(original_width_);
		preferences::set_actual_screen_height(original_height_);
	}
}

bool editor_resolution_manager::is_active()
{
	return count != 0;
}

void editor_resolution_manager::resized(int w, int h)
{
	editor_resolution_width = w;
	editor_resolution_height = h;
}

void editor_resolution_manager::forget_size()
{
	editor_resolution_width = 0;
	editor_resolution_height = 0;
}
