#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/memory_pool.hpp"
#include "core/record_arena.hpp"

namespace
{
// Large blocks begin a line, small ones a granule.
bool aligned_for(const void *p, std::size_t size)
{
	const std::size_t alignment = size >= record_arena::LARGE ? record_arena::LINE : record_arena::GRANULE;
	return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(RecordArena, BlocksAreAlignedApartAndReused)
{
	// Every size class, and one past the largest, which the general
	// allocator serves.
	const std::vector<std::size_t> sizes = {1, 64, 65, 728, 2000, record_arena::MAX_SIZE, record_arena::MAX_SIZE + 1};
	std::vector<void *> blocks;
	for(int round = 0; round != 50; ++round) {
		for(std::size_t i = 0; i != sizes.size(); ++i) {
			void *p = record_arena::take(sizes[i]);
			ASSERT_TRUE(aligned_for(p, sizes[i])) << sizes[i] << " bytes";
			std::memset(p, int(blocks.size() % 251), sizes[i]);
			blocks.push_back(p);
		}
	}
	// Any two blocks that overlap spoil each other's bytes.
	for(std::size_t k = 0; k != blocks.size(); ++k) {
		const std::size_t size = sizes[k % sizes.size()];
		const auto *bytes = static_cast<const unsigned char *>(blocks[k]);
		EXPECT_EQ(bytes[0], k % 251);
		EXPECT_EQ(bytes[size - 1], k % 251);
	}
	for(std::size_t k = 0; k != blocks.size(); ++k) {
		record_arena::give_back(blocks[k], sizes[k % sizes.size()]);
	}
#ifndef TARNWICK_POOL_BYPASSED
	// The last given back of a size is the next taken.
	void *again = record_arena::take(728);
	EXPECT_EQ(again, blocks[blocks.size() - sizes.size() + 3]);
	record_arena::give_back(again, 728);
#endif
}

#ifndef TARNWICK_POOL_BYPASSED
TEST(RecordArena, MadeOneAfterAnotherTheyLieSideBySide)
{
	// As an object's record and then its variables are made (sizes the
	// other tests leave no free blocks of): the small block follows the
	// large one within a granule, and the next large one begins a line.
	void *record = record_arena::take(3000);
	void *vars = record_arena::take(150);
	void *next = record_arena::take(3000);
	EXPECT_EQ(static_cast<char *>(vars), static_cast<char *>(record) + 3008);
	EXPECT_EQ(static_cast<char *>(next), static_cast<char *>(record) + 3008 + 192);
	record_arena::give_back(next, 3000);
	record_arena::give_back(vars, 150);
	record_arena::give_back(record, 3000);
}

TEST(RecordArena, AThreadThatEndsHandsOverItsListsAndItsSlab)
{
	// A size no other test takes, so that the lists of that size are empty
	// but for what the first thread leaves.
	constexpr std::size_t SIZE = record_arena::MAX_SIZE - 10;
	void *freed = nullptr;
	void *kept = nullptr;
	std::thread first([&] {
		freed = record_arena::take(SIZE);
		kept = record_arena::take(SIZE);
		record_arena::give_back(freed, SIZE);
	});
	first.join();
	const std::size_t taken_before = record_arena::bytes_taken();
	void *reused = nullptr;
	void *cut = nullptr;
	std::thread second([&] {
		reused = record_arena::take(SIZE);
		cut = record_arena::take(SIZE);
	});
	second.join();
	// The freed block comes back, and the next is cut from the rest of the
	// first thread's slab, right after the block it kept.
	EXPECT_EQ(reused, freed);
	EXPECT_EQ(static_cast<char *>(cut), static_cast<char *>(kept) + record_arena::MAX_SIZE);
	EXPECT_EQ(record_arena::bytes_taken(), taken_before + record_arena::MAX_SIZE);
}
#endif
} // namespace
