// scriptobjects/exceptions.cpp: throwing and unwinding script exceptions, and the Error types.
#include "scriptobjects/exceptions.h"

#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "vm/vm_exec.h"
#include "vm/vm_interpreter.h"

namespace {

// Holds one thrown value with its pending flag and carries that value to a handler in the running
// VM contexts. The throwers build an Error object, JS_Throw copies it into Pending, and
// JS_UnwindException searches the contexts from the innermost outwards, reporting a fatal error
// when none has a handler. The try built-ins push and pop handler records on the current context
// and settle the flag when a catch or finally block ends. JS_InitErrorTypes has to run first for
// errors to get a prototype.
RValue Pending = {{0.0}, 0, kKindUndefined};
// Kept apart from the value because undefined can itself be thrown, so Pending alone cannot tell
// whether an exception is pending.
bool PendingFlag = false;

// The position here is also the index into ErrorPrototypes, kBuilders and kConstructors. "Error"
// has to stay first, because JS_InitErrorTypes makes entry 0 the parent of the others.
constexpr const char* kErrorTypes[] = {"Error",       "EvalError", "RangeError", "ReferenceError",
                                       "SyntaxError", "TypeError", "URIError"};
constexpr int kErrorTypeCount = 7;
VxObjectBase* ErrorPrototypes[kErrorTypeCount] = {};

int TypeIndex(const char* name) {
    for (int i = 0; i < kErrorTypeCount; ++i) {
        if (std::strcmp(kErrorTypes[i], name) == 0) return i;
    }
    return -1;
}

std::string CallStackText() {
    std::string text;
    // The lambda captures nothing; the string it appends to travels through the user pointer.
    VM_DescribeCallStack([](const char* line, void* user) { static_cast<std::string*>(user)->append(line).append("\n"); },
                         &text);
    return text;
}

void ThrowError(const char* typeName, const char* message) {
    RValue argument, error;
    RValue_InitString(&argument, message);
    RValue_SetUndefined(&error);
    // The error is built before it is thrown, so its callstack text describes the calls running at
    // this point.
    JS_CreateErrorObject(typeName, JS_ErrorPrototype(typeName), &error, 1, &argument);
    JS_Throw(&error);
    // JS_Throw keeps its own copy in Pending, so both locals are released here.
    RValue_FreeIfNeeded(&argument);
    RValue_FreeIfNeeded(&error);
}

// The routine signature has no room for a type index, so the index is a template argument and each
// error type gets its own function. The prototype is read at call time, after JS_InitErrorTypes
// has stored it.
template <int Type>
void BuildError(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // JS_CreateErrorObject expects an output that holds nothing, so the old result is released
    // first.
    RValue_FreeIfNeeded(result);
    JS_CreateErrorObject(kErrorTypes[Type], ErrorPrototypes[Type], result, argc, args);
}
template <int Type>
void ConstructError(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    BuildError<Type>(result, nullptr, nullptr, argc, args);
}

void ErrorToString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<VxObjectBase*>(self);
    // Objects from JS_CreateErrorObject have the class "Error", whereas the prototypes themselves
    // are marked "[[Error]]".
    if (!JS_HasClass(object, "Error")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string parts[2];
    const char* names[2] = {"name", "message"};
    for (int i = 0; i < 2; ++i) {
        RValue field, text;
        JS_SetUnset(&field);
        JS_SetUnset(&text);
        // Reading or converting a field can fail; the early return then leaves result as the
        // caller passed it.
        if (JS_Get(object, &field, names[i]) != kJsConverted) return;
        const int r = JS_ToString(&text, &field);
        RValue_FreeIfNeeded(&field);
        if (r != kJsConverted) return;
        if (const char* t = RValue_StringText(&text)) parts[i] = t;
        RValue_FreeIfNeeded(&text);
    }
    // Name "TypeError" and message "bad" give "TypeError: bad"; with an empty message the text is
    // "TypeError", with an empty name it is "bad".
    const std::string text = parts[0].empty() ? parts[1] : parts[1].empty() ? parts[0] : parts[0] + ": " + parts[1];
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}

using Builder = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);
using Constructor = void (*)(RValue*, CScriptRef*, VxObjectBase*, int, RValue*);
constexpr Builder kBuilders[] = {BuildError<0>, BuildError<1>, BuildError<2>, BuildError<3>,
                                 BuildError<4>, BuildError<5>, BuildError<6>};
constexpr Constructor kConstructors[] = {ConstructError<0>, ConstructError<1>, ConstructError<2>, ConstructError<3>,
                                         ConstructError<4>, ConstructError<5>, ConstructError<6>};

}  // namespace

const RValue* JS_PendingException() { return &Pending; }
bool JS_ExceptionPending() { return PendingFlag; }
bool JS_ExceptionUnwinding() { return VM_ExceptionUnwinding; }

void JS_ClearException() {
    RValue_FreeIfNeeded(&Pending);
    RValue_SetUndefined(&Pending);
    PendingFlag = false;
    VM_ExceptionUnwinding = false;
}

void JS_Throw(const RValue* value) {
    RValue copy;
    // The copy is taken before Pending is released, because value may point at Pending itself,
    // whose address JS_PendingException hands out.
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(&Pending);
    // The contents move into Pending, so copy is not released afterwards.
    Pending = copy;
    RValue_NoteMovedOne(&Pending, &copy);
    PendingFlag = true;
    JS_UnwindException();
}

void JS_UnwindException() {
    // The runs leave their calls themselves, where they know their stacks and can release them.
    for (VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
        // Stays set when a handler is found, which makes JS_CallFunction return kJsExceptionRaised
        // to native callers on the way out.
        VM_ExceptionUnwinding = true;
        if (VM_AimAtHandler(ctx, Pending)) {
            // Every run inside the handler's stops and hands the exception outwards.
            for (VMExec* inner = VM_CurrentContext; inner != ctx; inner = inner->outer) inner->leaving = true;
            return;
        }
    }
    // Lowered before the JS_ToString below, since a function called for the text would otherwise
    // be reported as having raised.
    VM_ExceptionUnwinding = false;
    // No handler: every run ends.
    for (VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) ctx->leaving = true;
    RValue text;
    JS_SetUnset(&text);
    if (JS_ToString(&text, &Pending) != kJsConverted) return;
    std::string stack = "NO CALLSTACK";
    // A thrown primitive such as 5 has no callstack property, so the report says "NO CALLSTACK";
    // so does an object whose callstack is not a string.
    if (JS_IsObjectValue(&Pending)) {
        RValue callstack;
        JS_GetPropertyOf(Pending.obj, &callstack, "callstack");
        if (const char* t = callstack.Kind() == kKindString ? RValue_StringText(&callstack) : nullptr) stack = t;
    }
    const char* message = RValue_StringText(&text);
    Error_Fatal("Unable to find a handler for exception %s\n%s\n", message ? message : "", stack.c_str());
    RValue_FreeIfNeeded(&text);
}

void JS_ThrowTypeError(const char* message) { ThrowError("TypeError", message); }
void JS_ThrowSyntaxError(const char* message) { ThrowError("SyntaxError", message); }
void JS_ThrowRangeError(const char* message) { ThrowError("RangeError", message); }
void JS_ThrowReferenceError(const char* message) { ThrowError("ReferenceError", message); }

void JS_CreateErrorObject(const char* typeName, VxObjectBase* prototype, RValue* out, int argc, RValue* args) {
    std::string message;
    if (argc > 0) {
        switch (args[0].Kind()) {
            case kKindString: case kKindNumber: case kKindBool: case kKindObject: case kKindInt32: case kKindInt64:
                if (const char* t = Argument_GetString(args, 0)) message = t;
                break;
            default: {
                RValue text;
                JS_SetUnset(&text);
                // If the conversion fails, the message stays empty and the error object is still
                // made.
                if (JS_ToString(&text, &args[0]) == kJsConverted && RValue_StringText(&text)) message = RValue_StringText(&text);
                RValue_FreeIfNeeded(&text);
            }
        }
    }
    VxObjectBase* error = JS_NewPlainObject();
    error->prototype = prototype;
    // All seven types share this class; the name property and the prototype tell them apart.
    error->className = "Error";
    error->AddStringProperty("message", message.c_str(), kAttrNone);
    error->AddStringProperty("name", typeName, kAttrNone);
    // Taken once, at creation. An error that is stored and thrown later still reports where it was
    // made.
    error->AddStringProperty("callstack", CallStackText().c_str(), kAttrNone);
    VxObjectBase* own = JS_NewBareObject();
    own->prototype = JS_ObjectPrototype;
    own->className = "Object";
    JS_SetPlainHooks(own);
    own->AddObjectProperty("constructor", error, kAttrHidden);
    // This object sits in the error's prototype slot and points back through "constructor"; it is
    // separate from error->prototype, set above.
    JS_SetObject(error->GetSlot(kSlotPrototypeOrGetter), own, kAttrHidden);
    JS_SetObject(out, error);
}

VxObjectBase* JS_ErrorPrototype(const char* typeName) {
    const int i = TypeIndex(typeName);
    return i >= 0 ? ErrorPrototypes[i] : nullptr;
}

void JS_InitErrorTypes() {
    for (int i = 0; i < kErrorTypeCount; ++i) {
        VxObjectBase* prototype = JS_NewBareObject();
        prototype->className = "[[Error]]";
        // Entry 0 is stored on the first pass, so the six later types can inherit from it.
        prototype->prototype = i == 0 ? JS_ObjectPrototype : ErrorPrototypes[0];
        JS_SetPlainHooks(prototype);
        prototype->AddStringProperty("name", kErrorTypes[i], kAttrHidden);
        prototype->AddStringProperty("message", "", kAttrHidden);
        prototype->AddObjectProperty("toString", JS_CreateNativeFunction(ErrorToString, 0, false), kAttrHidden);
        ErrorPrototypes[i] = prototype;

        CScriptRef* constructor = JS_CreateNativeFunction(kBuilders[i], 0, false);
        // The function was created as not constructible, which leaves construct null; this makes
        // new build an error of the right type.
        constructor->construct = kConstructors[i];
        prototype->AddObjectProperty("constructor", constructor, kAttrNone);
        JS_SetObject(constructor->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
        if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty(kErrorTypes[i], constructor, kAttrNone);
    }
}

void JS_ForgetErrorTypes() {
    for (VxObjectBase*& p : ErrorPrototypes) p = nullptr;
}

void JS_Unimplemented(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowReferenceError("unimplemented function"); }

// ---- The try statement's built-ins -------------------------------------------------------------------

namespace {

// Whether the running instruction is the code's own call of the hook: the load checked the
// handlers of those calls alone, and only then is the level above the arguments that call's. A
// call through a function value, or from inside another built-in, records nothing.
bool CalledByItsInstruction(const VMExec* ctx, int argc) {
    // The instruction word and the function number after it take 8 bytes: with a code size of 100,
    // offset 92 passes and 93 does not. The sum is 64-bit so that it cannot overflow.
    if (!ctx->buffer || ctx->current < 0 || int64_t(ctx->current) + 8 > VM_CodeSize(ctx)) return false;
    const uint32_t word = uint32_t(VM_ReadInt32(VM_Code(ctx) + ctx->current));
    if (VM_OpcodeByte(word) != 0xD9 || int(word & 0xFFFF) != argc) return false;
    const BuiltinFunctionRecord* record = Builtin_Record(VM_ReadInt32(VM_Code(ctx) + ctx->current + 4));
    return record && record == CurrentBuiltin && record->routine == F_JS_TryHook;
}

}  // namespace

void F_JS_TryHook(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    VMExec* ctx = VM_CurrentContext;
    if (!ctx || argc < 2 || !CalledByItsInstruction(ctx, argc)) return;
    // The new record goes to the front of the list, so the innermost try comes first. The last
    // field is the stack depth as a distance from the block's end, independent of its address: a
    // top 4000 into a block of 4096 gives 96.
    auto* record = new VMTryRecord{ctx->tryRecords, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                   int32_t(ctx->stackBlock + ctx->stackSize - ctx->builtinStackTop)};
    ctx->tryRecords = record;
}

void F_JS_TryUnhook(RValue*, CInstance*, CInstance*, int, RValue*) {
    VMExec* ctx = VM_CurrentContext;
    // A hook that recorded nothing can leave the list empty, and then there is nothing to remove.
    if (!ctx || !ctx->tryRecords) return;
    VMTryRecord* record = ctx->tryRecords;
    ctx->tryRecords = record->next;
    delete record;
}

void F_JS_Throw(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

// Only the flag is lowered; the value stays in Pending until the next throw or JS_ClearException.
void F_JS_FinishCatch(RValue*, CInstance*, CInstance*, int, RValue*) { PendingFlag = false; }

void F_JS_FinishFinally(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // With nothing pending, the finally block was reached normally and execution simply continues;
    // otherwise the exception resumes its way outwards.
    if (!PendingFlag) return;
    JS_UnwindException();
    RValue_FreeIfNeeded(result);
    result->CopyFrom(Pending);
}

void F_JS_Print(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    RValue text;
    JS_SetUnset(&text);
    if (JS_ToString(&text, &args[0]) != kJsConverted) return;
    OutputConsole->Output("%s\n", RValue_StringText(&text) ? RValue_StringText(&text) : "");
    RValue_FreeIfNeeded(&text);
}

void F_JS_Fail(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    RValue text;
    JS_SetUnset(&text);
    // A missing argument or a failed conversion still ends in a fatal error, with empty text.
    if (argc < 1 || JS_ToString(&text, &args[0]) != kJsConverted) {
        Error_Fatal("%s", "");
        return;
    }
    Error_Fatal("%s", RValue_StringText(&text) ? RValue_StringText(&text) : "");
    RValue_FreeIfNeeded(&text);
}
