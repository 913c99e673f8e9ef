/*
 * A shared count of live timers tells the outermost one apart, so a 5 ms wait nested in a 20 ms
 * one adds 20, not 25.
 */
#include "input/controls_wait_timer.hpp"

#include <SDL.h>

namespace
{
int &live_timers()
{
	static int count = 0;
	return count;
}

int &total()
{
	static int millis = 0;
	return millis;
}
} // namespace

controls_wait_timer::controls_wait_timer() : start_(SDL_GetTicks()), outermost_(live_timers()++ == 0) {}

controls_wait_timer::~controls_wait_timer()
{
	--live_timers();
	if(outermost_) {
		total() += static_cast<int>(SDL_GetTicks() - start_);
	}
}

int controls_wait_timer::total_millis()
{
	return total();
}
