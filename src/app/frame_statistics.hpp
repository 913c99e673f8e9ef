#pragma once
// The play cycle's frame statistics: what each cycle measured (its frame
// record) and, per second, the frames, cycles and milliseconds spent idle,
// drawing, processing and flipping, with the object event handlers run and
// the profiler's summary. The figures of the second past feed the frame
// rate overlay; each cycle's record becomes the figures scripts read.

#include <ctime>
#include <string>

#include "app/frame_schedule.hpp"

class performance_data;

class frame_statistics
{
public:
	frame_statistics();

	// Starts a cycle's record afresh.
	void start_cycle() { record_ = frame_schedule::frame_record(); }
	void processed(int ms);
	void drawn(int ms);
	// A drawn frame shown: the flip's time, and one frame more this second.
	void flipped(int ms);
	// Counts the cycle and the handlers run in it; at a new second the
	// counts of the second past become the shown figures (on standard
	// error as well when the frame rate is shown).
	void count_cycle();
	// The frame's sleep as the schedule recorded it.
	void waited(int recorded_delay);
	// The figures of the second past, for the overlay at that cycle.
	performance_data shown(int cycle) const;
	// Makes this cycle's record the figures scripts read.
	void publish() const;

private:
	frame_schedule::frame_record record_;
	time_t current_second_;
	int current_fps_ = 0, next_fps_ = 0;
	int current_cycles_ = 0, next_cycles_ = 0;
	int current_delay_ = 0, next_delay_ = 0;
	int current_draw_ = 0, next_draw_ = 0;
	int current_process_ = 0, next_process_ = 0;
	int current_flip_ = 0, next_flip_ = 0;
	int current_events_ = 0;
	std::string profiling_summary_;
};
