// scriptobjects/object_model.h: script objects on the object base: attributes, class names, plain objects, accessor pairs, the hook chain.
#pragma once

#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"

// Property attributes as the runtime writes them (the low bits of a value's flags word).
constexpr uint32_t kAttrNone = 0;
constexpr uint32_t kAttrEnumerable = kFlagEnumerable;
constexpr uint32_t kAttrHidden = kFlagConfigurable | kFlagWritable;  // built-in methods
constexpr uint32_t kAttrAll = kFlagEnumerable | kFlagConfigurable | kFlagWritable;
constexpr uint32_t kAttrMask = kAttrAll;

// Internal slots reached by number, never by name: no name's slot is ever one of them.
constexpr int32_t kSlotPrototypeOrGetter = kObjectSlotInternal0;
constexpr int32_t kSlotSetterOrStore = kObjectSlotInternal1;

// The two prototype roots; null until the prototypes are built.
extern VxObjectBase* JS_ObjectPrototype;
extern CScriptRef* JS_FunctionPrototype;

// Bounds on what scripts may allocate between two collections: live objects in the table and
// property cells in use. Past either, the allocating operation raises RangeError (the allocation
// itself still succeeds); a script that catches it and goes on past a quarter more is stopped
// through the fatal error report.
struct JSHeapLimits {
    int32_t objects;
    int32_t cells;
};
extern JSHeapLimits JS_HeapLimit;
// Called where scripts allocate objects or add properties, never inside the VM's frame set-up.
void JS_CheckHeapLimit();

// A new script object with the shared slot count and no slot array; nothing else set.
VxObjectBase* JS_NewBareObject();
// A bare object with prototype Object.prototype, class "Object", extensible, the plain hooks.
VxObjectBase* JS_NewPlainObject();
void JS_SetPlainHooks(VxObjectBase* object);
// A new function object (registered, no properties, no hooks).
CScriptRef* JS_NewFunctionObject();
// An accessor pair: object kind 2, two slots in the name map, getter and setter unset.
VxObjectBase* JS_NewAccessorPair();

inline void JS_SetObject(RValue* out, VxObjectBase* object, uint32_t attributes = 0) {
    out->obj = object;
    out->flags = attributes;
    out->kind = kKindObject;
}
inline void JS_SetUnset(RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = kKindUnset;
}
inline void JS_SetBool(RValue* out, bool b) {
    out->real = b ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = kKindBool;
}
// out (holding nothing) becomes a new string of the bytes (a NUL among them ends the text's C view).
inline void JS_SetStringBytes(RValue* out, const char* bytes, size_t length) {
    out->str = SharedString::Create(bytes, length);
    out->flags = 0;
    out->kind = kKindString;
}
inline bool JS_IsObjectValue(const RValue* v) { return v->Kind() == kKindObject && v->obj; }
inline bool JS_IsAccessorPair(const RValue* v) { return JS_IsObjectValue(v) && v->obj->objectKind == kObjectKindAccessor; }
// A present property value: neither unset nor undefined.
inline bool JS_IsAbsent(const RValue* v) { return v->Kind() == kKindUnset || v->Kind() == kKindUndefined; }

inline bool JS_IsNumberKind(uint32_t kind) { return kind == kKindNumber || kind == kKindInt32 || kind == kKindInt64; }
// A number, int32 or int64 value's numeric value (a bool's payload reads as its number too).
inline double JS_NumberValue(const RValue* v) {
    switch (v->Kind()) {
        case kKindInt32: return double(v->v32);
        case kKindInt64: return double(v->v64);
        default: return v->real;
    }
}

// The object's own hook, else the first one up its prototype chain; null when none.
GetOwnPropertyHook JS_FindGetOwnPropertyHook(const VxObjectBase* object);
DeleteHook JS_FindDeleteHook(const VxObjectBase* object);
DefineOwnPropertyHook JS_FindDefineOwnPropertyHook(const VxObjectBase* object);

// True when the class name is that text.
bool JS_HasClass(const VxObjectBase* object, const char* className);
