// library/random.h: the one engine-wide random generator (WELL512 over sixteen words, seeded through an LCG).
#pragma once

#include <cstdint>

// Main thread only. The generator starts seeded with 0, so a game that never reseeds sees the same
// sequence on every run; every caller (scripts, particles, shuffles) draws from the same stream.

// Stores the seed, refills the sixteen words and sets the index to 0; returns the seed.
uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
// Switches the tempering mask to its older value (0xDA442D20) or back (0xDA442D24).
void Random_UseOldVersion(bool old);
uint32_t Random_Next32();
// x × (draw / 2^32): [0, x) for positive x, (x, 0] for negative x.
double Random_Real(double x);
// draw modulo |n|; 0 for n = 0, without a draw.
int32_t Random_Int(int32_t n);
// A 63-bit draw (low word first) modulo |n|, with the sign of n; 0 for n = 0, without a draw.
int64_t Random_Int64(int64_t n);
// The seed the clock gives: the microsecond clock plus its start count, folded into 32 bits.
uint32_t Random_SeedFromClock();

// The state as it stands (tests and the debugger read it).
struct RandomState {
    uint32_t words[16];
    int32_t index;
    uint32_t seed;
    uint32_t mask;
};
const RandomState& Random_State();
