#include "core/background_task_pool.hpp"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "core/thread.hpp"

namespace
{
struct background_task {
	std::function<void()> on_complete;
	// Released when the task is removed, which waits for the thread to end.
	std::shared_ptr<threading::thread> thread;
};

// Main thread only.
std::map<int, background_task> &background_tasks()
{
	static std::map<int, background_task> tasks;
	return tasks;
}

int next_task_id = 0;

// Ids of tasks whose job has returned, in the order they returned; shared
// with the task threads under task_pool_mutex.
std::deque<int> &finished_task_ids()
{
	static std::deque<int> ids;
	return ids;
}

// Made on first use rather than by the manager, so a task submitted without a
// manager is still guarded.
threading::mutex &task_pool_mutex()
{
	static threading::mutex m;
	return m;
}

void mark_finished(int id)
{
	threading::lock l(task_pool_mutex());
	finished_task_ids().push_back(id);
}

// The job and everything it captured are destroyed here, on the thread that
// ran it, before its completion may run: captured values are reference
// counted without atomics, so no other thread may touch them meanwhile.
void run_background_task(std::function<void()> &job, int id)
{
	try {
		job();
	} catch(...) {
		// One write, so that lines of threads failing together stay whole.
		std::cerr << "BACKGROUND TASK " + std::to_string(id) + " FAILED: " + threading::current_exception_text() + "\n";
	}
	try {
		job = nullptr;
	} catch(...) {
		std::cerr << "BACKGROUND TASK " + std::to_string(id) + " FAILED: " + threading::current_exception_text() + "\n";
	}
	mark_finished(id);
}

void complete_task(int id)
{
	auto &tasks = background_tasks();
	const auto it = tasks.find(id);
	ASSERT_MSG(it != tasks.end(), "finished background task ", id, " is unknown");
	// Removed whether or not the completion throws: the thread has returned
	// from the job, so the wait in the removal is short.
	struct remover {
		std::map<int, background_task> &tasks;
		std::map<int, background_task>::iterator it;
		~remover() { tasks.erase(it); }
	} remove_after{tasks, it};
	it->second.on_complete();
}
} // namespace

void submit_task(std::function<void()> job, std::function<void()> on_complete)
{
	const int id = next_task_id;
	auto &task = background_tasks()[id];
	task.on_complete = std::move(on_complete);
	// The job itself is never copied: the holder is shared (its count is
	// atomic), and whichever thread runs the job also destroys it.
	const auto holder = std::make_shared<std::function<void()>>(std::move(job));
	// The task's entry exists before its thread can finish, since the pump
	// that would look for it runs on this thread.
	task.thread = std::make_shared<threading::thread>([holder, id] { run_background_task(*holder, id); });
	if(!task.thread->joinable()) {
		// No thread: do the work here so the task still completes.
		run_background_task(*holder, id);
	}
	++next_task_id;
}

void pump_tasks()
{
	// Completions not yet run, in order; main thread only. A completion that
	// throws leaves the rest here for the next pump.
	static std::deque<int> due;
	{
		threading::lock l(task_pool_mutex());
		auto &finished = finished_task_ids();
		due.insert(due.end(), finished.begin(), finished.end());
		finished.clear();
	}
	while(!due.empty()) {
		const int id = due.front();
		due.pop_front();
		complete_task(id);
	}
}

task_pool_manager::task_pool_manager()
{
	task_pool_mutex();
}

task_pool_manager::~task_pool_manager()
{
	while(!background_tasks().empty()) {
		try {
			pump_tasks();
		} catch(...) {
			std::cerr << "BACKGROUND TASK COMPLETION FAILED: " << threading::current_exception_text() << "\n";
		}
		if(!background_tasks().empty()) {
			SDL_Delay(1);
		}
	}
}
