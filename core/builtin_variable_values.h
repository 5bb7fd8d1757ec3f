// core/builtin_variable_values.h: the conversions every built-in variable accessor shares: written values to fields, fields to results, slot indices.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/rvalue.h"
#include "core/value_convert.h"

class CInstance;

// Accessor pair of a variable named `Name`: GV_Name reads, SV_Name writes.
// Most accessors use only some of the parameters.
#define BUILTIN_VARIABLE_GETTER(Name) \
    bool GV_##Name([[maybe_unused]] CInstance* instance, [[maybe_unused]] int32_t index, RValue* out)
#define BUILTIN_VARIABLE_SETTER(Name) \
    bool SV_##Name([[maybe_unused]] CInstance* instance, [[maybe_unused]] int32_t index, [[maybe_unused]] RValue* value)
#define BUILTIN_VARIABLE_READ_WRITE(Name) \
    BUILTIN_VARIABLE_GETTER(Name);        \
    BUILTIN_VARIABLE_SETTER(Name)

// The subscript written after a variable's name; this value when there is none.
constexpr int32_t kNoArrayIndex = int32_t(0x80000000u);

// Nearest integer, halves to even (the processor's default rounding).
inline int32_t VarValue_Round(RValue* value) { return Real_TruncToInt32(std::nearbyint(RValue_ToReal(value))); }
// Narrowed to single precision first, then rounded.
inline int32_t VarValue_RoundSingle(RValue* value) {
    return Real_TruncToInt32(std::nearbyint(double(float(RValue_ToReal(value)))));
}
inline float VarValue_Single(RValue* value) { return float(RValue_ToReal(value)); }
// The ordinary truth value: the rounded number is 1 or more.
inline bool VarValue_Truth(RValue* value) { return std::nearbyint(RValue_ToReal(value)) >= 1.0; }

// Slot `index` when it lies in 0 .. count-1, else slot 0 (the no-index marker included).
inline int32_t VarIndex_Slot(int32_t index, int32_t count) { return index >= 0 && index < count ? index : 0; }

inline bool VarResult_Real(RValue* out, double d) {
    RValue_AssignReal(out, d);
    return true;
}
// A new string value; null gives a string value without text.
inline bool VarResult_Text(RValue* out, const char* text) {
    RValue_FreeIfNeeded(out);
    RValue_InitString(out, text);
    out->flags = 0;
    return true;
}
