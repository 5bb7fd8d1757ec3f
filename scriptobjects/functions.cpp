// scriptobjects/functions.cpp: making and calling function objects.
#include "scriptobjects/functions.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include "core/code.h"
#include "core/current_object_stack.h"
#include "core/error_report.h"
#include "core/script.h"
#include "core/script_object_services.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "vm/vm_exec.h"
#include "vm/vm_interpreter.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

void SetLength(CScriptRef* f, int length) { f->AddRealProperty("length", double(length), kAttrNone); }

CInstance* AsInstance(VxObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// A built-in variable accessor's own function object: no prototype, class or hooks.
CScriptRef* NewAccessorFunction(void* routine, int length) {
    CScriptRef* f = JS_NewFunctionObject();
    f->AddPointerProperty("[[Call_Cpp_Builtin]]", routine, kAttrNone);
    f->hasInstance = JS_HasInstance;
    f->construct = JS_DefaultConstruct;
    SetLength(f, length);
    return f;
}

void PutAccessor(VxObjectBase* pair, int32_t slot, VxObjectBase* function) {
    RValue* v = pair->GetSlot(slot);
    v->obj = function;
    v->flags = 0;
    v->kind = kKindAccessor;
}

// Runs a script function's code in a new "Locals" scope under its captured one, with the arguments
// padded to its "length" and, when its code asks for one, an "Arguments" object.
void RunScript(VxObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args) {
    CCode* code = function->code;
    if (!code) return;
    const int length = JS_FunctionLength(function);
    std::vector<RValue> padded;
    if (length > argc) {
        padded.resize(size_t(length));
        for (int i = 0; i < length; ++i) {
            if (i < argc) {
                padded[size_t(i)] = args[i];
            } else {
                RValue_SetUndefined(&padded[size_t(i)]);
            }
        }
        args = padded.data();
        argc = length;
    }
    VxObjectBase* locals = VM_CreateLocals(code->localCount);
    if (JS_IsObjectValue(&function->capturedScope)) locals->scopeNext = function->capturedScope.obj;
    RValue arguments;
    JS_SetObject(&arguments, nullptr);
    if (code->argumentFlags & kCodeUsesArguments) JS_CreateArgumentsObject(&arguments, function, argc, args, false);
    const ScriptArgumentsData saved = ScriptArguments;
    ScriptArguments = {argc ? args : nullptr, argc};
    VM_ExecuteScoped(code, AsInstance(self), AsInstance(self), result, locals, arguments.obj);
    ScriptArguments = saved;
    if (!(code->argumentFlags & (kCodeUsesArguments | kCodeKeepsLocals))) VM_ReleaseLocals(locals);
}

}  // namespace

int JS_FunctionLength(VxObjectBase* function) {
    const RValue* length = function->FindProperty("length");
    if (!length || length->Kind() != kKindNumber || !(length->real > 0)) return 0;
    // A script may set any number here; calls are padded to it, so it is bounded as an argument
    // count is (16 bits).
    constexpr double kMaxLength = 65535;
    return int(length->real < kMaxLength ? length->real : kMaxLength);
}

CScriptRef* JS_CreateNativeFunction(BuiltinRoutine routine, int length, bool constructible) {
    CScriptRef* f = JS_NewFunctionObject();
    f->prototype = JS_FunctionPrototype;
    f->className = "Function";
    JS_SetPlainHooks(f);
    f->routine = routine;
    f->hasInstance = JS_HasInstance;
    f->construct = constructible ? JS_DefaultConstruct : nullptr;
    SetLength(f, length);
    return f;
}

VxObjectBase* JS_CreateAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    VxObjectBase* pair = JS_NewAccessorPair();
    if (getter) PutAccessor(pair, kSlotPrototypeOrGetter, NewAccessorFunction(reinterpret_cast<void*>(getter), 0));
    if (setter) PutAccessor(pair, kSlotSetterOrStore, NewAccessorFunction(reinterpret_cast<void*>(setter), 1));
    return pair;
}

VxObjectBase* JS_CreateNativeAccessor(BuiltinRoutine getter, BuiltinRoutine setter) {
    VxObjectBase* pair = JS_NewAccessorPair();
    PutAccessor(pair, kSlotPrototypeOrGetter, JS_CreateNativeFunction(getter, 0, false));
    PutAccessor(pair, kSlotSetterOrStore, JS_CreateNativeFunction(setter, 0, false));
    return pair;
}

void JS_CreateArgumentsObject(RValue* out, CScriptRef* function, int argc, const RValue* args, bool noCallee) {
    VxObjectBase* arguments = JS_NewPlainObject();
    CurrentObjectGuard owner(arguments);
    arguments->className = "Arguments";
    arguments->getOwnProperty = JS_ArgumentsGetOwnPropertyHook;
    arguments->AddRealProperty("length", double(argc), kAttrHidden);
    const int count = std::max(function ? JS_FunctionLength(function) : 0, argc);
    VxObjectBase* store = VxObjectBase_Alloc(count, kKindUndefined, false);
    {
        CurrentObjectGuard storeOwner(store);
        for (int i = 0; i < argc; ++i) {
            RValue* element = store->GetSlot(i);
            element->CopyFrom(args[i]);
            element->flags = kAttrAll;
        }
    }
    JS_SetObject(arguments->GetSlot(kSlotSetterOrStore), store);
    if (!noCallee && function) {
        RValue callee;
        JS_SetObject(&callee, function, kAttrHidden);
        JS_DefineOwnPropertyVia(arguments, "callee", &callee, false);
    }
    JS_SetObject(out, arguments);
}

void JS_CaptureRunningScope(CScriptRef* function) {
    VMExec* ctx = VM_CurrentContext;
    if (!ctx || !ctx->locals) return;
    // The scope outlives its call: neither the call nor its caller frees it, the collector does.
    ctx->locals->flags |= kObjectFlagCaptured;
    JS_SetObject(&function->capturedScope, ctx->locals);
}

CScriptRef* JS_CreateScriptFunction(CScript* script) {
    CScriptRef* f = JS_NewFunctionObject();
    f->prototype = JS_FunctionPrototype;
    f->className = "Function";
    JS_SetPlainHooks(f);
    f->hasInstance = JS_HasInstance;
    f->script = script;
    f->code = script ? script->GetCode() : nullptr;
    f->construct = JS_ScriptConstruct;
    SetLength(f, f->code ? f->code->argumentCount : 0);
    VxObjectBase* prototype = JS_NewBareObject();
    prototype->prototype = JS_ObjectPrototype;
    prototype->className = "FunctionPrototype";
    JS_SetPlainHooks(prototype);
    prototype->AddObjectProperty("constructor", f, kAttrHidden);
    JS_SetObject(f->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
    return f;
}

namespace {

// Native code that calls a function (a callback, a getter, a toString, a comparator) runs it on its
// own native stack, and data can nest such calls without end: an array that holds arrays 10,000
// deep prints, joins and converts one call per level; a comparator may sort again. Past this many
// nested calls, or once the native stack is mostly used, the call raises RangeError instead.
constexpr int32_t kMaxCallNesting = 2048;
// While that error is raised, the calls that report it (its text, a handler's first steps) still run,
// up to this many more and within the stack's last part.
constexpr int32_t kReportCallNesting = 64;
int32_t CallNesting = 0;
bool RaisingNestingError = false;

struct StackBounds {
    uintptr_t soft = 0;  // below it, calls raise the error; 0 when the stack is unknown
    uintptr_t hard = 0;  // below it, nothing more is called
};

// The running thread's stack, once looked up.
const StackBounds& ThreadStack() {
    static thread_local StackBounds bounds;
    static thread_local bool known = false;
    if (known) return bounds;
    known = true;
#if defined(__linux__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0 && size > 0) {
            // A quarter of the stack stays for the code between two nested calls and for the error.
            bounds.soft = reinterpret_cast<uintptr_t>(low) + size / 4;
            bounds.hard = reinterpret_cast<uintptr_t>(low) + size / 8;
        }
        pthread_attr_destroy(&attributes);
    }
#endif
    return bounds;
}

// 0: the call may run; 1: it raises the error; 2: it fails without one (the error is being raised).
int NestingVerdict() {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const StackBounds& stack = ThreadStack();
    if (RaisingNestingError) {
        return CallNesting >= kMaxCallNesting + kReportCallNesting || (stack.hard && here < stack.hard) ? 2 : 0;
    }
    return CallNesting >= kMaxCallNesting || (stack.soft && here < stack.soft) ? 1 : 0;
}

struct CallNestingScope {
    CallNestingScope() { ++CallNesting; }
    ~CallNestingScope() { --CallNesting; }
    CallNestingScope(const CallNestingScope&) = delete;
    CallNestingScope& operator=(const CallNestingScope&) = delete;
};

// A fatal error while errors are swallowed (the debugger's evaluation) ends the evaluation as it
// ends a game: no function runs after it, so a loop of native calls stops instead of raising again.
bool Halted() { return ErrorState.swallowErrors && ErrorState.codeError; }

}  // namespace

int JS_CallFunction(VxObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args) {
    if (Halted()) return kJsExceptionRaised;
    if (const int verdict = NestingVerdict(); verdict != 0) {
        if (verdict == 2) return kJsCannotConvert;
        RaisingNestingError = true;
        JS_ThrowRangeError("Function calls nested too deeply");
        RaisingNestingError = false;
        return kJsExceptionRaised;
    }
    const CallNestingScope nested;
    if (JS_IsObjectValue(&function->boundSelf)) self = function->boundSelf.obj;
    if (function->script) {
        RunScript(self, result, function, argc, args);
    } else if (function->routine) {
        CurrentObjectGuard guard(self);
        function->routine(result, AsInstance(self), AsInstance(self), argc, args);
    }
    return JS_ExceptionUnwinding() || Halted() ? kJsExceptionRaised : kJsConverted;
}

int JS_CallValue(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args) {
    if (!JS_IsObjectValue(function) || function->obj->objectKind != kObjectKindFunction) return kJsCannotConvert;
    return JS_CallFunction(self, result, static_cast<CScriptRef*>(function->obj), argc, args);
}

namespace {

// Calls one side of an accessor pair: a script or native function, or a built-in variable accessor.
int CallAccessorSide(VxObjectBase* self, RValue* out, const RValue* side, int argc, RValue* args, bool isSetter) {
    auto* f = static_cast<CScriptRef*>(side->obj);
    if (!f) return kJsConverted;
    if (f->script || f->routine) return JS_CallFunction(self, out, f, argc, args);
    if (!f->varMap) return kJsConverted;
    const int32_t slot = Variable_FindSlot(f, "[[Call_Cpp_Builtin]]");
    RValue** cell = slot >= 0 ? f->varMap->Find(slot) : nullptr;
    if (!cell || (*cell)->Kind() != kKindPtr) return kJsConverted;
    if (isSetter) {
        reinterpret_cast<BuiltinVariableSetter>((*cell)->ptr)(AsInstance(self), 0, args);
    } else {
        reinterpret_cast<BuiltinVariableGetter>((*cell)->ptr)(AsInstance(self), 0, out);
    }
    return JS_ExceptionUnwinding() ? kJsExceptionRaised : kJsConverted;
}

}  // namespace

int JS_CallGetter(VxObjectBase* self, RValue* out, const RValue* accessor) {
    if (!JS_IsAccessorPair(accessor)) return kJsConverted;
    const RValue* getter = accessor->obj->GetSlot(kSlotPrototypeOrGetter);
    if (getter->Kind() == kKindUnset) {
        RValue_SetUndefined(out);
        return kJsConverted;
    }
    if (getter->Kind() != kKindAccessor) return kJsConverted;
    return CallAccessorSide(self, out, getter, 0, nullptr, false);
}

int JS_CallSetter(VxObjectBase* self, const RValue* value, const RValue* accessor) {
    if (!JS_IsAccessorPair(accessor)) return kJsConverted;
    const RValue* setter = accessor->obj->GetSlot(kSlotSetterOrStore);
    if (setter->Kind() != kKindAccessor) return kJsConverted;
    RValue scratch;
    RValue_SetUndefined(&scratch);
    RValue argument;
    argument.CopyFrom(*value);
    const int r = CallAccessorSide(self, &scratch, setter, 1, &argument, true);
    RValue_FreeIfNeeded(&argument);
    RValue_FreeIfNeeded(&scratch);
    return r;
}

int JS_HasInstance(CScriptRef* function, const RValue* value) {
    if (!JS_IsObjectValue(value)) return 0;
    const RValue* prototype = function->GetSlot(kSlotPrototypeOrGetter);
    if (!JS_IsObjectValue(prototype)) return 2;
    for (VxObjectBase* o = value->obj->prototype; o; o = o->prototype) {
        if (o == prototype->obj) return 1;
    }
    return 0;
}

bool JS_IsCallableValue(const RValue* value) {
    switch (value->Kind()) {
        case kKindObject: return value->obj && value->obj->objectKind == kObjectKindFunction;
        case kKindNumber: case kKindString: case kKindUndefined: case kKindUnset:
        case kKindInt32: case kKindInt64: case kKindNull: case kKindBool:
            return false;
        default:
            Error_Fatal("unhandled type for JS_IsCallable %d", int(value->Kind()));
            return false;
    }
}

void JS_DefaultConstruct(RValue* result, CScriptRef*, VxObjectBase*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, JS_NewPlainObject());
}

void JS_ScriptConstruct(RValue* result, CScriptRef* function, VxObjectBase*, int argc, RValue* args) {
    VxObjectBase* object = JS_NewPlainObject();
    const RValue* prototype = function->GetSlot(kSlotPrototypeOrGetter);
    object->prototype = JS_IsObjectValue(prototype) ? prototype->obj : nullptr;
    if (function->script) {
        RValue ignored;
        RValue_SetUndefined(&ignored);
        JS_CallFunction(object, &ignored, function, argc, args);
        RValue_FreeIfNeeded(&ignored);
    }
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, object);
}
