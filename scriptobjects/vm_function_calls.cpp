// scriptobjects/vm_function_calls.cpp: `call.v`: the this of a call, bound arguments, the callee's scope and its "Arguments".
#include "scriptobjects/vm_function_calls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/code.h"
#include "core/current_object_stack.h"
#include "core/script.h"
#include "core/vm_switches.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "vm/vm_exec.h"

namespace {

// Calls a function value lying on the virtual machine's stack, which grows downwards in 16-byte
// slots. VM_CallFunctionValue reads the function and the this-value, settles the this through
// CallThis, pops both, lets PushBoundArguments put further arguments on top and ends in CallScript
// or CallNative. The helpers that move the stack return the new sp, which replaces the caller's.
// After VM_GrowStack, ctx->leaving has to be tested before anything is written, since the call is
// then given up.
CInstance* AsInstance(VxObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// The call's this: the function's bound this, else the value itself when it names an object, else
// its object conversion. False after reporting.
bool CallThis(const CScriptRef* function, const RValue* value, VMExec* ctx, VxObjectBase** out) {
    // A bound this wins over the one on the stack, which is then not even converted.
    if (JS_IsObjectValue(&function->boundSelf)) {
        *out = function->boundSelf.obj;
        return true;
    }
    if (value->Kind() == kKindObject || value->Kind() == kKindPtr) {
        *out = static_cast<VxObjectBase*>(value->Kind() == kKindObject ? value->obj : value->ptr);
        return true;
    }
    RValue converted;
    JS_SetUnset(&converted);
    if (F_JS_ToObject(&converted, value) != kJsConverted || !JS_IsObjectValue(&converted)) {
        RValue_FreeIfNeeded(&converted);
        VM_Fail(ctx, "could not convert rvalue of kind=%d to object", int(value->Kind()));
        return false;
    }
    *out = converted.obj;
    return true;
}

// A bound function's "[[BoundArgs]]" go in front of the call's arguments; the new top.
uint8_t* PushBoundArguments(CScriptRef* function, uint8_t* sp, VMExec* ctx, int* argc) {
    const RValue* bound = function->FindProperty("[[BoundArgs]]");
    if (!bound || !JS_IsObjectValue(bound)) return sp;
    const RValue* storeValue = bound->obj->GetSlot(kSlotSetterOrStore);
    if (!JS_IsObjectValue(storeValue)) return sp;
    VxObjectBase* store = storeValue->obj;
    const int32_t count = store->slotCount;
    sp = VM_GrowStack(sp, ctx, int64_t(count) * 16);
    if (ctx->leaving) return sp;
    // Going from the last bound argument to the first leaves number 0 on top. With a and b bound
    // and a call passing c, b is written, then a, so the slots from sp upwards read a, b, c and
    // argc becomes 3.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue copy;
        copy.CopyFrom(*store->GetSlot(i));
        copy.flags = 0;
        sp -= 16;
        VM_WriteValue(sp, copy);
    }
    *argc += count;
    return sp;
}

// The arguments move down so that those missing up to the function's "length" are undefined.
uint8_t* PadArguments(CScriptRef* function, uint8_t* sp, VMExec* ctx, int* argc) {
    const int length = JS_FunctionLength(function);
    // Surplus arguments stay on the stack; nothing is cut down to the function's length.
    if (length <= *argc) return sp;
    const int64_t extra = int64_t(length - *argc) * 16;
    sp = VM_GrowStack(sp, ctx, extra);
    if (ctx->leaving) return sp;
    // With length 3 and argc 1, argument 0 moves down 32 bytes and slots 1 and 2 become undefined.
    // Source and target overlap when more arguments are present than missing, hence memmove.
    std::memmove(sp - extra, sp, size_t(*argc) * 16);
    sp -= extra;
    for (int i = *argc; i < length; ++i) VM_WriteBits(sp + int64_t(i) * 16, 0, kKindUndefined);
    *argc = length;
    return sp;
}

// Argument 0 lies at sp, later ones above it. CallNative frees the values of this array and then
// blanks the slots; CallScript frees none and leaves the slots to the call it enters.
std::vector<RValue> ReadArguments(const uint8_t* sp, int argc) {
    std::vector<RValue> args;
    args.resize(size_t(argc));
    for (int i = 0; i < argc; ++i) args[size_t(i)] = VM_ReadValue(sp + int64_t(i) * 16);
    return args;
}

uint8_t* CallScript(CScriptRef* function, VxObjectBase* self, uint8_t* sp, VMExec* ctx, int argc) {
    CCode* code = function->code ? function->code : function->script->GetCode();
    const uint8_t flags = code ? code->argumentFlags : 0;
    sp = PadArguments(function, sp, ctx, &argc);
    if (ctx->leaving) return sp;
    VxObjectBase* locals = nullptr;
    if (!(flags & kCodeHasNoLocals)) {
        locals = VM_CreateLocals(code ? code->localCount : 1);
        // Chains the scope the function captured behind its fresh locals.
        if (JS_IsObjectValue(&function->capturedScope)) locals->scopeNext = function->capturedScope.obj;
    }
    RValue arguments;
    JS_SetObject(&arguments, nullptr);
    if (flags & kCodeUsesArguments) {
        const std::vector<RValue> args = ReadArguments(sp, argc);
        JS_CreateArgumentsObject(&arguments, function, argc, args.data(), false);
    }
    // Taken before the call, because an unchanged depth afterwards is how a call that entered
    // nothing is recognised.
    const int32_t depth = ctx->depth;
    sp = VM_CallScript(function->script, argc, sp, ctx, locals, arguments.obj);
    if (ctx->depth == depth) {
        // Nothing was entered (no code to run, or an error): the scope goes at once.
        VM_ReleaseLocals(locals);
        return sp;
    }
    if (locals && !(flags & kCodeKeepsLocals)) ctx->localsBorrowed = false;
    // Set only once the callee has been entered; on the early return above, ctx keeps the self it
    // had.
    ctx->self = AsInstance(self);
    return sp;
}

uint8_t* CallNative(CScriptRef* function, VxObjectBase* self, uint8_t* sp, VMExec* ctx, int argc) {
    std::vector<RValue> args = ReadArguments(sp, argc);
    // A routine reading more than it was given (up to its length) reads undefined values, never null.
    const size_t readable = size_t(std::max({argc, JS_FunctionLength(function), 1}));
    // With argc 0 and length 2 the array gets two undefined values; with length 0 it still gets
    // one, so args.data() points at a real element. The routine is told the unpadded argc.
    while (args.size() < readable) {
        args.emplace_back();
        RValue_SetUndefined(&args.back());
    }
    RValue result;
    RValue_SetUndefined(&result);
    CurrentObjectStack_Push(nullptr);
    function->routine(&result, AsInstance(self), ctx->other, argc, args.data());
    CurrentObjectStack_Pop();
    // The routine may have run script code of its own, so the current context is put back to this
    // run.
    VM_CurrentContext = ctx;
    for (RValue& v : args) RValue_FreeIfNeeded(&v);
    // The stack's copies went with the array; what lies there now holds nothing.
    for (int i = 0; i < argc; ++i) VM_WriteBits(sp + int64_t(i) * 16, 0, kKindUndefined);
    if (JS_ExceptionUnwinding()) {
        RValue_FreeIfNeeded(&result);
        return sp;
    }
    // The result replaces the last argument: with argc 3 it goes to sp + 32. With argc 0 it takes
    // one of the two slots that the function and this-value have just left.
    sp = argc > 0 ? sp + int64_t(argc) * 16 - 16 : sp - 16;
    VM_WriteValue(sp, result);
    return sp;
}

}  // namespace

uint8_t* VM_CallFunctionValue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    int argc = int(word & 0xFFFF);
    if (!VM_CheckPop(ctx, sp, 32 + int64_t(argc) * 16, "DoCall")) return sp;
    RValue value = VM_ReadValue(sp);
    const bool isFunction = JS_IsObjectValue(&value) && value.obj->objectKind == kObjectKindFunction;
    auto* function = isFunction ? static_cast<CScriptRef*>(value.obj) : nullptr;
    // An object of function kind that has neither a script nor a routine is refused like any other
    // value.
    if (!function || (!function->script && !function->routine)) {
        sp += 16;
        if (value.Kind() == kKindObject) {
            JS_ThrowTypeError("Invalid callv target #1");
        } else if (value.Kind() == kKindUnset) {
            JS_ThrowReferenceError("Invalid callv target");
        } else {
            RValue_FreeIfNeeded(&value);
            if (!VM_Switches.ignoreBadRefs) JS_ThrowTypeError("Invalid callv target #2");
        }
        return sp;
    }
    RValue thisValue = VM_ReadValue(sp + 16);
    VxObjectBase* self = nullptr;
    if (!CallThis(function, &thisValue, ctx, &self)) return sp;
    RValue_FreeIfNeeded(&thisValue);
    // Both slots are dropped only after the this is settled, so a failed conversion returns with
    // them still in place.
    sp += 32;
    sp = PushBoundArguments(function, sp, ctx, &argc);
    if (ctx->leaving) return sp;
    if (function->script) return CallScript(function, self, sp, ctx, argc);
    return CallNative(function, self, sp, ctx, argc);
}
