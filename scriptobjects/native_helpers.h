// scriptobjects/native_helpers.h: small pieces the built-in objects share: results, "this", number arguments and method tables.
#pragma once

#include "core/builtin_registry.h"
#include "core/object_base.h"
#include "core/rvalue.h"

// A native method row: script name, routine, registered argument count ("length").
struct NativeMethodRow {
    const char* name;
    BuiltinRoutine routine;
    int length;
};

inline VxObjectBase* JS_ThisObject(CInstance* self) { return reinterpret_cast<VxObjectBase*>(self); }

void JS_ReturnReal(RValue* result, double d);
void JS_ReturnBool(RValue* result, bool b);
void JS_ReturnText(RValue* result, const char* text);
void JS_ReturnObjectValue(RValue* result, VxObjectBase* object);

// Adds each row as a non-constructible native function with the attributes.
void JS_AddMethods(VxObjectBase* object, const NativeMethodRow* rows, int count, uint32_t attributes);
template <int N>
void JS_AddMethods(VxObjectBase* object, const NativeMethodRow (&rows)[N], uint32_t attributes) {
    JS_AddMethods(object, rows, N, attributes);
}

// A constructor native function: call routine, construct routine, "length", the prototype object in
// slot 0 (attributes 6), and prototype.constructor and the global name (attributes 0).
CScriptRef* JS_MakeConstructor(const char* globalName, VxObjectBase* prototype, BuiltinRoutine call,
                               void (*construct)(RValue*, CScriptRef*, VxObjectBase*, int, RValue*), int length);

// ToNumber of the value into *d: false when it threw (exception pending) or could not convert, in
// which case TypeError with the message has been thrown (no new throw when one is pending).
bool JS_NumberOrThrow(const RValue* value, double* d, const char* message);

// The object's own "[[PrimitiveValue]]", or null.
const RValue* JS_PrimitiveValue(VxObjectBase* object);
