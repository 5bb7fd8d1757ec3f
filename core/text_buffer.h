// core/text_buffer.h: a growable text on the system heap with printf-style appends.
#pragma once

#include <cstdint>

class TextBuffer {
public:
    char* text = nullptr;  // system-heap block, owned; NUL-terminated once anything was written
    int32_t capacity = 0;
    int32_t length = 0;

    constexpr TextBuffer() = default;
    ~TextBuffer() { Free(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Room for n more bytes and the NUL after the length.
    void Grow(int32_t n);
    // Appends the formatted text; a format that cannot be formatted (an encoding error) appends nothing.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Free();

    const char* Text() const { return text ? text : ""; }
};
