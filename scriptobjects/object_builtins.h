// scriptobjects/object_builtins.h: the Object and Function constructors, their prototypes, and the small Array record they return.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class VxObjectBase;

// Function, Function.prototype; then (after the global object) Object, Object.prototype and the statics.
void JS_InitFunctionPrototype();
void JS_InitObjectPrototype();

// An "Array" object holding copies of the values in its backing store, with its "length".
VxObjectBase* JS_NewArrayObject(int32_t count, const RValue* values);
void JS_ArrayGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name);
