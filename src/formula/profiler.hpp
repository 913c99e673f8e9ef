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

#include <functional>
#include <string>

class custom_object_type;
namespace game_logic
{
class formula_expression;
}

// Times the enclosing scope while profiling. `name` must be static text:
// probes are told apart by the identity of the text, not its characters.
class instrument
{
public:
	explicit instrument(const char *name);
	~instrument();
	instrument(const instrument &) = delete;
	instrument &operator=(const instrument &) = delete;

private:
	const char *name_;
	bool timing_;
	long start_sec_, start_usec_;
};

// Prints the probe totals of the period since the previous call and starts a
// new period. The first call only starts a period.
void frame_instrumentation_report();

// The object event handler's record of what it is doing, for the sampler:
// made before an event's formula is evaluated, told when the commands the
// formula returned start to run, and gone when the event is handled.
class profiler_event_scope
{
public:
	profiler_event_scope(const custom_object_type *type, int event_id);
	~profiler_event_scope();
	profiler_event_scope(const profiler_event_scope &) = delete;
	profiler_event_scope &operator=(const profiler_event_scope &) = delete;

	void set_executing_commands();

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

// What the profiler asks of the game objects and the formula language, which
// sit above it. An empty hook gives a plain stand-in text (noted per hook).
namespace profiler_hooks
{
// An object type's id. Empty: "(object type)".
std::function<std::string(const custom_object_type &)> &object_type_id();
// The name of an object event id. Empty: the id as a number.
std::function<std::string(int event_id)> &object_event_name();
// How often an expression has been evaluated. Empty: 0.
std::function<int(const game_logic::formula_expression &)> &expression_evaluation_count();
} // namespace profiler_hooks
