// vm/vm_calls.cpp: calls of built-ins and scripts, returns, `exit`, `dup` and the call stack they leave.
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/console.h"
#include "core/current_object_stack.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/profiler.h"
#include "core/object_base.h"
#include "core/script.h"
#include "core/script_object_services.h"
#include "core/shared_array.h"
#include "core/stack_trace.h"
#include "core/variable_names.h"
#include "core/vm_source_lines.h"
#include "core/vm_switches.h"
#include "vm/vm_builtin_run.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_frames.h"
#include "vm/vm_stack_release.h"
#include "world/misc_functions.h"
#include "vm/vm_interpreter.h"

// Calls, returns and duplications work on a stack that grows down in 16-byte values, with the
// first argument at the top. A handler takes the instruction word, the stack top, the operand and
// the running context, and returns the new top; an error is reported through VM_Fail and the top
// is handed back. DoCall sorts ids into built-ins, scripts and extension functions, while DoRet
// and DoExit empty the frame, pop it and leave one value for the caller. The call records they pop
// are also what the call stack listing walks.
uint8_t* VM_FailUnregistered(int32_t id, uint8_t* sp, VMExec* ctx) {
    VM_Fail(ctx, "DoCall :: Execution Error - function index %d is not registered", id);
    return sp;
}

uint8_t* VM_CallBuiltinPadded(const BuiltinFunctionRecord* record, int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
    // The padding block has 32 slots, so a routine that reads 40 cannot be run with 2 arguments. A
    // call that gives enough arguments passes this test whatever the count.
    if (argc < record->argumentCount && record->argumentCount > kVMPaddedArguments) {
        VM_Fail(ctx, "DoCall :: Execution Error - %s takes %d arguments, %d given", record->name, record->argumentCount, argc);
        return sp;
    }
    // With no arguments there is no slot to reuse: the result goes into a new one below sp, so
    // room is checked first. With arguments it takes the last one's slot.
    if (argc == 0 && !VM_CheckPush(ctx, sp, 24, "DoCall")) return sp;
    return VM_RunBuiltin<true>(record, id, argc, sp, ctx);
}

namespace {

// Extension functions take their arguments as values and leave a real 0 when nothing is bound.
uint8_t* CallExtension(int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
    if (argc == 0 && !VM_CheckPush(ctx, sp, 24, "DoCall")) return sp;
    int32_t pad = 0;
    RValue* args = VM_AlignArguments(sp, argc, &pad);
    RValue result;
    RValue_SetReal(&result, 0.0);
    Builtin_Hooks.callExtensionFunction(id, argc, argc ? args : nullptr, &result);
    // Set again because the hook calls out, and code run there may have made another context
    // current.
    VM_CurrentContext = ctx;
    // Must come before the result is placed, which overwrites the last argument's slot.
    VM_ReleaseArguments(args, argc);
    return VM_PlaceResult(sp, argc, result);
}

}  // namespace

void VM_ReleaseArgumentsFrom(RValue* args, int argc) { VM_ReleaseEach(args, argc); }

// Finishes a call without running anything: the arguments are released and a real 0 is left as its
// result. With 3 arguments the top moves up by 32 bytes, onto the third one's slot.
uint8_t* VM_ZeroResult(uint8_t* sp, int argc, VMExec* ctx) {
    if (argc == 0 && !VM_CheckPush(ctx, sp, 16, "DoCall")) return sp;
    int32_t pad = 0;
    RValue* args = VM_AlignArguments(sp, argc, &pad);
    VM_ReleaseArguments(args, argc);
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    return VM_PlaceResult(sp, argc, zero);
}

namespace {

// Copied out bytewise, so the record's place on the stack needs no particular alignment.
VMCallRecord ReadRecord(const uint8_t* at) {
    VMCallRecord r;
    std::memcpy(static_cast<void*>(&r), at, sizeof r);
    return r;
}

}  // namespace

void VM_LendLocals(VxObjectBase* locals) {
    if (locals) locals->flags |= kObjectFlagLent;
}

void VM_SetSlotZero(VxObjectBase* locals, VxObjectBase* slotZero) {
    if (!locals) return;
    CurrentObjectGuard owner(locals);
    RValue* slot = locals->GetSlot(0);
    // The old value is released first, since the lines below overwrite the only hold the slot has
    // on it.
    RValue_FreeIfNeeded(slot);
    slot->obj = slotZero;
    slot->flags = 5;
    slot->kind = kKindObject;
}

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* ctx, VxObjectBase* locals, VxObjectBase* slotZero) {
    return VM_EnterScript(script, argc, sp, ctx, locals, slotZero);
}

// The stack pointer passed in is ignored and the new top comes from the context alone, so whatever
// still lies on the frame must be released or moved out before this call.
uint8_t* VM_PopFrame(uint8_t*, VMExec* ctx) { return VM_LeaveCall(ctx); }

uint8_t* VM_CallBuiltin(int32_t id, int argc, uint8_t* sp, VMExec* ctx) { return VM_CallBuiltinInline(id, argc, sp, ctx); }

uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int argc = int(word & 0xFFFF);
    // VM_CallBuiltinInline relies on its caller for this check.
    if (!VM_CheckPop(ctx, sp, int64_t(argc) * 16, "DoCall")) return sp;
    return VM_CallBuiltinInline(VM_ReadInt32(operand), argc, sp, ctx);
}

// ---- argument0 .. argument15 read as built-in variables ------------------------------------------

namespace {

// Argument n of the running call as the built-in variable's getter gives it (a copy; undefined when
// the call passed fewer), without the variable table and in the halves the loop reads.
template <int N>
uint8_t* DoPushArgumentVariable(uint32_t, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    if (!VM_CheckPush(ctx, sp, 16, "DoPushBuiltin")) return sp;
    sp -= 16;
    if (N >= ScriptArguments.count || !ScriptArguments.values) {
        VM_WriteBits(sp, 0, kKindUndefined);
        return sp;
    }
    RValue copy;
    // Cleared so that payload bytes the copy does not set are zero when the halves are written.
    copy.v64 = 0;
    copy.CopyFrom(ScriptArguments.values[N]);
    VM_WriteValueHalves(sp, copy);
    return sp;
}

constexpr int kArgumentVariables = 16;
// Entry n must be the reader of argument n: one lookup below indexes the table by number, the
// other turns a handler back into its number by position.
constexpr VMHandler kArgumentVariableReads[kArgumentVariables] = {
    DoPushArgumentVariable<0>,  DoPushArgumentVariable<1>,  DoPushArgumentVariable<2>,  DoPushArgumentVariable<3>,
    DoPushArgumentVariable<4>,  DoPushArgumentVariable<5>,  DoPushArgumentVariable<6>,  DoPushArgumentVariable<7>,
    DoPushArgumentVariable<8>,  DoPushArgumentVariable<9>,  DoPushArgumentVariable<10>, DoPushArgumentVariable<11>,
    DoPushArgumentVariable<12>, DoPushArgumentVariable<13>, DoPushArgumentVariable<14>, DoPushArgumentVariable<15>,
};

}  // namespace

VMHandler VM_ArgumentVariableRead(const uint8_t* operand) {
    // The low 28 bits are the variable's index; the top four are dropped, so 0xA0000005 gives 5.
    const int32_t index = int32_t(uint32_t(VM_ReadInt32(operand)) & 0x0FFFFFFFu);
    const BuiltinVariableRecord* record = BuiltinVariable_Get(index);
    if (!record || !record->name || std::strncmp(record->name, "argument", 8) != 0) return nullptr;
    const char* digits = record->name + 8;
    int n = 0;
    int count = 0;
    // At most three digits are read, which keeps n below 1000. "argument12" gives 12;
    // "argument1234" stops at 123 and is refused for the digit left over, and "argument_count" has
    // no digits at all.
    for (; digits[count] >= '0' && digits[count] <= '9' && count < 3; ++count) n = n * 10 + (digits[count] - '0');
    // "argument0" .. "argument15" exactly: no sign, no leading zero, nothing after the number.
    if (count == 0 || digits[count] != '\0' || (count > 1 && digits[0] == '0') || n >= kArgumentVariables) return nullptr;
    return kArgumentVariableReads[n];
}

int VM_ArgumentVariableNumber(VMHandler handler) {
    for (int n = 0; n < kArgumentVariables; ++n)
        if (kArgumentVariableReads[n] == handler) return n;
    return -1;
}

uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int argc = int(word & 0xFFFF);
    if (!VM_CheckPop(ctx, sp, int64_t(argc) * 16, "DoCall")) return sp;
    // The id is not tested against the script range as DoCall does, so the operand must already be
    // known to name a script.
    return VM_EnterScript(Script_At(VM_ReadInt32(operand) - kScriptIdBase), argc, sp, ctx, nullptr, nullptr);
}

uint8_t* VM_CallScriptId(int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
    return VM_EnterScript(Script_At(id - kScriptIdBase), argc, sp, ctx, nullptr, nullptr);
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    // Without script objects or the hook, a function value falls through to the type error below.
    if (VM_FirstType(word) == kVMTypeVariable && ScriptObjectsEnabled && ScriptObject_Hooks.callValue) {
        return ScriptObject_Hooks.callValue(word, sp, operand, ctx);
    }
    if (VM_FirstType(word) != kVMTypeInt || !(word & kVMOperandBit)) {
        // Function values need script objects.
        VM_Fail(ctx, "DoCall :: Execution Engine type error");
        return sp;
    }
    const int32_t id = VM_ReadInt32(operand);
    int argc = int(word & 0xFFFF);
    if (!VM_CheckPop(ctx, sp, int64_t(argc) * 16, "DoCall")) return sp;
    if (id >= 0 && id < kScriptIdBase) return VM_CallBuiltinInline(id, argc, sp, ctx);
    if (id == kScriptExecuteId) {
        if (argc < 1) {
            VM_Fail(ctx, "DoCall :: Execution Error - script_execute needs a script");
            return sp;
        }
        RValue first = VM_ReadValue(sp);
        // The index is converted before the value is released, as the value may own what it is
        // read from.
        const int32_t index = Argument_GetInt32(&first, 0);
        RValue_FreeIfNeeded(&first);
        if (argc == 1) {
            // The script's result takes the slot the index had.
            RValue zero;
            RValue_SetReal(&zero, 0.0);
            VM_WriteValue(sp, zero);
        } else {
            // Dropping the index leaves the remaining arguments in place and in order:
            // script_execute with a script and two values becomes a script call with 2 arguments,
            // 16 bytes further up.
            sp += 16;
        }
        return VM_CallScript(Script_At(index), argc - 1, sp, ctx);
    }
    if (id >= kScriptIdBase && id < kScriptExecuteId) return VM_CallScript(Script_At(id - kScriptIdBase), argc, sp, ctx);
    // An extension function with id 0 resolves to the base itself, so the base is routed too.
    if (id >= kExtensionIdBase) return CallExtension(id - kExtensionIdBase, argc, sp, ctx);
    VM_Fail(ctx, "DoCall :: Execution Error - function index %d is not linked", id);
    return sp;
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    const int type = int((word >> 16) & 0xFF);
    // The distance of 16 proves that nothing but the value is on the frame, so there is nothing to
    // release. Payload and kind are read before the frame is popped because the caller's slot may
    // cover the same bytes. Ownership moves with them, so no copy is made and no reference is
    // counted.
    if (__builtin_expect(type == kVMTypeVariable && ctx->depth > 0 && ctx->callRecord - sp == 16, 1)) {
        // `ret.v` with only its value on the frame: the value moves to the caller as it lies, flags cleared.
        uint64_t payload;
        std::memcpy(&payload, sp, 8);
        const uint32_t kind = VM_ReadKind(sp);
        sp = VM_LeaveCall(ctx) - 16;
        VM_WriteBits(sp, payload, kind);
        return sp;
    }
    RValue result;
    RValue_SetUndefined(&result);
    // This type stands for a return without a value, and the result stays undefined.
    if (type != kVMTypeError) {
        const int bytes = VM_StackItemSize(type & 0xF);
        if (type > kVMTypeString || !VM_CheckPop(ctx, sp, bytes, "DoRet")) {
            // A failed check may already have put the run into leaving; the message is for the
            // cases that have not, such as a type above string.
            if (!ctx->leaving) VM_Fail(ctx, "DoRet :: Execution Error - nothing to return");
            return sp;
        }
        result.flags = 0;
        VM_TypedItemToValue(&result, type, sp);
        sp += bytes;
        // Leftovers are released before the pop, while the context's buffer and current offset
        // still describe this frame. The return without a value skips this line and has its own
        // release further down.
        if (__builtin_expect(sp != ctx->callRecord, 0)) VM_ReleaseFrameItems(ctx->buffer, ctx->current, false, sp, ctx->callRecord);
        if (ctx->depth > 0 && type == kVMTypeVariable && !RValue_NeedsFree(result.kind)) {
            // A plain value goes back in the halves it was read in.
            sp = VM_PopFrame(sp, ctx);
            sp -= 16;
            VM_WriteBits(sp, result.v64, result.kind);
            return sp;
        }
    }
    if (type == kVMTypeError && sp != ctx->callRecord) VM_ReleaseFrameItems(ctx->buffer, ctx->current, false, sp, ctx->callRecord);
    // There is no caller to pop to, so the offset is moved to the end of the code to stop the run.
    if (ctx->depth == 0) {
        // The run ends with its result as a value on top.
        sp -= 16;
        VM_WriteValue(sp, result);
        ctx->resultReady = true;
        ctx->offset = VM_CodeSize(ctx);
        return sp;
    }
    sp = VM_PopFrame(sp, ctx);
    sp -= 16;
    VM_WriteValue(sp, result);
    return sp;
}

// Inside a call, `exit` gives the caller a real 0, unlike a return without a value, which gives
// undefined.
uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    if (ctx->depth == 0) {
        // The run releases what is left once it ends.
        ctx->offset = VM_CodeSize(ctx);
        ctx->stopKind = kVMStopInside;
        // The offset was just moved to the end, so the place of the `exit` itself is kept here.
        ctx->stopOffset = ctx->current;
        return sp;
    }
    if (sp != ctx->callRecord) VM_ReleaseFrameItems(ctx->buffer, ctx->current, false, sp, ctx->callRecord);
    sp = VM_PopFrame(sp, ctx);
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    sp -= 16;
    VM_WriteValue(sp, zero);
    return sp;
}

namespace {

// A value whose copy is its 16 bytes, as RValue::CopyFrom copies it.
bool PlainCopy(uint32_t kind) { return kind == kKindNumber || kind == kKindBool || kind == kKindInt32 || kind == kKindInt64; }

}  // namespace

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    // One number value or typed number copied, the common dup of a compound store: in place where
    // the stack has room for it without growing, as the general copy below makes it.
    if ((word & 0xFFFF) == 0 && !ctx->leaving) {
        const int top = int((word >> 16) & 0xFF);
        if (top == kVMTypeVariable && VM_StackAvailable(ctx, sp) >= 16 && sp - ctx->stackBlock >= kVMStackHeadroom + 16 &&
            PlainCopy(VM_ReadKind(sp) & kKindMask)) {
            std::memcpy(sp - 16, sp, 16);
            return sp - 16;
        }
        if ((top == kVMTypeInt || top == kVMTypeDouble) && VM_StackAvailable(ctx, sp) >= VM_StackItemSize(top) &&
            sp - ctx->stackBlock >= kVMStackHeadroom + VM_StackItemSize(top)) {
            const int size = VM_StackItemSize(top);
            std::memcpy(sp - size, sp, size_t(size));
            return sp - size;
        }
    }
    const int type = int((word >> 16) & 0xFF);
    if (type > kVMTypeString) return sp;
    const int size = VM_StackItemSize(type);
    if (size == 0) return sp;
    // Any of bits 8 to 14 with bit 15 clear selects the swap; bit 15 selects a copy from further
    // down.
    if (word & 0xFF00 && !(word & 0x8000)) {
        if (type != kVMTypeVariable) {
            VM_Fail(ctx, "Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        }
        // The top m values move below the next n.
        const int n = int(word & 0xF);
        // With low bits 0x0121, n is 1 and m is 2: A, B, C from the top become C, A, B. Both are
        // at most 15, so the 256-byte buffer is large enough. Values only change places, so no
        // reference counts change.
        const int m = int((word >> 4) & 0xF);
        if (!VM_CheckPop(ctx, sp, int64_t(n + m) * 16, "DoDup")) return sp;
        uint8_t top[16 * 16];
        std::memcpy(top, sp, size_t(m) * 16);
        std::memmove(sp, sp + m * 16, size_t(n) * 16);
        std::memcpy(sp + n * 16, top, size_t(m) * 16);
        return sp;
    }
    // Low bits of 1 copy the top two items. 0x8002 copies a single item from two below the top,
    // which for values is 32 bytes down.
    int64_t count = (word & 0x7FFF) + 1;
    int64_t down = 0;
    if (word & 0x8000) {
        down = int64_t(word & 0x7FFF) * size;
        count = 1;
    }
    const int64_t bytes = count * size;
    if (!VM_CheckPop(ctx, sp, down + bytes, "DoDup")) return sp;
    // Growing may move the stack, so the source and target pointers are worked out from the
    // returned top, not before.
    sp = VM_GrowStack(sp, ctx, bytes);
    if (ctx->leaving || !VM_CheckPush(ctx, sp, bytes, "DoDup")) return sp;
    const uint8_t* from = sp + down;
    uint8_t* to = sp - bytes;
    std::memmove(to, from, size_t(bytes));
    // Copies of references count as references.
    for (int64_t i = 0; i < count; ++i) {
        if (type == kVMTypeVariable) {
            // After the raw copy both slots share one reference; CopyFrom makes a counted one,
            // which replaces the bytes in the new slot. Typed strings get the same by hand, and a
            // null string has nothing to count.
            RValue v = VM_ReadValue(to + i * 16);
            RValue copy;
            copy.CopyFrom(v);
            VM_WriteValue(to + i * 16, copy);
        } else if (type == kVMTypeString) {
            SharedString* s;
            std::memcpy(&s, to + i * size, sizeof s);
            if (s) ++s->refCount;
        }
    }
    return to;
}

// ---- The call stack ------------------------------------------------------------------------------

namespace {

void DescribeFrame(const CCode* code, int32_t offset, void (*add)(const char*, void*), void* user) {
    const char* name = code ? code->name : nullptr;
    const VMBuffer* lineTable = code ? code->lineBuffer : nullptr;
    const char* source = code ? code->source : nullptr;
    char text[512];
    const VMLinePair* pair = lineTable ? VM_FindLineEntry(lineTable, offset) : nullptr;
    // The line is added only when the code has a line table, an entry for this offset and its
    // source; otherwise the name stands alone, empty if there is none.
    const int line = pair && source ? VM_SourceLine(pair, source) : -1;
    if (line >= 0) {
        std::snprintf(text, sizeof text, "%s (line %d)", name ? name : "", line);
    } else {
        std::snprintf(text, sizeof text, "%s", name ? name : "");
    }
    // The text lives in this function's buffer, so the callback must copy what it wants to keep.
    add(text, user);
}

}  // namespace

void VM_DescribeCallStack(void (*add)(const char* text, void* user), void* user) {
    const VMExec* innermost = VM_CurrentContext;
    while (innermost && innermost->inner) innermost = innermost->inner;
    // Frames are reported innermost first: each context's running code, then its callers, then the
    // context outside it.
    for (const VMExec* ctx = innermost; ctx; ctx = ctx->outer) {
        DescribeFrame(ctx->running, ctx->current, add, user);
        const uint8_t* record = ctx->callRecord;
        for (int32_t d = ctx->depth; d > 0; --d) {
            const VMCallRecord r = ReadRecord(record);
            // A record without a buffer ends the walk of this context only; the outer ones are
            // still listed.
            if (!r.buffer) break;
            // The saved offset is where the caller resumes, so 4 is taken off to land within the
            // call: 120 is looked up as 116, which gives the line of the call and not of what
            // follows it.
            DescribeFrame(r.callerCode, r.callerOffset - 4, add, user);
            // The step is relative to the record itself, so the chain does not depend on where the
            // stack lies.
            record += r.callerRecordOffset;
        }
    }
}

void F_DebugGetCallstack(RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::vector<std::string> frames;
    VM_DescribeCallStack([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                         &frames);
    std::vector<RealOrText> cells(frames.size());
    // The cells point into the strings, so the list must be complete before this loop and outlive
    // the array's making.
    for (size_t i = 0; i < frames.size(); ++i) cells[i] = {0.0, frames[i].c_str()};
    RValue_FreeIfNeeded(result);
    RValue_SetValueArray(result, int(cells.size()), cells.data());
}
