// library/byte_substitution.h: the byte scrambling of stored script text: a seeded permutation of byte values.
#pragma once

#include <cstdint>

// Everything that fixes the permutation. Whoever writes scrambled script text must use the same key.
struct ByteSubstitutionKey {
    int32_t seed;
    int32_t startModulus, startOffset;  // start index = seed % startModulus + startOffset
    int32_t stepModulus, stepOffset;    // step = seed % stepModulus + stepOffset
    int32_t swaps;                      // adjacent swaps performed
    int32_t indexBound, indexOffset;    // entry swapped = running index % indexBound + indexOffset
};

// The script class's key: its fixed seed and constants, kept in this one place.
constexpr ByteSubstitutionKey kScriptTextSubstitution = {0x5EED, 250, 2, 25, 3, 1000, 254, 1};

struct ByteSubstitutionTables {
    uint8_t forward[256];  // the permutation
    uint8_t inverse[256];  // what undoes it
};

// The tables of the key with its seed replaced by `seed`.
ByteSubstitutionTables ByteSubstitution_Build(int32_t seed, const ByteSubstitutionKey& key = kScriptTextSubstitution);
