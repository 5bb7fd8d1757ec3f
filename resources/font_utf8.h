// resources/font_utf8.h: the UTF-8 walking that fonts and text layout need: 16-bit characters of 1 to 3
// bytes, the length decided by the lead byte alone.
#pragma once

#include <cstdint>

// TODO: these give way to the library's UTF-8 routines once the string module lands; both follow
// the same rules.

// The character at *cursor; the cursor moves past it. A character whose bytes would run past the
// terminator gives 0 and leaves the cursor on the terminator.
uint16_t FontUtf8_DecodeChar(const char** cursor);
// Characters of a 0-terminated text; 0 for null.
int32_t FontUtf8_Length(const char* text);
// Writes 1 .. 3 bytes at *cursor and moves it; no terminator.
void FontUtf8_EncodeChar(char** cursor, uint32_t code);
