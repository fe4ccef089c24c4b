// The figure generator's random source: a 32-bit linear congruential
// generator giving 0..32767, seeded from the calendar time.
#ifndef KESTRANE_SAVER_RANDOM_H
#define KESTRANE_SAVER_RANDOM_H

#include <cstdint>

constexpr int RANDOM_MAX = 32767;

// Seed from the current calendar time in whole seconds since 1970 (UTC).
void SeedRandom();
// Seed with a given state (tests, and SeedRandom itself).
void SeedRandomWith(uint32_t state);
// Next value, 0..32767.
int NextRandom();

#endif
