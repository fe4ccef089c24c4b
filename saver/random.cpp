/*
 * A linear congruential generator: each call steps a 32-bit state and returns bits 16 to 30, so
 * values run 0 to 32767.
 */
#include "saver/random.h"

#include <windows.h>

namespace {
uint32_t randomState = 1;
}

void SeedRandomWith(uint32_t state) { randomState = state; }

void SeedRandom() {
    // FILETIME counts 100 ns from 1601; the seed is Unix seconds, cut to 32 bits.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t units = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const uint64_t kUnixEpochUnits = 116444736000000000ULL;
    // Times before 1970 give zero; the seconds are cut to their low 32 bits.
    uint64_t seconds = units >= kUnixEpochUnits ? (units - kUnixEpochUnits) / 10000000ULL : 0;
    SeedRandomWith(uint32_t(seconds));
}

int NextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFFu);
}
