// scriptobjects/operators.h: equality and relational comparison of script values, and the "@@" support built-ins.
#pragma once

#include "core/rvalue.h"

bool JS_StrictEquals(const RValue* a, const RValue* b);
// out becomes the number 1 or 0; result code.
int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y);
// out becomes the number 1 or 0, or undefined when either side is NaN; result code.
int JS_RelationalCompare(RValue* out, const RValue* x, const RValue* y, bool leftFirst);

// Registers the support built-ins in their fixed order.
void JS_RegisterSupportFunctions();
