// core/script_object_services.h: what the runtime core asks of the script-object runtime: the number
// conversions of plain values, and the object queries that the runtime above answers through a hook table.
#pragma once

#include <cstdint>

#include "core/vm_buffer.h"

class VxObjectBase;
struct RValue;

// A property access of the VM's scopes -9 (the object on the stack, the property by slot) and -10
// (the object and a key on the stack).
struct ObjectScopeAccess {
    int32_t scope;
    int32_t id;             // the variable id; -1 when the instruction names none
    int32_t slot;           // scope -9: the property's slot number, -1 when none
    int32_t arrayIndex;     // 0x80000000: the whole value
    const char* name;       // the variable's name (new properties, messages)
    const char* target;     // the scope's name in messages
    RValue* object;
    RValue* key;            // scope -10 only
};

// The script-object runtime fills the table at start-up (ScriptObjects_InstallHooks); until then no object is a function, has
// properties or converts to a number, and nothing can be called.
struct ScriptObjectHooks {
    bool (*isFunctionObject)(const VxObjectBase* object);
    // An object's number through its primitive value; a result code below.
    int (*objectToNumber)(RValue* out, VxObjectBase* object);
    void (*getProperty)(VxObjectBase* object, RValue* out, const char* name);
    bool (*isCallable)(const RValue* value);
    void (*callFunctionValue)(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);
    uint32_t (*getVisitStamp)(const VxObjectBase* object);
    void (*setVisitStamp)(VxObjectBase* object, uint32_t stamp);
    // The VM's operator handlers in a script-object mode; null: those modes stop the game.
    VMHandler objectOperator;
    // Raises a script ReferenceError with the message; does nothing until the runtime starts.
    void (*throwReferenceError)(const char* message);
    // `call.v`: calls the function value on the stack. Null: function values stop the game.
    VMHandler callValue;
    // Scopes -9 and -10; false when the access failed (a script exception may be pending). Null:
    // those scopes stop the game. A delete writes its bool answer into out.
    bool (*readObjectScope)(const ObjectScopeAccess* access, RValue* out);
    bool (*writeObjectScope)(const ObjectScopeAccess* access, RValue* value);
    void (*deleteObjectScope)(const ObjectScopeAccess* access, RValue* out);
    // A new instance's accessor properties for the instance built-in variables; null: none.
    void (*addInstanceAccessors)(VxObjectBase* instance);
    // The getter's value into out (holding nothing), or the setter given the value, of an accessor
    // pair found on a scope chain; null: the pair itself is the variable's value.
    void (*callGetter)(VxObjectBase* self, RValue* out, const RValue* accessor);
    void (*callSetter)(VxObjectBase* self, const RValue* value, const RValue* accessor);
};
extern ScriptObjectHooks ScriptObject_Hooks;

// Result codes of the conversions.
constexpr int kJsConverted = 0;
constexpr int kJsCannotConvert = 1;
constexpr int kJsExceptionRaised = 2;

// True for a function object (object kind 3); its value kind name is "method".
bool JS_IsFunctionObject(const VxObjectBase* object);

// Script ToNumber into out as a real (out holds nothing to release): numbers and bools as they are,
// int32 and int64 widened, strings read as script number literals (NaN when the text is not one),
// undefined NaN, null 0, objects through their primitive value.
int JS_ToNumber(RValue* out, const RValue* value);
// A string's script number value: surrounding white space ignored, empty text 0, "0x" hexadecimal
// without sign, "Infinity" with an optional sign, decimal literals; anything else NaN.
double JS_StringToNumber(const char* text);

// Looks the name up on the object and its prototype chain; out (holding nothing to release)
// receives a plain copy of the property's value (no reference taken: the caller releases nothing),
// or becomes unset (kind 0xFFFFFF) when nothing has it.
void JS_GetProperty(VxObjectBase* object, RValue* out, const char* name);
bool JS_IsCallable(const RValue* value);
// Calls a function value with self and the arguments; result (holding nothing to release) receives
// its return value, undefined when it has none.
void JS_CallFunctionValue(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);

// The object's visit stamp, the cycle guard of the value text.
uint32_t JS_GetVisitStamp(const VxObjectBase* object);
void JS_SetVisitStamp(VxObjectBase* object, uint32_t stamp);
