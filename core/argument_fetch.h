// core/argument_fetch.h: how a built-in reads its arguments as numbers, truth values, pointers and texts.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/rvalue.h"
#include "core/value_convert.h"

// Each fetcher reads args[index]. A kind it does not take is a fatal error naming the running
// built-in and the argument (index + 1); the result is then the fetcher's default (0, false, -1 or
// null). Reals that are NaN or infinite read as 0; truncation is toward zero. An object holding a
// game instance reads as the instance's id in every fetcher that takes a number.

// Argument_GetInt32 and Argument_GetReal are inline at the end: a number argument needs no call.

// Truncated to 64 bits, then the low 32 bits: -1.0 gives 4294967295.
uint32_t Argument_GetUInt32(const RValue* args, int index);
int64_t Argument_GetInt64(const RValue* args, int index);
float Argument_GetFloat(const RValue* args, int index);
// A number is true above 0.5; a bool is true when not 0.0.
bool Argument_GetBool(const RValue* args, int index);
// Pointers and 64-bit integers keep all 64 bits; the default is -1.
intptr_t Argument_GetPointer(const RValue* args, int index);

// A string argument gives its own text (null when it has none), valid while the argument lives.
// Numbers, bools, int32, int64 and objects give a new text from a ring of 64 scratch blocks: it stays
// valid until 64 more texts have been made, so a built-in may hold every text it fetches (up to 64)
// until it returns. Never free a returned text.
const char* Argument_GetString(const RValue* args, int index);

// The kinds other than a number, out of line.
int32_t Argument_GetInt32Slow(const RValue* args, int index);
double Argument_GetRealSlow(const RValue* args, int index);

inline int32_t Argument_GetInt32(const RValue* args, int index) {
    const RValue& v = args[index];
    if (v.Kind() == kKindNumber) {
        const double d = v.real;
#if defined(__SSE2__)
        // One truncation to 64 bits: a NaN or a real past 2^63 gives the out-of-range answer, so
        // every real that truncates into 32 bits, and only such a real, passes the test.
        const int64_t t = _mm_cvttsd_si64(_mm_set_sd(d));
        if (t == int64_t(int32_t(t))) return int32_t(t);
#else
        if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
#endif
        return std::isfinite(d) ? INT32_MIN : 0;
    }
    return Argument_GetInt32Slow(args, index);
}

// A string or object argument keeps its script number value, NaN and infinities included.
inline double Argument_GetReal(const RValue* args, int index) {
    const RValue& v = args[index];
    if (v.Kind() == kKindNumber) return std::isfinite(v.real) ? v.real : 0.0;
    return Argument_GetRealSlow(args, index);
}
