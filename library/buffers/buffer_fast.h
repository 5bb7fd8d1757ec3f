// library/buffers/buffer_fast.h: the byte-only buffer behind buffer_fast.
#pragma once

#include "library/buffers/buffer_standard.h"

// Reads and writes buffer_u8 only, without alignment, growth or wrapping, and never moves the used
// size; failures are result codes alone (-4 another type, -2 at the end) with the value real 0.
// Every other operation is the standard buffer's.
class Buffer_Fast final : public Buffer_Standard {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : Buffer_Standard(size, buffer_fast, alignment) {}

    int32_t Write(int32_t type, RValue* value) override;
    int32_t Read(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
};

constexpr int32_t kBufferFastWrongType = -4;
