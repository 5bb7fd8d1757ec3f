// resources/font_utf8.cpp: decoding and encoding 16-bit characters as UTF-8 for fonts and text layout.
#include "resources/font_utf8.h"

namespace {

// A lead byte with bit 7 clear is one byte; with bit 5 set three (four-byte leads read as three);
// otherwise two.
int SequenceLength(uint8_t lead) {
    if ((lead & 0x80) == 0) return 1;
    return (lead & 0x20) ? 3 : 2;
}

}  // namespace

uint16_t FontUtf8_DecodeChar(const char** cursor) {
    const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
    const int n = SequenceLength(p[0]);
    for (int i = 1; i < n; ++i) {
        if (p[i] == 0) {
            *cursor += i;
            return 0;
        }
    }
    *cursor += n;
    if (n == 1) return p[0];
    if (n == 2) return uint16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    return uint16_t((uint32_t(p[0]) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
}

int32_t FontUtf8_Length(const char* text) {
    if (!text) return 0;
    int32_t count = 0;
    while (*text != 0) {
        if (FontUtf8_DecodeChar(&text) == 0) break;
        ++count;
    }
    return count;
}

void FontUtf8_EncodeChar(char** cursor, uint32_t code) {
    auto* p = reinterpret_cast<uint8_t*>(*cursor);
    code &= 0xFFFF;
    if (code < 0x80) {
        p[0] = uint8_t(code);
        *cursor += 1;
    } else if (code < 0x800) {
        p[0] = uint8_t(0xC0 | (code >> 6));
        p[1] = uint8_t(0x80 | (code & 0x3F));
        *cursor += 2;
    } else {
        p[0] = uint8_t(0xE0 | ((code >> 12) & 0x0F));
        p[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
        p[2] = uint8_t(0x80 | (code & 0x3F));
        *cursor += 3;
    }
}
