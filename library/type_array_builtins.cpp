// library/type_array_builtins.cpp: the kind tests, typeof, and the array built-ins that read, write, compare, create and copy arrays.
#include <algorithm>
#include <cstdint>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/shared_array.h"
#include "host/system/system_info.h"
#include "host/system/system_signal.h"
#include "library/math_family.h"
#include "library/math_routines.h"
#include "library/value_compare.h"

namespace {

// The kind tests compare the whole kind word, so a marked value is none of these kinds.
template <uint32_t Kind>
void IsKind(RValue* result, int argc, RValue* args) {
    RValue_SetReal(result, argc >= 1 && args[0].kind == Kind ? 1.0 : 0.0);
}

bool WholeArray(int argc, const RValue* args) { return argc >= 1 && args[0].kind == kKindArray; }
bool ArrayWithStorage(const RValue& v) { return v.Kind() == kKindArray && v.arr; }

// row × 32000 + column, wrapping in 32 bits as the flat index always has.
int32_t FlatIndex(int32_t row, int32_t column) {
    return int32_t(uint32_t(row) * uint32_t(kArrayRowStride) + uint32_t(column));
}

void CopyInto(RValue* result, const RValue& value) {
    RValue_FreeIfNeeded(result);
    result->CopyFrom(value);
}

// The shared checks of array_set and its forms: true when the write may go ahead.
bool SetChecks(int argc, RValue* args, int wanted, const char* takes, const char* notArray) {
    if (argc == wanted && args[0].kind == kKindArray) {
        if (args[0].arr) return true;
        Error_Fatal("%s", takes);
        return false;
    }
    Error_Fatal("%s", WholeArray(argc, args) ? takes : notArray);
    return false;
}

enum class Returns { Nothing, Written, Previous };

template <Returns What>
void Set1d(RValue* result, int argc, RValue* args) {
    if (!SetChecks(argc, args, 3, "array_set :: takes 3 arguments", "array_set :: argument 0 is not an array")) return;
    const int32_t index = Argument_GetInt32(args, 1);
    RValue_ArraySet(&args[0], &args[2], index);
    if (What == Returns::Written) CopyInto(result, args[2]);
}

template <Returns What>
void Set2d(RValue* result, int argc, RValue* args) {
    if (!SetChecks(argc, args, 4, "array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array"))
        return;
    const int32_t index = FlatIndex(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    if (What == Returns::Previous) RValue_ArrayGet(result, &args[0], index);
    RValue_ArraySet(&args[0], &args[3], index);
    if (What == Returns::Written) CopyInto(result, args[3]);
}

}  // namespace

void F_IsBool(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindBool>(r, argc, args); }
void F_IsReal(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindNumber>(r, argc, args); }
void F_IsString(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindString>(r, argc, args); }
void F_IsArray(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindArray>(r, argc, args); }
void F_IsUndefined(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindUndefined>(r, argc, args); }
void F_IsInt32(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindInt32>(r, argc, args); }
void F_IsInt64(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindInt64>(r, argc, args); }
void F_IsPtr(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindPtr>(r, argc, args); }
void F_IsVec3(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindVec3>(r, argc, args); }
void F_IsVec4(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindVec4>(r, argc, args); }
void F_IsMatrix(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { IsKind<kKindVec44>(r, argc, args); }

void F_TypeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    RValue_SetString(result, RValue_KindName(&args[0]));
}

void F_ArrayLength1d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (!WholeArray(argc, args) || !args[0].arr || args[0].arr->rowCount <= 0) return;
    RValue_SetReal(result, args[0].arr->rows[0].length);
}

void F_ArrayLength2d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2 || !WholeArray(argc, args) || !args[0].arr) return;
    const int32_t row = Argument_GetInt32(args, 1);
    const SharedArray* array = args[0].arr;
    if (row >= 0 && row < array->rowCount) RValue_SetReal(result, array->rows[row].length);
}

void F_ArrayHeight2d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc != 1 || !WholeArray(argc, args) || !args[0].arr) return;
    RValue_SetReal(result, args[0].arr->rowCount);
}

void F_ArrayGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !ArrayWithStorage(args[0])) return;
    if (!RValue_ArrayGet(result, &args[0], Argument_GetInt32(args, 1))) {
        const ArrayBoundsState& b = ArrayBounds;
        Error_Fatal("array_get :: Index [%d,%d] out of range [%d,%d]", b.row, b.column, b.rowCount, b.rowLength);
    }
}

void F_ArraySet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Set1d<Returns::Nothing>(result, argc, args);
}
void F_ArraySetPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Set1d<Returns::Written>(result, argc, args);
}

void F_ArraySetPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    const int32_t index = Argument_GetInt32(args, 1);
    RValue_ArrayGet(result, &args[0], index);
    // A value that is not an array was reported by the read; one without storage has nowhere to write.
    if (ArrayWithStorage(args[0])) RValue_ArraySet(&args[0], &args[2], index);
}

void F_ArrayGet2D(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 3 || !ArrayWithStorage(args[0])) return;
    RValue_ArrayGet(result, &args[0], FlatIndex(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

void F_ArraySet2D(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Set2d<Returns::Nothing>(result, argc, args);
}
void F_ArraySet2DPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Set2d<Returns::Written>(result, argc, args);
}
void F_ArraySet2DPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Set2d<Returns::Previous>(result, argc, args);
}

void F_ArrayEquals(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    result->kind = kKindBool;
    if (argc != 2) {
        Error_Fatal("array_equals :: takes 2 arguments");
        return;
    }
    if (args[0].Kind() != kKindArray || args[1].Kind() != kKindArray) {
        Error_Fatal(args[0].kind == kKindArray ? "array_equals :: argument 1 is not an array"
                                               : "array_equals :: argument 0 is not an array");
        return;
    }
    const SharedArray* a = args[0].arr;
    const SharedArray* b = args[1].arr;
    const int32_t rows = a ? a->rowCount : 0;
    if (rows != (b ? b->rowCount : 0)) return;
    for (int32_t r = 0; r < rows; ++r) {
        if (a->rows[r].length != b->rows[r].length) return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < a->rows[r].length; ++c) {
            if (RValue_Compare(&a->rows[r].elements[c], &b->rows[r].elements[c], MathEpsilon) != 0) return;
        }
    }
    result->real = 1.0;
}

void F_ArrayCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_FreeIfNeeded(result);
    const int32_t n = argc >= 1 ? Argument_GetInt32(args, 0) : 0;
    result->flags = 0;
    result->kind = kKindArray;
    result->arr = SharedArray_Create(result, n);
    if (n <= 0) return;
    if (argc == 1) {
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        RValue_ArraySet(result, &zero, n - 1);
        return;
    }
    // Every element is written: a size whose elements would not fit in the machine is refused
    // before any row is made.
    const int64_t physical = SystemInfo_PhysicalMemoryBytes();
    if (physical > 0 && int64_t(n) * int64_t(sizeof(RValue)) > physical) {
        Error_Fatal("array_create :: size %d needs more memory than the machine has", n);
        return;
    }
    // From the last element down, so the row grows once. A termination request stops the filling
    // at a row's start, so the main loop can end the game.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (i % kArrayRowStride == 0 && System_TerminationPending()) return;
        RValue_ArraySet(result, &args[1], i);
    }
}

void F_ArrayCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 5) {
        Error_Fatal("array_copy :: takes 5 arguments");
        return;
    }
    if (args[0].Kind() != kKindArray || args[2].Kind() != kKindArray) {
        Error_Fatal(args[0].kind == kKindArray ? "array_copy :: argument 2 is not an array"
                                               : "array_copy :: argument 0 is not an array");
        return;
    }
    const int32_t di = Argument_GetInt32(args, 1), si = Argument_GetInt32(args, 3), length = Argument_GetInt32(args, 4);
    if (!args[0].arr || length <= 0 || !args[2].arr) return;
    // Within one array toward a lower index, copying from the first element up reads every source
    // element before it is overwritten; otherwise from the last element down. No write lands where
    // a later read goes, so the source's elements at the start are all a copy can meet: the walk
    // keeps to them and steps over the rest of each row, whatever length the script asked for.
    const bool upward = args[0].arr == args[2].arr && di < si;
    const int64_t extent = int64_t(args[2].arr->rowCount) * kArrayRowStride;
    const int64_t first = std::max<int64_t>(0, -int64_t(si));
    const int64_t last = std::min<int64_t>(int64_t(length) - 1, extent - 1 - si);
    int64_t k = upward ? first : last;
    while (k >= first && k <= last) {
        const int64_t from = si + k;
        const SharedArray* source = args[2].arr;
        const int64_t row = from / kArrayRowStride, column = from % kArrayRowStride;
        const int64_t rowLength = row < source->rowCount ? std::min<int64_t>(source->rows[row].length, kArrayRowStride) : 0;
        if (column >= rowLength) {
            // Past the row's elements: on to the next row going up, to the row's last element going down.
            k = upward ? (row + 1) * kArrayRowStride - si : row * kArrayRowStride + rowLength - 1 - si;
            continue;
        }
        const auto to = int32_t(uint32_t(di) + uint32_t(k));
        if (const RValue* element = RValue_ArrayElementPtr(&args[2], int32_t(from))) RValue_ArraySet(&args[0], element, to);
        k += upward ? 1 : -1;
    }
}
