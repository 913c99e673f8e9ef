#pragma once
// The engine's threads, mutexes and conditions: a thin layer over SDL 1.2.
//
// Every worker thread the engine starts is a threading::thread. A thread
// object starts its thread in its constructor and, unless detached, waits for
// it in its destructor. join, kill and detach give up the platform handle;
// whichever comes first wins and the others then do nothing.
//
// Thread objects, and the list of detached threads, belong to the thread that
// made them (in practice the main thread): they take no locks themselves.
//
// SDL 1.2 mutexes are recursive: the holder may lock again. Other parts of the
// engine rely on that.

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Thread;
struct SDL_mutex;
struct SDL_cond;

namespace threading
{
class thread
{
public:
	// Starts running fn at once; the thread owns it and destroys it when
	// it ends. A start that fails is reported on standard error and leaves
	// the object without a thread (joinable() is false, join and the
	// destructor return at once); fn is then destroyed unrun.
	explicit thread(std::function<void()> fn);
	~thread();
	thread(const thread &) = delete;
	thread &operator=(const thread &) = delete;

	// Waits until the thread has ended.
	void join();
	// Cancels the thread at its next cancellation point (a sleep, a wait, a
	// blocking read: never in the middle of other code, where unwinding could
	// end the process), lets its stack unwind and waits for it; what it leaves
	// behind is the platform's. The engine itself never kills a thread.
	void kill();
	// Lets the thread run on; join_detached_threads waits for it.
	void detach();

	// A platform thread is held: started and not yet joined, killed or detached.
	bool joinable() const { return handle_ != nullptr; }

private:
	SDL_Thread *handle_;
};

// Waits for every thread detached since the last call, in the order of
// detaching.
void join_detached_threads();

// The text of the exception being handled, for reports from catch (...)
// blocks: a validation failure's message, what() of a standard exception, or
// "unknown exception".
std::string current_exception_text();

class mutex
{
public:
	mutex();
	~mutex();
	// A copy guards itself: it gets a new, unlocked mutex, and assignment keeps
	// the target's own. Records that embed a mutex stay copyable that way.
	mutex(const mutex &);
	mutex &operator=(const mutex &) { return *this; }

private:
	friend class lock;
	friend class condition;
	SDL_mutex *m_;
};

class lock
{
public:
	explicit lock(mutex &m);
	~lock();
	lock(const lock &) = delete;
	lock &operator=(const lock &) = delete;

private:
	mutex &m_;
};

// Waits release the mutex, which the caller holds through a lock, while they
// block. A caller re-checks its own state after every return.
class condition
{
public:
	condition();
	~condition();
	condition(const condition &) = delete;
	condition &operator=(const condition &) = delete;

	// True when the platform reports success.
	bool wait(mutex &m);
	// 0 when woken by a signal or broadcast, 1 when the time ran out, 2 on a
	// platform error (reported on standard error).
	int wait_timeout(mutex &m, uint32_t timeout_ms);
	// True on success; a failure is reported on standard error.
	bool notify_one();
	bool notify_all();

private:
	SDL_cond *c_;
};
} // namespace threading
