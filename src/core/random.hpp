#pragma once
// The engine's own pseudo-random generator: a 32-bit linear congruential
// generator on one process-wide seed. Everything that must replay the same
// way from the same seed (dice in formulas, rewind snapshots, lock-step
// multiplayer) draws from it; the sequence depends only on the seed.
//
// The seed 11483 marks an unseeded generator: a draw that finds it seeds
// from the clock first. The step has no fixed point, so every draw changes
// the seed; constant folding relies on that to detect random expressions.
// Not synchronised: the seed belongs to the thread that runs game logic.

#include <cstdint>

// The next number, 0 to 32767; advances the seed.
int rng_generate();

// Writes "RANDOM SEED: <seed>" to standard error, then sets the seed.
void rng_set_seed(uint32_t seed);

uint32_t rng_get_seed();
