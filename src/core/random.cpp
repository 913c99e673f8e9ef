/*
 * Each draw steps one shared seed in place and returns its upper bits.
 */
#include "core/random.hpp"

#include <ctime>
#include <iostream>

namespace
{
constexpr uint32_t UNSEEDED = 11483;

uint32_t &seed()
{
	static uint32_t value = UNSEEDED;
	return value;
}
} // namespace

int rng_generate()
{
	uint32_t &s = seed();
	if(s == UNSEEDED) {
		s = static_cast<uint32_t>(std::time(nullptr));
	}
	// Unsigned arithmetic wraps modulo 2^32; signed overflow would be undefined.
	s = s * 1103515245u + 12345u;
	// The low bits repeat soonest, so bits 16 to 30 are used: seed 1 becomes 1103527590 and gives
	// 16838.
	return static_cast<int>((s >> 16) & 32767u);
}

void rng_set_seed(uint32_t new_seed)
{
	std::cerr << "RANDOM SEED: " << new_seed << "\n";
	seed() = new_seed;
}

uint32_t rng_get_seed()
{
	return seed();
}
