#pragma once
// The debug charts drawn over the game: every chart of debug_console as a
// line over the last 1000 chart cycles, in a frame from (50, 60) to
// (550, 260) whose top and bottom are labelled with 1-2-5 steps that hold
// every sample the charts have had. Main thread only.

#include <cstdint>

namespace debug_console
{
// The step at or above a decimal raw value, in whole units: 0 up to 0, 1 up
// to 1.0, then the first of 2, 5 and 10 times a power of ten that holds it
// (3.2 gives 5, 12 gives 20, 51 gives 100).
int64_t chart_scale_value(int64_t v);

// The frame's top and bottom labels, in whole units: the steps above the
// highest sample and below the lowest, 0 counting as one of them. Both 0
// when there is nothing to draw: no chart, or every sample 0.
struct chart_range {
	int64_t top = 0, bottom = 0;
};
chart_range get_chart_range();

// Nothing without a chart, or while every sample is 0.
void draw_graph();
} // namespace debug_console
