// library/random.cpp: seeding, drawing and the reductions of the engine's random generator.
#include "library/random.h"

#include "core/clock.h"

namespace {

// Holds one shared generator whose sixteen words are filled from a 32-bit seed and then changed in
// place by each draw. Random_Next32 is the only source of bits, and the other draws reduce its
// result, so the number of calls made decides what later callers get. Reseeding leaves the
// tempering mask as it is, and switching the mask leaves the words as they are.
constexpr uint32_t kMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

constexpr void Seed(RandomState* s, uint32_t seed) {
    s->seed = seed;
    auto value = int32_t(seed);
    for (uint32_t& word : s->words) {
        // 32-bit wrap-around, then an arithmetic shift: a negative product fills bits 16 .. 30.
        value = int32_t(uint32_t(value) * 214013u + 2531011u);
        // The shifted value is also the input of the next round. Seed 0 gives 2531011 >> 16 = 38,
        // and 38 then gives 162.
        value = (value >> 16) & 0x7FFFFFFF;
        word = uint32_t(value);
    }
    s->index = 0;
}

constexpr RandomState Seeded(uint32_t seed) {
    RandomState s{};
    s.mask = kMask;
    Seed(&s, seed);
    return s;
}

// Seeded with 0 before anything runs.
constinit RandomState Generator = Seeded(0);

uint32_t Magnitude32(int32_t n) { return n < 0 ? 0u - uint32_t(n) : uint32_t(n); }

}  // namespace

uint32_t Random_SetSeed(uint32_t seed) {
    Seed(&Generator, seed);
    return seed;
}

uint32_t Random_GetSeed() { return Generator.seed; }

void Random_UseOldVersion(bool old) { Generator.mask = old ? kOldMask : kMask; }

uint32_t Random_Next32() {
    uint32_t* s = Generator.words;
    const int32_t i = Generator.index;
    uint32_t a = s[i];
    // The mask wraps negative offsets around the ring: at index 0 this reads word 13.
    uint32_t c = s[(i - 3) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i - 7) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    const uint32_t d = a ^ ((a << 5) & Generator.mask);
    // The index walks downwards, from 0 to 15, and the word it lands on is both updated and
    // returned.
    Generator.index = (i - 1) & 15;
    const uint32_t a2 = s[Generator.index];
    s[Generator.index] = a2 ^ b ^ d ^ (a2 << 2) ^ (b << 18) ^ (c << 28);
    return s[Generator.index];
}

double Random_Real(double x) { return double(Random_Next32()) * (1.0 / 4294967296.0) * x; }

int32_t Random_Int(int32_t n) {
    if (n == 0) return 0;
    // The remainder is not negative even for a negative n, unlike in Random_Int64.
    return int32_t(Random_Next32() % Magnitude32(n));
}

int64_t Random_Int64(int64_t n) {
    if (n == 0) return 0;
    const uint64_t lo = Random_Next32();
    // Dropping the top bit keeps v below 2^63, so the remainder fits int64 and can be negated for
    // every n.
    const uint64_t hi = Random_Next32() & 0x7FFFFFFFu;
    const uint64_t v = hi << 32 | lo;
    const uint64_t m = n < 0 ? 0u - uint64_t(n) : uint64_t(n);
    const auto r = int64_t(v % m);
    return n < 0 ? -r : r;
}

uint32_t Random_SeedFromClock() {
    const auto t = uint64_t(MicrosecondClock() + MicrosecondClock_StartCount());
    const auto lo = uint32_t(t);
    const auto hi = uint32_t(t >> 32);
    // With hi 0 and lo 0x00010002 the three terms are 0x00010002, 0x1 and 0x00020000, which fold
    // to 0x00030003.
    return (hi + lo) ^ ((lo >> 16) & 0xFFFFu) ^ (lo << 16);
}

const RandomState& Random_State() { return Generator; }
