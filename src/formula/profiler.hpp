#pragma once
// The built-in profiler, switched on by "--profile".
//
// Instrumentation: `instrument` probes time the large steps of a frame
// ("LEVEL_PROCESS", "DRAW", "KSL", "COMMANDS"); every 50 frames the pump
// prints what share of the elapsed time each probe took.
//
// Sampling: while a profiler_manager with an output name lives, a CPU-time
// timer interrupts the process every 10 ms. An interrupt on the main thread
// records which object type was handling which event (evaluating its formula
// or executing the commands it returned), or that the core engine was
// running, and a snapshot of the formula call stack. The final report splits
// the samples between the core engine and the object types, and the formula
// time by expression.
//
// Everything here runs on the main thread, except profiler_signal_handler,
// which interrupts it. The handler allocates nothing and reads only memory
// that cannot move under it: fixed arrays published through atomic counts,
// and the formula call stack within the capacity reserved when profiling
// started.

#include <atomic>
#include <string>

// Times the enclosing scope while profiling. `name` must be static text:
// probes are told apart by the identity of the text, not its characters.
class instrument
{
public:
	// Inline: a probe that is off costs one test and one store, and handlers
	// run two per event.
	explicit instrument(const char *name) : name_(enabled_ ? name : nullptr)
	{
		if(name_) {
			start();
		}
	}
	~instrument()
	{
		if(name_) {
			stop();
		}
	}
	instrument(const instrument &) = delete;
	instrument &operator=(const instrument &) = delete;

	// Whether profiling is on now.
	static bool profiling() { return enabled_; }

private:
	friend class profiler_manager;
	friend void write_profile_report();
	// Whether profiling is on; set only where profiling starts and stops.
	static bool enabled_;

	void start();
	void stop();

	// Null for a probe made while profiling was off: it times nothing.
	const char *name_;
	// Set by start().
	long start_sec_, start_usec_;
};

// Prints the probe totals of the period since the previous call and starts a
// new period. The first call only starts a period.
void frame_instrumentation_report();

namespace profiler_detail
{
// Events handled inside events; deeper ones are not sampled.
constexpr int EVENT_STACK_CAPACITY = 512;

struct stacked_event {
	const void *type;
	int event_id;
	std::atomic<bool> commands;
};

// The events being handled now, outermost first, as the sampler reads them
// from its interrupt: a record is complete before the depth that covers it is
// raised, and the depth is lowered before the record is overwritten.
struct event_stack {
	stacked_event events[EVENT_STACK_CAPACITY];
	std::atomic<int> depth{0};
};
extern event_stack running_events;
} // namespace profiler_detail

// The object event handler's record of what it is doing, for the sampler:
// made before an event's formula is evaluated, told when the commands the
// formula returned start to run, and gone when the event is handled. Inline:
// every event an object handles makes one.
class profiler_event_scope
{
public:
	// `type` is the object type's identity, named by the annotator.
	// Only the sampler reads the stack, and it runs only while profiling is
	// on: a scope made while it is off records nothing (depth_ -1), and the
	// scopes inside it stack where it would have been.
	profiler_event_scope(const void *type, int event_id)
	{
		if(!instrument::profiling()) {
			depth_ = -1;
			return;
		}
		profiler_detail::event_stack &s = profiler_detail::running_events;
		depth_ = s.depth.load(std::memory_order_relaxed);
		if(depth_ < profiler_detail::EVENT_STACK_CAPACITY) {
			profiler_detail::stacked_event &e = s.events[depth_];
			e.type = type;
			e.event_id = event_id;
			e.commands.store(false, std::memory_order_relaxed);
		}
		// The sampler interrupts this very thread, so a compiler fence orders
		// these stores for it as well as a processor fence would, and the
		// stores stay plain moves.
		std::atomic_signal_fence(std::memory_order_seq_cst);
		s.depth.store(depth_ + 1, std::memory_order_relaxed);
	}
	~profiler_event_scope()
	{
		if(depth_ >= 0) {
			profiler_detail::running_events.depth.store(depth_, std::memory_order_relaxed);
			std::atomic_signal_fence(std::memory_order_seq_cst);
		}
	}
	profiler_event_scope(const profiler_event_scope &) = delete;
	profiler_event_scope &operator=(const profiler_event_scope &) = delete;

	void set_executing_commands()
	{
		// One unsigned test covers both the unrecorded scope and the deep one.
		if(static_cast<unsigned>(depth_) < static_cast<unsigned>(profiler_detail::EVENT_STACK_CAPACITY)) {
			profiler_detail::running_events.events[depth_].commands.store(true, std::memory_order_relaxed);
		}
	}

private:
	int depth_;
};

// Null: profiling stays off. Otherwise profiling runs until destruction and
// the report goes to the named file, or to standard error for "".
class profiler_manager
{
public:
	explicit profiler_manager(const char *output_file);
	~profiler_manager();
	profiler_manager(const profiler_manager &) = delete;
	profiler_manager &operator=(const profiler_manager &) = delete;
};

// Takes one sample; installed for SIGPROF while profiling.
void profiler_signal_handler(int sig);

// Once per frame, also while profiling is off.
void profiler_pump();

// "PROFILE: <n> CPU. <m> IN KSL <type> <count> ..." over the samples since
// the previous call; empty while profiling is off.
std::string get_profile_summary();

// Stops sampling and writes the report; nothing when profiling is off.
void write_profile_report();

// Names what the sampler recorded of the game objects, which sit above the
// profiler: the object layer registers its one annotator at start. Without
// one, every type reads "(object type)" and every event its number.
class profiler_annotator
{
public:
	virtual ~profiler_annotator();
	// The id of an object type given to a profiler_event_scope.
	virtual std::string object_type_id(const void *type) const = 0;
	virtual std::string object_event_name(int event_id) const = 0;
};

// Registers the annotator and returns the one it replaces (null for none).
// Called by the object layer when it starts.
const profiler_annotator *set_profiler_annotator(const profiler_annotator *annotator);
