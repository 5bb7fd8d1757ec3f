// library/sha1.h: the SHA-1 message digest; the digest is the five state words.
#pragma once

#include <cstdint>
#include <string>

struct SHA1Context {
    uint32_t state[5];  // H0 .. H4: the digest once computed
    uint32_t lengthLow, lengthHigh;  // message length in bits
    uint8_t block[64];
    int32_t index;  // bytes in block
    int32_t computed;
    int32_t corrupted;
};

void SHA1_Reset(SHA1Context* context);
// Input after the result, or past 2^64 bits, marks the context corrupted and adds nothing.
void SHA1_Input(SHA1Context* context, const void* data, int32_t length);
// 0 when corrupted; otherwise pads once, marks it computed and returns 1.
int32_t SHA1_Result(SHA1Context* context);
// The five state words as 40 lower-case hexadecimal digits.
std::string SHA1_HexDigest(const SHA1Context& context);
