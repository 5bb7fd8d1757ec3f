// scriptobjects/object_builtins.h: the Object and Function constructors and their prototypes.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class VxObjectBase;

// Function, Function.prototype; then (after the global object) Object, Object.prototype and the statics.
void JS_InitFunctionPrototype();
void JS_InitObjectPrototype();
