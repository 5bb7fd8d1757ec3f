// library/buffers/buffer_value.h: a script value to the bytes of a buffer value type and back.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// One value encoded for storing: numbers in `bytes`, texts as a pointer to their bytes.
struct BufferEncoded {
    uint8_t bytes[8];
    // The texts: the bytes to store (the NUL included for buffer_string): the value's own text, or
    // a converted text that lives until 64 more argument texts are made. Use it before returning.
    const uint8_t* text;
    int32_t length;  // bytes to store
};

// Converts with the argument conversions (their type errors included). False for buffer_f16,
// unknown types and a value without text.
bool Buffer_EncodeValue(int32_t type, RValue* value, BufferEncoded* out);
// Numeric types only (Buffer_SizeOfType(type) bytes at `bytes`): `out` becomes the type's read kind
// (int32, int64 or real); buffer_f16 gives real 0.
void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* out);
