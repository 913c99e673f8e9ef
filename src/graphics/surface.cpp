#include "graphics/surface.hpp"

#include <SDL.h>

#include <cstring>

namespace graphics
{
namespace
{
void add_reference(SDL_Surface *s)
{
	if(s) {
		__atomic_add_fetch(&s->refcount, 1, __ATOMIC_RELAXED);
	}
}

// SDL_FreeSurface decrements the count without atomics; the last holder is
// found atomically here and only it lets SDL do the freeing.
void release_reference(SDL_Surface *s)
{
	if(s && __atomic_sub_fetch(&s->refcount, 1, __ATOMIC_ACQ_REL) == 0) {
		s->refcount = 1;
		SDL_FreeSurface(s);
	}
}
} // namespace

surface::surface(const surface &other) : surface_(other.surface_)
{
	add_reference(surface_);
}

surface &surface::operator=(const surface &other)
{
	add_reference(other.surface_);
	release_reference(surface_);
	surface_ = other.surface_;
	return *this;
}

surface &surface::operator=(surface &&other) noexcept
{
	if(this != &other) {
		release_reference(surface_);
		surface_ = other.surface_;
		other.surface_ = nullptr;
	}
	return *this;
}

surface::~surface()
{
	release_reference(surface_);
}

int surface::use_count() const
{
	return surface_ ? __atomic_load_n(&surface_->refcount, __ATOMIC_ACQUIRE) : 0;
}

surface surface::create_rgba(int w, int h)
{
	surface result(
	    SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, RGBA_RED_MASK, RGBA_GREEN_MASK, RGBA_BLUE_MASK, RGBA_ALPHA_MASK));
	if(result && result->pixels) {
		std::memset(result->pixels, 0, size_t(result->pitch) * result->h);
	}
	return result;
}

surface surface::convert_opengl_format(const surface &s)
{
	// Captured once; a function-local static makes the first call safe from
	// any thread.
	static const surface format_holder = [] {
		surface holder = create_rgba(1, 1);
		holder->format->palette = nullptr;
		return holder;
	}();
	return surface(SDL_ConvertSurface(s.get(), format_holder->format, 0));
}
} // namespace graphics
