// core/value_convert.h: any value to a real, integer, pointer or truth value for engine code.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Errors (unset, wrong kind) go through Error_Fatal; the result is then 0 / false. Array
// operands are read through element [0, 0], which may create it or give the value a private copy.
// Pointers keep all 64 bits; numbers truncate toward zero, and a real outside the target range
// (or NaN) gives the range's most negative value.
// RValue_ToReal, RValue_ToInt32, RValue_ToInt64 and RValue_ToBool are inline below: their number
// case runs on every expression, the other kinds go to the Slow forms.
intptr_t RValue_ToPointer(RValue* value);
double RValue_ToRealSlow(RValue* value);
int32_t RValue_ToInt32Slow(RValue* value);
int64_t RValue_ToInt64Slow(RValue* value);
bool RValue_ToBoolSlow(RValue* value);

// Truncation toward zero with the hardware's answer for NaN and out-of-range reals.
inline int64_t Real_TruncToInt64(double d) {
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return int64_t(d);
    return INT64_MIN;
}
inline int32_t Real_TruncToInt32(double d) {
    if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
    return INT32_MIN;
}

// An object value holding a game instance reads as that instance's id wherever a number is taken
// from it (a destroyed one as its old id); false for every other value, which keeps its kind's rule.
bool Value_InstanceId(const RValue* value, int32_t* id);

// The standard text-to-double reading: the leading number, 0 when there is none or no text.
double Text_ToReal(const char* text);

inline double RValue_ToReal(RValue* value) {
    if (value->Kind() == kKindNumber) return value->real;
    return RValue_ToRealSlow(value);
}
inline int32_t RValue_ToInt32(RValue* value) {
    if (value->Kind() == kKindNumber) return Real_TruncToInt32(value->real);
    return RValue_ToInt32Slow(value);
}
inline int64_t RValue_ToInt64(RValue* value) {
    if (value->Kind() == kKindNumber) return Real_TruncToInt64(value->real);
    return RValue_ToInt64Slow(value);
}
inline bool RValue_ToBool(RValue* value) {
    if (value->Kind() == kKindNumber) return value->real > 0.5;
    return RValue_ToBoolSlow(value);
}
