#pragma once
// The absolute frame schedule of a level run, apart from the clock so that
// it can be stepped with made-up ticks.
//
// The deadline of cycle n is start + offset + the controls wait total +
// (n + 1) x the frame time. Nothing is measured from the end of the previous
// frame, so rounding of sleeps never adds up; time that must not count as
// game time goes into the offset.

#include <cstdint>

namespace frame_schedule
{
// The deadline of the cycle. A single-player game that is already late
// (deadline < now) is not made to catch up: the deadline becomes now +
// frame_time and the offset grows by as much as the deadline moved. With
// several players no time is forgiven.
std::int64_t deadline(std::uint32_t start_time, int &pause_time, int controls_wait_total, int cycle, int frame_time,
                      std::uint32_t now, int num_players);

// Whether a cycle draws: when its deadline is still ahead, or when the
// three cycles before it skipped their drawing.
bool should_draw(std::int64_t deadline, std::uint32_t now, int skipped_draws);

// The sleep before the next cycle: deadline - now when that is more than
// 1 ms, otherwise 0. The frame's recorded delay is the sleep, or 1.
int wait_time(std::int64_t deadline, std::uint32_t now, int *recorded_delay);
} // namespace frame_schedule

namespace frame_schedule
{
// What one cycle measured, in ms, for the frame record.
struct frame_record {
	int delay = 0, draw = 0, process = 0, flip = 0;
	// The cycles counted in this second, this one included.
	int cycle = 0;
	// Object event handlers run since the previous cycle.
	int nevents = 0;
};
} // namespace frame_schedule
