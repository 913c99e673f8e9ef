#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/background_task_pool.hpp"
#include "core/thread.hpp"
#include "thread_test_support.hpp"
#include "values/variant.hpp"

namespace
{
using thread_test::eventually;
using thread_test::gate;

// Pumps until `done` holds, as the game loop would once per frame.
template <typename Pred> bool pump_until(Pred done)
{
	return eventually([&] {
		pump_tasks();
		return done();
	});
}

TEST(TaskPool, CompletionRunsOnThePumpingThreadAfterTheJob)
{
	task_pool_manager manager;
	const auto main_id = std::this_thread::get_id();
	std::atomic<bool> job_done{false};
	std::thread::id job_thread, completion_thread;
	bool completed = false;
	submit_task(
	    [&] {
		    job_thread = std::this_thread::get_id();
		    job_done = true;
	    },
	    [&] {
		    EXPECT_TRUE(job_done);
		    completion_thread = std::this_thread::get_id();
		    completed = true;
	    });
	EXPECT_TRUE(eventually([&] { return job_done.load(); }));
	// A job that has returned waits for the next pump.
	std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_FALSE(completed);
	EXPECT_TRUE(pump_until([&] { return completed; }));
	EXPECT_NE(job_thread, main_id);
	EXPECT_EQ(completion_thread, main_id);
}

TEST(TaskPool, CompletionsFollowTheOrderInWhichJobsReturned)
{
	task_pool_manager manager;
	gate first_may_return;
	std::vector<int> order;
	submit_task([&] { first_may_return.wait(); }, [&] { order.push_back(1); });
	submit_task([] {}, [&] { order.push_back(2); });
	EXPECT_TRUE(pump_until([&] { return order.size() == 1; }));
	first_may_return.open = true;
	EXPECT_TRUE(pump_until([&] { return order.size() == 2; }));
	EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(TaskPool, ThrowingJobIsReportedAndStillCompletes)
{
	testing::internal::CaptureStderr();
	int completions = 0;
	{
		task_pool_manager manager;
		submit_task([] { throw std::runtime_error("upload refused"); }, [&] { ++completions; });
		submit_task([] { throw 42; }, [&] { ++completions; });
	}
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(completions, 2);
	EXPECT_NE(err.find(" FAILED: upload refused\n"), std::string::npos) << err;
	EXPECT_NE(err.find(" FAILED: unknown exception\n"), std::string::npos) << err;
}

TEST(TaskPool, ThrowingCompletionKeepsTheOthersForTheNextPump)
{
	task_pool_manager manager;
	std::atomic<int> jobs_done{0};
	std::vector<int> completed;
	submit_task([&] { ++jobs_done; }, [] { throw std::runtime_error("bad completion"); });
	EXPECT_TRUE(eventually([&] { return jobs_done == 1; }));
	for(int i = 1; i <= 2; ++i) {
		submit_task([&] { ++jobs_done; }, [&completed, i] { completed.push_back(i); });
	}
	EXPECT_TRUE(eventually([&] { return jobs_done == 3; }));
	EXPECT_THROW(pump_tasks(), std::runtime_error);
	EXPECT_TRUE(completed.empty());
	// A job's counter moves before its completion is queued, so the last
	// completion may arrive after the first pump.
	EXPECT_TRUE(eventually([&] {
		pump_tasks();
		return completed.size() == 2u;
	}));
}

TEST(TaskPool, ManagerWaitsForRunningJobAndItsCompletion)
{
	gate release;
	std::atomic<bool> completed{false};
	const auto start = std::chrono::steady_clock::now();
	{
		task_pool_manager idle;
	}
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
	// The opener outlives the manager, so the manager's wait is what lets it
	// open the gate.
	threading::thread opener([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		release.open = true;
	});
	{
		task_pool_manager manager;
		submit_task([&] { release.wait(); }, [&] { completed = true; });
	}
	EXPECT_TRUE(completed);
}

TEST(TaskPoolDeathTest, TaskWhoseThreadCannotStartStillCompletes)
{
	if(thread_test::SANITIZED_BUILD) {
		GTEST_SKIP() << "address-space limits clash with sanitizer runtimes";
	}
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const auto submit_without_room = [] {
		thread_test::leave_no_room_for_thread_stacks();
		bool ran = false, completed = false;
		{
			task_pool_manager manager;
			submit_task([&] { ran = true; }, [&] { completed = true; });
		}
		std::exit(ran && completed ? 0 : 1);
	};
	EXPECT_EXIT(submit_without_room(), testing::ExitedWithCode(0), "SDL_CreateThread: ");
}
} // namespace

// Values count their holders without atomics: a job's captures must be gone
// from the worker before the completion, on the main thread, copies and
// drops the same values. ThreadSanitizer (scripts/tsan.sh) reports any
// overlap. Each job has values of its own, and the submitter hands over
// (moves) every holder it had, as callers of the pool must.
TEST(TaskPool, JobCapturesDieOnTheWorkerBeforeTheCompletionRuns)
{
	task_pool_manager manager;
	const int TASKS = 16;
	int completed = 0;
	std::atomic<int> sum{0};
	for(int i = 0; i != TASKS; ++i) {
		std::vector<variant> elements;
		for(int j = 0; j != 8; ++j) {
			elements.emplace_back("element " + std::to_string(j));
		}
		variant for_job(&elements);
		variant for_completion = for_job;
		submit_task(
		    [values = std::move(for_job), &sum] {
			    const variant copy = values;
			    for(const variant &e : copy.as_list()) {
				    sum += int(e.as_string().size());
			    }
		    },
		    [values = std::move(for_completion), &completed] {
			    std::vector<variant> copies(50, values);
			    copies.clear();
			    ++completed;
		    });
	}
	EXPECT_TRUE(pump_until([&] { return completed == TASKS; }));
	EXPECT_EQ(sum, TASKS * 8 * 9);
}
