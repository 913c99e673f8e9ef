#pragma once
// SDL events made up by the tests that drive modal loops and the play
// cycle through the event queue (mouse motions: tests/gui/test_widget.hpp).

#include <SDL.h>

namespace test_support
{
inline SDL_Event key_event(SDLKey sym)
{
	SDL_Event e = {};
	e.type = SDL_KEYDOWN;
	e.key.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	return e;
}

inline SDL_Event quit_event()
{
	SDL_Event e = {};
	e.type = SDL_QUIT;
	return e;
}

inline void push_event(SDL_Event e)
{
	SDL_PushEvent(&e);
}

// Drops what is queued; true when a quit was among it.
inline bool drain_found_quit()
{
	bool quit = false;
	SDL_Event e;
	while(SDL_PollEvent(&e)) {
		quit = quit || e.type == SDL_QUIT;
	}
	return quit;
}
} // namespace test_support
