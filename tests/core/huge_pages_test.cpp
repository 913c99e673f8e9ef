/*
 * Checks that memory runs from huge_pages start on a page boundary and can be written from end to
 * end, and that a vector using its allocator keeps its elements as it grows past the size where
 * runs take over and shrinks again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/huge_pages.hpp"
#include "core/memory_pool.hpp"

namespace
{
TEST(HugePages, RunsAreAlignedAndWritable)
{
	for(const std::size_t bytes : {std::size_t(1), huge_pages::PAGE_SIZE, huge_pages::PAGE_SIZE + 1}) {
		auto *run = static_cast<unsigned char *>(huge_pages::map(bytes));
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run) % huge_pages::PAGE_SIZE, 0u) << bytes << " bytes";
		run[bytes - 1] = 2;
		run[0] = 1;
		// For a one-byte run the first and last byte are the same, so the later write of 1 is what
		// remains.
		EXPECT_EQ(run[bytes - 1], bytes == 1 ? 1 : 2);
		huge_pages::unmap(run, bytes);
	}
}

TEST(HugePages, VectorKeepsItsValuesAcrossTheThreshold)
{
	// Grown from general memory into runs and back out of them.
	std::vector<std::uint64_t, huge_pages::allocator<std::uint64_t>> values;
	// Three times the element count at which arrays switch to runs, so the growing vector has
	// crossed the threshold well before the loop ends.
	const std::size_t past = huge_pages::ARRAY_FROM / sizeof(std::uint64_t) * 3;
	for(std::size_t i = 0; i != past; ++i) {
		values.push_back(i * 7);
	}
#ifndef TARNWICK_POOL_BYPASSED
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % huge_pages::PAGE_SIZE, 0u);
#endif
	values.resize(10);
	values.shrink_to_fit();
	for(std::size_t i = 0; i != values.size(); ++i) {
		EXPECT_EQ(values[i], i * 7);
	}
	values.clear();
	values.shrink_to_fit();
}
} // namespace
