// core/value_text.h: the text of any value, as string conversion, debug and error messages show it.
#pragma once

#include <cstddef>

#include "core/rvalue.h"

// A growable text is three fields that every call updates: the write position (at the NUL that
// ends the text), the start of its memory-manager block (module Code_Main; null with capacity 0
// to start empty) and the block's capacity in bytes. The caller frees the block.

// Appends the value's text: integral reals as integers, other reals with two decimals, strings as
// they are, arrays as brace lists with cycles cut, objects through their "toString". An unset value
// is a fatal error and appends nothing.
void RValue_FormatText(char** writePos, char** bufferStart, size_t* capacity, const RValue* value);
// The text a real gets (as RValue_FormatText writes it) into out, of kValueNumberTextBytes; its
// length. "%.2f" of the largest double needs 309 digits, a sign, the point and two decimals.
constexpr size_t kValueNumberTextBytes = 400;
size_t ValueText_Number(double d, char* out);
// Appends a NUL-terminated text (null appends nothing), doubling the block when it lacks room.
void ValueText_Append(char** writePos, char** bufferStart, size_t* capacity, const char* text);
// The value's text in a new memory-manager block that starts at startSize bytes; stored in *result
// and returned. The caller frees it with MemoryManager_Free.
char* RValue_ToNewStringEx(const RValue* value, size_t startSize, char** result);
