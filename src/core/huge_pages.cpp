#include "core/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace huge_pages
{
namespace
{
std::size_t whole_pages(std::size_t bytes)
{
	return (bytes + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
}
} // namespace

void *map(std::size_t bytes)
{
	// A page more than the run is mapped, and what lies outside the
	// aligned run unmapped.
	const std::size_t size = whole_pages(bytes);
	if(size == 0 || size > std::size_t(-1) - PAGE_SIZE) {
		throw std::bad_alloc();
	}
	void *const mapped = mmap(nullptr, size + PAGE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if(mapped == MAP_FAILED) {
		throw std::bad_alloc();
	}
	char *const base = static_cast<char *>(mapped);
	const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
	char *const aligned = base + (PAGE_SIZE - address % PAGE_SIZE) % PAGE_SIZE;
	if(aligned != base) {
		munmap(base, std::size_t(aligned - base));
	}
	char *const tail = aligned + size;
	if(tail != base + size + PAGE_SIZE) {
		munmap(tail, std::size_t(base + size + PAGE_SIZE - tail));
	}
	// Only a request: without huge pages the run is in small pages.
	madvise(aligned, size, MADV_HUGEPAGE);
	return aligned;
}

void unmap(void *p, std::size_t bytes)
{
	if(p != nullptr) {
		munmap(p, whole_pages(bytes));
	}
}
} // namespace huge_pages
