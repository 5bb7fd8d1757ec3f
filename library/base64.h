// library/base64.h: base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstdint>

// Bytes of output Base64_Encode writes for `length` bytes, terminator included.
constexpr int64_t Base64_EncodedSize(int64_t length) { return (length + 2) / 3 * 4 + 1; }

// Writes 4 × ⌈length / 3⌉ characters and a NUL.
void Base64_Encode(const void* data, int32_t length, char* out);
// Decodes until the first "=" or the first character outside the alphabet (so white space ends
// it); a final group of two or three characters gives one or two bytes, a single one nothing.
// Stores bytes only while fewer than size - 1 are stored; with terminate, a zero byte follows when
// fewer than size - 1 were stored. Returns the bytes stored, the terminator not counted.
int32_t Base64_Decode(const char* text, int32_t size, uint8_t* out, bool terminate);
