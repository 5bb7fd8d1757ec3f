// library/utf8.cpp: the engine's UTF-8 routines over 16-bit code points.
#include "library/utf8.h"

#include <cstring>

#include "core/memory_manager.h"

namespace {

inline uint8_t Byte(const char* p) { return static_cast<uint8_t>(*p); }

// Only A .. Z: the fold must not depend on any locale.
inline int32_t FoldAscii(int32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The byte length of the well-formed character at p: 01 .. 7F alone, C2 .. DF with one continuation
// byte, E0 .. EF with two and not overlong. 0 when none starts there (the terminator included).
inline int WellFormedChar(const char* p) {
    const uint8_t lead = Byte(p);
    if (lead < 0x80) return lead != 0;
    if (lead < 0xC2 || lead >= 0xF0) return 0;
    const uint8_t second = Byte(p + 1);
    if ((second & 0xC0) != 0x80) return 0;
    if (lead < 0xE0) return 2;
    if (lead == 0xE0 && second < 0xA0) return 0;
    return (Byte(p + 2) & 0xC0) == 0x80 ? 3 : 0;
}

// Whether [p, end) is whole well-formed characters; end is never past the terminator.
bool WellFormedRange(const char* p, const char* end) {
    for (;;) {
        // ASCII a word at a time: the range holds no terminator.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080u) break;
            p += 8;
        }
        if (p >= end) return p == end;
        const int n = WellFormedChar(p);
        if (n == 0) return false;
        p += n;
    }
}

// Characters in the well-formed [p, end): every byte but continuation bytes starts one.
int32_t CountWellFormed(const char* p, const char* end) {
    int32_t n = 0;
    for (; p < end; ++p) n += (Byte(p) & 0xC0) != 0x80;
    return n;
}

// The search over characters, for texts that are not well-formed: a character is compared by its
// code point, which bytes of another form may decode to as well.
const char* FindDecoded(const char* text, const char* pattern) {
    const int32_t n = UTF8_Length(pattern);
    for (const char* p = text; *p; p = UTF8_NextChar(p)) {
        if (UTF8_CompareN(p, pattern, n) == 0) return p;
    }
    return nullptr;
}

// On well-formed text a character's bytes are its code point's only form and no character starts
// inside another, so the first byte match is the first character match. What the byte search
// passed over (up to the match's end, or the whole text) must be well-formed too, else *decoded
// is set and the caller searches by character.
const char* FindBytes(const char* text, const char* pattern, bool* decoded) {
    const size_t patternBytes = std::strlen(pattern);
    *decoded = true;
    if (!WellFormedRange(pattern, pattern + patternBytes)) return nullptr;
    const char* at = std::strstr(text, pattern);
    if (!WellFormedRange(text, at ? at + patternBytes : text + std::strlen(text))) return nullptr;
    *decoded = false;
    return at;
}

}  // namespace

uint16_t UTF8_DecodeChar(const char** cursor) {
    const char* p = *cursor;
    const uint8_t lead = Byte(p);
    if ((lead & 0x80) == 0) {
        if (lead != 0) *cursor = p + 1;
        return lead;
    }
    // Continuation bytes are taken as they come, but never past the terminator.
    if (Byte(p + 1) == 0) {
        *cursor = p + 1;
        return 0;
    }
    if ((lead & 0x20) == 0) {
        *cursor = p + 2;
        return uint16_t(((lead & 0x1F) << 6) | (Byte(p + 1) & 0x3F));
    }
    if (Byte(p + 2) == 0) {
        *cursor = p + 2;
        return 0;
    }
    *cursor = p + 3;
    return uint16_t((lead << 12) | ((Byte(p + 1) & 0x3F) << 6) | (Byte(p + 2) & 0x3F));
}

void UTF8_EncodeChar(char** cursor, uint32_t code) {
    code &= 0xFFFF;
    char* p = *cursor;
    if (code < 0x80) {
        *p++ = char(code);
    } else if (code < 0x800) {
        *p++ = char(0xC0 | (code >> 6));
        *p++ = char(0x80 | (code & 0x3F));
    } else {
        *p++ = char(0xE0 | ((code >> 12) & 0x0F));
        *p++ = char(0x80 | ((code >> 6) & 0x3F));
        *p++ = char(0x80 | (code & 0x3F));
    }
    *cursor = p;
}

int32_t UTF8_Length(const char* text) {
    if (!text) return 0;
    int32_t n = 0;
    while (UTF8_DecodeChar(&text) != 0) ++n;
    return n;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ca = UTF8_DecodeChar(&a), cb = UTF8_DecodeChar(&b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
    for (;;) {
        const int32_t ca = UTF8_DecodeChar(&a), cb = UTF8_DecodeChar(&b);
        if (ca == 0 || cb == 0 || FoldAscii(ca) != FoldAscii(cb)) return ca - cb;
    }
}

const char* UTF8_NextChar(const char* p) {
    UTF8_DecodeChar(&p);
    return p;
}

bool UTF8_IsWellFormed(const char* text) { return !text || WellFormedRange(text, text + std::strlen(text)); }

const char* UTF8_FindString(const char* text, const char* pattern) {
    if (!text || !*text) return nullptr;
    if (!pattern) pattern = "";
    bool decoded;
    const char* at = FindBytes(text, pattern, &decoded);
    return decoded ? FindDecoded(text, pattern) : at;
}

int32_t UTF8_IndexOf(const char* needle, const char* haystack) {
    if (!needle || !*needle || !haystack || !*haystack) return -1;
    bool decoded;
    const char* at = FindBytes(haystack, needle, &decoded);
    if (!decoded) return at ? CountWellFormed(haystack, at) : -1;
    const int32_t n = UTF8_Length(needle);
    int32_t index = 0;
    for (const char* p = haystack; *p; p = UTF8_NextChar(p), ++index) {
        if (UTF8_CompareN(p, needle, n) == 0) return index;
    }
    return -1;
}

const char* UTF8_FindLastOf(const char* text, uint16_t a, uint16_t b) {
    if (!text) return nullptr;
    const char* p = text + std::strlen(text);
    while (p > text) {
        --p;
        while (p > text && (Byte(p) & 0xC0) == 0x80) --p;
        const char* q = p;
        const uint16_t c = UTF8_DecodeChar(&q);
        if (c == a || c == b) return p;
    }
    return nullptr;
}

void UTF8_DeleteChars(char* text, int64_t start, int64_t count) {
    if (!text) return;
    const int64_t first = start - 1, n = UTF8_Length(text);
    if (count <= 0 || first < 0 || first >= n) return;
    const int64_t end = first + (count < n - first ? count : n - first);
    // A character never re-encodes longer than it was read, so writing trails reading.
    const char* read = text;
    char* write = text;
    for (int64_t i = 0;; ++i) {
        const uint16_t c = UTF8_DecodeChar(&read);
        if (c == 0) break;
        if (i < first || i >= end) UTF8_EncodeChar(&write, c);
    }
    *write = '\0';
}

void UTF8_CopyChars(char** out, const char* text, int64_t first, int64_t count) {
    MemoryManager_Free(*out);
    if (!text) text = "";
    auto* copy = static_cast<char*>(MemoryManager_Alloc(std::strlen(text) + 1, "Function_Math", __LINE__, false));
    char* write = copy;
    const char* read = text;
    for (int64_t i = 0; i < first && UTF8_DecodeChar(&read) != 0; ++i) {
    }
    for (int64_t i = 0; i < count; ++i) {
        const uint16_t c = UTF8_DecodeChar(&read);
        if (c == 0) break;
        UTF8_EncodeChar(&write, c);
    }
    *write = '\0';
    *out = copy;
}
