// vm/vm_frames.h: entering a script's frame and leaving it, inline for the calls' handlers and the plain loop alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/code.h"
#include "core/console.h"
#include "core/script.h"
#include "core/script_object_services.h"
#include "core/vm_switches.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_interpreter.h"
#include "vm/vm_kept_locals.h"

// Leaves a number 0 where a call's result goes, for a script with nothing to run.
uint8_t* VM_ZeroResult(uint8_t* sp, int argc, VMExec* ctx);

// Arguments go to routines and scripts as RValue arrays, which must be 8-byte aligned; items on
// the stack are only 4-byte aligned, so the block moves down when it is not. The result still
// lands where the caller expects it.
[[gnu::always_inline]] inline RValue* VM_AlignArguments(uint8_t* sp, int argc, int32_t* pad) {
    *pad = int32_t(reinterpret_cast<uintptr_t>(sp) & 7);
    if (*pad) std::memmove(sp - *pad, sp, size_t(argc) * 16);
    return reinterpret_cast<RValue*>(sp - *pad);
}

// Each value released where it owns something; a text, the usual owner among arguments, first.
[[gnu::always_inline]] inline void VM_ReleaseEach(RValue* args, int argc) {
    for (int i = 0; i < argc; ++i) {
        const uint32_t kind = args[i].kind;
        if (!RValue_NeedsFree(kind)) continue;
        if ((kind & kKindMask) != kKindString) {
            RValue_Free(&args[i]);
        } else if (SharedString* text = args[i].str) {
            SharedString::Release(text);
            args[i].str = nullptr;
        }
    }
}
// VM_ReleaseEach out of line, from the first argument that owns something on.
void VM_ReleaseArgumentsFrom(RValue* args, int argc);
// The walk from argument `first` to the first that owns something, which calls nothing (and so
// keeps nothing across a call) until it finds one; VM_ReleaseArgumentsFrom from there.
[[gnu::always_inline]] inline void VM_ReleaseFromFirstOwner(RValue* args, int argc, int first = 0) {
    for (int i = first; i < argc; ++i) {
        if (__builtin_expect(RValue_NeedsFree(args[i].kind), 0)) {
            VM_ReleaseArgumentsFrom(args + i, argc - i);
            return;
        }
    }
}

// Only values that own something have anything to release; arguments are mostly numbers, so the
// walk that finds none calls nothing, and arguments that are all numbers (kind 0) are seen at once.
[[gnu::always_inline]] inline void VM_ReleaseArguments(RValue* args, int argc) {
    // Calls mostly pass one to four: tested in turn rather than through a jump table, whose
    // indirect jump a return would otherwise take on every call.
    uint32_t kinds = 0;
    if (argc > 0) {
        kinds = args[0].kind;
        if (argc > 1) {
            kinds |= args[1].kind;
            if (argc > 2) {
                kinds |= args[2].kind;
                if (argc > 3) {
                    kinds |= args[3].kind;
                    for (int i = 4; i < argc; ++i) kinds |= args[i].kind;
                }
            }
        }
    }
    if (__builtin_expect((kinds & kKindMask) == kKindNumber, 1)) return;
    VM_ReleaseFromFirstOwner(args, argc);
}

// A context or record field read on its own. Copied between the context and a record, neighbouring
// fields would otherwise be merged into 16-byte loads of words just written one at a time (by the
// loop, a handler or the other direction of the copy), which the store buffer cannot forward.
template <typename T>
inline T VM_Field(const T& field) {
    T v = field;
    asm("" : "+r"(v));
    return v;
}

// The call's record below its arguments: what the caller's frame needs back (see VM_Field).
[[gnu::always_inline]] inline void VM_WriteCallRecord(uint8_t* record, VMExec* ctx, int argc, int32_t pad, int32_t callerOffset,
                                                    const VMFastOp* resume) {
    VMCallRecord& r = *new (record) VMCallRecord;
    r.callerOffset = callerOffset;
    r.resume = resume;
    // Relative, so that a block that grows and moves keeps every link.
    r.callerRecordOffset = int32_t(VM_Field(ctx->callRecord) - record);
    r.argumentCount = argc;
    r.pad = pad;
    r.self = VM_Field(ctx->self);
    r.other = VM_Field(ctx->other);
    r.buffer = VM_Field(ctx->buffer);
    r.callerCode = VM_Field(ctx->running);
    r.locals = VM_Field(ctx->locals);
    r.localsBorrowed = VM_Field(ctx->localsBorrowed);
    r.withDepth = VM_Field(ctx->withDepth);
    r.tryRecords = VM_Field(ctx->tryRecords);
    ctx->tryRecords = nullptr;
}

// The run-wide arguments become those of the call whose record is given: they lie above it.
[[gnu::always_inline]] inline void VM_UseCallArguments(uint8_t* record) {
    const int32_t argc = VM_Field(std::launder(reinterpret_cast<const VMCallRecord*>(record))->argumentCount);
    ScriptArguments.values = argc ? reinterpret_cast<RValue*>(record + kVMCallRecordBytes) : nullptr;
    ScriptArguments.count = argc;
}

// The callee's arguments, record and names in the context.
[[gnu::always_inline]] inline void VM_SwitchToCallee(VMExec* ctx, uint8_t* record, RValue* args, int argc, const CCode* code) {
    ScriptArguments.values = argc ? args : nullptr;
    ScriptArguments.count = argc;
    ctx->callRecord = record;
    ctx->running = code;
}

// Whether a run of the block can reach locals other than through a scope taken from the stack
// (which makes them when it names them, VM_MakeLocalsOnDemand).
[[gnu::always_inline]] inline bool VM_BlockReachesLocals(const CCode* code, const VMBuffer* buffer) {
    return code->localCount || ScriptObjectsEnabled || VM_DebugLoopOn || buffer->namesLocals;
}
// Whether a call makes a locals object of its own (none given) as it enters: code flag 4 keeps
// none, and a block none of whose instructions can reach one needs none.
[[gnu::always_inline]] inline bool VM_CallMakesLocals(const CCode* code, const VMBuffer* buffer) {
    return !(code->argumentFlags & 4) && VM_BlockReachesLocals(code, buffer);
}
// The slots of the locals VM_SetOwnLocals makes with script objects and the debug loop off; 0 for none.
[[gnu::always_inline]] inline int32_t VM_PlainLocalsSlots(const CCode* code, const VMBuffer* buffer) {
    if ((code->argumentFlags & 4) || !(code->localCount || buffer->namesLocals)) return 0;
    return std::max<int32_t>(code->localCount, 1);
}

// A call's own locals (none given), made as it enters when VM_CallMakesLocals says so; code flag 4
// keeps none, which counts as borrowed. A call left without them whose block reaches them only
// through scopes taken from the stack makes them when such a scope first names them
// (VM_MakeLocalsOnDemand).
[[gnu::always_inline]] inline void VM_SetOwnLocals(VMExec* ctx, const CCode* code, const VMBuffer* buffer) {
    ctx->locals = VM_CallMakesLocals(code, buffer) ? VM_TakeLocals(code->localCount) : nullptr;
    ctx->localsBorrowed = (code->argumentFlags & 4) != 0;
}

// Whether a scope may read or write the running call's locals: the local scope, the scopes that
// fall back to it or walk out from it, and the arguments of enclosing calls.
inline bool VM_ScopeNamesLocals(int32_t scope, int32_t id) {
    switch (scope) {
        case kVMScopeLocal:
        case kVMScopeLocalOrSelf:
        case kVMScopeEnclosing:
        case kVMScopeGlobalChain:
        case kVMScopeUnresolved:
            return true;
        case kVMScopeArgument:
            return (id & 0xFF00) != 0;
        default:
            return false;
    }
}

// A scope the instruction does not give names the locals of a call whose block left them to be
// made: made now, as its entry would have made them (its code has no local slots then). A call
// with borrowed locals or none keeps them so.
inline void VM_MakeLocalsOnDemand(VMExec* ctx, int32_t scope, int32_t id) {
    if (__builtin_expect(!ctx->locals, 0) && !ctx->localsBorrowed && ctx->buffer->localsOnDemand && !ScriptObjectsEnabled &&
        VM_ScopeNamesLocals(scope, id))
        ctx->locals = VM_CreateLocals(0);
}

[[gnu::always_inline]] inline uint8_t* VM_EnterScript(CScript* script, int argc, uint8_t* sp, VMExec* ctx, VxObjectBase* locals,
                                                   VxObjectBase* slotZero) {
    if (__builtin_expect(!script, 0)) {
        VM_Fail(ctx, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    VMBuffer* buffer = code ? code->codeBuffer : nullptr;
    if (!buffer || buffer->size <= 0) return VM_ZeroResult(sp, argc, ctx);
    if (__builtin_expect(ctx->depth >= kVMMaxCallDepth || !VM_LocalsFitBudget(ctx->depth + 1, code->localCount), 0)) {
        VM_ReportStackOverflow(VM_CodeName(ctx));
        ctx->leaving = true;
        return sp;
    }
    if (__builtin_expect(VM_Switches.trace, 0)) DebugConsole->Output("script call = %s\n", script->name ? script->name : "");

    if (__builtin_expect(sp - ctx->stackBlock < kVMStackHeadroom + kVMCallFrameRoom, 0)) {
        sp = VM_GrowStack(sp, ctx, kVMCallFrameRoom);
        if (ctx->leaving) return sp;
    }
    if (__builtin_expect(!buffer->fastOps, 0)) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
    int32_t pad = 0;
    RValue* args = VM_AlignArguments(sp, argc, &pad);
    uint8_t* record = reinterpret_cast<uint8_t*>(args) - kVMCallRecordBytes;
    const int32_t callerOffset = VM_Field(ctx->offset);
    // The caller's block ran prepared, so its fast records are built; a position that is no
    // instruction has none, and its return goes the branch's way.
    const int32_t callerEntry = ctx->buffer->EntryAt(callerOffset);
    VM_WriteCallRecord(record, ctx, argc, pad, callerOffset,
                       callerEntry && ctx->buffer->fastOps ? ctx->buffer->fastOps + (callerEntry - 1) : nullptr);
    VM_SwitchToCallee(ctx, record, args, argc, code);
    if (locals) {
        // Code other than the owner's writes them.
        VM_LendLocals(locals);
        if (code->argumentFlags & 4) {
            ctx->locals = nullptr;
        } else {
            ctx->locals = locals;
            if (ScriptObjectsEnabled) VM_SetSlotZero(locals, slotZero);
        }
        ctx->localsBorrowed = true;
    } else {
        VM_SetOwnLocals(ctx, code, buffer);
    }
    ctx->withDepth = 0;
    ++ctx->depth;
    const int32_t entry = buffer->EntryAt(code->codeOffset);
    if (__builtin_expect(entry == 0, 0)) {
        // Reported there.
        VM_EnterBlock(ctx, buffer, code->codeOffset);
        return record;
    }
    VM_UseBlock(ctx, buffer);
    ctx->offset = code->codeOffset;
    ctx->nextOrdinal = entry - 1;
    return record;
}

// The code of a script the plain loop may enter in place: its block prepared, the arguments at sp
// aligned; null where the general entry must decide. Its entry is known then. The caller saw
// kVMCallFrameRoom bytes and the headroom below sp.
[[gnu::always_inline]] inline CCode* VM_PlainCallee(CScript* script, const uint8_t* sp, const VMExec* ctx) {
    if (!script) return nullptr;
    CCode* code = script->GetCode();
    VMBuffer* buffer = code ? code->codeBuffer : nullptr;
    if (!buffer || ctx->depth >= kVMMaxCallDepth || VM_Switches.trace || (reinterpret_cast<uintptr_t>(sp) & 7)) return nullptr;
    if (__builtin_expect(code->vmState.enteredBlock != buffer, 0)) {
        // Once per code object: its block's fast records and the entry; a block with none to run,
        // unprepared or entered off an instruction goes the general entry's way each time.
        // Calls of many locals take the general entry, which holds them to the budget of locals.
        if (buffer->size <= 0 || !buffer->fastOps || code->localCount > kVMBudgetedLocalSlots) return nullptr;
        const int32_t found = buffer->EntryAt(code->codeOffset);
        if (found == 0) return nullptr;
        code->vmState.entry = buffer->fastOps + (found - 1);
        code->vmState.makesLocals = !(code->argumentFlags & 4) && (code->localCount || buffer->namesLocals);
        code->vmState.keepsNoLocals = (code->argumentFlags & 4) != 0;
        code->vmState.leafSlots = -1;
        const int32_t slots = VM_PlainLocalsSlots(code, buffer);
        if (slots <= kVMLeafSlots && VM_IsLeafRun(buffer->fastOps + (found - 1))) {
            code->vmState.leafSlots = slots;
            code->vmState.leafStoresEnd = std::min(buffer->localStoresEnd, slots);
            code->vmState.leafStoresFirst = std::min(buffer->localStoresFirst, code->vmState.leafStoresEnd);
        }
        code->vmState.enteredBlock = buffer;
    }
    return code;
}

// Whether a leaf may run without its record now: its locals would be plain ones.
[[gnu::always_inline]] inline bool VM_LeafCallNow(const CCode* code) {
    return code->vmState.leafSlots >= 0 && !ScriptObjectsEnabled && !VM_DebugLoopOn;
}

// What the plain loop keeps of the frame it runs after a call or return made in place: the record
// to resume at, the frame's call record and its locals, as the context now holds them.
struct VMPlainFrame {
    const VMFastOp* next;
    uint8_t* callRecord;
    VxObjectBase* locals;
};

// The call of a code VM_PlainCallee gave, its argc arguments at `args`: entered as VM_EnterScript
// enters it, its record below the arguments; the callee's frame, from its first record. The caller
// resumes at `resume`, the record after the call's. The position stays the loop's own: whatever
// leaves its cases (a handler, a built-in's routine, a call or return made the general way, the
// block's end) sets the context's first.
[[gnu::always_inline]] inline VMPlainFrame VM_CommitPlainCall(CCode* code, int argc, uint8_t* args, VMExec* ctx,
                                                            const VMFastOp* resume) {
    uint8_t* record = args - kVMCallRecordBytes;
    VM_WriteCallRecord(record, ctx, argc, 0, resume->at, resume);
    VM_SwitchToCallee(ctx, record, reinterpret_cast<RValue*>(args), argc, code);
    ctx->withDepth = 0;
    ++ctx->depth;
    // The code's fields and the switches are read after the record's stores, which the compiler
    // cannot tell from them: read before, they would wait in spilled registers.
    VMBuffer* buffer = code->codeBuffer;
    VM_UseBlock(ctx, buffer);
    VxObjectBase* locals;
    if (__builtin_expect(!ScriptObjectsEnabled && !VM_DebugLoopOn, 1)) {
        // VM_SetOwnLocals as VM_PlainCallee decided it for these switches.
        ctx->localsBorrowed = code->vmState.keepsNoLocals;
        locals = code->vmState.makesLocals ? VM_TakeLocals(code->localCount) : nullptr;
        ctx->locals = locals;
    } else {
        VM_SetOwnLocals(ctx, code, buffer);
        locals = ctx->locals;
    }
    return {code->vmState.entry, record, locals};
}

// The caller's frame back from the record of a call in `buffer`, the call's locals and arguments
// released; the caller's stack with the arguments gone (above where they stood before alignment).
// The caller's frame fields back into the context from the call's record (the call's own locals
// and try records released already).
[[gnu::always_inline]] inline void VM_TakeCallerFields(VMExec* ctx, const VMCallRecord& r) {
    --ctx->depth;
    ctx->locals = VM_Field(r.locals);
    ctx->localsBorrowed = VM_Field(r.localsBorrowed);
    ctx->self = VM_Field(r.self);
    ctx->other = VM_Field(r.other);
    ctx->running = VM_Field(r.callerCode);
    ctx->withDepth = VM_Field(r.withDepth);
    ctx->tryRecords = VM_Field(r.tryRecords);
}

[[gnu::always_inline]] inline uint8_t* VM_RestoreCaller(VMExec* ctx, uint8_t* record, const VMCallRecord& r, VMBuffer* buffer) {
    if (ctx->locals && !ctx->localsBorrowed) VM_ReleaseCallLocals(ctx->locals, ctx->buffer);
    if (__builtin_expect(ctx->tryRecords != nullptr, 0)) VM_FreeTryRecords(ctx->tryRecords);
    VM_TakeCallerFields(ctx, r);
    ctx->callRecord = record + VM_Field(r.callerRecordOffset);
    auto* args = reinterpret_cast<RValue*>(record + kVMCallRecordBytes);
    const int32_t argc = VM_Field(r.argumentCount);
    VM_ReleaseArguments(args, argc);
    VM_UseCallArguments(ctx->callRecord);
    // The caller's block is prepared already; only its handlers and position come back.
    VM_UseBlock(ctx, buffer);
    return reinterpret_cast<uint8_t*>(args) + VM_Field(r.pad) + int64_t(argc) * 16;
}

[[gnu::always_inline]] inline uint8_t* VM_LeaveCall(VMExec* ctx) {
    uint8_t* record = ctx->callRecord;
    const VMCallRecord& r = *std::launder(reinterpret_cast<const VMCallRecord*>(record));
    VMBuffer* buffer = VM_Field(r.buffer);
    if (!buffer) return record + kVMCallRecordBytes;
    uint8_t* sp = VM_RestoreCaller(ctx, record, r, buffer);
    // The caller's position was a valid one when the call began, and its block's instructions
    // stay; a position that was none goes the branch's way, which reports it.
    const int32_t at = VM_Field(r.callerOffset);
    if (const VMFastOp* resume = VM_Field(r.resume); __builtin_expect(resume != nullptr, 1)) {
        ctx->offset = at;
        ctx->nextOrdinal = int32_t(resume - buffer->fastOps);
    } else {
        VM_BranchTo(ctx, at);
    }
    return sp;
}

// The plain loop's return into a caller it runs, from the call's record: left as VM_LeaveCall
// leaves it but for the position, which is the loop's (see VM_CommitPlainCall), giving the caller's
// stack and in *resumed the caller's frame, from the record to resume at; null, with nothing
// changed, otherwise (at depth 0 among them: the run's base record resumes nothing).
[[gnu::always_inline]] inline uint8_t* VM_LeavePlain(VMExec* ctx, uint8_t* record, VMPlainFrame* resumed) {
    // The run's base record resumes nothing, nor does a record whose caller's position was none
    // (which the branch reports).
    if (!std::launder(reinterpret_cast<const VMCallRecord*>(record))->resume) return nullptr;
    // What may call out goes first, while nothing of the caller's frame waits in a register: the
    // call's locals, try records and arguments. None of them reaches the context's frame.
    if (VxObjectBase* own = ctx->locals; own && !ctx->localsBorrowed)
        VM_ReleaseLocalsRange(own, ctx->buffer->localStoresFirst, ctx->buffer->localStoresEnd);
    if (__builtin_expect(ctx->tryRecords != nullptr, 0)) VM_FreeTryRecords(ctx->tryRecords);
    {
        const VMCallRecord& r = *std::launder(reinterpret_cast<const VMCallRecord*>(record));
        VM_ReleaseArguments(reinterpret_cast<RValue*>(record + kVMCallRecordBytes), VM_Field(r.argumentCount));
    }
    // The record read afresh: its fields go straight from memory into the context.
    asm("" : "+r"(record));
    const VMCallRecord& r = *std::launder(reinterpret_cast<const VMCallRecord*>(record));
    VM_TakeCallerFields(ctx, r);
    VxObjectBase* const locals = ctx->locals;
    uint8_t* const callerRecord = record + VM_Field(r.callerRecordOffset);
    ctx->callRecord = callerRecord;
    VM_UseCallArguments(callerRecord);
    VMBuffer* buffer = VM_Field(r.buffer);
    VM_UseBlock(ctx, buffer);
    resumed->next = VM_Field(r.resume);
    resumed->callRecord = callerRecord;
    resumed->locals = locals;
    uint8_t* sp = record + kVMCallRecordBytes + VM_Field(r.pad) + int64_t(VM_Field(r.argumentCount)) * 16;
    // Spares the caller a test for null.
    if (!sp) __builtin_unreachable();
    return sp;
}
