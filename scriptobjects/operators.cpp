// scriptobjects/operators.cpp: comparisons and the support built-ins behind typeof, new, delete, instanceof, literals and for-in.
#include "scriptobjects/operators.h"

#include <cmath>
#include <cstring>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/script.h"
#include "core/current_object_stack.h"
#include "core/error_report.h"
#include "core/shared_array.h"
#include "core/value_convert.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "world/instance.h"

namespace {

// Implements strict, abstract and relational comparison, and the built-in routines that scripts
// reach through the name table at the end. Abstract equality converts one side at a time and calls
// itself until strict equality can decide. It and the relational comparison write their answer to
// out and return a status, so a caller must see kJsConverted before trusting the answer. The
// for-in routines share one heap-allocated iterator, which is created by the first, advanced by
// the second and deleted by the third.
bool IsNumeric(uint32_t k) { return k == kKindNumber || k == kKindInt32 || k == kKindInt64 || k == kKindBool; }
const char* TextOf(const RValue* v) {
    const char* t = RValue_StringText(v);
    return t ? t : "";
}

// One UTF-8 code point (up to four bytes).
uint32_t DecodePoint(const unsigned char*& p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    // Stops early at a byte that is not a continuation byte, so a cut-off sequence leaves the
    // following character for the next call. For the bytes C3 A9, c starts as 0x03 and becomes
    // (0x03 << 6) | 0x29 = 0xE9.
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    return c;
}

// Converts one side of == to a number or primitive and compares again.
int CompareConverted(RValue* out, const RValue* x, const RValue* y, bool convertLeft, bool toPrimitive, const char* message) {
    RValue converted;
    JS_SetUnset(&converted);
    const RValue* side = convertLeft ? x : y;
    const int r = toPrimitive ? F_JS_ToPrimitive(&converted, side, kHintNumber) : JS_ToNumber(&converted, side);
    if (r != kJsConverted) {
        RValue_FreeIfNeeded(&converted);
        // Only kJsCannotConvert raises an error here, and it is reported upward as
        // kJsExceptionRaised. Other failure codes go back unchanged, with no second error raised.
        if (r == kJsCannotConvert) JS_ThrowTypeError(message);
        return r == kJsCannotConvert ? kJsExceptionRaised : r;
    }
    // Operands keep their sides, so that if the nested comparison fails too, its message names the
    // correct one.
    const int result = convertLeft ? JS_AbstractEquals(out, &converted, y) : JS_AbstractEquals(out, x, &converted);
    RValue_FreeIfNeeded(&converted);
    return result;
}

}  // namespace

bool JS_StrictEquals(const RValue* a, const RValue* b) {
    const uint32_t ka = a->Kind(), kb = b->Kind();
    if (IsNumeric(ka) && IsNumeric(kb)) {
        const double x = JS_NumberValue(a), y = JS_NumberValue(b);
        return !std::isnan(x) && !std::isnan(y) && x == y;
    }
    // A game instance against a number is its id, so that a switch over what a creator gave finds its case.
    if (int32_t id; IsNumeric(kb) && Value_InstanceId(a, &id)) return JS_NumberValue(b) == id;
    // The same rule with the sides swapped, so the result does not depend on operand order.
    if (int32_t id; IsNumeric(ka) && Value_InstanceId(b, &id)) return JS_NumberValue(a) == id;
    // Must come after the numeric and instance rules, which accept operands of different kinds
    // that this test would reject.
    if (ka != kb) return false;
    switch (ka) {
        case kKindUndefined: case kKindNull: return true;
        // TextOf turns missing text into "", so a string value without text equals an empty
        // string.
        case kKindString: return std::strcmp(TextOf(a), TextOf(b)) == 0;
        // Identity decides, not contents: two separate objects with the same properties are
        // unequal unless Instance_ComparedObject maps them to the same one.
        case kKindObject: return Instance_ComparedObject(a->obj) == Instance_ComparedObject(b->obj);
        // Kinds without a rule of their own, unset among them, compare unequal.
        default: return false;
    }
}

// Each step replaces a bool or string by a number, or an object by a primitive, and then starts
// over. For example, true == "1" becomes 1 == "1", then 1 == 1, and writes 1.0.
int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y) {
    const uint32_t kx = x->Kind(), ky = y->Kind();
    if (kx == ky || (JS_IsNumberKind(kx) && JS_IsNumberKind(ky))) {
        RValue_SetReal(out, JS_StrictEquals(x, y) ? 1.0 : 0.0);
        return kJsConverted;
    }
    if (JS_IsNumberKind(kx) && ky == kKindString)
        return CompareConverted(out, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    if (kx == kKindString && JS_IsNumberKind(ky))
        return CompareConverted(out, x, y, true, false, "Failed to convert left-hand-side of == to a number.");
    if ((kx == kKindUndefined && ky == kKindNull) || (kx == kKindNull && ky == kKindUndefined)) {
        RValue_SetReal(out, 1.0);
        return kJsConverted;
    }
    if (kx == kKindBool) return CompareConverted(out, x, y, true, false, "Failed to convert left-hand-side of == to a number.");
    if (ky == kKindBool) return CompareConverted(out, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    // Bools were converted above, so true against an object arrives here as the number 1 against
    // that object.
    if ((JS_IsNumberKind(kx) || kx == kKindString) && ky == kKindObject)
        return CompareConverted(out, x, y, false, true, "Failed to convert right-hand-side of == to a primitive.");
    if (kx == kKindObject && (JS_IsNumberKind(ky) || ky == kKindString))
        return CompareConverted(out, x, y, true, true, "Failed to convert left-hand-side of == to a primitive.");
    // Null and undefined are not converted, so against a number, string or object they end here as
    // unequal. For example, null == false gets here as null == 0.
    RValue_SetReal(out, 0.0);
    return kJsConverted;
}

// Answers whether x is less than y: 1 or 0, or undefined when either side is NaN. Converting an
// object can run script code, so the order is observable. With leftFirst false, a caller that
// answers a > b as b < a still has a converted first.
int JS_RelationalCompare(RValue* out, const RValue* x, const RValue* y, bool leftFirst) {
    RValue_SetReal(out, 0.0);
    RValue px, py;
    JS_SetUnset(&px);
    JS_SetUnset(&py);
    int r;
    if (leftFirst) {
        r = F_JS_ToPrimitive(&px, x, kHintNumber);
        if (r == kJsConverted) r = F_JS_ToPrimitive(&py, y, kHintNumber);
    } else {
        r = F_JS_ToPrimitive(&py, y, kHintNumber);
        if (r == kJsConverted) r = F_JS_ToPrimitive(&px, x, kHintNumber);
    }
    // Either side may have failed, and the one converted first may already own a value, so both
    // are released.
    if (r != kJsConverted) {
        RValue_FreeIfNeeded(&px);
        RValue_FreeIfNeeded(&py);
        if (r == kJsCannotConvert) JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return r;
    }
    bool less = false;
    // Text order applies only when both sides are strings: "10" is less than "9", while 10 against
    // "9" is compared as numbers and is not.
    if (px.Kind() == kKindString && py.Kind() == kKindString) {
        const auto* a = reinterpret_cast<const unsigned char*>(TextOf(&px));
        const auto* b = reinterpret_cast<const unsigned char*>(TextOf(&py));
        const size_t la = std::strlen(reinterpret_cast<const char*>(a)), lb = std::strlen(reinterpret_cast<const char*>(b));
        // When b is a prefix of a, or equal to it, a is not less: "abc" against "ab" gives 0. The
        // next branch is the reverse case, where "ab" sorts before "abc".
        if (lb <= la && std::memcmp(a, b, lb) == 0) {
            less = false;
        } else if (la < lb && std::memcmp(a, b, la) == 0) {
            less = true;
        } else {
            for (;;) {
                const uint32_t ca = DecodePoint(a), cb = DecodePoint(b);
                if (ca != cb) {
                    // The first differing code point decides, so "é" (0xE9) sorts after "z"
                    // (0x7A).
                    less = ca < cb;
                    break;
                }
            }
        }
    } else {
        RValue nx, ny;
        JS_SetUnset(&nx);
        JS_SetUnset(&ny);
        JS_ToNumber(&nx, &px);
        JS_ToNumber(&ny, &py);
        // The conversion statuses above are not examined. A side that did not come back as
        // kKindNumber counts as NaN, which makes the whole answer undefined.
        const double a = nx.Kind() == kKindNumber ? nx.real : JS_NaN();
        const double b = ny.Kind() == kKindNumber ? ny.real : JS_NaN();
        if (std::isnan(a) || std::isnan(b)) {
            // Undefined keeps "unordered" apart from "not less". A caller that derives a <= b by
            // negating b < a would otherwise get true for NaN.
            RValue_SetUndefined(out);
            RValue_FreeIfNeeded(&px);
            RValue_FreeIfNeeded(&py);
            return kJsConverted;
        }
        less = a < b;
    }
    RValue_FreeIfNeeded(&px);
    RValue_FreeIfNeeded(&py);
    RValue_SetReal(out, less ? 1.0 : 0.0);
    return kJsConverted;
}

// ---- Support built-ins -----------------------------------------------------------------------------

namespace {

// The pointer is relabelled without adjustment, so this relies on an instance and its object base
// sharing one address.
VxObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<VxObjectBase*>(instance); }

void F_TypeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = "undefined";
    if (argc > 0) {
        switch (args[0].Kind()) {
            case kKindNumber: case kKindInt32: case kKindInt64: name = "number"; break;
            case kKindString: name = "string"; break;
            case kKindUndefined: case kKindUnset: name = "undefined"; break;
            case kKindObject:
                // The object kind alone tells functions apart; an object value with a null pointer
                // still reads as "object".
                name = args[0].obj && args[0].obj->objectKind == kObjectKindFunction ? "function" : "object";
                break;
            case kKindNull: name = "object"; break;
            case kKindBool: name = "boolean"; break;
            default: name = "[[unknown]]"; break;
        }
    }
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, name);
}

void F_New(RValue* result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc >= 1 && args[0].Kind() == kKindObject && args[0].obj) {
        VxObjectBase* f = args[0].obj;
        if (f->objectKind != kObjectKindFunction) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        auto* function = static_cast<CScriptRef*>(f);
        if (!function->construct) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        CurrentObjectGuard guard(function);
        // The function itself is dropped from the argument list: new F(1, 2) arrives with argc 3
        // and passes on 2 arguments starting at args + 1. Storing the result is left to the
        // construct routine.
        function->construct(result, function, AsObject(other), argc - 1, args + 1);
        return;
    }
    // An unset value gives a ReferenceError; no argument, a null object pointer or any other kind
    // gives a TypeError.
    if (argc >= 1 && args[0].Kind() == kKindUnset) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    } else {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
    }
}

void F_Delete(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) RValue_AssignUndefined(&args[0]);
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
}

void F_InstanceOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue unset;
    JS_SetUnset(&unset);
    // The right-hand side of instanceof comes first and the left-hand side second. A missing
    // argument is read as unset and so raises the same ReferenceError.
    const RValue* f = argc > 0 ? &args[0] : &unset;
    const RValue* v = argc > 1 ? &args[1] : &unset;
    if (v->Kind() == kKindUnset) return JS_ThrowReferenceError("lhs of instanceof does not exist");
    if (f->Kind() == kKindUnset) return JS_ThrowReferenceError("rhs of instanceof does not exist");
    RValue_FreeIfNeeded(result);
    // False is stored before the remaining checks, so it is already in place when a null object
    // pointer returns early below.
    JS_SetBool(result, false);
    if (f->Kind() != kKindObject) return JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
    if (!f->obj) return;
    if (f->obj->objectKind != kObjectKindFunction)
        return JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
    auto* function = static_cast<CScriptRef*>(f->obj);
    if (!function->hasInstance) return JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    const int r = function->hasInstance(function, v);
    // The hook answers 1 for an instance and 2 for a left-hand side that is not an object; other
    // answers count as false.
    if (r == 2) return JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    JS_SetBool(result, r == 1);
}

void F_This(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, AsObject(self));
}
void F_Other(RValue* result, CInstance*, CInstance* other, int, RValue*) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, AsObject(other));
}
void F_Null(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    result->v64 = 0;
    result->flags = 0;
    result->kind = kKindNull;
}
void F_GlobalScope(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, GlobalScriptObject);
}

void F_NewQuillArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_FreeIfNeeded(result);
    result->flags = 0;
    result->kind = kKindArray;
    result->arr = SharedArray_Create(result, argc);
    // Runs from the last element down, so the first write already covers the highest index: three
    // arguments are stored at 2, 1, 0.
    for (int i = argc - 1; i >= 0; --i) RValue_SetIndexed(result, &args[i], i);
}

// Arguments alternate between name and value. A pair whose name has no text is skipped, and a last
// name without a value gets undefined.
void F_NewObject(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* object = JS_NewPlainObject();
    CurrentObjectGuard guard(object);
    for (int i = 0; i < argc; i += 2) {
        const char* name = RValue_StringText(&args[i]);
        if (!name) continue;
        RValue value;
        if (i + 1 < argc) {
            value = args[i + 1];
        } else {
            RValue_SetUndefined(&value);
        }
        RValue* slot = object->FindOrAddSlot(name);
        if (!slot) continue;
        RValue copy;
        copy.CopyFrom(value);
        // The slot may already hold a value when a name repeats, so that value is released first.
        // The later pair wins: a: 1 followed by a: 2 leaves 2.
        RValue_FreeIfNeeded(slot);
        *slot = copy;
        // The slot now owns what copy held, which is why copy is not released afterwards.
        RValue_NoteMovedOne(slot, &copy);
        // Must follow the assignment above, which also overwrites the slot's flags with those of
        // the copied value.
        slot->flags = kAttrAll;
    }
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, object);
}

void F_NewProperty(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    VxObjectBase* pair = JS_NewAccessorPair();
    for (int s = 0; s < 2; ++s) {
        // Arguments and slots run crosswise: slot 0 takes argument 1, and slot 1 takes argument 0,
        // the setter. With a single argument only the setter is filled.
        const RValue* from = 1 - s < argc ? &args[1 - s] : nullptr;  // argument 1 is the getter
        RValue* to = pair->GetSlot(s);
        // Anything but an object leaves the slot unset, so a pair can have just a getter or just a
        // setter.
        if (from && JS_IsObjectValue(from)) {
            to->obj = from->obj;
            to->flags = 0;
            to->kind = kKindAccessor;
        }
    }
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, pair);
}

void F_ForInIterator(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
    if (argc < 1) return;
    const uint32_t k = args[0].Kind();
    // The result stays undefined when there is nothing to walk. F_ForInDelete accepts that, but
    // F_ForInNext reports it as fatal, so the loop has to test for it before its first step.
    if (k == kKindUndefined || k == kKindNull || k == kKindUnset) return;
    RValue object;
    JS_SetUnset(&object);
    if (F_JS_ToObject(&object, &args[0]) != kJsConverted) return JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
    // The iterator lives until F_ForInDelete deletes it, so a loop that is left early must still
    // make that call.
    result->ptr = new PropertyIterator(object.obj, kAttrEnumerable, true);
    result->flags = 0;
    result->kind = kKindIterator;
}

constexpr const char* kForInImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

void F_ForInNext(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() != kKindIterator) return Error_Fatal("%s", kForInImbalance);
    RValue_FreeIfNeeded(result);
    // Undefined marks the end of the loop.
    if (!static_cast<PropertyIterator*>(args[0].ptr)->Next(result)) RValue_SetUndefined(result);
}

void F_ForInDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() == kKindUndefined) return;
    if (args[0].Kind() != kKindIterator) return Error_Fatal("%s", kForInImbalance);
    delete static_cast<PropertyIterator*>(args[0].ptr);
    // Clearing the pointer makes a repeated delete harmless, since the value keeps its iterator
    // kind and would pass the check above again.
    args[0].ptr = nullptr;
}

void F_ScriptRef(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Widened to 64 bits before the subtraction so that it cannot overflow. An argument of
    // kScriptIdBase + 5 gives index 5, and one below the base gives a negative index and no
    // script.
    const int64_t index = int64_t(Argument_GetInt32(args, 0)) - kScriptIdBase;
    CScript* script = index >= 0 ? Script_At(int32_t(index)) : nullptr;
    if (!script) return;
    CScriptRef* function = JS_CreateScriptFunction(script);
    // The scope is captured on each evaluation, on a function object created just for it, so two
    // evaluations of one script reference can carry different scopes.
    JS_CaptureRunningScope(function);
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, function);
}

struct SupportRow {
    const char* name;
    int argumentCount;
    BuiltinRoutine routine;
};

// The order is binding: a row's position is its id among the registrations.
const SupportRow kSupportFunctions[] = {
    {"$PRINT", 1, F_JS_Print},
    {"$FAIL", 1, F_JS_Fail},
    {"$ERROR", 1, F_JS_Fail},
    {"ERROR", 1, F_JS_Fail},
    {"testFailed", 1, F_JS_Fail},
    {"@@typeof@@", 1, F_TypeOf},
    {"@@new@@", 1, F_New},
    {"@@delete@@", 1, F_Delete},
    {"@@try_hook@@", 2, F_JS_TryHook},
    {"@@try_unhook@@", 0, F_JS_TryUnhook},
    {"@@throw@@", 1, F_JS_Throw},
    {"@@finish_catch@@", 0, F_JS_FinishCatch},
    {"@@finish_finally@@", 0, F_JS_FinishFinally},
    {"@@script_ref@@", 0, F_ScriptRef},
    {"@@instanceof@@", 2, F_InstanceOf},
    {"@@This@@", 0, F_This},
    {"@@Null@@", 0, F_Null},
    {"@@Other@@", 0, F_Other},
    {"@@GlobalScope@@", 0, F_GlobalScope},
    {"@@NewQuillArray@@", 0, F_NewQuillArray},
    {"@@NewArray@@", 0, F_JS_NewArray},
    {"@@NewObject@@", 0, F_NewObject},
    {"@@NewProperty@@", 0, F_NewProperty},
    {"@@ForInIterator@@", 0, F_ForInIterator},
    {"@@ForInIteratorGetNext@@", 0, F_ForInNext},
    {"@@ForInIteratorDelete@@", 0, F_ForInDelete},
};

}  // namespace

// Walks the table from top to bottom, so a row inserted in the middle would shift the id of each
// row after it.
void JS_RegisterSupportFunctions() {
    for (const SupportRow& row : kSupportFunctions) Builtin_Register(row.name, row.routine, row.argumentCount, 1);
}
