#include "app/frame_schedule.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using frame_schedule::deadline;
using frame_schedule::should_draw;
using frame_schedule::wait_time;

TEST(FrameSchedule, DeadlinesAsOneTable)
{
	const struct {
		std::uint32_t start;
		int pause, wait_total, cycle, ft;
		std::uint32_t now;
		int players;
		std::int64_t deadline;
		int pause_after;
	} cases[] = {
	    // On time: start + pause + controls wait + (cycle + 1) x ft.
	    {1000, 0, 0, 0, 20, 1005, 1, 1020, 0},
	    {1000, 40, 7, 9, 20, 1100, 1, 1247, 40},
	    // 30 ms late alone: now + 20, and the offset grows by 50.
	    {1000, 0, 0, 4, 20, 1130, 1, 1150, 50},
	    // Exactly on the deadline is not late.
	    {1000, 0, 0, 4, 20, 1100, 1, 1100, 0},
	    // With two players the lateness stays in the schedule.
	    {1000, 0, 0, 4, 20, 1130, 2, 1100, 0},
	    // A negative offset (the controls wait at construction) counts.
	    {1000, -30, 30, 0, 20, 1000, 1, 1020, -30},
	};
	for(const auto &c : cases) {
		int pause = c.pause;
		EXPECT_EQ(deadline(c.start, pause, c.wait_total, c.cycle, c.ft, c.now, c.players), c.deadline)
		    << c.cycle << " at " << c.now;
		EXPECT_EQ(pause, c.pause_after) << c.cycle << " at " << c.now;
	}
}

TEST(FrameSchedule, WaitAndRecordedDelay)
{
	const struct {
		std::int64_t deadline;
		std::uint32_t now;
		int sleep, delay;
	} cases[] = {{120, 100, 20, 20}, {102, 100, 2, 2}, {101, 100, 0, 1}, {100, 100, 0, 1}, {90, 100, 0, 1}};
	for(const auto &c : cases) {
		int delay = -1;
		EXPECT_EQ(wait_time(c.deadline, c.now, &delay), c.sleep) << c.deadline;
		EXPECT_EQ(delay, c.delay) << c.deadline;
	}
}

// Runs cycles over a made-up clock as the play cycle does: the deadline,
// `work` ms of processing, the drawing decision (a drawn frame costs
// `draw` ms), then the sleep.
struct run_result {
	std::vector<bool> drawn;
	std::vector<std::uint32_t> ends;
	int pause_time;
};
run_result run(const std::vector<int> &work, int draw, int players)
{
	run_result r;
	std::uint32_t now = 0;
	int pause = 0, skipped = 0;
	for(std::size_t cycle = 0; cycle != work.size(); ++cycle) {
		const std::int64_t due = deadline(0, pause, 0, static_cast<int>(cycle), 20, now, players);
		now += work[cycle];
		const bool draws = should_draw(due, now, skipped);
		r.drawn.push_back(draws);
		if(draws) {
			now += draw;
			skipped = 0;
		} else {
			++skipped;
		}
		int delay = 0;
		now += wait_time(due, now, &delay);
		r.ends.push_back(now);
	}
	r.pause_time = pause;
	return r;
}

TEST(FrameSchedule, LateCyclesSkipAtMostThreeDrawsInARow)
{
	// Every cycle takes longer than a frame: three skipped, the fourth drawn.
	const run_result slow = run(std::vector<int>(8, 25), 5, 2);
	EXPECT_EQ(slow.drawn, (std::vector<bool>{false, false, false, true, false, false, false, true}));

	// One slow cycle alone: the game does not hurry afterwards; every later
	// cycle ends 20 ms after the one before.
	const run_result single = run({5, 50, 5, 5, 5}, 2, 1);
	EXPECT_EQ(single.drawn, (std::vector<bool>{true, false, true, true, true}));
	EXPECT_EQ(single.ends[3] - single.ends[2], 20u);
	EXPECT_EQ(single.ends[4] - single.ends[3], 20u);
	EXPECT_EQ(single.pause_time, 30);

	// The same in a two-player game: the lateness is caught up without sleep.
	const run_result pair = run({5, 50, 5, 5, 5}, 2, 2);
	EXPECT_EQ(pair.pause_time, 0);
	EXPECT_EQ(pair.ends[4], 100u);
}
} // namespace
