#include "formula/large_stack.hpp"

#include <pthread.h>

#include <exception>
#include <memory>

#include "core/asserts.hpp"
#include "core/thread.hpp"

namespace game_logic
{
namespace
{
// Threads take their stack size from the process default at creation; it is
// raised only while this thread is being created.
class default_stack_size_scope
{
public:
	explicit default_stack_size_scope(size_t size)
	{
		saved_ok_ = pthread_getattr_default_np(&saved_) == 0;
		pthread_attr_t attr;
		if(saved_ok_ && pthread_getattr_default_np(&attr) == 0) {
			changed_ = pthread_attr_setstacksize(&attr, size) == 0 && pthread_setattr_default_np(&attr) == 0;
			pthread_attr_destroy(&attr);
		}
	}
	~default_stack_size_scope()
	{
		if(changed_) {
			pthread_setattr_default_np(&saved_);
		}
		if(saved_ok_) {
			pthread_attr_destroy(&saved_);
		}
	}
	default_stack_size_scope(const default_stack_size_scope &) = delete;
	default_stack_size_scope &operator=(const default_stack_size_scope &) = delete;

private:
	pthread_attr_t saved_;
	bool saved_ok_ = false, changed_ = false;
};
} // namespace

void run_with_large_stack(const std::function<void()> &work, size_t stack_size)
{
	const bool recover = assert_recover_scope_active();
	std::exception_ptr failure;
	const auto body = [&] {
		std::unique_ptr<assert_recover_scope> scope(recover ? new assert_recover_scope : nullptr);
		try {
			work();
		} catch(...) {
			failure = std::current_exception();
		}
	};
	{
		std::unique_ptr<threading::thread> worker;
		{
			default_stack_size_scope size(stack_size);
			worker.reset(new threading::thread(body));
		}
		if(!worker->joinable()) {
			// No thread could be started: do the work here rather than not at all.
			body();
		}
		worker->join();
	}
	if(failure) {
		std::rethrow_exception(failure);
	}
}
} // namespace game_logic
