#include "core/thread.hpp"

#include <SDL.h>

#include <cxxabi.h>
#include <pthread.h>

#include <exception>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"

// Messages that threads may write are built first and written in one piece,
// so that the lines of threads reporting together do not interleave.

namespace threading
{
namespace
{
// Never guarded: only the main thread detaches. At exit only the list's
// storage goes; nothing waits for the threads still on it.
std::vector<SDL_Thread *> &detached_threads()
{
	static std::vector<SDL_Thread *> threads;
	return threads;
}

const char *platform_error()
{
	const char *text = SDL_GetError();
	return text ? text : "";
}

// The platform's entry of every engine thread: owns the work, so what the
// work captured is destroyed on this thread. An exception must not cross
// SDL's C frames, so one that escapes the work is reported here and ends the
// thread. The unwinding of a cancelled thread (kill) is no exception of the
// work: it must go on, or the runtime ends the process. (The undefined
// behaviour checker takes the forced unwind's missing exception object for a
// null reference, so it does not look at this function.)
//
// SDL starts its threads with asynchronous cancellation, which may strike at
// any instruction, inside the allocator or an unwinder's own frames among
// them, where a forced unwind ends the process. Deferred cancellation strikes
// only at the next cancellation point (a sleep, a wait, a read), where
// unwinding is safe.
__attribute__((no_sanitize("undefined"))) int SDLCALL thread_entry(void *data)
{
	pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
	std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()> *>(data));
	try {
		(*fn)();
	} catch(const abi::__forced_unwind &) {
		throw;
	} catch(...) {
		std::cerr << "UNCAUGHT EXCEPTION IN THREAD: " + current_exception_text() + "\n";
	}
	return 0;
}
} // namespace

std::string current_exception_text()
{
	try {
		throw;
	} catch(const validation_failure_exception &e) {
		return e.msg;
	} catch(const std::exception &e) {
		return e.what();
	} catch(...) {
	}
	return "unknown exception";
}

thread::thread(std::function<void()> fn) : handle_(nullptr)
{
	ASSERT_MSG(fn, "a thread needs a function to run");
	// The only copy goes to the thread: none stays behind here to be copied
	// or destroyed on this thread while the worker uses it.
	auto *heap_copy = new std::function<void()>(std::move(fn));
	handle_ = SDL_CreateThread(thread_entry, heap_copy);
	if(!handle_) {
		// The thread never ran, so the copy is still ours.
		delete heap_copy;
		std::cerr << "SDL_CreateThread: " << platform_error() << "\n";
	}
}

thread::~thread()
{
	join();
}

void thread::join()
{
	if(handle_) {
		SDL_WaitThread(handle_, nullptr);
		handle_ = nullptr;
	}
}

void thread::kill()
{
	if(handle_) {
		SDL_KillThread(handle_);
		handle_ = nullptr;
	}
}

void thread::detach()
{
	detached_threads().push_back(handle_);
	handle_ = nullptr;
}

void join_detached_threads()
{
	// Waiting frees a handle, so each is waited for once and then forgotten;
	// a second call must not touch freed handles.
	std::vector<SDL_Thread *> threads;
	threads.swap(detached_threads());
	for(SDL_Thread *t : threads) {
		if(t) {
			SDL_WaitThread(t, nullptr);
		}
	}
}

mutex::mutex() : m_(SDL_CreateMutex())
{
	// Without a mutex every lock would silently guard nothing.
	ASSERT_MSG(m_, "SDL_CreateMutex: ", platform_error());
}

mutex::mutex(const mutex &) : mutex() {}

mutex::~mutex()
{
	SDL_DestroyMutex(m_);
}

lock::lock(mutex &m) : m_(m)
{
	SDL_mutexP(m_.m_);
}

lock::~lock()
{
	SDL_mutexV(m_.m_);
}

condition::condition() : c_(SDL_CreateCond())
{
	ASSERT_MSG(c_, "SDL_CreateCond: ", platform_error());
}

condition::~condition()
{
	SDL_DestroyCond(c_);
}

bool condition::wait(mutex &m)
{
	return SDL_CondWait(c_, m.m_) == 0;
}

int condition::wait_timeout(mutex &m, uint32_t timeout_ms)
{
	const int result = SDL_CondWaitTimeout(c_, m.m_, timeout_ms);
	if(result == 0) {
		return 0;
	}
	if(result == SDL_MUTEX_TIMEDOUT) {
		return 1;
	}
	std::cerr << "SDL_CondWaitTimeout: " + std::string(platform_error()) + "\n";
	return 2;
}

bool condition::notify_one()
{
	if(SDL_CondSignal(c_) == 0) {
		return true;
	}
	std::cerr << "SDL_CondSignal: " + std::string(platform_error()) + "\n";
	return false;
}

bool condition::notify_all()
{
	if(SDL_CondBroadcast(c_) == 0) {
		return true;
	}
	std::cerr << "SDL_CondBroadcast: " + std::string(platform_error()) + "\n";
	return false;
}
} // namespace threading
