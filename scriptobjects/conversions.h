// scriptobjects/conversions.h: the script type conversions over values (ToNumber itself is the core's JS_ToNumber).
#pragma once

#include <cstdint>

#include "core/rvalue.h"
#include "core/script_object_services.h"

class VxObjectBase;

// Hints of ToPrimitive are value kinds: 1 string; 0, 7 or 10 number; anything else none.
constexpr int kHintNumber = int(kKindNumber);
constexpr int kHintString = int(kKindString);
constexpr int kHintNone = -1;

bool JS_ToBoolean(const RValue* value);
// out (holding nothing) becomes a string value; result code.
int JS_ToString(RValue* out, const RValue* value);
// out (holding nothing) becomes a primitive the caller owns; result code.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_Object_DefaultValue(VxObjectBase* object, RValue* out, int hint);
// out (holding nothing) becomes an object value: the object itself, or a new wrapper of a primitive.
int F_JS_ToObject(RValue* out, const RValue* value);
int JS_ToObjectForCall(RValue* out, VxObjectBase* self, VxObjectBase* other, int argc, const RValue* value);
double JS_ToInteger(const RValue* value);
// out becomes a number; result code.
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
int JS_ToUint16(RValue* out, const RValue* value);
// Exponent bits all ones: NaN or an infinity.
bool JS_IsNonFinite(double d);
// The NaN the runtime writes (all 63 low bits set).
double JS_NaN();
// The object's number through its primitive value (the core's hook for JS_ToNumber of an object).
int JS_ObjectToNumber(RValue* out, VxObjectBase* object);
