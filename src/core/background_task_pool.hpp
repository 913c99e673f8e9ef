#pragma once
// Background tasks: a slow job runs on a thread of its own while the game
// goes on; its completion then runs on the main thread, from pump_tasks,
// where it may touch game state.
//
// Submission, pumping and the manager belong to the main thread. Completions
// run in the order in which the jobs returned. A job that throws is reported
// and its task still counts as finished, and a task whose thread cannot start
// runs its job on the submitting thread, so the manager's wait at shutdown
// always ends.

#include <functional>

void submit_task(std::function<void()> job, std::function<void()> on_complete);

// Runs the completions of the jobs that have returned since the last pump.
// An exception from a completion leaves here after its task is removed; the
// completions behind it run at the next pump.
void pump_tasks();

// The pool's scope: its destructor returns once every task submitted so far
// has run its completion.
class task_pool_manager
{
public:
	task_pool_manager();
	~task_pool_manager();
	task_pool_manager(const task_pool_manager &) = delete;
	task_pool_manager &operator=(const task_pool_manager &) = delete;
};
