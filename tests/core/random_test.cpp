/*
 * Pins the random generator's draws, its log line and its internal state to fixed numbers. The
 * generator keeps one state that every test here shares, so each test seeds before it draws.
 * Seeding writes to standard error, which is captured around those calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/random.hpp"

namespace
{
TEST(Random, SequenceFromSeed)
{
	testing::internal::CaptureStderr();
	rng_set_seed(1);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "RANDOM SEED: 1\n");
	const int expected[] = {16838, 5758, 10113, 17515, 31051};
	for(int e : expected) {
		EXPECT_EQ(rng_generate(), e);
	}
	// The state is wider than a draw: 4182499122 / 65536 is 63819, and 63819 % 32768 is 31051, the
	// fifth draw above.
	EXPECT_EQ(rng_get_seed(), 4182499122u);
}

TEST(Random, OnlyTheMarkSeedsFromTheClock)
{
	testing::internal::CaptureStderr();
	rng_set_seed(11482);
	EXPECT_EQ(rng_generate(), 6233);

	// The same seed twice still logs twice.
	rng_set_seed(11483);
	rng_set_seed(11483);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "RANDOM SEED: 11482\nRANDOM SEED: 11483\nRANDOM SEED: 11483\n");
	rng_generate();
	// One ordinary step from 11483, wrapping modulo 2^32; a different state shows that the logged
	// number was not the seed used.
	EXPECT_NE(rng_get_seed(), 11483u * 1103515245u + 12345u);
	const uint32_t first_run = rng_get_seed();

	// Longer than a second, so that even a clock read in whole seconds has moved on.
	std::this_thread::sleep_for(std::chrono::milliseconds(1100));
	testing::internal::CaptureStderr();
	rng_set_seed(11483);
	testing::internal::GetCapturedStderr();
	rng_generate();
	EXPECT_NE(rng_get_seed(), first_run);
}

TEST(Random, EveryDrawChangesTheSeed)
{
	testing::internal::CaptureStderr();
	rng_set_seed(0);
	testing::internal::GetCapturedStderr();
	for(int i = 0; i < 10000; ++i) {
		const uint32_t before = rng_get_seed();
		const int n = rng_generate();
		EXPECT_NE(rng_get_seed(), before);
		EXPECT_GE(n, 0);
		EXPECT_LE(n, 32767);
	}
}
} // namespace
