// library/utf8.h: walking, measuring, comparing and searching UTF-8 text by character.
#pragma once

#include <cstdint>

// A character is a 16-bit code point in 1, 2 or 3 bytes; the lead byte alone decides the length
// (bit 7 clear: 1; bits 7 and 5 set: 3; bit 7 set, bit 5 clear: 2), so a four-byte sequence reads
// as a three-byte one. Texts are NUL-terminated; a character cut short by the terminator reads as
// the terminator, and the cursor stops on it.
uint16_t UTF8_DecodeChar(const char** cursor);
inline uint16_t UTF8_DecodeChar(char** cursor) { return UTF8_DecodeChar(const_cast<const char**>(cursor)); }
// Writes the low 16 bits of code as 1 .. 3 bytes and moves the cursor past them; no terminator is
// added (code 0 writes a single 0 byte). Never longer than the bytes the code was decoded from.
void UTF8_EncodeChar(char** cursor, uint32_t code);
// Characters before the terminator; 0 for null.
int32_t UTF8_Length(const char* text);

// 0 when the first n characters agree (or both texts end together before n); else the difference
// a - b of the first differing code points, a terminator counting as 0.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// As a whole-text compare with only A .. Z folded to a .. z; the difference is of the unfolded code points.
int32_t UTF8_CompareNoCase(const char* a, const char* b);

// Whether the text is whole characters each in its one shortest form of 1 .. 3 bytes (null is).
// On such text bytes compare, search and copy as characters do.
bool UTF8_IsWellFormed(const char* text);
// First character position of text where the whole pattern starts, or null; an empty pattern matches
// at the start of a non-empty text, and an empty or null text matches nothing.
const char* UTF8_FindString(const char* text, const char* pattern);
// 0-based character index of needle in haystack, -1 when absent or when either is empty or null.
int32_t UTF8_IndexOf(const char* needle, const char* haystack);
// Last character of text equal to a or b, or null.
const char* UTF8_FindLastOf(const char* text, uint16_t a, uint16_t b);
// The character after the one at p (continuation bytes skipped); p itself at the terminator.
const char* UTF8_NextChar(const char* p);

// Removes count characters from 1-based position start, in place, re-encoding the text. Nothing
// changes (not even the encoding) when count <= 0 or start is outside the text.
void UTF8_DeleteChars(char* text, int64_t start, int64_t count);
// Frees *out and replaces it with a new Function_Math text of min(count, length - first) characters
// of text from 0-based character first (empty when first is past the end).
void UTF8_CopyChars(char** out, const char* text, int64_t first, int64_t count);
