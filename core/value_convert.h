// core/value_convert.h: any value to a real, integer, pointer or truth value for engine code.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Errors (unset, wrong kind) go through Error_Fatal; the result is then 0 / false. Array
// operands are read through element [0, 0], which may create it.
double RValue_ToReal(RValue* value);
int32_t RValue_ToInt32(RValue* value);
int64_t RValue_ToInt64(RValue* value);
intptr_t RValue_ToPointer(RValue* value);
bool RValue_ToBool(RValue* value);
