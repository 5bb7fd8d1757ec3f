// scriptobjects/object_builtins.cpp: Object with its statics, Object.prototype, Function and Function.prototype.
#include "scriptobjects/object_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/current_object_stack.h"
#include "core/script.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"

namespace {

// Implements the script-visible Object and Function: their constructors, the static functions on
// Object, and the methods that objects and functions inherit. A built-in checks its arguments or
// "this", works through the property functions of the object model, and writes the result slot
// last in most cases; on failure it leaves a script exception pending and returns. Changes to many
// properties start from a list of names taken beforehand. The two init functions at the end build
// the prototypes and share JS_FunctionPrototype and JS_ObjectPrototype: the function prototype
// comes first, and the object prototype then links itself in as its parent.
VxObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<VxObjectBase*>(instance); }

void ReturnObject(RValue* result, VxObjectBase* object) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, object);
}
void ReturnBool(RValue* result, bool b) {
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, b);
}

// The first argument as an object, or TypeError "NoMessage".
VxObjectBase* ObjectArgument(int argc, RValue* args) {
    // A missing argument and a primitive are treated alike, so callers only test for null and
    // return, with the exception already pending.
    if (argc < 1 || !JS_IsObjectValue(&args[0])) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    return args[0].obj;
}

void AddMethod(VxObjectBase* object, const char* name, BuiltinRoutine routine, int length) {
    object->AddObjectProperty(name, JS_CreateNativeFunction(routine, length, false), kAttrHidden);
}

// Own property names in iteration order (internal names skipped).
std::vector<std::string> OwnNames(VxObjectBase* object, uint32_t mask) {
    // The names are copied out before anything is done with them, so callers can redefine
    // properties or run getters without disturbing the iterator.
    std::vector<std::string> names;
    PropertyIterator it(object, mask);
    RValue name;
    while (it.Next(&name)) {
        names.emplace_back(RValue_StringText(&name) ? RValue_StringText(&name) : "");
        RValue_FreeIfNeeded(&name);
    }
    return names;
}

void ReturnNames(RValue* result, const std::vector<std::string>& names) {
    std::vector<RValue> values(names.size());
    for (size_t i = 0; i < names.size(); ++i) RValue_InitString(&values[i], names[i].c_str());
    ReturnObject(result, JS_NewArrayObject(int32_t(values.size()), values.data()));
    // The temporary strings are released only after the array has been built from them.
    for (RValue& v : values) RValue_FreeIfNeeded(&v);
}

// Redefines every own property with its current value and the bits cleared; false after a throw.
bool RedefineAll(VxObjectBase* object, uint32_t clear) {
    for (const std::string& name : OwnNames(object, 0)) {
        RValue current;
        JS_GetOwnProperty(object, &current, name.c_str());
        // Skips a name that no longer yields a property, so it is not created again by the define
        // below.
        if (current.Kind() == kKindUnset) continue;
        RValue descriptor = current;
        // Accessor properties have no writable state, so that bit is taken out of the mask for
        // them. Freeze clears configurable and writable on a data property but only configurable
        // on a getter/setter pair. Masking with kAttrMask first keeps other flag bits out of the
        // descriptor.
        descriptor.flags = (current.flags & kAttrMask) & ~(JS_IsAccessorPair(&current) ? (clear & ~kFlagWritable) : clear);
        // Any result but 1 counts as a refusal. Properties handled before the failing one keep
        // their new attributes.
        if (JS_DefineOwnProperty(object, name.c_str(), &descriptor, true) != 1) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    return true;
}

// Object.defineProperties' steps on an object; false after a throw.
bool DefineProperties(VxObjectBase* object, const RValue* properties) {
    // Only an object can supply descriptors; the other kinds end in a TypeError, with a console
    // line first for numbers, bools and strings.
    switch (properties->Kind()) {
        case kKindObject: break;
        case kKindNumber: case kKindInt32: case kKindInt64: case kKindBool:
            OutputConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
            JS_ThrowTypeError("NoMessage");
            return false;
        case kKindString:
            OutputConsole->Output("should be converting this to a String but they don't exist yet\n");
            JS_ThrowTypeError("NoMessage");
            return false;
        case kKindUndefined: case kKindNull:
            JS_ThrowTypeError("NoMessage");
            return false;
        default:
            Error_Fatal("unhandled type for F_JS_ToObject");
            // Still throws after the fatal report, so that the caller sees an ordinary failure if
            // the report returns.
            JS_ThrowTypeError("NoMessage");
            return false;
    }
    VxObjectBase* source = properties->obj;
    // Works in two passes: the descriptors are first read and converted into this list, and only
    // then applied. A bad descriptor therefore stops the operation before the target object has
    // been changed.
    std::vector<std::pair<std::string, RValue>> list;
    bool ok = true;
    for (const std::string& name : OwnNames(source, kAttrEnumerable)) {
        RValue value, descriptor;
        JS_SetUnset(&value);
        // Reading the entry can run a getter. When that fails the loop ends without a new throw,
        // and the second loop still releases what was collected.
        if (JS_Get(source, &value, name.c_str()) != kJsConverted) {
            ok = false;
            break;
        }
        // An earlier getter may have removed this entry after the names were listed.
        if (value.Kind() == kKindUnset) continue;
        const int r = JS_ToPropertyDescriptor(&descriptor, &value);
        RValue_FreeIfNeeded(&value);
        if (r != 0) {
            JS_ThrowTypeError("NoMessage");
            ok = false;
            break;
        }
        list.emplace_back(name, descriptor);
    }
    // Goes through the whole list even after a failure, because the descriptors still have to be
    // released; "ok" only stops further definitions. Those applied before the failure stay on the
    // object.
    for (auto& [name, descriptor] : list) {
        if (ok && JS_DefineOwnPropertyVia(object, name.c_str(), &descriptor, true) != 1) {
            JS_ThrowTypeError("NoMessage");
            ok = false;
        }
        RValue_FreeIfNeeded(&descriptor);
    }
    return ok;
}

// ---- Object -----------------------------------------------------------------------------------------

void ObjectCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Undefined, null and a missing argument fall through to a new empty object; other values are
    // converted.
    if (argc > 0 && args[0].Kind() != kKindUndefined && args[0].Kind() != kKindNull) {
        RValue out;
        JS_SetUnset(&out);
        // Converts into a local slot, so the old result is released only when there is something
        // to replace it. The plain copy afterwards hands the value over, which is why "out" is not
        // released.
        if (JS_ToObjectForCall(&out, AsObject(self), AsObject(other), argc, &args[0]) == kJsCannotConvert) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
        RValue_FreeIfNeeded(result);
        *result = out;
        return;
    }
    ReturnObject(result, JS_NewPlainObject());
}

void ObjectConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    const uint32_t k = argc > 0 ? args[0].Kind() : kKindUndefined;
    // Primitives get a wrapper object. An existing object is returned as it is, so new Object(o)
    // gives o itself, and whatever remains gives a new plain object.
    if (k == kKindNumber || k == kKindString || k == kKindInt32 || k == kKindInt64 || k == kKindBool) {
        RValue out;
        JS_SetUnset(&out);
        if (F_JS_ToObject(&out, &args[0]) != kJsConverted) return JS_ThrowTypeError("Could not convert argument to new Object");
        RValue_FreeIfNeeded(result);
        *result = out;
        return;
    }
    if (k == kKindObject && args[0].obj) return ReturnObject(result, args[0].obj);
    ReturnObject(result, JS_NewPlainObject());
}

void GetPrototypeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue_FreeIfNeeded(result);
    if (o->prototype) {
        JS_SetObject(result, o->prototype);
    } else {
        // An object without a prototype, such as one made by Object.create(null), answers with a
        // null value whose payload and flags are cleared by hand.
        result->v64 = 0;
        result->flags = 0;
        result->kind = kKindNull;
    }
}

void GetOwnPropertyDescriptor(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined, name, own;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(&name);
    // A missing name is converted like undefined, so the lookup then uses the text "undefined".
    const int r = JS_ToString(&name, argc > 1 ? &args[1] : &undefined);
    // The conversion has raised its own exception, which must stay; only a plain failure to
    // convert gets the TypeError on the next line.
    if (r == kJsExceptionRaised) return;
    if (r != kJsConverted) return JS_ThrowTypeError("Could not convert property name to a string");
    JS_GetOwnProperty(o, &own, RValue_StringText(&name) ? RValue_StringText(&name) : "");
    RValue_FreeIfNeeded(&name);
    RValue_FreeIfNeeded(result);
    JS_FromPropertyDescriptor(result, &own);
}

void GetOwnPropertyNames(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Mask 0 lists the own names whether or not they are enumerable; Keys differs only in passing
    // kAttrEnumerable.
    if (VxObjectBase* o = ObjectArgument(argc, args)) ReturnNames(result, OwnNames(o, 0));
}

void Keys(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (VxObjectBase* o = ObjectArgument(argc, args)) ReturnNames(result, OwnNames(o, kAttrEnumerable));
}

void Create(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Null is accepted next to objects, since it asks for an object with no prototype at all.
    if (argc < 1 || !(JS_IsObjectValue(&args[0]) || args[0].Kind() == kKindNull)) return JS_ThrowTypeError("NoMessage");
    VxObjectBase* object = JS_NewPlainObject();
    object->prototype = args[0].Kind() == kKindNull ? nullptr : args[0].obj;
    // The result holds the object before the properties are added, so a throw in DefineProperties
    // leaves it there with the exception pending.
    ReturnObject(result, object);
    if (argc > 1) DefineProperties(object, &args[1]);
}

void DefineProperty(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined, name, descriptor;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(&name);
    const int r = JS_ToString(&name, argc > 1 ? &args[1] : &undefined);
    if (r == kJsExceptionRaised) return;
    // The descriptor is converted only once the name has succeeded. With fewer than three
    // arguments undefined is passed on as the descriptor, and the conversion decides whether that
    // is acceptable.
    if (r != kJsConverted || JS_ToPropertyDescriptor(&descriptor, argc > 2 ? &args[2] : &undefined) != 0) {
        RValue_FreeIfNeeded(&name);
        return JS_ThrowTypeError("NoMessage");
    }
    const int done = JS_DefineOwnPropertyVia(o, RValue_StringText(&name) ? RValue_StringText(&name) : "", &descriptor, true);
    // Name and descriptor are released before the outcome is tested, so the failing path needs no
    // cleanup of its own.
    RValue_FreeIfNeeded(&name);
    RValue_FreeIfNeeded(&descriptor);
    if (done != 1) return JS_ThrowTypeError("NoMessage");
    ReturnObject(result, o);
}

void DefinePropertiesBuiltin(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // A missing second argument becomes undefined, which DefineProperties answers with a
    // TypeError. The result is only written on success.
    if (DefineProperties(o, argc > 1 ? &args[1] : &undefined)) ReturnObject(result, o);
}

void Seal(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    // The attributes are changed before the object stops being extensible; if a property refuses,
    // the function returns here and the object stays extensible.
    if (!o || !RedefineAll(o, kFlagConfigurable)) return;
    o->flags &= ~kObjectFlagExtensible;
    ReturnObject(result, o);
}

void Freeze(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    // Same steps as Seal, but data properties also lose writable. Only the object's own properties
    // are touched, so an object held in one of them can still be changed.
    if (!o || !RedefineAll(o, kFlagConfigurable | kFlagWritable)) return;
    o->flags &= ~kObjectFlagExtensible;
    ReturnObject(result, o);
}

void PreventExtensions(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // Existing properties keep their attributes; only the object's extensible flag is cleared,
    // which is the last step of Seal and Freeze as well.
    o->flags &= ~kObjectFlagExtensible;
    ReturnObject(result, o);
}

// Sealed (frozen also checks writable data properties) counting enumerable properties only.
bool IsFixed(VxObjectBase* o, bool frozen) {
    for (const std::string& name : OwnNames(o, kAttrEnumerable)) {
        RValue v;
        JS_GetOwnProperty(o, &v, name.c_str());
        // One configurable property settles the answer for both questions, since a frozen object
        // is also a sealed one.
        if (v.flags & kFlagConfigurable) return false;
        if (frozen && !JS_IsAccessorPair(&v) && (v.flags & kFlagWritable)) return false;
    }
    // An object with nothing to check in the loop is decided here alone, so an empty object counts
    // as sealed and frozen once it is no longer extensible.
    return !o->IsExtensible();
}

void IsSealed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (VxObjectBase* o = ObjectArgument(argc, args)) ReturnBool(result, IsFixed(o, false));
}
void IsFrozen(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (VxObjectBase* o = ObjectArgument(argc, args)) ReturnBool(result, IsFixed(o, true));
}
void IsExtensible(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (VxObjectBase* o = ObjectArgument(argc, args)) ReturnBool(result, o->IsExtensible());
}

// ---- Object.prototype --------------------------------------------------------------------------------

void ObjectToString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = AsObject(self);
    // Uses the class name, so a Number wrapper gives "[object Number]"; without an object or a
    // class name the text is "[object Object]". The string is complete before the result slot is
    // released.
    const std::string text = std::string("[object ") + (o && o->className ? o->className : "Object") + "]";
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}

void ObjectToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = AsObject(self);
    RValue method;
    JS_GetPropertyOf(o, &method, "toString");
    // The looked-up toString may be script-defined and may have been replaced by something that
    // cannot be called, so it is checked before the cast below relies on it.
    if (!JS_IsObjectValue(&method) || method.obj->objectKind != kObjectKindFunction) return JS_ThrowTypeError("NoMessage");
    RValue_FreeIfNeeded(result);
    // Gives the result a defined value before the call, in case the function returns nothing.
    RValue_SetUndefined(result);
    JS_CallFunction(o, result, static_cast<CScriptRef*>(method.obj), 0, nullptr);
}

void ObjectValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*) { ReturnObject(result, AsObject(self)); }

// The argument's text; false after a throw or failure.
bool NameArgument(int argc, RValue* args, std::string* name) {
    RValue undefined, text;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(&text);
    // Without an argument the text of undefined is used, so the property asked about is then
    // called "undefined".
    if (JS_ToString(&text, argc > 0 ? &args[0] : &undefined) != kJsConverted) return false;
    *name = RValue_StringText(&text) ? RValue_StringText(&text) : "";
    RValue_FreeIfNeeded(&text);
    return true;
}

void HasOwnProperty(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::string name;
    if (!NameArgument(argc, args, &name)) return;
    RValue own;
    // Looks at the object itself and not along its prototype chain, so inherited properties answer
    // false.
    JS_GetOwnProperty(AsObject(self), &own, name.c_str());
    ReturnBool(result, own.Kind() != kKindUnset);
}

void IsPrototypeOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    bool found = false;
    if (argc > 0 && JS_IsObjectValue(&args[0])) {
        // Starts at the argument's prototype, not at the argument, so an object is not reported as
        // its own prototype. The walk ends at the first match or at an object without a prototype.
        for (VxObjectBase* o = args[0].obj->prototype; o && !found; o = o->prototype) found = o == AsObject(self);
    }
    ReturnBool(result, found);
}

void PropertyIsEnumerable(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::string name;
    if (!NameArgument(argc, args, &name)) return;
    RValue own;
    JS_GetOwnProperty(AsObject(self), &own, name.c_str());
    RValue_FreeIfNeeded(result);
    // The absent test comes first because the flags of a property that was not found say nothing;
    // such a property gives 0.
    RValue_SetReal(result, !JS_IsAbsent(&own) && (own.flags & kFlagEnumerable) ? 1.0 : 0.0);
}

// ---- Function and Function.prototype -----------------------------------------------------------------

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}
void ConstructNothing(RValue*, CScriptRef*, VxObjectBase*, int, RValue*) {}

// Function.prototype is itself a function: calling it accepts any arguments, ignores them and
// gives undefined.
void FunctionPrototypeRoutine(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
}

void FunctionToString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = AsObject(self);
    if (!JS_HasClass(o, "Function") || o->objectKind != kObjectKindFunction) return JS_ThrowTypeError("NoMessage");
    const auto* f = static_cast<const CScriptRef*>(o);
    char text[256];
    // Script functions show their name with an empty parameter list and body. Native ones have no
    // script, so the address of the routine stands in for the name. Names too long for the buffer
    // are cut off by snprintf.
    if (f->script) {
        std::snprintf(text, sizeof text, "function %s() {}", f->script->name ? f->script->name : "");
    } else {
        std::snprintf(text, sizeof text, "function %p() {}", reinterpret_cast<void*>(f->routine));
    }
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text);
}

// "this" for apply, call and bind: an object as it is, a primitive wrapped, else the global object.
VxObjectBase* ThisArgument(int argc, RValue* args, RValue* holder) {
    // The holder belongs to the caller because a wrapper made here has to outlast this function;
    // it stays unset when no primitive is converted.
    JS_SetUnset(holder);
    if (argc < 1) return GlobalScriptObject;
    if (JS_IsObjectValue(&args[0])) return args[0].obj;
    const uint32_t k = args[0].Kind();
    const bool primitive = k == kKindNumber || k == kKindString || k == kKindInt32 || k == kKindInt64 || k == kKindBool ||
                           k == kKindUndefined || k == kKindNull;
    // Numbers, strings and bools are wrapped so that the called function gets an object as "this".
    // Undefined, null and a failed conversion end at the global object below.
    if (primitive && k != kKindUndefined && k != kKindNull && F_JS_ToObject(holder, &args[0]) == kJsConverted) return holder->obj;
    return GlobalScriptObject;
}

CScriptRef* FunctionThis(CInstance* self, const char* message) {
    VxObjectBase* o = AsObject(self);
    // Tests the object kind and not the class name: Function.prototype has the class name
    // "[[Function]]" and would fail a test for "Function". The cast below is valid only after this
    // test.
    if (!o || o->objectKind != kObjectKindFunction) {
        JS_ThrowTypeError(message);
        return nullptr;
    }
    return static_cast<CScriptRef*>(o);
}

void Apply(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* f = FunctionThis(self, "Using Function.prototype.apply on a non-callable object");
    if (!f) return;
    RValue holder;
    VxObjectBase* thisObject = ThisArgument(argc, args, &holder);
    std::vector<RValue> list;
    if (argc > 1 && JS_IsObjectValue(&args[1])) {
        RValue length;
        JS_SetUnset(&length);
        JS_Get(args[1].obj, &length, "length");
        // A length that is not of kind number, or is not above 0, gives an empty argument list; a
        // fraction is cut off, so 2.9 gives 2.
        const int n = length.Kind() == kKindNumber && length.real > 0 ? int(length.real) : 0;
        RValue_FreeIfNeeded(&length);
        list.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // Elements are read by property name, "0", "1" and so on, so any object with a length
            // works, not just arrays. The buffer holds the longest int, which has 10 digits here.
            char name[16];
            std::snprintf(name, sizeof name, "%d", i);
            JS_SetUnset(&list[size_t(i)]);
            JS_Get(args[1].obj, &list[size_t(i)], name);
        }
    } else if (argc > 1 && args[1].Kind() != kKindNull && args[1].Kind() != kKindUndefined) {
        // Null and undefined are allowed as "no arguments"; other non-objects are refused before
        // the function is called.
        return JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    }
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
    JS_CallFunction(thisObject, result, f, int(list.size()), list.empty() ? nullptr : list.data());
    // The list owns the values read from the array, so they are released once the call is over.
    for (RValue& v : list) RValue_FreeIfNeeded(&v);
}

void Call(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* f = FunctionThis(self, "Using Function.prototype.call on a non-callable object");
    if (!f) return;
    RValue holder;
    VxObjectBase* thisObject = ThisArgument(argc, args, &holder);
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
    // The first argument is "this" and is not passed on: f.call(o, 1, 2) arrives with argc 3 and
    // calls f with 2 arguments starting at args[1].
    JS_CallFunction(thisObject, result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

void ThrowNoMessage(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("NoMessage"); }

void Bind(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* f = FunctionThis(self, "Using Function.prototype.bind on a non-callable object");
    if (!f) return;
    // Binding makes a second function object with the target's code, hooks and captured scope,
    // then adds the bound "this" and arguments. The target itself is not wrapped or called, so
    // later changes to its fields do not reach the bound function.
    CScriptRef* b = JS_NewFunctionObject();
    b->prototype = f->prototype;
    b->className = f->className;
    b->getOwnProperty = f->getOwnProperty;
    b->deleteProperty = f->deleteProperty;
    b->defineOwnProperty = f->defineOwnProperty;
    b->hasInstance = f->hasInstance;
    b->construct = f->construct;
    b->script = f->script;
    b->routine = f->routine;
    b->code = f->code;
    b->capturedScope.CopyFrom(f->capturedScope);
    // Properties are copied before "caller", "arguments" and "length" are set below; in the other
    // order the target's values could overwrite those of the bound function.
    b->CopyPropertiesFrom(*f);
    for (const char* name : {"caller", "arguments"}) {
        RValue pair;
        // Reading and writing both go to ThrowNoMessage, so script that touches "caller" or
        // "arguments" on a bound function gets a TypeError.
        JS_SetObject(&pair, JS_CreateNativeAccessor(ThrowNoMessage, ThrowNoMessage));
        b->AddValueProperty(name, &pair, kAttrNone);
    }
    if (RValue* length = b->FindProperty("length"); length && length->Kind() == kKindNumber) {
        // Takes the bound arguments off the length; the + 1 makes up for "this", which argc also
        // counts. A function of length 5 bound with "this" and two values has argc 3 and gets 5 +
        // 1 - 3 = 3. Binding more values than the length would go negative, so the next line stops
        // at 0.
        const int n = int(int32_t(length->real)) + 1 - argc;
        length->real = n > 0 ? n : 0;
    }
    RValue holder;
    VxObjectBase* thisObject = ThisArgument(argc, args, &holder);
    // Settled at bind time by the same rules as for apply and call, so binding without an object
    // stores the global object.
    JS_SetObject(&b->boundSelf, thisObject);
    RValue bound;
    // The values after "this" are kept in an array under an internal name. The array is stored
    // even when it is empty, so the property exists on each function made here.
    JS_SetObject(&bound, JS_NewArrayObject(argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr));
    b->AddValueProperty("[[BoundArgs]]", &bound, kAttrNone);
    ReturnObject(result, b);
}

}  // namespace

// ---- Building the prototypes --------------------------------------------------------------------------

void JS_InitFunctionPrototype() {
    CScriptRef* prototype = JS_NewFunctionObject();
    prototype->className = "[[Function]]";
    JS_SetPlainHooks(prototype);
    prototype->routine = FunctionPrototypeRoutine;
    prototype->AddRealProperty("length", 0.0, kAttrNone);
    // Published before the first AddMethod, because the methods are native functions created while
    // this prototype is being filled.
    JS_FunctionPrototype = prototype;
    AddMethod(prototype, "toString", FunctionToString, 0);
    AddMethod(prototype, "apply", Apply, 1);
    AddMethod(prototype, "call", Call, 1);
    AddMethod(prototype, "bind", Bind, 1);

    CScriptRef* function = JS_NewFunctionObject();
    function->prototype = prototype;
    function->className = "Function";
    JS_SetPlainHooks(function);
    function->hasInstance = JS_HasInstance;
    function->routine = Nothing;
    function->construct = ConstructNothing;
    function->AddRealProperty("length", 0.0, kAttrNone);
    // Prototype and constructor refer to each other: the constructor holds the prototype in its
    // prototype slot, and the prototype names the constructor in its "constructor" property.
    JS_SetObject(function->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
    prototype->AddObjectProperty("constructor", function, kAttrNone);
    // Without a global object the prototype is still complete, but script has no global name for
    // the constructor.
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("Function", function, kAttrNone);
}

void JS_InitObjectPrototype() {
    // Starts from a bare object and not a plain one, since this object becomes JS_ObjectPrototype
    // itself.
    VxObjectBase* prototype = JS_NewBareObject();
    prototype->className = "[[Object]]";
    JS_SetPlainHooks(prototype);
    JS_ObjectPrototype = prototype;
    // JS_InitFunctionPrototype leaves its prototype without a parent. Linking it here lets
    // functions find the methods of Object.prototype too, and works only when that function has
    // run first.
    if (JS_FunctionPrototype) JS_FunctionPrototype->prototype = prototype;

    CScriptRef* object = JS_CreateNativeFunction(ObjectCall, 1, false);
    // Calling Object and using it with new take separate routines; both turn a missing, undefined
    // or null argument into a new object.
    object->construct = ObjectConstruct;
    JS_SetObject(object->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
    prototype->AddObjectProperty("constructor", object, kAttrHidden);
    AddMethod(prototype, "toString", ObjectToString, 0);
    AddMethod(prototype, "toLocaleString", ObjectToLocaleString, 0);
    AddMethod(prototype, "valueOf", ObjectValueOf, 0);
    AddMethod(prototype, "hasOwnProperty", HasOwnProperty, 0);
    AddMethod(prototype, "isPrototypeOf", IsPrototypeOf, 0);
    AddMethod(prototype, "propertyIsEnumerable", PropertyIsEnumerable, 0);

    struct Static {
        const char* name;
        BuiltinRoutine routine;
        int length;
    };
    // The numbers are only what script sees as "length"; they do not enforce an argument count, so
    // the routines check argc themselves.
    const Static statics[] = {
        {"getPrototypeOf", GetPrototypeOf, 1},
        {"getOwnPropertyDescriptor", GetOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", GetOwnPropertyNames, 1},
        {"keys", Keys, 1},
        {"create", Create, 2},
        {"defineProperty", DefineProperty, 3},
        {"defineProperties", DefinePropertiesBuiltin, 2},
        {"seal", Seal, 1},
        {"freeze", Freeze, 1},
        {"preventExtensions", PreventExtensions, 1},
        {"isSealed", IsSealed, 1},
        {"isFrozen", IsFrozen, 1},
        {"isExtensible", IsExtensible, 1},
    };
    // These go on the constructor and not on the prototype, so script reaches them as Object.keys
    // and the like, and ordinary objects do not inherit them.
    for (const Static& s : statics) AddMethod(object, s.name, s.routine, s.length);
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("Object", object, kAttrNone);
}
