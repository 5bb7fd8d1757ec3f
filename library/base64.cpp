// library/base64.cpp: base64 encoding and the lenient decoder.
#include "library/base64.h"

#include <cstring>

namespace {

// Turns bytes into base64 text and back. Base64_Encode packs three bytes into 24 bits and looks up
// each six-bit part in the alphabet; Base64_Decode maps characters back through SextetOf and
// regroups them by four. No state is kept between calls, and the encoder checks no output size, so
// its caller must supply Base64_EncodedSize bytes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits of a character, or -1 for one that ends the decoding.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void Base64_Encode(const void* data, int32_t length, char* out) {
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t i = 0;
    // The bytes 77, 97, 110 ("Man") split into 19, 22, 5 and 46, which gives "TWFu".
    for (; i + 2 < length; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // One byte left over, 77, gives "TQ=="; two, 77 and 97, give "TWE=".
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t v = uint32_t(in[i]) << 16 | (two ? uint32_t(in[i + 1]) << 8 : 0);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = two ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = 0;
}

int32_t Base64_Decode(const char* text, int32_t size, uint8_t* out, bool terminate) {
    int32_t stored = 0;
    auto store = [&](uint8_t b) {
        // Bytes past the limit are dropped while the decoding goes on: size 4 stores three at
        // most.
        if (stored < size - 1) out[stored++] = b;
    };
    const size_t length = text ? std::strlen(text) : 0;
    uint32_t bits = 0;
    int count = 0;  // sextets in the current group
    for (size_t i = 0; i < length; ++i) {
        const int sextet = SextetOf(text[i]);
        if (sextet < 0) break;
        bits = bits << 6 | uint32_t(sextet);
        if (++count == 4) {
            store(uint8_t(bits >> 16));
            store(uint8_t(bits >> 8));
            store(uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two sextets hold 12 bits, of which the low four are filler: "TQ" is 19 and 16, together
    // 1232, and 1232 >> 4 is 77.
    if (count == 2) store(uint8_t(bits >> 4));
    if (count == 3) {
        store(uint8_t(bits >> 10));
        store(uint8_t(bits >> 2));
    }
    if (terminate && stored < size - 1) out[stored] = 0;
    return stored;
}
