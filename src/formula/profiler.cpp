/*
 * Samples the main thread from a SIGPROF handler and times named probes, then turns both into
 * text. The handler appends the running event to a fixed array, or counts a core sample when none
 * runs, and copies the formula call stack into a single snapshot slot. The pump, called once a
 * frame, moves that snapshot into a table keyed by whole stacks. A summary covers the samples
 * added since the previous one, while the final report stops the timer and covers them all. The
 * profiler_manager constructor has to prepare the arrays before it starts the timer, because the
 * handler only writes into existing storage.
 */
#include "formula/profiler.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "core/filesystem.hpp"
#include "values/formula_call_stack.hpp"

namespace
{
// At 10 ms of CPU time a sample, 10000 samples cover 100 seconds spent in events; after that event
// samples are dropped while core samples still count.
constexpr int MAX_SAMPLES = 10000;
constexpr int SNAPSHOT_CAPACITY = 10000;
// The formula call stack keeps this capacity while profiling, so that pushes
// below it never move its storage under the signal handler.
constexpr std::size_t CALL_STACK_RESERVE = 1 << 16;
constexpr int SAMPLE_INTERVAL_US = 10000;

struct event_record {
	const void *type;
	int event_id;
	bool commands;
};

// Shared between the main thread and the signal handler that interrupts it.
// The arrays are allocated before the timer starts and never resized while
// it runs; the atomic counts publish what the other side may read.
struct sampler_state {
	std::vector<event_record> samples;
	std::atomic<int> sample_count{0};
	std::atomic<int> core_samples{0};

	// A snapshot is pending while its size is non-zero: the handler fills it
	// only when it is empty, the pump empties it.
	std::vector<const call_stack_frame *> snapshot;
	std::atomic<int> snapshot_size{0};
	// Where the formula call stack's storage was at the last pump.
	std::atomic<const call_stack_frame *const *> call_stack_data{nullptr};

	std::atomic<bool> sampling{false};
	// Set while a summary sorts the samples, so that the handler adds none meanwhile; the timer
	// keeps running.
	std::atomic<bool> suspended{false};
	pthread_t main_thread;
};

sampler_state &sampler()
{
	// The constructor of profiler_manager calls this before it starts the timer, so the static is
	// already built when the handler asks for it.
	static sampler_state s;
	return s;
}

struct probe_total {
	int total_us = 0;
	int calls = 0;
};

typedef std::vector<const call_stack_frame *> call_stack_key;

// Main thread only.
struct profiler_state {
	bool enabled = false;
	// Keyed by the pointer, not the text: equal names at different addresses get separate entries.
	std::map<const char *, probe_total> probe_totals;
	timeval period_start{};
	bool first_period = true;

	int frame_counter = 0;
	// How many snapshots showed exactly this stack; the innermost expression comes last in the
	// key.
	std::map<call_stack_key, int> stack_table;
	std::string output_file;
	// The sample counts at the previous summary, where the next one starts.
	int summary_samples = 0, summary_core_samples = 0;
};

profiler_state &state()
{
	static profiler_state s;
	return s;
}

void take_call_stack_snapshot(sampler_state &s)
{
	if(s.snapshot_size.load() != 0) {
		return;
	}
	// The stack's storage moves only when a push finds it full, and its
	// capacity is kept beyond the snapshot's: a stack that is moving just now
	// shows a new address or a size beyond the snapshot, and is skipped
	// without touching its elements. Between moves the pump notes the new
	// address.
	const formula_call_stack_frames &frames = get_call_stack_frames();
	const auto *data = frames.data();
	const std::size_t n = frames.size();
	if(data != s.call_stack_data.load() || n == 0 || n > static_cast<std::size_t>(SNAPSHOT_CAPACITY)) {
		return;
	}
	// The elements go first and the size last, since a non-zero size tells the pump that the copy
	// is complete.
	std::copy(data, data + n, s.snapshot.data());
	s.snapshot_size.store(static_cast<int>(n));
}

void record_event_sample(sampler_state &s)
{
	const profiler_detail::event_stack &events = profiler_detail::running_events;
	const int depth = events.depth.load();
	if(depth == 0) {
		s.core_samples.fetch_add(1);
		return;
	}
	const int count = s.sample_count.load();
	// A depth beyond the capacity would index past the stored events, so that sample is dropped,
	// as is one that finds the array full.
	if(count >= MAX_SAMPLES || depth > profiler_detail::EVENT_STACK_CAPACITY) {
		return;
	}
	const profiler_detail::stacked_event &top = events.events[depth - 1];
	s.samples[count] = event_record{top.type, top.event_id, top.commands.load()};
	// Raised only after the record is written, so a reader of the count finds every record below
	// it filled in.
	s.sample_count.store(count + 1);
}

const profiler_annotator *&annotator()
{
	static const profiler_annotator *registered = nullptr;
	return registered;
}

std::string type_id(const void *type)
{
	const profiler_annotator *a = annotator();
	return a && type ? a->object_type_id(type) : std::string("(object type)");
}

std::string event_name(int id)
{
	const profiler_annotator *a = annotator();
	return a ? a->object_event_name(id) : std::to_string(id);
}

bool same_type(const event_record &a, const event_record &b)
{
	return a.type == b.type;
}

bool sample_order(const event_record &a, const event_record &b)
{
	// Type comes first so that samples of one type end up adjacent, which the summary's grouping
	// relies on. std::less gives unrelated pointers a total order, which a plain < does not
	// promise.
	if(a.type != b.type) {
		return std::less<const void *>()(a.type, b.type);
	}
	if(a.event_id != b.event_id) {
		return a.event_id < b.event_id;
	}
	return a.commands < b.commands;
}

void start_timer(int interval_us)
{
	itimerval timer{};
	timer.it_interval.tv_usec = interval_us;
	timer.it_value.tv_usec = interval_us;
	// ITIMER_PROF runs on the CPU time of the whole process, so time spent waiting yields no
	// samples. An interval of 0 disarms the timer.
	setitimer(ITIMER_PROF, &timer, nullptr);
}

// (count, text) pairs, largest count first; equal counts: greater text first.
typedef std::vector<std::pair<int, std::string>> ranked_list;

void rank(ranked_list &list)
{
	std::sort(list.begin(), list.end(), std::greater<std::pair<int, std::string>>());
}

void append_ranked(std::ostringstream &out, const ranked_list &list, int denominator)
{
	for(const auto &entry : list) {
		// Integer division rounds down: 1 of 3 prints 33%. The expression total is zero only when
		// its lists are empty, and then nothing is divided.
		out << (entry.first * 100 / denominator) << "% (" << entry.first << ") " << entry.second << "\n";
	}
}

ranked_list object_sample_list(const sampler_state &s)
{
	std::map<std::string, int> counts;
	const int n = s.sample_count.load();
	for(int i = 0; i != n; ++i) {
		const event_record &r = s.samples[i];
		// Counts by the finished text, so one event sampled both with and without the commands
		// flag gives two lines.
		++counts[type_id(r.type) + ":" + event_name(r.event_id) + ":" + (r.commands ? "CMD" : "KSL")];
	}
	ranked_list result;
	for(const auto &entry : counts) {
		result.emplace_back(entry.second, entry.first);
	}
	rank(result);
	return result;
}

std::string describe_expression(const call_stack_frame *e, int frames)
{
	std::ostringstream out;
	// Stacks enter the table only after the pump has raised the frame counter, so the divisor is
	// at least 1 here; 30 evaluations over 60 frames print 0.5.
	out << e->frame_location() << " (called " << static_cast<long double>(e->frame_evaluation_count()) / frames
	    << " times per frame)";
	return out.str();
}

// Self and cumulative sample counts per expression; returns the sample total.
int expression_lists(const profiler_state &p, ranked_list &self, ranked_list &cumulative)
{
	std::map<const call_stack_frame *, int> self_counts, cumulative_counts;
	int total = 0;
	for(const auto &entry : p.stack_table) {
		for(const call_stack_frame *e : entry.first) {
			cumulative_counts[e] += entry.second;
		}
		// A stack (a, b) seen 3 times adds 3 to the cumulative counts of a and b, but 3 to the
		// self count of b alone. back() is valid because the pump stores no empty stacks.
		self_counts[entry.first.back()] += entry.second;
		total += entry.second;
	}
	for(const auto &entry : self_counts) {
		self.emplace_back(entry.second, describe_expression(entry.first, p.frame_counter));
	}
	for(const auto &entry : cumulative_counts) {
		cumulative.emplace_back(entry.second, describe_expression(entry.first, p.frame_counter));
	}
	rank(self);
	rank(cumulative);
	return total;
}

std::string profile_report_text(const sampler_state &s, const profiler_state &p)
{
	const ranked_list objects = object_sample_list(s);
	const int core = s.core_samples.load();
	const int total = core + s.sample_count.load();
	// Without samples there is nothing to report, and the percentages below would divide by zero.
	// The caller takes the empty text to mean no output.
	if(total == 0) {
		return std::string();
	}
	ranked_list self, cumulative;
	const int expression_total = expression_lists(p, self, cumulative);

	std::ostringstream out;
	out << "TOTAL SAMPLES: " << total << "\n"
	    << (core * 100 / total) << "% (" << core << ") CORE ENGINE (non-KSL processing)\n";
	append_ranked(out, objects, total);
	out << "\n\nPROFILE BROKEN DOWN INTO KSL EXPRESSIONS:\n\nTOTAL SAMPLES: " << expression_total << "\n OVER "
	    << p.frame_counter << " FRAMES\nSELF TIME:\n";
	append_ranked(out, self, expression_total);
	out << "\n\nCUMULATIVE TIME:\n";
	append_ranked(out, cumulative, expression_total);
	return out.str();
}
} // namespace

bool instrument::enabled_ = false;

void instrument::start()
{
	timeval now;
	gettimeofday(&now, nullptr);
	start_sec_ = now.tv_sec;
	start_usec_ = now.tv_usec;
}

void instrument::stop()
{
	profiler_state &p = state();
	if(!p.enabled) {
		return;
	}
	timeval now;
	gettimeofday(&now, nullptr);
	probe_total &entry = p.probe_totals[name_];
	// The microsecond difference may be negative and is made up by the seconds: from 1 s 900000 us
	// to 2 s 100000 us gives 1000000 + 100000 - 900000 = 200000 us.
	entry.total_us += static_cast<int>((now.tv_sec - start_sec_) * 1000000 + now.tv_usec - start_usec_);
	entry.calls += 1;
}

void frame_instrumentation_report()
{
	profiler_state &p = state();
	timeval now;
	gettimeofday(&now, nullptr);
	// The first call has no earlier period start to measure from, so it only sets one.
	if(!p.first_period && !p.probe_totals.empty()) {
		const int period_us =
		    static_cast<int>((now.tv_sec - p.period_start.tv_sec) * 1000000 + now.tv_usec - p.period_start.tv_usec);
		if(period_us != 0) {
			char buf[512];
			std::snprintf(buf, sizeof(buf), "FRAME INSTRUMENTATION TOTAL TIME: %dus. INSTRUMENTS: ", period_us);
			std::string line = buf;
			for(const auto &entry : p.probe_totals) {
				std::snprintf(buf, sizeof(buf), "%s: %dus (%d%%) in %d calls; ", entry.first, entry.second.total_us,
				              entry.second.total_us * 100 / period_us, entry.second.calls);
				line += buf;
			}
			std::cerr << line << "\n";
		}
		p.probe_totals.clear();
	}
	p.period_start = now;
	p.first_period = false;
}

namespace profiler_detail
{
event_stack running_events;
} // namespace profiler_detail

profiler_manager::profiler_manager(const char *output_file)
{
	if(output_file == nullptr) {
		return;
	}
	sampler_state &s = sampler();
	profiler_state &p = state();
	// Keeps a signal from an earlier profiling run from writing into the arrays while they are
	// reassigned.
	s.sampling.store(false);
	s.snapshot.assign(SNAPSHOT_CAPACITY, nullptr);
	s.snapshot_size.store(0);
	s.samples.assign(MAX_SAMPLES, event_record{nullptr, 0, false});
	s.sample_count.store(0);
	s.core_samples.store(0);
	p.stack_table.clear();
	p.summary_samples = p.summary_core_samples = 0;

	// Slots above the stack's size hold null until first used, so a slot
	// read just before its push completes never holds garbage. The capacity
	// never shrinks again.
	formula_call_stack_frames &frames = formula_call_stack();
	const std::size_t depth = frames.size();
	frames.reserve(CALL_STACK_RESERVE);
	frames.resize(frames.capacity(), nullptr);
	frames.resize(depth);
	s.call_stack_data.store(frames.data());

	s.main_thread = pthread_self();
	std::cerr << "SETTING UP PROFILING...\n";
	p.enabled = true;
	instrument::enabled_ = true;
	p.output_file = output_file;

	struct sigaction action {
	};
	action.sa_handler = profiler_signal_handler;
	sigemptyset(&action.sa_mask);
	// System calls that the signal interrupts are restarted where the system supports it, instead
	// of failing with EINTR.
	action.sa_flags = SA_RESTART;
	sigaction(SIGPROF, &action, nullptr);
	// Enabled only once the arrays, the stack address and the main thread's id are in place,
	// because the handler uses them all.
	s.sampling.store(true);
	start_timer(SAMPLE_INTERVAL_US);
}

profiler_manager::~profiler_manager()
{
	write_profile_report();
}

void profiler_signal_handler(int)
{
	sampler_state &s = sampler();
	// A process-wide SIGPROF may be delivered to any thread. Only the main thread's own
	// interruption may read its stacks, so a signal landing elsewhere is ignored.
	if(!s.sampling.load() || s.suspended.load() || !pthread_equal(pthread_self(), s.main_thread)) {
		return;
	}
	take_call_stack_snapshot(s);
	record_event_sample(s);
}

void profiler_pump()
{
	profiler_state &p = state();
	if(++p.frame_counter % 50 == 0) {
		frame_instrumentation_report();
	}
	sampler_state &s = sampler();
	// A push may have moved the stack's storage since the last pump; the handler skips snapshots
	// until the new address is noted here.
	s.call_stack_data.store(get_call_stack_frames().data());
	const int n = s.snapshot_size.load();
	if(n != 0) {
		// The snapshot is copied into the key before its size is cleared, as clearing it lets the
		// handler overwrite the slot. Signals arriving while it is full add no stack, so each pump
		// records at most one.
		++p.stack_table[call_stack_key(s.snapshot.begin(), s.snapshot.begin() + n)];
		s.snapshot_size.store(0);
	}
}

std::string get_profile_summary()
{
	profiler_state &p = state();
	sampler_state &s = sampler();
	if(!p.enabled) {
		return std::string();
	}
	s.suspended.store(true);
	const int count = s.sample_count.load(), core = s.core_samples.load();
	const int n = count - p.summary_samples;
	const auto begin = s.samples.begin() + p.summary_samples, end = s.samples.begin() + count;
	// Only the part added since the last summary is reordered. The final report just counts
	// records, so their order does not matter to it.
	std::sort(begin, end, sample_order);

	std::vector<std::pair<int, std::string>> runs;
	for(auto run = begin; run != end;) {
		const auto run_end = std::find_if_not(run, end, [&](const event_record &r) { return same_type(r, *run); });
		runs.emplace_back(static_cast<int>(run_end - run), type_id(run->type));
		run = run_end;
	}
	rank(runs);
	std::ostringstream out;
	// With 100 event and 40 core samples at the last summary and 130 and 55 now, this prints 45
	// CPU and 30 IN KSL.
	out << "PROFILE: " << (core - p.summary_core_samples + n) << " CPU. " << n << " IN KSL ";
	for(const auto &r : runs) {
		out << r.second << " " << r.first << " ";
	}
	p.summary_samples = count;
	p.summary_core_samples = core;
	s.suspended.store(false);
	return out.str();
}

void write_profile_report()
{
	profiler_state &p = state();
	sampler_state &s = sampler();
	if(!p.enabled) {
		return;
	}
	// The handler stays installed after the timer stops: a SIGPROF still on its way finds sampling
	// off and returns, whereas the signal's default action would end the process.
	start_timer(0);
	s.sampling.store(false);
	const std::string text = profile_report_text(s, p);
	if(!text.empty()) {
		if(!p.output_file.empty()) {
			// A failure is reported by the write itself, with its reason.
			static_cast<void>(sys::write_file(p.output_file, text));
		} else {
			std::cerr << "===\n=== PROFILE REPORT ===\n" << text << "=== END PROFILE REPORT ===\n";
		}
	}
	// Makes a second call return at once, so the destructor writes nothing after an explicit
	// report.
	p.enabled = false;
	instrument::enabled_ = false;
}

profiler_annotator::~profiler_annotator() {}

const profiler_annotator *set_profiler_annotator(const profiler_annotator *replacement)
{
	// Returned so that the caller can put it back later. The pointer is not owned, and null brings
	// back the fallback names.
	const profiler_annotator *previous = annotator();
	annotator() = replacement;
	return previous;
}
