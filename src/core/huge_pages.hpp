#pragma once
// Memory in runs of 2 MB pages, aligned to them, that the system is asked
// to back with huge pages: the record arena's slabs, and the arrays a level
// walks every frame, one entry per object, which at tens of thousands of
// objects span more small pages than the processor's address translation
// caches hold.
//
// Where huge pages are off, the runs are in small pages and work the same.

#include <cstddef>
#include <new>

#include "core/array_allocator.hpp"
#include "core/memory_pool.hpp"

namespace huge_pages
{
constexpr std::size_t PAGE_SIZE = std::size_t(2) << 20;

// At least bytes, rounded up to whole pages and aligned to one. Throws
// std::bad_alloc when the system has no memory to give.
void *map(std::size_t bytes);
// Gives back what map returned for the same bytes.
void unmap(void *p, std::size_t bytes);

// An allocator for std::vector that takes arrays of ARRAY_FROM bytes or
// more in huge pages and smaller ones from the general allocator.
// Sanitizer builds take every array from the general allocator.
constexpr std::size_t ARRAY_FROM = std::size_t(1) << 20;

// Where arrays for huge_pages::allocator come from.
struct array_source {
	static void *take(std::size_t bytes)
	{
#ifndef TARNWICK_POOL_BYPASSED
		if(bytes >= ARRAY_FROM) {
			return map(bytes);
		}
#endif
		return ::operator new(bytes);
	}
	static void give_back(void *p, std::size_t bytes)
	{
#ifndef TARNWICK_POOL_BYPASSED
		if(bytes >= ARRAY_FROM) {
			unmap(p, bytes);
			return;
		}
#endif
#ifdef __cpp_sized_deallocation
		::operator delete(p, bytes);
#else
		// Compilers that leave sized deallocation off by default (clang
		// before 19) have no sized operator delete to call.
		(void)bytes;
		::operator delete(p);
#endif
	}
};
template <class T> using allocator = array_allocator<T, array_source>;
} // namespace huge_pages
