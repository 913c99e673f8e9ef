/*
 * Reads the thread's processor clock when the inline step counter runs out, and fails the running
 * evaluation by assertion once a deadline has passed. The cycle's deadline, shared by many
 * evaluations, is tested first, then that of the current top-level evaluation. Cycle scopes nest
 * by saving thread-local state when they open and restoring it when they close, so they must close
 * in reverse order.
 */
#include "values/evaluation_budget.hpp"

#include <ctime>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/termination.hpp"
#include "values/formula_call_stack.hpp"

namespace game_logic
{
namespace
{
// Nanoseconds of processor time this thread has used: the budget measures
// the evaluation's own work, so a loaded machine (or a slow build) does not
// make a sound evaluation fail.
int64_t thread_cpu_nanoseconds()
{
	timespec t;
	if(::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) {
		return 0;
	}
	return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

thread_local int64_t budget_deadline = 0;
thread_local cycle_budget_scope *current_cycle = nullptr;

std::string location_of(const call_stack_frame *where)
{
	if(!where && !formula_call_stack().empty()) {
		where = formula_call_stack().back();
	}
	return where ? where->frame_location() : std::string();
}
} // namespace

namespace formula_detail
{
void check_evaluation_budget(const call_stack_frame *where)
{
	// Reset before any return or failure below, so that on every path the next look is a full
	// interval away.
	steps_until_clock_check = BUDGET_CHECK_INTERVAL;
	if(budget_scope_depth == 0) {
		return;
	}
	if(termination_stop_depth != 0 && termination::requested() && assert_recover_scope_active()) {
		ASSERT_MSG(false, "Formula evaluation stopped: the program was asked to end\n", location_of(where));
	}
	const bool overridden = limit_override_ms >= 0;
	const int64_t limit = overridden ? limit_override_ms : preferences::evaluation_time_limit_ms();
	// The cycle's budget ends only evaluations that can fail without taking
	// the game down: those run inside a recovery scope, as handlers are.
	const bool cycle = cycle_deadline_ns != 0 && assert_recover_scope_active();
	if(limit <= 0 && !cycle) {
		return;
	}
	const int64_t now = thread_cpu_nanoseconds();
	if(cycle && now >= cycle_deadline_ns) {
		// Set before the assertion leaves this function: handler callers learn from this flag that
		// the rest of the cycle is to be skipped.
		cycle_spent = true;
		ASSERT_MSG(false, "Formula evaluation ran past the budget of this cycle's handlers, ", cycle_limit_ms / 1000.0,
		           " s of processor time for all of them together (--cycle-time-limit=MS)\n", location_of(where));
	}
	if(limit <= 0) {
		return;
	}
	// The first look only starts the clock: with a limit of 500 ms and now at 2000000000 ns, the
	// deadline becomes 2500000000 ns.
	if(!budget_started) {
		budget_started = true;
		budget_deadline = now + limit * 1000000;
		return;
	}
	if(now < budget_deadline) {
		return;
	}
	const std::string name =
	    overridden ? std::string(limit_override_name ? limit_override_name : "the time limit of this evaluation")
	               : std::string("the evaluation time limit; --evaluation-time-limit=SECONDS");
	ASSERT_MSG(false, "Formula evaluation took longer than ", limit / 1000.0, " s of processor time (", name, ")\n",
	           location_of(where));
}

// The number of units does not matter here: 5000 or 50000 at once cost one look at the clock and
// begin a fresh interval.
void count_work_due(std::size_t)
{
	check_evaluation_budget(nullptr);
}
} // namespace formula_detail

cycle_budget_scope::cycle_budget_scope()
    : outer_(current_cycle), limit_ms_(formula_detail::cycle_limit_ms),
      saved_deadline_(formula_detail::cycle_deadline_ns), saved_spent_(formula_detail::cycle_spent), started_ns_(0)
{
	// With no limit the thread's cycle state is left alone, so an enclosing cycle's budget keeps
	// running; the destructor makes the same test.
	if(limit_ms_ <= 0) {
		return;
	}
	current_cycle = this;
	started_ns_ = thread_cpu_nanoseconds();
	formula_detail::cycle_deadline_ns = started_ns_ + limit_ms_ * 1000000;
	formula_detail::cycle_spent = false;
}

cycle_budget_scope::~cycle_budget_scope()
{
	if(limit_ms_ <= 0) {
		return;
	}
	current_cycle = outer_;
	formula_detail::cycle_spent = saved_spent_;
	formula_detail::cycle_deadline_ns = saved_deadline_;
	// An outer deadline of 900 ms moves to 1100 ms after 200 ms spent in here. A saved 0 means no
	// outer budget and must stay 0, or the sum would pass for a deadline.
	if(saved_deadline_ != 0) {
		// The outer cycle waited for this one: that time is not its own.
		formula_detail::cycle_deadline_ns += thread_cpu_nanoseconds() - started_ns_;
	}
}

void skip_for_cycle_budget(const std::string &name)
{
	if(!current_cycle) {
		return;
	}
	for(auto &entry : current_cycle->skipped_) {
		if(entry.first == name) {
			++entry.second;
			return;
		}
	}
	current_cycle->skipped_.emplace_back(name, 1);
}

std::string describe_skipped(const std::vector<std::pair<std::string, int>> &skipped)
{
	std::string text;
	for(const auto &entry : skipped) {
		if(!text.empty()) {
			text += ", ";
		}
		text += entry.first;
		if(entry.second > 1) {
			text += " (" + std::to_string(entry.second) + " times)";
		}
	}
	return text;
}
} // namespace game_logic
