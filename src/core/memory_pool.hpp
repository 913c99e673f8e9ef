#pragma once
// Small fixed-size blocks for the records of values: strings, lists, maps
// and map nodes. Documents make hundreds of thousands of them at a time and
// free them all together, which the general allocator handles slowly (it
// coalesces fast-bin chunks on the next large request).
//
// Each thread keeps a free list per size class, so the common allocation
// and release are a few instructions and take no lock. A block may be freed
// on another thread than the one that allocated it (values move from the
// loading thread to the game thread); it then joins the freeing thread's
// list. Memory taken for blocks is kept for reuse, never returned. A thread
// that ends hands its lists to a shared depot, which threads draw from
// before they take new memory.
//
// Under AddressSanitizer and ThreadSanitizer every block goes to the
// general allocator, so the sanitizers see each one.

#include <cstddef>

namespace memory_pool
{
// Larger requests go to the general allocator.
constexpr std::size_t MAX_BLOCK_SIZE = 256;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_POOL_BYPASSED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_POOL_BYPASSED 1
#endif

#ifdef TARNWICK_POOL_BYPASSED
inline void *allocate(std::size_t size)
{
	return ::operator new(size);
}
inline void deallocate(void *p, std::size_t)
{
	::operator delete(p);
}
#else
namespace detail
{
// Records are made of pointers and ints: eight-byte steps fit them closely.
constexpr std::size_t GRANULE = 8;
constexpr std::size_t CLASSES = MAX_BLOCK_SIZE / GRANULE;

// A free block knows the blocks one, two and three places below it in its
// list, so taking one can start fetching the block three takes away: the
// memory of freed blocks is cold, and a plain list walk would wait for it
// on every allocation.
struct free_block {
	free_block *next;
	free_block *second;
	free_block *third;
};
constexpr std::size_t MIN_BLOCK_SIZE = sizeof(free_block);

inline void push(free_block *&head, free_block *block)
{
	block->next = head;
	block->second = head ? head->next : nullptr;
	block->third = head ? head->second : nullptr;
	head = block;
}

// Constant-initialised and trivially destructible, and defined here, so
// reaching it costs no initialisation check.
struct thread_lists {
	free_block *heads[CLASSES];
};
inline thread_local thread_lists lists{};

inline std::size_t size_class(std::size_t size)
{
	return ((size < MIN_BLOCK_SIZE ? MIN_BLOCK_SIZE : size) - 1) / GRANULE;
}

// Refills the class's list (from the depot or new memory) and takes a block.
void *refill(std::size_t size_class);
// Makes sure the thread hands its lists over when it ends; called whenever
// a list starts from empty, so also by threads that only free blocks.
void hand_over_at_thread_exit();
} // namespace detail

inline void *allocate(std::size_t size)
{
	if(size > MAX_BLOCK_SIZE || size == 0) {
		return ::operator new(size);
	}
	const std::size_t c = detail::size_class(size);
	detail::free_block *block = detail::lists.heads[c];
	if(block == nullptr) {
		return detail::refill(c);
	}
	detail::lists.heads[c] = block->next;
	__builtin_prefetch(block->third, 1);
	return block;
}

// `size` must be the size the block was allocated with.
inline void deallocate(void *p, std::size_t size)
{
	if(size > MAX_BLOCK_SIZE || size == 0) {
		::operator delete(p);
		return;
	}
	detail::free_block *&head = detail::lists.heads[detail::size_class(size)];
	if(head == nullptr) {
		detail::hand_over_at_thread_exit();
	}
	detail::push(head, static_cast<detail::free_block *>(p));
}
#endif

// Blocks are aligned to eight bytes, enough for every record of a value.
constexpr std::size_t BLOCK_ALIGNMENT = 8;

// Gives a record type pooled allocation: derive from this, or declare the
// same two operators. The type must need no more than BLOCK_ALIGNMENT.
struct pooled {
	static void *operator new(std::size_t size) { return allocate(size); }
	static void operator delete(void *p, std::size_t size) { deallocate(p, size); }
};

// An allocator for containers: what fits a pooled block (a node, a short
// array) comes from the pool, anything larger from the general allocator.
template <typename T> struct allocator {
	static_assert(alignof(T) <= BLOCK_ALIGNMENT, "pooled blocks are aligned to eight bytes");
	typedef T value_type;

	allocator() noexcept = default;
	template <typename U> allocator(const allocator<U> &) noexcept {}

	// The pool takes any size and hands larger ones on itself.
	T *allocate(std::size_t n) { return static_cast<T *>(memory_pool::allocate(n * sizeof(T))); }
	void deallocate(T *p, std::size_t n) noexcept { memory_pool::deallocate(p, n * sizeof(T)); }

	template <typename U> bool operator==(const allocator<U> &) const noexcept { return true; }
	template <typename U> bool operator!=(const allocator<U> &) const noexcept { return false; }
};
} // namespace memory_pool
