// library/byte_substitution.cpp: building the scrambling permutation of a seed and its inverse.
#include "library/byte_substitution.h"

#include <utility>

ByteSubstitutionTables ByteSubstitution_Build(int32_t seed, const ByteSubstitutionKey& key) {
    ByteSubstitutionTables tables;
    for (int i = 0; i < 256; ++i) tables.forward[i] = uint8_t(i);
    // Unsigned arithmetic: any seed, negative ones included, gives indices inside the table.
    const uint32_t s = uint32_t(seed);
    uint32_t index = s % uint32_t(key.startModulus) + uint32_t(key.startOffset);
    const uint32_t step = s % uint32_t(key.stepModulus) + uint32_t(key.stepOffset);
    for (int32_t n = 0; n < key.swaps; ++n) {
        const uint32_t at = index % uint32_t(key.indexBound) + uint32_t(key.indexOffset);
        std::swap(tables.forward[at], tables.forward[at + 1]);
        index += step;
    }
    for (int i = 0; i < 256; ++i) tables.inverse[tables.forward[i]] = uint8_t(i);
    return tables;
}
