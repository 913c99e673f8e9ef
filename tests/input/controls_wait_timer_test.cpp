#include <gtest/gtest.h>

#include <SDL.h>

#include "input/controls_wait_timer.hpp"

// A wait inside a wait is not counted twice: only the outermost timer adds
// the time it lived, and only when it ends.
TEST(ControlsWaitTimer, OnlyTheOutermostTimerCounts)
{
	const int before = controls_wait_timer::total_millis();
	{
		const controls_wait_timer outer;
		SDL_Delay(30);
		{
			const controls_wait_timer inner;
			SDL_Delay(30);
		}
		EXPECT_EQ(controls_wait_timer::total_millis(), before);
		SDL_Delay(30);
	}
	// Ticks are whole milliseconds of a clock that SDL_Delay does not sleep
	// by: each timed stretch may read a millisecond short.
	const int first = controls_wait_timer::total_millis() - before;
	EXPECT_GE(first, 89);
	{
		const controls_wait_timer again;
		SDL_Delay(20);
	}
	EXPECT_GE(controls_wait_timer::total_millis() - before, first + 19);
}
