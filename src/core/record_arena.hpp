#pragma once
// Memory for the records a level works every frame, tens of thousands at a
// time (game objects and their variables): cut in order from 2 MB slabs
// that the system is asked to back with huge pages.
//
// A pass over that many records in small pages meets a new page every few
// records; once the pages outnumber what the processor's address
// translation caches hold, every record costs a page walk, and asking ahead
// for a record waits for its walk. A handful of huge pages cover them all.
// Cut in order, an object's record and its variables, made one after the
// other, also lie side by side.
//
// Large blocks (records) begin a cache line; small ones (an object's
// variables) follow the block before them closely, so that a record's last
// line holds the start of the variables made after it. The steps between
// records are then an odd number of lines more often than not, and spread
// them over the sets of the caches (a step of a power of two, or of twice
// one, piles them on a few).
//
// Each thread keeps a free list per size and a slab it cuts from, so taking
// and giving back take no lock; a block given back on another thread than
// the one it was taken on joins that thread's list. Memory is kept for
// reuse, never returned to the system. A thread that ends hands its lists
// and the rest of its slab to a shared depot, which threads draw from
// before they cut new memory.

#include <cstddef>

#include "core/array_allocator.hpp"

namespace record_arena
{
// Sizes are rounded up to a multiple of GRANULE, and blocks aligned to it.
constexpr std::size_t GRANULE = 16;
// Blocks of LARGE bytes or more begin a cache line.
constexpr std::size_t LARGE = 256;
constexpr std::size_t LINE = 64;
// Larger requests go to the general allocator (aligned to a line).
constexpr std::size_t MAX_SIZE = 4096;

// A block of at least size bytes. Throws std::bad_alloc when the system
// has no memory to give.
void *take(std::size_t size);
// Gives back p, taken with the same size, for the next block of that size.
void give_back(void *p, std::size_t size);

// Bytes cut from slabs so far, by all threads (blocks in use and blocks on
// free lists alike, as a general allocator counts its pools), with what
// aligning large blocks skipped.
std::size_t bytes_taken();

struct source {
	static void *take(std::size_t size) { return record_arena::take(size); }
	static void give_back(void *p, std::size_t size) { record_arena::give_back(p, size); }
};
// For std::vector: an array made just after the record that owns it is cut
// beside it, unless a block of its size was given back to take instead.
template <class T> using allocator = array_allocator<T, source>;
} // namespace record_arena
