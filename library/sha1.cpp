// library/sha1.cpp: the SHA-1 block function, padding and digest text.
#include "library/sha1.h"

#include <cstdio>

namespace {

// Computes a SHA-1 digest from input that may arrive in pieces. SHA1_Reset must come first;
// SHA1_Input then gathers bytes in a 64-byte block and folds each full block into the five state
// words. SHA1_Result pads and folds the last block once, and only after it does SHA1_HexDigest
// give the finished digest. The context carries everything between calls, so separate contexts do
// not affect each other.
uint32_t Rotate(uint32_t x, int n) { return x << n | x >> (32 - n); }

void ProcessMessageBlock(SHA1Context* context) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = uint32_t(context->block[t * 4]) << 24 | uint32_t(context->block[t * 4 + 1]) << 16 |
               uint32_t(context->block[t * 4 + 2]) << 8 | context->block[t * 4 + 3];
    }
    for (int t = 16; t < 80; ++t) w[t] = Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3],
             e = context->state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = Rotate(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = temp;
    }
    // The block's result is added to the old state, which chains the blocks; the index returns to
    // 0 so that filling starts over.
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
    context->state[4] += e;
    context->index = 0;
}

void PadMessage(SHA1Context* context) {
    context->block[context->index++] = 0x80;
    // The last 8 bytes must hold the bit length. With 55 bytes pending the marker brings the index
    // to 56 and the length still fits; with 56 it becomes 57, so this block is zero-filled and
    // processed, and the length goes into a second one.
    if (context->index > 56) {
        while (context->index < 64) context->block[context->index++] = 0;
        ProcessMessageBlock(context);
    }
    while (context->index < 56) context->block[context->index++] = 0;
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = uint8_t(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = uint8_t(context->lengthLow >> (24 - 8 * i));
    }
    ProcessMessageBlock(context);
}

}  // namespace

void SHA1_Reset(SHA1Context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->lengthLow = context->lengthHigh = 0;
    context->index = 0;
    context->computed = 0;
    context->corrupted = 0;
}

void SHA1_Input(SHA1Context* context, const void* data, int32_t length) {
    if (length <= 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length && !context->corrupted; ++i) {
        context->block[context->index++] = in[i];
        context->lengthLow += 8;
        // The low word grows by 8, which divides 2^32, so it is exactly 0 when it wraps, after
        // 536,870,912 bytes.
        if (context->lengthLow == 0 && ++context->lengthHigh == 0) context->corrupted = 1;
        if (context->index == 64) ProcessMessageBlock(context);
    }
}

int32_t SHA1_Result(SHA1Context* context) {
    if (context->corrupted) return 0;
    if (!context->computed) {
        PadMessage(context);
        context->computed = 1;
    }
    return 1;
}

std::string SHA1_HexDigest(const SHA1Context& context) {
    char text[41];
    // Each write is 8 digits and a terminator that the next word overwrites; the last terminator
    // lands in text[40].
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", context.state[i]);
    return std::string(text, 40);
}
