#pragma once
// Holds the lock of an SDL surface that needs one for pixel access, for the
// lifetime of the object; when taking the lock fails nothing is held.

#include <SDL.h>

class surface_lock
{
public:
	explicit surface_lock(SDL_Surface *s) : s_(SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0 ? s : nullptr) {}
	~surface_lock()
	{
		if(s_) {
			SDL_UnlockSurface(s_);
		}
	}
	surface_lock(const surface_lock &) = delete;
	surface_lock &operator=(const surface_lock &) = delete;

private:
	SDL_Surface *s_;
};
