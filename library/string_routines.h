// library/string_routines.h: the script string operations in the engine's own terms (texts and 1-based character positions).
#pragma once

#include <cstdint>

struct RValue;

// Every char* returned here is a new memory-manager text that the caller frees with
// MemoryManager_Free. Null text arguments count as empty.

// Replaces *text with old text + tail, freeing the old one (null counts as empty).
void String_Append(char** text, const char* tail);
// *out becomes source with the first (or, with all, every non-overlapping) occurrence of pattern
// replaced, left to right; an empty pattern never matches. *out is not freed first.
void String_Replace(char** out, const char* source, const char* pattern, const char* replacement, bool all);
// The value's text, as the string built-in makes it.
char* RValue_ToNewString(const RValue* value);

// count characters from position index (below 1 counts as 1), bytes unchanged.
char* String_CopyChars(const char* text, int64_t index, int64_t count);
// String_CopyChars over a text known to hold `length` ASCII bytes before its NUL, one character
// each, so nothing is walked.
char* String_CopyAsciiChars(const char* text, int64_t length, int64_t index, int64_t count);
// The bytes of the character at position index (below 1 counts as 1); empty past the end.
char* String_CharAt(const char* text, int64_t index);
// The code point at position index (below 1 counts as 1); -1 past the end or for null.
int32_t String_OrdAt(const char* text, int64_t index);
int32_t String_OrdAtAscii(const char* text, int64_t length, int64_t index);
// substring inserted before position index, clamped into the text.
char* String_Insert(const char* substring, const char* text, int64_t index);
// value printed fixed-point with decimals places, right-aligned in total + decimals characters.
char* String_Format(double value, int32_t total, int32_t decimals);
// Case changed character by character in the user's default locale, without touching the
// process-wide one.
char* String_Lower(const char* text);
char* String_Upper(const char* text);
// The longest text a string value can hold, in bytes.
constexpr int64_t kMaxTextBytes = INT32_MAX;
// Null, with nothing allocated, when the result would be longer than kMaxTextBytes.
char* String_Repeat(const char* text, int64_t count);
enum class CharClass : uint8_t { Letters, Digits, LettersDigits };
char* String_Filter(const char* text, CharClass keep);
// Occurrences of substring in text, overlapping ones included; an empty substring matches at every character.
int32_t String_Count(const char* substring, const char* text);
// Each "#" that does not follow a backslash becomes CR LF.
char* String_HashToNewline(const char* text);
