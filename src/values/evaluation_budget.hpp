#pragma once
// The processor time that formula evaluation may take on a thread.
//
// Work is counted in steps: every node evaluation is one, and so is every
// element that a loop of an operator or a built-in makes, copies, compares
// or visits (count_evaluation_work). Every BUDGET_CHECK_INTERVAL steps the
// clock is read, and a top-level evaluation past its time limit fails with
// "Formula evaluation took longer than" and the location of the innermost
// running node. So no operator, however long its loop, runs past the limit
// by more than one interval's worth of work.
//
// Play adds a budget for a whole cycle: every evaluation of one cycle of a
// level's processing together may take that much processor time. Once it is
// spent the running evaluation fails, and callers that run handlers skip the
// rest of the cycle's handlers (see cycle_budget_scope).
//
// Everything here belongs to the thread that evaluates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class call_stack_frame;

namespace game_logic
{
namespace formula_detail
{
// Steps left before the clock of the running evaluation is read again. One
// decrement per step is all the time budget costs. Defined here with its
// constant initial value, so that every step reads it directly instead of
// through a thread-local initialisation wrapper.
constexpr int BUDGET_CHECK_INTERVAL = 4096;
inline thread_local int steps_until_clock_check = BUDGET_CHECK_INTERVAL;
// Reads the clock; fails with the location of `where` (or of the innermost
// running node, when null) once the running top-level evaluation is past its
// time limit or the running cycle past its budget.
void check_evaluation_budget(const call_stack_frame *where);

// The top-level evaluations running on this thread (0 or 1; nested ones
// share the outer budget), and whether the clock was read for the running
// one: it is first read by the first check, not at the start, so that short
// evaluations never read it. A budget thus starts at most one check interval
// late.
inline thread_local int budget_scope_depth = 0;
inline thread_local bool budget_started = false;

// Opened around each top-level formula evaluation on a thread: gives it a
// fresh time budget (the evaluation time limit setting).
class evaluation_budget_scope
{
public:
	evaluation_budget_scope()
	{
		if(budget_scope_depth++ == 0) {
			budget_started = false;
		}
	}
	~evaluation_budget_scope() { --budget_scope_depth; }
	evaluation_budget_scope(const evaluation_budget_scope &) = delete;
	evaluation_budget_scope &operator=(const evaluation_budget_scope &) = delete;
};

// The time limit of each top-level evaluation on this thread, in
// milliseconds, while an evaluation_limit_scope is open; -1: the evaluation
// time limit setting. The text says which limit it is, for the message.
inline thread_local int64_t limit_override_ms = -1;
inline thread_local const char *limit_override_name = nullptr;

// The budget of a cycle of play: its length in milliseconds while a
// cycle_budget_limit_scope is open (0: none); the processor time at which
// the running cycle's budget ends (0: no cycle running with a budget); and
// whether it ended.
inline thread_local int64_t cycle_limit_ms = 0;
inline thread_local int64_t cycle_deadline_ns = 0;
inline thread_local bool cycle_spent = false;

// Open termination_stop_scopes on this thread.
inline thread_local int termination_stop_depth = 0;

// Out of line: counts work that reaches the clock check.
void count_work_due(std::size_t units);
} // namespace formula_detail

// Counts `units` steps of work of a loop that an operator or a built-in runs
// (elements made, copied, compared, visited), as that many node evaluations,
// against the running evaluation's time budget. A long loop counts as it
// goes, so that it fails on its way once the budget is spent. Outside any
// evaluation it only counts.
inline void count_evaluation_work(std::size_t units)
{
	if(__builtin_expect(units >= std::size_t(formula_detail::steps_until_clock_check), 0)) {
		formula_detail::count_work_due(units);
	} else {
		formula_detail::steps_until_clock_check -= int(units);
	}
}

// The number of elements a loop handles between two counts of its work:
// one clock check interval.
constexpr std::size_t EVALUATION_WORK_CHUNK = std::size_t(formula_detail::BUDGET_CHECK_INTERVAL);

// Appends [first, last) to `out`, counting one step per element, a chunk at
// a time, so that a long copy looks at the clock on its way.
template <typename Vector, typename Iterator> void append_counted(Vector &out, Iterator first, Iterator last)
{
	while(std::size_t(last - first) > EVALUATION_WORK_CHUNK) {
		count_evaluation_work(EVALUATION_WORK_CHUNK);
		out.insert(out.end(), first, first + EVALUATION_WORK_CHUNK);
		first += EVALUATION_WORK_CHUNK;
	}
	count_evaluation_work(std::size_t(last - first));
	out.insert(out.end(), first, last);
}

// While open, each top-level evaluation on this thread gets `ms` of
// processor time instead of the evaluation time limit setting (0: no
// limit). The game opens one around a cycle of play, so that a runaway
// event handler costs a part of a frame, not half a minute; the console,
// utilities and tests keep the long limit. `name` says in the message which
// limit it was and how it is set.
class evaluation_limit_scope
{
public:
	explicit evaluation_limit_scope(int64_t ms,
	                                const char *name = "the time limit of a handler in play; --handler-time-limit=MS")
	    : saved_(formula_detail::limit_override_ms), saved_name_(formula_detail::limit_override_name)
	{
		formula_detail::limit_override_ms = ms;
		formula_detail::limit_override_name = name;
	}
	~evaluation_limit_scope()
	{
		formula_detail::limit_override_ms = saved_;
		formula_detail::limit_override_name = saved_name_;
	}
	evaluation_limit_scope(const evaluation_limit_scope &) = delete;
	evaluation_limit_scope &operator=(const evaluation_limit_scope &) = delete;

private:
	int64_t saved_;
	const char *saved_name_;
};

// While open, every cycle_budget_scope on this thread gets `ms` of
// processor time for all the evaluations of its cycle together (0 or less:
// no budget). The game opens one around its play cycle.
class cycle_budget_limit_scope
{
public:
	explicit cycle_budget_limit_scope(int64_t ms) : saved_(formula_detail::cycle_limit_ms)
	{
		formula_detail::cycle_limit_ms = ms > 0 ? ms : 0;
	}
	~cycle_budget_limit_scope() { formula_detail::cycle_limit_ms = saved_; }
	cycle_budget_limit_scope(const cycle_budget_limit_scope &) = delete;
	cycle_budget_limit_scope &operator=(const cycle_budget_limit_scope &) = delete;

private:
	int64_t saved_;
};

// While open, an evaluation on this thread that can fail without taking
// the game down (inside a recovery scope, as a level's load is) fails at
// its next look at the clock once the program has been asked to end
// (SIGTERM, SIGINT): a load has no cycle whose end would take the request.
class termination_stop_scope
{
public:
	termination_stop_scope() { ++formula_detail::termination_stop_depth; }
	~termination_stop_scope() { --formula_detail::termination_stop_depth; }
	termination_stop_scope(const termination_stop_scope &) = delete;
	termination_stop_scope &operator=(const termination_stop_scope &) = delete;
};

// One cycle of a level's processing, or the making of one object while a
// level loads. Under a cycle_budget_limit_scope it
// starts the cycle's budget; evaluations past it fail, and handler callers
// ask cycle_budget_spent() and skip their handler, noting it
// (skip_for_cycle_budget). A cycle run inside another one (a speech dialog
// runs whole cycles from a handler) has a budget of its own, and the time
// it takes is not counted against the outer cycle. Without a limit scope it
// costs nothing.
class cycle_budget_scope
{
public:
	cycle_budget_scope();
	~cycle_budget_scope();
	cycle_budget_scope(const cycle_budget_scope &) = delete;
	cycle_budget_scope &operator=(const cycle_budget_scope &) = delete;

	// What was skipped in this cycle because its budget was spent, with how
	// many times, in the order first skipped; empty when nothing was.
	const std::vector<std::pair<std::string, int>> &skipped() const { return skipped_; }
	// "<n> ms" of the budget, for messages.
	int64_t limit_ms() const { return limit_ms_; }

private:
	friend void skip_for_cycle_budget(const std::string &name);

	cycle_budget_scope *outer_;
	int64_t limit_ms_;
	int64_t saved_deadline_;
	bool saved_spent_;
	int64_t started_ns_;
	std::vector<std::pair<std::string, int>> skipped_;
};

// True once the running cycle's budget is spent.
inline bool cycle_budget_spent()
{
	return formula_detail::cycle_spent;
}

// Notes that work named `name` (a handler: "<type> <event>") was skipped
// because the running cycle's budget is spent.
void skip_for_cycle_budget(const std::string &name);

// "a (3 times), b" for the skipped list of a cycle.
std::string describe_skipped(const std::vector<std::pair<std::string, int>> &skipped);
} // namespace game_logic
