/*
 * Adds each cycle's timings to running next_ totals; when count_cycle sees the clock's second
 * change, they move to the current_ figures and start again from zero. The overlay reads those
 * closed figures through shown(). publish() reads mainly the cycle's own record, so it belongs
 * after the calls that fill it.
 */
#include "app/frame_statistics.hpp"

#include <iostream>

#include "core/preferences.hpp"
#include "formula/profiler.hpp"
#include "ingame/performance_data.hpp"
#include "objects/custom_object.hpp"

namespace
{
// The object event handlers run at the previous cycle's statistics step.
int &previous_handler_count()
{
	static int count = 0;
	return count;
}
} // namespace

frame_statistics::frame_statistics() : current_second_(time(nullptr)) {}

void frame_statistics::processed(int ms)
{
	record_.process = ms;
	next_process_ += record_.process;
}

void frame_statistics::drawn(int ms)
{
	record_.draw = ms;
	next_draw_ += record_.draw;
}

void frame_statistics::flipped(int ms)
{
	record_.flip = ms;
	next_flip_ += record_.flip;
	++next_fps_;
}

void frame_statistics::count_cycle()
{
	++next_cycles_;
	record_.cycle = next_cycles_;
	// A reference, so the reset below clears custom_object's own counter.
	int &handlers = custom_object::handler_run_counter();
	// A counter at 120 last cycle and 150 now gives 30.
	record_.nevents = handlers - previous_handler_count();
	previous_handler_count() = handlers;
	const time_t second = time(nullptr);
	// Tested once per cycle, so after a cycle longer than a second the figures cover more than one
	// second.
	if(second != current_second_) {
		current_second_ = second;
		current_fps_ = next_fps_;
		current_cycles_ = next_cycles_;
		current_delay_ = next_delay_;
		current_draw_ = next_draw_;
		current_process_ = next_process_;
		current_flip_ = next_flip_;
		next_fps_ = next_cycles_ = next_delay_ = next_draw_ = next_process_ = next_flip_ = 0;
		current_events_ = handlers;
		handlers = 0;
		// Cleared together with the counter; otherwise the next cycle's difference would come out
		// negative.
		previous_handler_count() = 0;
		profiling_summary_ = get_profile_summary();
		if(preferences::show_fps()) {
			// The overlay's figures on standard error as well, for measuring.
			std::cerr << "FRAME STATS: " << current_cycles_ << " cycles, " << current_fps_
			          << " frames; ms per second: " << current_delay_ << " idle, " << current_draw_ << " draw, "
			          << current_process_ << " process, " << current_flip_ << " flip\n";
		}
	}
}

void frame_statistics::waited(int recorded_delay)
{
	record_.delay = recorded_delay;
	next_delay_ += record_.delay;
}

performance_data frame_statistics::shown(int cycle) const
{
	return performance_data(current_fps_, current_cycles_, current_delay_, current_draw_, current_process_,
	                        current_flip_, cycle, current_events_, profiling_summary_);
}

void frame_statistics::publish() const
{
	// The frame rate is the last closed second's, as a single cycle has none.
	performance_data::set_current(performance_data(current_fps_, 50, record_.delay, record_.draw, record_.process,
	                                               record_.flip, record_.cycle, record_.nevents, ""));
}
