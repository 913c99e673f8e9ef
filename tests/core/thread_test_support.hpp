#pragma once
// Helpers for tests of code that runs on other threads.

#include <sys/resource.h>
#include <unistd.h>

#include "support/sanitized_build.hpp"
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace thread_test
{
using ::SANITIZED_BUILD;
// Polls until pred holds or the time is up; true when it held.
template <typename Pred> bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(3))
{
	const auto deadline = std::chrono::steady_clock::now() + limit;
	while(!pred()) {
		if(std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// Holds a thread at a known point until the test opens it.
struct gate {
	std::atomic<bool> open{false};
	void wait() const
	{
		while(!open) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
};

// Makes thread starts fail: with the address space capped just above its
// current size the kernel refuses a new thread's stack. Only for the child
// of a death test, and not under sanitizers, whose runtimes need address
// space of their own.
inline void leave_no_room_for_thread_stacks()
{
	long pages = 0;
	std::ifstream("/proc/self/statm") >> pages;
	const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
	const rlimit limit = {room, room};
	setrlimit(RLIMIT_AS, &limit);
}
} // namespace thread_test
