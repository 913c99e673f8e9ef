/*
 * Plain arithmetic on millisecond ticks: the deadline feeds both the draw decision and the sleep,
 * and only the lateness forgiven through pause_time carries over between calls.
 */
#include "app/frame_schedule.hpp"

namespace frame_schedule
{
std::int64_t deadline(std::uint32_t start_time, int &pause_time, int controls_wait_total, int cycle, int frame_time,
                      std::uint32_t now, int num_players)
{
	std::int64_t result =
	    std::int64_t(start_time) + pause_time + controls_wait_total + std::int64_t(cycle) * frame_time + frame_time;
	if(num_players <= 1 && result < std::int64_t(now)) {
		// With a deadline of 100, now at 130 and 20 ms frames, both grow by 50, so the next cycle
		// is due at 170.
		const std::int64_t moved = std::int64_t(now) + frame_time - result;
		pause_time += static_cast<int>(moved);
		result += moved;
	}
	return result;
}

bool should_draw(std::int64_t deadline, std::uint32_t now, int skipped_draws)
{
	return deadline > std::int64_t(now) || skipped_draws > 2;
}

int wait_time(std::int64_t deadline, std::uint32_t now, int *recorded_delay)
{
	const std::int64_t wait = deadline - std::int64_t(now);
	if(wait <= 1) {
		*recorded_delay = 1;
		return 0;
	}
	*recorded_delay = static_cast<int>(wait);
	return static_cast<int>(wait);
}
} // namespace frame_schedule
