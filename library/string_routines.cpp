// library/string_routines.cpp: the script string operations over UTF-8 text, each making a new text.
#include "library/string_routines.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "core/value_text.h"
#include "library/utf8.h"

namespace {

char* NewText(size_t bytes) { return static_cast<char*>(MemoryManager_Alloc(bytes, "Function_Math", __LINE__, false)); }

char* CopyBytes(const char* p, size_t n) {
    char* out = NewText(n + 1);
    std::memcpy(out, p, n);
    out[n] = '\0';
    return out;
}

// Past n characters; a character cut short by the terminator ends the text where it starts, as
// it does for the length.
const char* SkipChars(const char* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const char* q = p;
        if (UTF8_DecodeChar(&q) == 0) break;
        p = q;
    }
    return p;
}

// Re-encodes up to n characters from *read, stopping at the terminator.
void EncodeChars(char** write, const char** read, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t c = UTF8_DecodeChar(read);
        if (c == 0) break;
        UTF8_EncodeChar(write, c);
    }
}

void AppendChars(std::string* out, const char** read, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t c = UTF8_DecodeChar(read);
        if (c == 0) break;
        char bytes[3];
        char* end = bytes;
        UTF8_EncodeChar(&end, c);
        out->append(bytes, size_t(end - bytes));
    }
}

// The user's default character classes, made once: changing the process-wide locale instead would
// let other threads parse numbers with the wrong decimal separator.
locale_t UserCtype() {
    static const locale_t kCtype = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    return kCtype;
}

uint16_t ToLower(uint16_t c, locale_t l) { return iswupper_l(c, l) ? uint16_t(towlower_l(c, l)) : c; }
uint16_t ToUpper(uint16_t c, locale_t l) { return iswlower_l(c, l) ? uint16_t(towupper_l(c, l)) : c; }

size_t EncodedSize(uint16_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }

// What a change makes of each ASCII character, asked of the locale once (a locale may take one
// outside ASCII, or to another length).
using CaseChange = uint16_t (*)(uint16_t, locale_t);
template <CaseChange Change>
const uint16_t* AsciiChanged() {
    static const auto kTable = [] {
        struct Table {
            uint16_t to[0x80];
        } t{};
        for (uint16_t c = 0; c < 0x80; ++c) t.to[c] = Change(c, UserCtype());
        return t;
    }();
    return kTable.to;
}

template <CaseChange Change>
inline uint16_t Changed(uint16_t c, locale_t l, const uint16_t* ascii) {
    return c < 0x80 ? ascii[c] : Change(c, l);
}

// The changed text measured first, for a change that may lengthen a character.
template <CaseChange Change>
char* ChangeCaseMeasured(const char* text, locale_t l, const uint16_t* ascii) {
    size_t bytes = 1;
    for (const char* p = text;;) {
        const uint16_t c = UTF8_DecodeChar(&p);
        if (c == 0) break;
        bytes += EncodedSize(Changed<Change>(c, l, ascii));
    }
    char* out = NewText(bytes);
    char* write = out;
    for (const char* p = text;;) {
        const uint16_t c = UTF8_DecodeChar(&p);
        if (c == 0) break;
        UTF8_EncodeChar(&write, Changed<Change>(c, l, ascii));
    }
    *write = '\0';
    return out;
}

// A change seldom lengthens a character, so the text is written in one pass into a block of its
// own size; the first character that would come out longer than it came in sends the whole text
// to the measured form.
template <CaseChange Change>
char* ChangeCase(const char* text) {
    if (!text) text = "";
    const locale_t l = UserCtype();
    const uint16_t* ascii = AsciiChanged<Change>();
    char* out = NewText(std::strlen(text) + 1);
    char* write = out;
    for (const char* p = text;;) {
        const uint8_t lead = uint8_t(*p);
        if (lead != 0 && lead < 0x80 && ascii[lead] < 0x80) {
            *write++ = char(ascii[lead]);
            ++p;
            continue;
        }
        const char* start = p;
        const uint16_t c = UTF8_DecodeChar(&p);
        if (c == 0) break;
        const uint16_t changed = Changed<Change>(c, l, ascii);
        if (EncodedSize(changed) > size_t(p - start)) {
            MemoryManager_Free(out);
            return ChangeCaseMeasured<Change>(text, l, ascii);
        }
        UTF8_EncodeChar(&write, changed);
    }
    *write = '\0';
    return out;
}

bool Keeps(CharClass keep, char c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    switch (keep) {
        case CharClass::Letters: return letter;
        case CharClass::Digits: return digit;
        case CharClass::LettersDigits: return letter || digit;
    }
    return false;
}

}  // namespace

void String_Append(char** text, const char* tail) {
    const char* head = *text ? *text : "";
    if (!tail) tail = "";
    const size_t a = std::strlen(head), b = std::strlen(tail);
    char* joined = NewText(a + b + 1);
    std::memcpy(joined, head, a);
    std::memcpy(joined + a, tail, b + 1);
    MemoryManager_Free(*text);
    *text = joined;
}

void String_Replace(char** out, const char* source, const char* pattern, const char* replacement, bool all) {
    if (!source) source = "";
    if (!replacement) replacement = "";
    const int32_t patternChars = UTF8_Length(pattern);
    // A pattern of no whole character matches nowhere (it would match everywhere without moving on).
    if (patternChars == 0) {
        *out = CopyBytes(source, std::strlen(source));
        return;
    }
    std::string built;
    bool any = false;
    const char* rest = source;
    // On well-formed text a byte search finds the characters and the bytes before a match are the
    // characters' own encoding.
    const bool bytes = UTF8_IsWellFormed(source) && UTF8_IsWellFormed(pattern);
    const size_t patternBytes = std::strlen(pattern);
    while (*rest) {
        any = true;
        const char* at = nullptr;  // the match, null when there is none
        if (bytes) {
            at = std::strstr(rest, pattern);
            if (at) built.append(rest, size_t(at - rest));
        } else if (const int32_t c = UTF8_IndexOf(pattern, rest); c >= 0) {
            AppendChars(&built, &rest, c);
            at = rest;
        }
        if (!at) {
            built += rest;
            break;
        }
        built += replacement;
        rest = bytes ? at + patternBytes : SkipChars(at, patternChars);
        if (!all) {
            built += rest;
            break;
        }
    }
    *out = any ? CopyBytes(built.data(), built.size()) : CopyBytes(source, std::strlen(source));
}

char* RValue_ToNewString(const RValue* value) {
    char* text = nullptr;
    return RValue_ToNewStringEx(value, 256, &text);
}

char* String_CopyChars(const char* text, int64_t index, int64_t count) {
    if (!text) return CopyBytes("", 0);
    if (index < 1) index = 1;
    if (count < 0) count = 0;
    const char* from = SkipChars(text, index - 1);
    const char* to = SkipChars(from, count);
    return CopyBytes(from, size_t(to - from));
}

char* String_CopyAsciiChars(const char* text, int64_t length, int64_t index, int64_t count) {
    const int64_t from = index < 1 ? 0 : (index - 1 < length ? index - 1 : length);
    const int64_t n = count < 0 ? 0 : (count < length - from ? count : length - from);
    return CopyBytes(text + from, size_t(n));
}

char* String_CharAt(const char* text, int64_t index) { return String_CopyChars(text, index, 1); }

int32_t String_OrdAt(const char* text, int64_t index) {
    if (!text) return -1;
    const char* p = SkipChars(text, (index < 1 ? 1 : index) - 1);
    const uint16_t c = UTF8_DecodeChar(&p);
    return c == 0 ? -1 : c;
}

int32_t String_OrdAtAscii(const char* text, int64_t length, int64_t index) {
    const int64_t k = index < 1 ? 0 : index - 1;
    return k < length ? static_cast<unsigned char>(text[k]) : -1;
}

char* String_Insert(const char* substring, const char* text, int64_t index) {
    if (!substring) substring = "";
    if (!text) text = "";
    const int64_t n = UTF8_Length(text);
    int64_t k = index - 1;
    if (k < 0) k = 0;
    if (k > n) k = n;
    const size_t sub = std::strlen(substring);
    // Re-encoding never lengthens a character, so the input sizes bound the result.
    char* out = NewText(std::strlen(text) + sub + 1);
    char* write = out;
    const char* read = text;
    EncodeChars(&write, &read, k);
    std::memcpy(write, substring, sub);
    write += sub;
    EncodeChars(&write, &read, INT64_MAX);
    *write = '\0';
    return out;
}

char* String_Format(double value, int32_t total, int32_t decimals) {
    // A double has at most 1074 decimals that are not zero; a field wider than kMaxField would only
    // pad, and measuring billions of them takes the runner away for minutes.
    constexpr int64_t kMaxDecimals = 1074, kMaxField = 4096;
    const int64_t t = total < 0 ? 0 : std::min<int64_t>(total, kMaxField);
    const int64_t d = decimals < 0 ? 0 : std::min<int64_t>(decimals, kMaxDecimals);
    const int width = int(t + d > INT_MAX ? INT_MAX : t + d);
    // Measured first: a wide field or many decimals would overflow any fixed buffer.
    const int n = std::snprintf(nullptr, 0, "%*.*f", width, int(d), value);
    if (n < 0) return CopyBytes("", 0);
    char* out = NewText(size_t(n) + 1);
    std::snprintf(out, size_t(n) + 1, "%*.*f", width, int(d), value);
    return out;
}

char* String_Lower(const char* text) { return ChangeCase<ToLower>(text); }
char* String_Upper(const char* text) { return ChangeCase<ToUpper>(text); }

char* String_Repeat(const char* text, int64_t count) {
    if (!text || count <= 0) return CopyBytes("", 0);
    const size_t n = std::strlen(text);
    // Measured before any memory is asked for: a text's length is a signed 32-bit count.
    if (n != 0 && uint64_t(count) > uint64_t(kMaxTextBytes) / n) return nullptr;
    char* out = NewText(n * size_t(count) + 1);
    for (int64_t i = 0; i < count; ++i) std::memcpy(out + n * size_t(i), text, n);
    out[n * size_t(count)] = '\0';
    return out;
}

char* String_Filter(const char* text, CharClass keep) {
    if (!text) text = "";
    // Bytes of multi-byte characters are all 0x80 or more, so a byte test never splits a character.
    char* out = NewText(std::strlen(text) + 1);
    char* write = out;
    for (const char* p = text; *p; ++p) {
        if (Keeps(keep, *p)) *write++ = *p;
    }
    *write = '\0';
    return out;
}

int32_t String_Count(const char* substring, const char* text) {
    if (!substring || !text) return 0;
    int32_t n = 0;
    // The next search starts one character on, never inside one, so overlaps count and multi-byte
    // occurrences are not skipped.
    for (const char* q = text; *q;) {
        const char* r = UTF8_FindString(q, substring);
        if (!r) break;
        ++n;
        q = UTF8_NextChar(r);
    }
    return n;
}

char* String_HashToNewline(const char* text) {
    if (!text) text = "";
    char* out = NewText(2 * std::strlen(text) + 1);
    char* write = out;
    char previous = '\0';
    for (const char* p = text; *p; previous = *p++) {
        if (*p == '#' && previous != '\\') {
            *write++ = '\r';
            *write++ = '\n';
        } else {
            *write++ = *p;
        }
    }
    *write = '\0';
    return out;
}
