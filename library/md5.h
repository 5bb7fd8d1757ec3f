// library/md5.h: the MD5 message digest.
#pragma once

#include <cstdint>
#include <string>

struct MD5Context {
    uint32_t bitCount[2];  // low word first
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16];  // filled by MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* data, uint32_t length);
void MD5_Final(MD5Context* context);
// The 16 digest bytes as 32 lower-case hexadecimal digits.
std::string MD5_HexDigest(const MD5Context& context);
