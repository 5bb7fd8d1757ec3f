// core/char_buffer.cpp: CharBuffer growth and appends, and the growth rule it shares with TextBuffer.
#include "core/char_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/value_text.h"

// An empty buffer passes capacity 0, so n stands in for the old capacity. With capacity 256,
// length 250 and n 20, the candidates are 384, 405 and 271, and 405 wins.
int32_t TextGrowth_NewCapacity(int32_t capacity, int32_t length, int32_t n) {
    // Widened to 64 bits before the multiplication, so three times a large capacity cannot
    // overflow ahead of the range check below.
    int64_t grown = int64_t(capacity ? capacity : n) * 3 / 2;
    grown = std::max(grown, (int64_t(length) + n) * 3 / 2);
    // 3/2 of a small need can be no more than the need (1 byte gives 1): the NUL needs its byte too.
    grown = std::max(grown, int64_t(length) + n + 1);
    assert(grown <= INT32_MAX);
    return int32_t(grown);
}

char* CharBuffer::Reserve(int32_t n) {
    assert(n >= 0);
    // An empty buffer gives -1 here, so even a request for 0 bytes allocates; appending ""
    // therefore leaves a real, NUL-terminated text.
    if (capacity - length - 1 < n) {
        const int32_t grown = TextGrowth_NewCapacity(capacity, length, n);
        auto* block = static_cast<char*>(Code_Alloc(size_t(grown), __LINE__));
        if (text) std::memcpy(block, text, size_t(length) + 1);
        else block[0] = '\0';
        Code_Free(text);
        text = block;
        capacity = grown;
    }
    return text + length;
}

void CharBuffer::Append(const char* addition) {
    if (!addition) return;
    const auto n = int32_t(std::strlen(addition));
    char* at = Reserve(n);
    std::memcpy(at, addition, size_t(n) + 1);
    length += n;
}

void CharBuffer::AppendInt(int32_t i) {
    // The longest result, "-2147483648", takes 11 characters and a NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", i);
    Append(digits);
}

void CharBuffer::AppendValue(const RValue* value) {
    constexpr size_t kScratchBytes = 256;
    size_t scratchCapacity = kScratchBytes;
    char* scratch = static_cast<char*>(Code_Alloc(scratchCapacity, __LINE__));
    scratch[0] = '\0';
    char* end = scratch;
    // The formatter gets the block's pointer and capacity by address, so scratch is read afresh
    // afterwards for the append and the free.
    RValue_FormatText(&end, &scratch, &scratchCapacity, value);
    Append(scratch);
    Code_Free(scratch);
}

void CharBuffer::Clear() {
    Code_Free(text);
    text = nullptr;
    capacity = 0;
    length = 0;
}
