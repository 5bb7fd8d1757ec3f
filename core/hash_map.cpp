// core/hash_map.cpp: the text hash (MurmurHash3 x86 32-bit) and text equality of the text-keyed maps.
#include "core/hash_map.h"

#include <cstring>

namespace {

// Needs r from 1 to 31, since 0 would shift right by the full 32 bits, which is undefined.
inline uint32_t RotateLeft(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Every step is reversible, so two different states never merge here; 0 stays 0, which is why
// empty input with seed 0 hashes to 0.
inline uint32_t FinalMix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

uint32_t MurmurHash3(const void* key, int32_t length, uint32_t seed) {
    constexpr uint32_t c1 = 0xCC9E2D51u;
    constexpr uint32_t c2 = 0x1B873593u;
    const auto* bytes = static_cast<const uint8_t*>(key);
    const int32_t blocks = length / 4;
    uint32_t h = seed;
    for (int32_t b = 0; b < blocks; ++b) {
        uint32_t k;
        // Copied rather than read through a cast pointer, as the key may have any alignment.
        std::memcpy(&k, bytes + b * 4, 4);  // little-endian blocks on this platform
        k *= c1;
        k = RotateLeft(k, 15);
        k *= c2;
        h ^= k;
        h = RotateLeft(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    // For length 7, one block is done and 7 & 3 = 3, so bytes 4 to 6 are gathered by falling
    // through.
    switch (length & 3) {
        case 3:
            k ^= uint32_t(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= uint32_t(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = RotateLeft(k, 15);
            k *= c2;
            h ^= k;
            break;
        default:
            break;
    }
    // A tail of zero bytes leaves h unchanged, so only the length separates it from no tail.
    h ^= uint32_t(length);
    return FinalMix(h);
}

uint32_t String_HashText(const char* text) {
    if (!text) return MurmurHash3("", 0, 0);
    return MurmurHash3(text, int32_t(std::strlen(text)), 0);
}

// Null must equal "" here because String_HashText gives both the same hash.
bool String_Equal(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
