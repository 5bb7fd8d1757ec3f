// scriptobjects/native_helpers.cpp: results, method tables, constructors and number arguments of the built-in objects.
#include "scriptobjects/native_helpers.h"

#include "core/script_object_services.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"

// Fills result slots and sets up the built-in objects. A slot's old value is released before a new
// number, bool, text or object is written over it. Method tables become native functions on an
// object, and a constructor and its prototype are linked both ways before the constructor goes on
// the global object. The argument helpers report failure by returning false or null, so callers
// test that before they use a value.
void JS_ReturnReal(RValue* result, double d) {
    RValue_FreeIfNeeded(result);
    RValue_SetReal(result, d);
}

void JS_ReturnBool(RValue* result, bool b) {
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, b);
}

void JS_ReturnText(RValue* result, const char* text) {
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text);
}

void JS_ReturnObjectValue(RValue* result, VxObjectBase* object) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, object);
}

void JS_AddMethods(VxObjectBase* object, const NativeMethodRow* rows, int count, uint32_t attributes) {
    for (int i = 0; i < count; ++i)
        object->AddObjectProperty(rows[i].name, JS_CreateNativeFunction(rows[i].routine, rows[i].length, false), attributes);
}

CScriptRef* JS_MakeConstructor(const char* globalName, VxObjectBase* prototype, BuiltinRoutine call,
                               void (*construct)(RValue*, CScriptRef*, VxObjectBase*, int, RValue*), int length) {
    CScriptRef* constructor = JS_CreateNativeFunction(call, length, false);
    constructor->construct = construct;
    JS_SetObject(constructor->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
    prototype->AddObjectProperty("constructor", constructor, kAttrNone);
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty(globalName, constructor, kAttrNone);
    return constructor;
}

bool JS_NumberOrThrow(const RValue* value, double* d, const char* message) {
    RValue n;
    JS_SetUnset(&n);
    const int r = JS_ToNumber(&n, value);
    // An exception raised by the conversion itself stays pending as it is; throwing the TypeError
    // here would replace it.
    if (r == kJsExceptionRaised) return false;
    if (r != kJsConverted) {
        JS_ThrowTypeError(message);
        return false;
    }
    *d = JS_NumberValue(&n);
    return true;
}

const RValue* JS_PrimitiveValue(VxObjectBase* object) {
    if (!object) return nullptr;
    const RValue* v = object->FindProperty("[[PrimitiveValue]]");
    // A property that exists but is unset counts as missing, so callers need only one null test.
    return v && v->Kind() != kKindUnset ? v : nullptr;
}
