// scriptobjects/functions.h: function objects: native, script and accessor functions, calls, construction and instanceof.
#pragma once

#include "core/builtin_registry.h"
#include "core/object_base.h"
#include "core/variable_names.h"

// A function object around a built-in routine; "length" as given; constructible: the default construct hook.
CScriptRef* JS_CreateNativeFunction(BuiltinRoutine routine, int length, bool constructible);
// An accessor pair whose functions call a built-in variable's getter and setter (either may be null).
VxObjectBase* JS_CreateAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// An accessor pair of two native functions of length 0.
VxObjectBase* JS_CreateNativeAccessor(BuiltinRoutine getter, BuiltinRoutine setter);
// A function object that runs a compiled script (the result of "@@script_ref@@").
CScriptRef* JS_CreateScriptFunction(CScript* script);
// The running call's "Locals" become the function's captured scope (nothing when no bytecode runs).
void JS_CaptureRunningScope(CScriptRef* function);
// An "Arguments" object into out: "length", copies of the arguments in a backing store of
// max(function's "length", argc) elements, and "callee" unless noCallee.
void JS_CreateArgumentsObject(RValue* out, CScriptRef* function, int argc, const RValue* args, bool noCallee);

// Code flags (the argument word's top bits) that calls read.
constexpr uint8_t kCodeUsesArguments = 1;
constexpr uint8_t kCodeKeepsLocals = 2;
constexpr uint8_t kCodeHasNoLocals = 4;

// [[Call]] with "this" = self; result holds nothing on entry. 0, or 2 when an exception is pending.
int JS_CallFunction(VxObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args);
// 1 when the value is not a function object, else as JS_CallFunction.
int JS_CallValue(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);
// The accessor pair's getter into out (holding nothing); the setter with the value. Result code.
int JS_CallGetter(VxObjectBase* self, RValue* out, const RValue* accessor);
int JS_CallSetter(VxObjectBase* self, const RValue* value, const RValue* accessor);

// 0 false, 1 true, 2 the function's prototype (slot 0) is not an object.
int JS_HasInstance(CScriptRef* function, const RValue* value);
// True only for a function object; kinds that cannot hold one at all are a fatal error.
bool JS_IsCallableValue(const RValue* value);
// Construct hooks.
void JS_DefaultConstruct(RValue* result, CScriptRef* function, VxObjectBase* other, int argc, RValue* args);
void JS_ScriptConstruct(RValue* result, CScriptRef* function, VxObjectBase* other, int argc, RValue* args);

// A function's "length" as an integer (0 when it has none).
int JS_FunctionLength(VxObjectBase* function);
