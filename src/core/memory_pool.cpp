#include "core/memory_pool.hpp"

#ifndef TARNWICK_POOL_BYPASSED

#include <new>
#include <vector>

#include "core/thread.hpp"

namespace memory_pool
{
namespace detail
{
namespace
{
// New memory is taken this much at a time and cut into blocks of one class.
constexpr std::size_t SLAB_SIZE = 64 * 1024;

// Free blocks left by threads that ended, as whole chains per class.
struct depot {
	threading::mutex mutex;
	std::vector<free_block *> chains[CLASSES];
};

depot &shared_depot()
{
	// Never destroyed: threads may end after static destruction began.
	static depot *d = new depot;
	return *d;
}

// Hands the thread's lists to the depot when the thread ends.
struct thread_exit_handover {
	~thread_exit_handover()
	{
		depot &d = shared_depot();
		threading::lock lock(d.mutex);
		for(std::size_t c = 0; c != CLASSES; ++c) {
			if(lists.heads[c]) {
				d.chains[c].push_back(lists.heads[c]);
				lists.heads[c] = nullptr;
			}
		}
	}
};

free_block *take_from_depot(std::size_t c)
{
	depot &d = shared_depot();
	threading::lock lock(d.mutex);
	if(d.chains[c].empty()) {
		return nullptr;
	}
	free_block *chain = d.chains[c].back();
	d.chains[c].pop_back();
	return chain;
}

free_block *cut_slab(std::size_t c)
{
	const std::size_t block_size = (c + 1) * GRANULE;
	const std::size_t count = SLAB_SIZE / block_size;
	// Cache-line aligned, so blocks of 64 bytes (strings, map nodes) each
	// take exactly one line.
	char *slab = static_cast<char *>(::operator new(count *block_size, std::align_val_t(64)));
	free_block *head = nullptr;
	for(std::size_t i = count; i-- > 0;) {
		push(head, reinterpret_cast<free_block *>(slab + i * block_size));
	}
	return head;
}
} // namespace

void hand_over_at_thread_exit()
{
	static thread_local thread_exit_handover handover;
	(void)handover;
}

void *refill(std::size_t c)
{
	hand_over_at_thread_exit();
	free_block *chain = take_from_depot(c);
	if(chain == nullptr) {
		chain = cut_slab(c);
	}
	lists.heads[c] = chain->next;
	return chain;
}
} // namespace detail
} // namespace memory_pool

#endif
