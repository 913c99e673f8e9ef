// Counts heap allocations to show that scalar values copy without touching
// the heap. Replacing the global allocation functions affects the whole
// process, so this runs as a program of its own, apart from the GL suites
// whose drivers allocate through the forms not replaced here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "values/variant.hpp"

namespace
{
thread_local long allocation_count = 0;
}

void *operator new(std::size_t size)
{
	++allocation_count;
	if(void *p = std::malloc(size ? size : 1)) {
		return p;
	}
	throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
	++allocation_count;
	return std::malloc(size ? size : 1);
}
// The replacements pair with each other; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept
{
	std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
	std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
	std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
TEST(VariantAllocation, ValueIsSmallAndScalarCopiesDoNotAllocate)
{
	EXPECT_LE(sizeof(variant), 16u);
	const variant sources[] = {variant(), variant(true), variant(-7), variant(decimal::from_string("2.5"))};
	std::vector<variant> targets(4);
	const long before = allocation_count;
	for(int round = 0; round != 3; ++round) {
		for(int i = 0; i != 4; ++i) {
			variant copy(sources[i]);
			targets[i] = copy;
			targets[i] = variant(sources[i]);
		}
	}
	EXPECT_EQ(allocation_count, before);
	EXPECT_EQ(targets[2].as_int(), -7);
}
} // namespace
