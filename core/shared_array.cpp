// core/shared_array.cpp: script arrays: row decoding, growth, reads, writes and the copy-on-write rule.
#include "core/shared_array.h"

#include <cassert>

#include "core/array_storage.h"
#include "core/error_report.h"
#include "core/memory_manager.h"

ArrayBoundsState ArrayBounds = {false, 0, 0, 0, 0};

namespace {

// Truncating division, so a negative index gives a negative row or column.
inline void DecodeIndex(int32_t index, int32_t* row, int32_t* column) {
    *row = index / kArrayRowStride;
    *column = index - *row * kArrayRowStride;
}

void FlagBounds(int32_t row, int32_t column, int32_t rowCount, int32_t rowLength) {
    ArrayBounds = {true, row, column, rowCount, rowLength};
}

// Row length for the bounds state: -1 when the row does not exist.
int32_t RowLengthOrNone(const SharedArray* array, int32_t row) {
    if (!array || row < 0 || row >= array->rowCount) return -1;
    return array->rows[row].length;
}

// A real reference held on a value's string or array record while its holder may be released or
// moved; the bit copy stays readable whatever happens to the original slot.
struct HeldValue {
    RValue bits;
    explicit HeldValue(const RValue& v) : bits(v) {
        if (bits.Kind() == kKindString && bits.str) ++bits.str->refCount;
        if (bits.Kind() == kKindArray && bits.arr) ++bits.arr->refCount;
    }
    ~HeldValue() {
        // The bit copy is never an owner, so the release only drops the count (and frees at zero).
        if (bits.Kind() == kKindString || bits.Kind() == kKindArray) RValue_Free(&bits);
    }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;
};

// The first row's length a write at this index makes, for the new record's inline room; 0 for a
// write past row 0 or the whole value.
int32_t FirstRowLength(int32_t index) { return index >= 0 && index < kArrayRowStride ? index + 1 : 0; }

void ReleaseToKind(RValue* value, uint32_t kind) {
    RValue_FreeIfNeeded(value);
    value->v64 = 0;
    value->flags = 0;
    value->kind = kind;
}

}  // namespace

SharedArray* SharedArray_Create(RValue* owner, int32_t firstRowLength) {
    return ArrayStorage_Create(owner, firstRowLength, "Code_Main");
}

SharedArray* SharedArray_Clone(SharedArray* source, RValue* newOwner) {
    assert(source->refCount > 1 && "a clone takes the caller's reference; the array must stay held");
    SharedArray* clone = SharedArray_Create(newOwner, source->rowCount > 0 ? source->rows[0].length : 0);
    if (source->rowCount > 0 && ArrayStorage_ReserveRows(clone, source->rowCount)) {
        for (int32_t r = 0; r < source->rowCount; ++r) {
            const SharedArrayRow& from = source->rows[r];
            if (from.length <= 0) continue;
            RValue* to = ArrayStorage_FillRow(clone, r, from.length, false);
            if (!to) continue;
            for (int32_t c = 0; c < from.length; ++c) to[c].CopyFrom(from.elements[c]);
        }
    }
    --source->refCount;
    return clone;
}

bool RValue_ArrayGet(RValue* out, RValue* source, int32_t index) {
    if (source->Kind() != kKindArray) {
        if (index != kArrayWholeValue) Error_Fatal("trying to index a variable which is not an array");
        out->Assign(*source);
        return true;
    }
    SharedArray* array = source->arr;
    if (array && !array->owner) array->owner = source;
    if (index == kArrayWholeValue) {
        out->Assign(*source);
        return true;
    }
    int32_t row, column;
    DecodeIndex(index, &row, &column);
    if (array && row >= 0 && row < array->rowCount && column >= 0 && column < array->rows[row].length) {
        // Assign holds the element's record, so out may be the source or lie inside its array.
        out->Assign(array->rows[row].elements[column]);
        return true;
    }
    FlagBounds(row, column, array ? array->rowCount : 0, RowLengthOrNone(array, row));
    RValue_AssignReal(out, 0.0);
    return false;
}

void RValue_ArraySet(RValue* arrayValue, const RValue* value, int32_t index) {
    MemoryManager_BeginTag("Array Set Value");
    // Growth may move the block that `value` lies in; the records it names stay alive.
    const RValue saved = *value;
    SharedArray* array = arrayValue->arr;
    int32_t row, column;
    DecodeIndex(index, &row, &column);
    if (row >= 0) ArrayStorage_GrowRows(array, row);
    if (row < 0 || column < 0) {
        FlagBounds(row, column, array->rowCount, RowLengthOrNone(array, row));
        MemoryManager_EndTag();
        return;
    }
    ArrayStorage_GrowRow(array, row, column);
    RValue* element = &array->rows[row].elements[column];
    if (element != value) element->Assign(saved);
    MemoryManager_EndTag();
}

void RValue_SetIndexed(RValue* target, const RValue* value, int32_t index) {
    const bool isArray = target->Kind() == kKindArray;
    if (index == kArrayWholeValue) {
        // The array's owner is record state, not part of the value, so a const source may take it.
        if (isArray && value->Kind() == kKindArray && value->arr && !value->arr->owner)
            value->arr->owner = const_cast<RValue*>(value);
        target->Assign(*value);
        return;
    }
    // The new value may be the target itself or live inside the array about to be cloned or grown.
    HeldValue held(*value);
    if (!isArray) ReleaseToKind(target, kKindArray);
    SharedArray* array = target->arr;
    if (!array) {
        target->arr = SharedArray_Create(target, FirstRowLength(index));
    } else if (array->owner != target && array->refCount != 1) {
        target->arr = SharedArray_Clone(array, target);
    } else if (!array->owner) {
        array->owner = target;
    }
    RValue_ArraySet(target, &held.bits, index);
}

RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index) {
    if (value->Kind() != kKindArray || !value->arr) {
        ReleaseToKind(value, kKindArray);
        value->arr = SharedArray_Create(value, FirstRowLength(index));
    } else if (value->arr->owner != value && value->arr->refCount != 1) {
        value->arr = SharedArray_Clone(value->arr, value);
    }
    SharedArray* array = value->arr;
    int32_t row, column;
    DecodeIndex(index, &row, &column);
    if (row < 0) return nullptr;
    ArrayStorage_GrowRows(array, row);
    if (column < 0) return nullptr;
    ArrayStorage_GrowRow(array, row, column);
    return &array->rows[row].elements[column];
}

RValue* RValue_ArrayElementPtr(RValue* value, int32_t index) {
    if (value->Kind() == kKindUnset) {
        Error_Fatal("ARRAY argument is unset");
        return nullptr;
    }
    if (value->Kind() != kKindArray || !value->arr || index == kArrayWholeValue) return nullptr;
    SharedArray* array = value->arr;
    int32_t row, column;
    DecodeIndex(index, &row, &column);
    if (row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length) return nullptr;
    return &array->rows[row].elements[column];
}

namespace {
// One row of `count` cleared elements (numbers 0) owned by `result`, which becomes kind 2.
RValue* MakeResultRow(RValue* result, int count) {
    if (count < 0) count = 0;
    SharedArray* array = ArrayStorage_Create(result, count, "Function_Graphics");
    ArrayStorage_ReserveRows(array, 1);
    result->arr = array;
    result->kind = kKindArray;
    return count > 0 ? ArrayStorage_FillRow(array, 0, count, true) : nullptr;
}
}  // namespace

void RValue_SetRealArray(RValue* result, int count, const double* values) {
    RValue* elements = MakeResultRow(result, count);
    for (int i = 0; i < count; ++i) RValue_SetReal(&elements[i], values[i]);
}

void RValue_SetValueArray(RValue* result, int count, const RealOrText* values) {
    RValue* elements = MakeResultRow(result, count);
    for (int i = 0; i < count; ++i) {
        if (values[i].text) {
            RValue_InitString(&elements[i], values[i].text);
        } else {
            RValue_SetReal(&elements[i], values[i].real);
        }
    }
}
