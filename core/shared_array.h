// core/shared_array.h: script arrays: the flat index, reads, writes with copy-on-write, small result arrays.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Flat index = row * 32000 + column; this value is not an element but the whole value.
constexpr int32_t kArrayRowStride = 32000;
constexpr int32_t kArrayWholeValue = INT32_MIN;

// Last failed access, for the callers' messages; the accessors set `failed`, callers clear it.
struct ArrayBoundsState {
    bool failed;
    int32_t row, column;
    int32_t rowCount;   // 0 when the value had no record
    int32_t rowLength;  // -1 when the row did not exist
};
extern ArrayBoundsState ArrayBounds;

// A new record owned by `owner`, with room in its own block for a first row of that length when it
// is short (0: no hint).
SharedArray* SharedArray_Create(RValue* owner, int32_t firstRowLength);
// Private copy owned by newOwner; the source loses the caller's reference (it is not freed here).
SharedArray* SharedArray_Clone(SharedArray* source, RValue* newOwner);

bool RValue_ArrayGet(RValue* out, RValue* source, int32_t index);
void RValue_SetIndexed(RValue* target, const RValue* value, int32_t index);
void RValue_ArraySet(RValue* arrayValue, const RValue* value, int32_t index);
RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index);
RValue* RValue_ArrayElementPtr(RValue* value, int32_t index);
// The first row of an array value and its length in *count; null with 0 for anything else.
inline const RValue* RValue_ArrayFirstRow(const RValue& value, int* count) {
    *count = 0;
    if (value.Kind() != kKindArray || !value.arr || value.arr->rowCount < 1 || !value.arr->rows) return nullptr;
    *count = value.arr->rows[0].length;
    return value.arr->rows[0].elements;
}

// Build a one-row result array into an uninitialised value (payload and kind; flags untouched).
void RValue_SetRealArray(RValue* result, int count, const double* values);
struct RealOrText {
    double real;
    const char* text;  // non-null: the element is this text
};
void RValue_SetValueArray(RValue* result, int count, const RealOrText* values);
