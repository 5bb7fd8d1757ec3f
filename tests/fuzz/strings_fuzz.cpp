// tests/fuzz/strings_fuzz.cpp: the script string routines and the UTF-8 walker over any bytes: every call returns, no read past a terminator, results agree with the length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "library/string_routines.h"
#include "library/utf8.h"

namespace {

// An exactly sized NUL-terminated copy, so that any read past the terminator reaches the sanitizer.
struct Text {
    explicit Text(const std::string& s) : bytes(s.begin(), s.end()) { bytes.push_back('\0'); }
    const char* c() const { return bytes.data(); }
    std::vector<char> bytes;
};

void Check(bool holds) {
    if (!holds) std::abort();
}

// Takes ownership of a routine's result and checks it is a text.
std::string Take(char* made) {
    Check(made != nullptr);
    std::string s(made);
    MemoryManager_Free(made);
    return s;
}

}  // namespace

// Input: three texts separated by 0xFF bytes (text, pattern, replacement), then control bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string parts[3];
    size_t part = 0, at = 0;
    for (; at < size && part < 3; ++at) {
        if (data[at] == 0xFF) {
            ++part;
            continue;
        }
        if (data[at] != 0) parts[part] += char(data[at]);
    }
    const int64_t index = at < size ? int64_t(int8_t(data[at])) : 1;
    const int64_t count = at + 1 < size ? int64_t(int8_t(data[at + 1])) : 2;
    const Text text(parts[0]), pattern(parts[1]), replacement(parts[2]);

    const int32_t length = UTF8_Length(text.c());
    Check(length >= 0 && size_t(length) <= parts[0].size());
    // Every walk stops at the terminator, one character at a time.
    int32_t walked = 0;
    for (const char* p = text.c(); *p; p = UTF8_NextChar(p)) {
        Check(p < text.c() + text.bytes.size());
        ++walked;
    }
    Check(walked >= length);
    // Positions agree with the length: past it there is no character, before it one each.
    for (int64_t i = 1; i <= length + 1; ++i) {
        const std::string one = Take(String_CharAt(text.c(), i));
        Check(UTF8_Length(Text(one).c()) == (i <= length ? 1 : 0));
    }
    Check(UTF8_Length(Text(Take(String_CopyChars(text.c(), index, count))).c()) <= length);
    (void)String_OrdAt(text.c(), index);
    Take(String_Insert(pattern.c(), text.c(), index));
    for (bool all : {false, true}) {
        char* replaced = nullptr;
        String_Replace(&replaced, text.c(), pattern.c(), replacement.c(), all);
        Take(replaced);
    }
    (void)String_Count(pattern.c(), text.c());
    Take(String_Lower(text.c()));
    Take(String_Upper(text.c()));
    Take(String_Filter(text.c(), CharClass::LettersDigits));
    Take(String_HashToNewline(text.c()));
    Take(String_Repeat(pattern.c(), count & 7));
    Take(String_Format(double(index) / 3.0, int32_t(count), int32_t(index)));
    (void)UTF8_IndexOf(pattern.c(), text.c());
    (void)UTF8_FindString(text.c(), pattern.c());
    (void)UTF8_FindLastOf(text.c(), 'a', 0x20AC);
    (void)UTF8_CompareNoCase(text.c(), pattern.c());
    std::vector<char> editable = text.bytes;
    UTF8_DeleteChars(editable.data(), index, count);
    char* copied = nullptr;
    UTF8_CopyChars(&copied, text.c(), index, count);
    MemoryManager_Free(copied);
    return 0;
}
