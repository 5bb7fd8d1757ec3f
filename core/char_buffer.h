// core/char_buffer.h: a growable text in memory-manager blocks, for messages built piece by piece.
#pragma once

#include <cstdint>

struct RValue;

// The text is always NUL-terminated once anything was appended; null while the buffer is empty.
class CharBuffer {
public:
    char* text = nullptr;  // memory-manager block (module "Code_Main"), owned
    int32_t capacity = 0;  // bytes of the block
    int32_t length = 0;    // bytes before the NUL

    constexpr CharBuffer() = default;
    ~CharBuffer() { Clear(); }
    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;

    // Room for n more bytes and the NUL; returns where they go. The caller writes them and adds
    // what it wrote to `length`.
    char* Reserve(int32_t n);
    // Null is ignored.
    void Append(const char* addition);
    void AppendInt(int32_t i);
    // The value's text as the script sees it (an unset value is a fatal error).
    void AppendValue(const RValue* value);
    void Clear();

    // The text, or "" while nothing was appended.
    const char* Text() const { return text ? text : ""; }
};

// Capacity for a buffer of `capacity` bytes holding `length` that needs room for n more bytes and a
// NUL: 3/2 of the old capacity (of n when there was none), raised to 3/2 of the length + n.
int32_t TextGrowth_NewCapacity(int32_t capacity, int32_t length, int32_t n);
