#pragma once
// The memory the engine holds for what it has made: the bytes the general
// allocator has handed out and not taken back, and those cut for object
// records and their variables (core/record_arena.hpp), which come from
// slabs of their own. Blocks the engine keeps on its free lists count as
// held, as a general allocator's pools do.

#include <malloc.h>

#include <cstddef>

#include "core/record_arena.hpp"

inline std::size_t heap_in_use()
{
	const struct mallinfo2 m = mallinfo2();
	return m.uordblks + m.hblkhd + record_arena::bytes_taken();
}
