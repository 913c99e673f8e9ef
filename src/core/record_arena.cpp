#include "core/record_arena.hpp"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "core/huge_pages.hpp"
#include "core/memory_pool.hpp"
#include "core/thread.hpp"

namespace record_arena
{
namespace
{
// One huge page.
constexpr std::size_t SLAB_SIZE = huge_pages::PAGE_SIZE;
constexpr std::size_t CLASSES = MAX_SIZE / GRANULE;

struct free_block {
	free_block *next;
};

// Constant-initialised and trivially destructible: reaching it costs no
// initialisation check.
struct thread_state {
	free_block *heads[CLASSES];
	// What is left of the thread's slab.
	char *next;
	char *end;
};
thread_local thread_state state{};

// What ended threads left: whole free lists per class, and slab rests.
struct depot {
	threading::mutex mutex;
	std::vector<free_block *> chains[CLASSES];
	std::vector<std::pair<char *, char *>> rests;
};

depot &shared_depot()
{
	// Never destroyed: threads may end after static destruction began.
	static depot *d = new depot;
	return *d;
}

// Set while the depot may hold something, so that a thread with nothing on
// its lists looks under the lock only then.
std::atomic<bool> depot_stocked{false};

std::atomic<std::size_t> &taken()
{
	static std::atomic<std::size_t> bytes{0};
	return bytes;
}

struct thread_exit_handover {
	~thread_exit_handover()
	{
		depot &d = shared_depot();
		const threading::lock lock(d.mutex);
		for(std::size_t c = 0; c != CLASSES; ++c) {
			if(state.heads[c]) {
				d.chains[c].push_back(state.heads[c]);
				state.heads[c] = nullptr;
			}
		}
		// A rest too small for the largest block is let go: kept, such
		// rests would pile up with every thread that ends.
		if(std::size_t(state.end - state.next) >= MAX_SIZE) {
			d.rests.emplace_back(state.next, state.end);
		}
		state.next = state.end = nullptr;
		depot_stocked.store(true, std::memory_order_release);
	}
};

// Makes sure the thread hands over what it holds when it ends; called
// whenever the thread starts to hold something.
void hand_over_at_thread_exit()
{
	static thread_local thread_exit_handover handover;
	(void)handover;
}

std::size_t class_of(std::size_t size)
{
	return size == 0 ? 0 : (size - 1) / GRANULE;
}

// Where a block of the size is cut from the rest [next, end): past a line
// boundary for a large one.
char *cut_point(char *next, std::size_t size)
{
	if(size < LARGE) {
		return next;
	}
	const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(next);
	return next + (LINE - at % LINE) % LINE;
}

bool rest_holds(char *next, char *end, std::size_t size)
{
	return next != nullptr && cut_point(next, size) + size <= end;
}

// A free list an ended thread left for class c, else a slab rest that holds
// a block of size bytes (the current rest, too small for it, is given up).
// False when the depot has neither.
bool draw_from_depot(std::size_t c, std::size_t size)
{
	if(!depot_stocked.load(std::memory_order_acquire)) {
		return false;
	}
	depot &d = shared_depot();
	const threading::lock lock(d.mutex);
	bool found = false;
	if(!d.chains[c].empty()) {
		state.heads[c] = d.chains[c].back();
		d.chains[c].pop_back();
		found = true;
	} else {
		// The latest first: its memory is the likeliest still in the caches.
		for(std::size_t i = d.rests.size(); i-- > 0;) {
			if(rest_holds(d.rests[i].first, d.rests[i].second, size)) {
				state.next = d.rests[i].first;
				state.end = d.rests[i].second;
				d.rests.erase(d.rests.begin() + std::ptrdiff_t(i));
				found = true;
				break;
			}
		}
	}
	bool empty = d.rests.empty();
	for(std::size_t k = 0; empty && k != CLASSES; ++k) {
		empty = d.chains[k].empty();
	}
	if(empty) {
		depot_stocked.store(false, std::memory_order_release);
	}
	return found;
}

void *take_new(std::size_t c)
{
	const std::size_t size = (c + 1) * GRANULE;
	hand_over_at_thread_exit();
	if(!rest_holds(state.next, state.end, size) && draw_from_depot(c, size) && state.heads[c]) {
		free_block *block = state.heads[c];
		state.heads[c] = block->next;
		return block;
	}
	if(!rest_holds(state.next, state.end, size)) {
		state.next = static_cast<char *>(huge_pages::map(SLAB_SIZE));
		state.end = state.next + SLAB_SIZE;
	}
	char *const block = cut_point(state.next, size);
	taken().fetch_add(std::size_t(block + size - state.next), std::memory_order_relaxed);
	state.next = block + size;
	return block;
}
} // namespace

void *take(std::size_t size)
{
#ifdef TARNWICK_POOL_BYPASSED
	// The sanitizers see every block.
	return ::operator new(size, std::align_val_t(LINE));
#endif
	if(size > MAX_SIZE) {
		return ::operator new(size, std::align_val_t(LINE));
	}
	const std::size_t c = class_of(size);
	if(free_block *block = state.heads[c]) {
		state.heads[c] = block->next;
		return block;
	}
	return take_new(c);
}

void give_back(void *p, std::size_t size)
{
	if(p == nullptr) {
		return;
	}
#ifdef TARNWICK_POOL_BYPASSED
	::operator delete(p, std::align_val_t(LINE));
	return;
#endif
	if(size > MAX_SIZE) {
		::operator delete(p, std::align_val_t(LINE));
		return;
	}
	free_block *&head = state.heads[class_of(size)];
	if(head == nullptr) {
		hand_over_at_thread_exit();
	}
	free_block *const block = static_cast<free_block *>(p);
	block->next = head;
	head = block;
}

std::size_t bytes_taken()
{
	return taken().load(std::memory_order_relaxed);
}
} // namespace record_arena
