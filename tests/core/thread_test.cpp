/*
 * Exercises the thread, mutex, lock and condition wrappers with real threads. Tests follow
 * progress through atomics or values guarded by a mutex, and poll with a time limit where they
 * must wait for another thread. Declaration order matters: what a thread captures is declared
 * before the thread, whose destructor waits, so the data outlives its use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <SDL.h>

#include "core/thread.hpp"
#include "thread_test_support.hpp"

namespace
{
using clock_type = std::chrono::steady_clock;
using thread_test::eventually;
using thread_test::gate;

TEST(Thread, RunsItsFunctionAndJoinsOnce)
{
	std::atomic<int> runs{0};
	threading::thread t([&] { ++runs; });
	EXPECT_TRUE(t.joinable());
	t.join();
	EXPECT_EQ(runs, 1);
	EXPECT_FALSE(t.joinable());
	// Once joined, the handle has no thread left, so a second join, a kill and a detach must all
	// do nothing.
	t.join();
	t.kill();
	t.detach();
	EXPECT_EQ(runs, 1);
}

// Killing cancels the thread: its stack unwinds (destructors run) and the
// process goes on.
TEST(Thread, KillUnwindsARunningThreadAndTheProcessGoesOn)
{
	std::atomic<bool> started{false}, unwound{false};
	struct on_unwind {
		std::atomic<bool> &flag;
		~on_unwind() { flag = true; }
	};
	threading::thread t([&] {
		const on_unwind guard{unwound};
		started = true;
		for(;;) {
			// Under POSIX deferred cancellation a thread ends only at certain calls, sleeping
			// among them; an empty loop might never stop.
			SDL_Delay(1);
		}
	});
	// Without this wait the kill could come before the guard exists, and unwound would stay false.
	EXPECT_TRUE(eventually([&] { return started.load(); }));
	t.kill();
	EXPECT_FALSE(t.joinable());
	EXPECT_TRUE(unwound);
}

TEST(Thread, DestructorWaitsForTheThread)
{
	std::atomic<bool> done{false};
	{
		threading::thread t([&] {
			// Long enough that a destructor which did not wait would reach the check below before
			// done is set.
			std::this_thread::sleep_for(std::chrono::milliseconds(30));
			done = true;
		});
	}
	EXPECT_TRUE(done);
}

TEST(Thread, DetachedThreadRunsOnUntilJoinDetachedThreads)
{
	gate g;
	std::atomic<bool> done{false};
	{
		threading::thread t([&] {
			g.wait();
			done = true;
		});
		t.detach();
		EXPECT_FALSE(t.joinable());
	}
	// The gate is still closed, so this is no race; a destructor that waited for the detached
	// thread would hang before getting here.
	EXPECT_FALSE(done);
	g.open = true;
	threading::join_detached_threads();
	EXPECT_TRUE(done);
	// Every handle was waited for once; a second call has nothing left.
	threading::join_detached_threads();
}

TEST(Thread, EscapingExceptionEndsOnlyThatThread)
{
	testing::internal::CaptureStderr();
	{
		// The destructor at the end of this block waits for the thread, so the message is written
		// before the capture is read.
		threading::thread t([] { throw std::runtime_error("disk on fire"); });
	}
	EXPECT_NE(testing::internal::GetCapturedStderr().find("UNCAUGHT EXCEPTION IN THREAD: disk on fire"),
	          std::string::npos);
}

TEST(ThreadDeathTest, FailedStartIsReported)
{
	if(thread_test::SANITIZED_BUILD) {
		GTEST_SKIP() << "address-space limits clash with sanitizer runtimes";
	}
	// A fresh process: a forked one could reuse cached thread stacks.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Runs in the death test's child process, so the lowered limit does not reach other tests. The
	// exit code is 0 only if the handle is not joinable, join returns and the function never ran.
	const auto start_without_room = [] {
		thread_test::leave_no_room_for_thread_stacks();
		bool ran = false;
		threading::thread t([&] { ran = true; });
		const bool refused = !t.joinable();
		t.join();
		std::exit(refused && !ran ? 0 : 1);
	};
	EXPECT_EXIT(start_without_room(), testing::ExitedWithCode(0), "SDL_CreateThread: ");
}

TEST(Mutex, HolderMayLockAgain)
{
	threading::mutex m;
	threading::lock outer(m);
	threading::lock inner(m);
	SUCCEED();
}

// Tries to take m on another thread; reports whether it got it within the
// wait, and lets the thread finish once the caller releases m.
class contender
{
public:
	explicit contender(threading::mutex &m)
	    : t_([this, &m] {
		      threading::lock l(m);
		      got_ = true;
	      })
	{
	}
	// Sleeps the whole wait before looking, which suits checking that the lock is not obtained;
	// got() polls and returns as soon as it is.
	bool got_within(std::chrono::milliseconds wait) const
	{
		std::this_thread::sleep_for(wait);
		return got_;
	}
	bool got() const
	{
		return eventually([this] { return got_.load(); });
	}

private:
	// Must stay above t_: it is then set before the thread starts and destroyed after the thread
	// has been waited for.
	std::atomic<bool> got_{false};
	threading::thread t_;
};

struct record {
	threading::mutex m;
	int value = 0;
};

TEST(Mutex, CopyGetsItsOwnUnlockedMutex)
{
	record source;
	threading::lock held(source.m);
	record copy = source;
	// The attempt needs another thread, since a mutex lets its own holder lock again.
	contender c(copy.m);
	EXPECT_TRUE(c.got());
}

TEST(Mutex, AssignmentKeepsTheTargetsMutexAndLockState)
{
	record source, target;
	source.value = 7;
	// Optional, so that the lock can be released halfway through the test.
	std::optional<threading::lock> held(std::in_place, target.m);
	target = source;
	EXPECT_EQ(target.value, 7);
	contender c(target.m);
	EXPECT_FALSE(c.got_within(std::chrono::milliseconds(50)));
	held.reset();
	EXPECT_TRUE(c.got());
}

TEST(Condition, WaitTimeoutRunsOutWhenNobodySignals)
{
	threading::mutex m;
	threading::condition c;
	threading::lock l(m);
	const auto start = clock_type::now();
	// 1 means the time ran out; 0, as in the next test, means a signal came.
	EXPECT_EQ(c.wait_timeout(m, 50), 1);
	EXPECT_GE(clock_type::now() - start, std::chrono::milliseconds(45));
}

TEST(Condition, SignalWakesTheWaiter)
{
	threading::mutex m;
	threading::condition c;
	bool ready = false;
	threading::lock l(m);
	// The signaller can only take the mutex once the waiter is waiting.
	threading::thread signaller([&] {
		threading::lock inner(m);
		ready = true;
		EXPECT_TRUE(c.notify_one());
	});
	EXPECT_EQ(c.wait_timeout(m, 5000), 0);
	EXPECT_TRUE(ready);
}

TEST(Condition, BroadcastWakesEveryWaiter)
{
	threading::mutex m;
	threading::condition c;
	int waiting = 0, woken = 0;
	bool go = false;
	auto waiter = [&] {
		threading::lock l(m);
		++waiting;
		// A condition wait may return without a signal, so the flag is checked again each time.
		while(!go) {
			EXPECT_TRUE(c.wait(m));
		}
		++woken;
	};
	{
		threading::thread a(waiter), b(waiter), d(waiter);
		EXPECT_TRUE(eventually([&] {
			threading::lock l(m);
			// A waiter holds the mutex from counting itself until its wait gives it up, so seeing
			// 3 under the lock means all three are waiting.
			return waiting == 3;
		}));
		// Declared after the threads and so released before their destructors wait; the other way
		// round, the waiters could never get the mutex back.
		threading::lock l(m);
		go = true;
		EXPECT_TRUE(c.notify_all());
	}
	EXPECT_EQ(woken, 3);
}
} // namespace
