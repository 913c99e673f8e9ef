#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "core/memory_pool.hpp"

namespace
{
struct block {
	void *p;
	std::size_t size;
	unsigned char fill;
};

// Blocks of every size, each filled with its own byte: any two that overlap
// (a slab cut wrongly, a block handed out twice) spoil one another's bytes.
std::vector<block> allocate_filled(int rounds)
{
	std::vector<block> blocks;
	for(int round = 0; round != rounds; ++round) {
		for(std::size_t size = 1; size <= memory_pool::MAX_BLOCK_SIZE + 40; size += 7) {
			const auto fill = static_cast<unsigned char>(blocks.size() * 31 + 1);
			void *p = memory_pool::allocate(size);
			std::memset(p, fill, size);
			blocks.push_back({p, size, fill});
		}
	}
	return blocks;
}

bool intact(const block &b)
{
	const auto *bytes = static_cast<const unsigned char *>(b.p);
	for(std::size_t i = 0; i != b.size; ++i) {
		if(bytes[i] != b.fill) {
			return false;
		}
	}
	return true;
}

void free_all(const std::vector<block> &blocks)
{
	for(const block &b : blocks) {
		memory_pool::deallocate(b.p, b.size);
	}
}

TEST(MemoryPool, BlocksNeverOverlapAndAreReused)
{
	for(int pass = 0; pass != 3; ++pass) {
		const std::vector<block> blocks = allocate_filled(200);
		for(const block &b : blocks) {
			ASSERT_TRUE(intact(b)) << "block of " << b.size << " bytes";
			EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % alignof(void *), 0u);
		}
		// Freed in an order unlike the one they were made in.
		std::vector<block> shuffled(blocks.rbegin(), blocks.rend());
		free_all(shuffled);
	}
}

TEST(MemoryPool, BlocksMoveBetweenThreads)
{
	// Made on one thread, freed on another that then ends (its lists go to
	// the depot), and taken up again by a third.
	std::vector<block> blocks;
	std::thread maker([&] { blocks = allocate_filled(100); });
	maker.join();
	std::thread freer([&] {
		for(const block &b : blocks) {
			EXPECT_TRUE(intact(b));
		}
		free_all(blocks);
	});
	freer.join();
	std::thread user([] {
		const std::vector<block> again = allocate_filled(300);
		for(const block &b : again) {
			EXPECT_TRUE(intact(b));
		}
		free_all(again);
	});
	user.join();
}

TEST(MemoryPool, AThreadThatOnlyFreesHandsItsBlocksOver)
{
	// Blocks made here, freed on a thread that never takes one from the
	// pool and then ends: they must come back through the depot once this
	// thread's own list runs dry, not be lost with the thread.
	constexpr int COUNT = 5000;
	std::vector<void *> blocks;
	for(int i = 0; i != COUNT; ++i) {
		blocks.push_back(memory_pool::allocate(64));
	}
	std::thread freer([&] {
		for(void *p : blocks) {
			memory_pool::deallocate(p, 64);
		}
	});
	freer.join();
	const std::set<void *> freed(blocks.begin(), blocks.end());
	std::vector<void *> again;
#ifndef TARNWICK_POOL_BYPASSED
	// What this thread's own list still holds (the blocks earlier tests of
	// the process freed here, say) is taken first: the next allocation
	// refills the list.
	using namespace memory_pool::detail;
	while(lists.heads[size_class(64)]) {
		again.push_back(memory_pool::allocate(64));
	}
#endif
	int returned = 0;
	for(int i = 0; i != 4 * COUNT; ++i) {
		again.push_back(memory_pool::allocate(64));
		returned += freed.count(again.back()) ? 1 : 0;
	}
	for(void *p : again) {
		memory_pool::deallocate(p, 64);
	}
#ifndef TARNWICK_POOL_BYPASSED
	EXPECT_EQ(returned, COUNT);
#endif
}

TEST(MemoryPool, NodeAllocatorServesContainers)
{
	std::map<int, int, std::less<int>, memory_pool::allocator<std::pair<const int, int>>> m;
	for(int i = 0; i != 10000; ++i) {
		m[(i * 7919) % 10007] = i;
	}
	for(int i = 0; i != 10000; i += 2) {
		m.erase((i * 7919) % 10007);
	}
	EXPECT_EQ(m.size(), 5000u);
	EXPECT_EQ(m.at((1 * 7919) % 10007), 1);
	// Arrays of more than one element come from the general allocator.
	std::vector<int, memory_pool::allocator<int>> v(1000, 3);
	EXPECT_EQ(v[999], 3);
}
} // namespace
