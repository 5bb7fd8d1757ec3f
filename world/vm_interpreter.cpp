// world/vm_interpreter.cpp: running a code block: the execution context, the VM stack, the fetch loop, branches and `break`.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/script_object_services.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/value_convert.h"
#include "core/script.h"
#include "core/shell_hooks.h"
#include "core/vm_running.h"
#include "world/vm_debug.h"
#include "world/vm_exec.h"
#include "world/vm_fast_ops.h"
#include "world/vm_interpreter.h"
#include "world/vm_listing.h"
#include "world/vm_operand.h"
#include "world/vm_stack_release.h"
#include "core/vm_source_lines.h"
#include "core/vm_switches.h"

// The innermost run under way, or null outside one. VM_ExecuteScoped points it at its own context
// on entry and back at the outer one on exit. Contexts live on the native stack, so a pointer kept
// past the run dangles.
VMExec* VM_CurrentContext = nullptr;
// Cleared in Execute once a script exception has reached the run whose handler takes it.
bool VM_ExceptionUnwinding = false;

// Takes the whole list: the head moves on before its record is deleted, since next cannot be read
// afterwards. Null is an empty list.
void VM_FreeTryRecords(VMTryRecord* records) {
    while (VMTryRecord* r = records) {
        records = r->next;
        delete r;
    }
}

namespace {

// Shared by the branch handlers and the in-place branches of RunFast, so both count toward the
// same message pump. It is unsigned, so wrapping is defined and keeps the low twelve bits in step.
uint32_t BranchCounter = 0;
// Depth of VM_ExecuteScoped calls in progress, each with a native stack frame and a VM block of
// its own; script calls inside one run are counted by ctx->depth instead.
int32_t NestedRuns = 0;

// Goes through memcpy because code bytes carry no promise of type or alignment for a direct 32-bit
// read.
uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Indexed by opcode byte AND 0x1F.
constexpr VMHandler kOpcodeTable[32] = {
    Push,   DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, Pop,           DoDup,        DoConv,
    DoMul,  DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,         DoAnd,        DoOr,
    DoXor,  DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,         DoBranch,     DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv,  DoPopEnv,      DoRet,           DoExit,        DoPopNull,    DoPopNull,
};

// Where a branch or an entry may go: an instruction's start, or the end of the walk.
bool SetPosition(VMExec* ctx, int64_t target) {
    // The range test comes first, because a negative, too large or misaligned target must not be
    // used as an index. A target equal to codeSize passes: it is the end of the walk.
    if (target < 0 || target > ctx->codeSize || (target & 3)) return false;
    // An entry is the instruction's ordinal plus one, and 0 marks a word where no instruction
    // starts. Entry 5 at offset 16 makes instruction 4 the next. Offset and ordinal must change
    // together, as code is found by offset and handlers by ordinal.
    const int32_t entry = ctx->offsetIndex[target / 4];
    if (entry == 0) return false;
    ctx->offset = int32_t(target);
    ctx->nextOrdinal = entry - 1;
    return true;
}

// The stack grows down from here. Distances from this end stay the same when the block grows, so
// they are what may be kept across a growth.
uint8_t* BlockEnd(const VMExec* ctx) { return ctx->stackBlock + ctx->stackSize; }

void FreeLocals(VMExec* ctx) {
    // Locals lent by a caller or by the debugger's watch stay alive for their owner.
    if (!ctx->localsBorrowed) VM_ReleaseLocals(ctx->locals);
    ctx->locals = nullptr;
}

// Notes where the run stopped and in which state, so that UnwindCalls can tell
// VM_ReleaseFrameItems what the frame held: before the instruction, inside it, or unknown.
void Stop(VMExec* ctx, uint8_t kind, int32_t offset) {
    ctx->stopKind = kind;
    ctx->stopOffset = offset;
}

// The instruction that ends where a frame resumes: the call it is inside.
int32_t InstructionBefore(const VMExec* ctx, int32_t offset) {
    if (offset <= 0 || offset > ctx->codeSize || (offset & 3)) return -1;
    const int32_t entry = ctx->offsetIndex[offset / 4];
    // Steps back a word at a time until it meets the entry one lower. For a frame resuming at 24
    // with entry 5, a call at 16 that has an operand is found on the second step, where the entry
    // is 4.
    for (int32_t back = 4; entry > 1 && back <= 16 && back <= offset; back += 4) {
        if (ctx->offsetIndex[(offset - back) / 4] == entry - 1) return offset - back;
    }
    return -1;
}

// Leaves every call entered in this run, releasing their arguments, locals and what each frame's
// stack still holds.
void UnwindCalls(VMExec* ctx, uint8_t* sp) {
    // When the frame changed under the instruction, the recorded offset belongs to another frame
    // and cannot tell what this one holds, so the step is skipped.
    if (ctx->stopKind != kVMStopUnknown) {
        VM_ReleaseFrameItems(ctx->buffer, ctx->stopOffset, ctx->stopKind == kVMStopBefore, sp, ctx->callRecord);
    }
    while (ctx->depth > 0) {
        // The pop restores the caller's block and resume offset, so the call instruction is looked
        // up after it, in the caller's code.
        sp = VM_PopFrame(sp, ctx);
        const int32_t call = InstructionBefore(ctx, ctx->offset);
        if (call >= 0) VM_ReleaseFrameItems(ctx->buffer, call, false, sp, ctx->callRecord);
    }
}

// The fetch loop; the debug form also gives the debugger each instruction before it runs.
template <bool kDebug>
uint8_t* RunInstructions(uint8_t* sp, VMExec* ctx) {
    while (!ctx->leaving && ctx->offset < ctx->codeSize) {
        // Room is made before the instruction runs. A failed growth stops with nothing of the
        // instruction done, hence kVMStopBefore.
        if (__builtin_expect(sp - ctx->stackBlock < kVMStackHeadroom, 0)) {
            sp = VM_GrowStack(sp, ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, ctx->offset);
                break;
            }
        }
        if constexpr (kDebug) {
            // The position is published first so that the hook sees the instruction about to run.
            // The hook may end the run, and then this instruction has had no effect.
            ctx->current = ctx->offset;
            VM_DebugHooks.beforeInstruction(ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, ctx->offset);
                break;
            }
        }
        const int32_t at = ctx->offset;
        const uint8_t* instruction = ctx->code + at;
        const uint32_t word = WordAt(instruction);
        const VMHandler handler = ctx->handlers[ctx->nextOrdinal++];
        ctx->current = at;
        // Offset and ordinal already point past the instruction when the handler starts, so a
        // branch simply overwrites them; current keeps the instruction's own offset.
        ctx->offset = at + VM_InstructionLength(word);
        const uint8_t* frame = ctx->callRecord;
        sp = handler(word, sp, instruction + 4, ctx);
        // A changed call record means the handler entered or left a frame, so this offset no
        // longer describes the frame on top.
        if (ctx->leaving) Stop(ctx, ctx->callRecord == frame ? kVMStopInside : kVMStopUnknown, at);
    }
    return sp;
}

// The in-place cases of the plain loop, by instruction; kFastHandler calls the handler.
enum FastOp : uint8_t {
    // A case number must stay below 64 to fit under the length bits. A case added here also needs
    // its label in RunFast's switch, whose default is declared unreachable.
    kFastHandler,
    kFastPushImmediate,
    kFastPush4,  // push.i .f .b with an operand
    kFastPush8,  // push.d .l
    kFastPushLocal,
    kFastPopLocal,
    kFastAdd,
    kFastSub,
    kFastMul,
    kFastSet,
    kFastBranch,
    kFastBranchTrue,
    kFastBranchFalse,
    kFastConvIntToValue,
    kFastPushLocalValue,  // push.v of a local
    kFastPushArgument,    // push.v of argument k of this call
    kFastPushLocalElement,  // push.v local.a[] (the index on the stack)
    kFastPopLocalElement,   // pop.v.v local.a[]
    kFastConvValueToInt,    // conv.v.i
    kFastCallBuiltin,       // call.i of a built-in: its handler at a call site of its own
    kFastCallScript,        // call.i of a script: the same
    kFastRet,               // ret: the same
    // Fused runs, on the first instruction of the run; the others keep their own cases.
    kFastLocalArith,      // push local, push local or constant, add/sub/mul, pop local
    kFastCompareBranch,   // push local or argument, push local or constant, set, bt/bf
};

// A fast-op byte holds the case in its low six bits and the instruction's length in words above,
// so that the loop finds the next instruction without waiting for this one's word.
constexpr uint8_t kFastOpMask = 0x3F;
// The byte 132 is 2 * 64 + 4: kFastPushLocal with a length of two words, 8 bytes. Two bits hold at
// most three words, enough for an instruction word with an 8-byte operand.
inline int32_t FastLength(uint8_t f) { return int32_t(f >> 6) * 4; }

// A number or bool in a local's slot, or an argument's; false when the general way must read it.
inline bool LocalNumber(const VxObjectBase* locals, const uint8_t* operand, double* out) {
    // The low 28 bits are the variable id: 100002 gives slot 2. An id below the base gives a
    // negative k and is refused.
    const int64_t k = int64_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask) - kUserVariableIdBase;
    if (!locals || !locals->slots || k < 0 || k >= locals->slotCapacity) return false;
    const RValue* slot = &locals->slots[k];
    const uint32_t kind = slot->kind & kKindMask;
    if (kind != kKindNumber && kind != kKindBool) return false;
    *out = slot->real;
    return true;
}
inline const RValue* ArgumentNumberSlot(const uint8_t* operand) {
    // The low byte is the argument number; SingleFastOp gives this case to references whose next
    // byte is zero. Pointer and count are read anew on each use because a nested run or a stack
    // growth replaces them.
    const int32_t k = int32_t(uint32_t(VM_ReadInt32(operand)) & 0xFF);
    if (!ScriptArguments.values || k >= ScriptArguments.count) return nullptr;
    const RValue* slot = &ScriptArguments.values[k];
    const uint32_t kind = slot->kind & kKindMask;
    return kind == kKindNumber || kind == kKindBool ? slot : nullptr;
}
// The number a fused run's push leaves, by that push's case.
inline bool PushedNumber(uint8_t op, uint32_t word, const uint8_t* operand, const VxObjectBase* locals, double* out) {
    switch (op) {
        case kFastPushLocal:
        case kFastPushLocalValue:
            return LocalNumber(locals, operand, out);
        case kFastPushArgument:
            if (const RValue* slot = ArgumentNumberSlot(operand)) {
                *out = slot->real;
                return true;
            }
            return false;
        case kFastPushImmediate:
            *out = VM_Field16(word);
            return true;
        // Reading these bytes as an int32 is right because VM_BuildFastOps fuses this push when
        // its type is int. The 8-byte case below is limited to doubles in the same way.
        case kFastPush4:
            *out = VM_ReadInt32(operand);
            return true;
        case kFastPush8:
            std::memcpy(out, operand, 8);
            return true;
        default:
            return false;
    }
}

// The operand pair the numeric shortcut takes: reals, int32s and variables, not two int32s.
bool NumericPair(uint32_t word) {
    // The first type belongs to the right operand, on top of the stack. Two int32s stay with the
    // handler, since the shortcut computes in doubles and stores a real.
    const int r = VM_FirstType(word), l = VM_SecondType(word);
    auto fits = [](int t) { return t == kVMTypeDouble || t == kVMTypeInt || t == kVMTypeVariable; };
    return fits(r) && fits(l) && !(r == kVMTypeInt && l == kVMTypeInt);
}

// Two numbers on top as VM_FastNumbers takes them, with the call's record in a register.
inline bool TakeNumbers(uint32_t word, uint8_t* sp, const uint8_t* callRecord, double* l, double* r, uint8_t** base,
                        bool* asVariable) {
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    // The right operand lies at sp and the left one above it. For an int32 on a variable, rs is 4
    // and ls 16: 20 bytes must be there, and base is sp + 20. Nothing is popped until the caller
    // uses base, so a false return leaves the stack as the handler expects it.
    const int rs = VM_StackItemSize(rt), ls = VM_StackItemSize(lt);
    if (callRecord - sp < rs + ls) return false;
    if (!VM_FastNumber(rt, sp, r) || !VM_FastNumber(lt, sp + rs, l)) return false;
    *base = sp + rs + ls;
    *asVariable = rt == kVMTypeVariable || lt == kVMTypeVariable;
    return true;
}

// The plain loop. Position, block and stack bounds live in locals; the context gets them back
// before a handler runs (which may read or move any of them) and reloads them after. The cases run
// in place only where their result is the handler's; anything else (errors included) calls it.
uint8_t* RunFast(uint8_t* sp, VMExec* ctx) {
    const uint8_t* code;
    const VMHandler* handlers;
    const uint8_t* fast;
    const int32_t* offsetIndex;
    int32_t codeSize;
    const uint8_t* stackLimit;  // below this the headroom is gone
    const uint8_t* callRecord;
    VxObjectBase* locals;
    int32_t offset, ordinal, current;
    // Copies the context into the locals. It must follow whatever can change the context: a
    // handler may enter another block, pop a frame or move the stack, and an old callRecord or
    // stackLimit would then point into freed memory.
    auto load = [&] {
        code = ctx->code;
        handlers = ctx->handlers;
        fast = ctx->buffer->fastOps;
        // Reached when the current block has no fast ops yet; they are built with the same two
        // callbacks that VM_EnterBlock passes.
        if (__builtin_expect(!fast, 0)) {
            ctx->buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
            fast = ctx->buffer->fastOps;
        }
        offsetIndex = ctx->offsetIndex;
        codeSize = ctx->codeSize;
        stackLimit = ctx->stackBlock + kVMStackHeadroom;
        callRecord = ctx->callRecord;
        locals = ctx->locals;
        offset = ctx->offset;
        ordinal = ctx->nextOrdinal;
        current = ctx->current;
    };
    load();
    if (ctx->leaving) return sp;
    while (offset < codeSize) {
        if (__builtin_expect(sp < stackLimit, 0)) {
            // VM_GrowStack and the error it may report work from the context, so the position goes
            // back first. After a growth the block has moved, and load() renews the bounds.
            ctx->offset = offset;
            ctx->nextOrdinal = ordinal;
            ctx->current = current;
            sp = VM_GrowStack(sp, ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, offset);
                return sp;
            }
            load();
        }
        const int32_t at = offset;
        const uint8_t* instruction = code + at;
        const uint32_t word = WordAt(instruction);
        const uint8_t f = fast[ordinal];
        const int32_t next = at + FastLength(f);
        const uint8_t* operand = instruction + 4;
        switch (f & kFastOpMask) {
            // The pushes in this switch do not test for room: the check at the top of the loop has
            // left at least kVMStackHeadroom bytes below sp.
            case kFastPushImmediate:
                sp -= 4;
                VM_WriteInt32(sp, VM_Field16(word));
                goto done;
            case kFastPush4:
                sp -= 4;
                std::memcpy(sp, operand, 4);
                goto done;
            case kFastPush8:
                sp -= 8;
                std::memcpy(sp, operand, 8);
                goto done;
            case kFastPushLocal:
                if (uint8_t* pushed = VM_TryPushLocalNumber(sp, operand, locals)) {
                    sp = pushed;
                    goto done;
                }
                // The slot holds something other than a number or bool, or there is no such slot.
                // Leaving the switch runs the general handler with sp unchanged.
                break;
            case kFastPushLocalValue:
                if (uint8_t* pushed = VM_TryPushLocalNumber(sp, operand, locals)) {
                    sp = pushed;
                    goto done;
                }
                break;
            case kFastPushArgument:
                if (const RValue* slot = ArgumentNumberSlot(operand)) {
                    sp -= 16;
                    VM_MoveValueBits(sp, slot);
                    goto done;
                }
                break;
            case kFastLocalArith: {
                // local = local op (local or constant), with the stack untouched.
                const uint8_t f2 = fast[ordinal + 1], f3 = fast[ordinal + 2], f4 = fast[ordinal + 3];
                const uint8_t* i2 = code + next;
                const uint8_t* i3 = i2 + FastLength(f2);
                const uint8_t* i4 = i3 + FastLength(f3);
                const uint32_t w2 = WordAt(i2);
                double l, r;
                // Reads and checks come before the one write, so a break leaves the state as it
                // was. The first push then goes to its handler, and the other three instructions
                // run by their own cases.
                if (!LocalNumber(locals, operand, &l) || !PushedNumber(f2 & kFastOpMask, w2, i2 + 4, locals, &r)) break;
                const uint32_t ref = uint32_t(VM_ReadInt32(i4 + 4));
                const int64_t k = int64_t(ref & kRefIdMask) - kUserVariableIdBase;
                // The target must be a scalar local whose old value needs no release. LocalNumber
                // has already shown that locals is not null.
                if ((ref & (kRefScalar | kRefScopeInField)) != (kRefScalar | kRefScopeInField) || !locals->slots || k < 0 ||
                    k >= locals->slotCapacity || RValue_NeedsFree(locals->slots[k].kind))
                    break;
                const uint8_t op = f3 & kFastOpMask;
                // For i = i + 1 with i at 4, l is 4, r is 1, and 5 goes straight into the slot.
                // Both operands were copied out first, so the target may be one of the sources.
                VM_WriteNumber(&locals->slots[k], op == kFastAdd ? l + r : op == kFastSub ? l - r : l * r);
                // The position ends up as if the four had run one by one: current on the pop,
                // offset just after it, ordinal four further.
                current = int32_t(i4 - code);
                offset = current + FastLength(f4);
                ordinal += 4;
                continue;
            }
            case kFastCompareBranch: {
                const uint8_t f2 = fast[ordinal + 1], f3 = fast[ordinal + 2], f4 = fast[ordinal + 3];
                const uint8_t* i2 = code + next;
                const uint8_t* i3 = i2 + FastLength(f2);
                const uint8_t* i4 = i3 + FastLength(f3);
                const uint32_t w2 = WordAt(i2), w3 = WordAt(i3), w4 = WordAt(i4);
                // The branch that would bring the counter to a multiple of 4096 has to reach
                // DoBranchTrue or DoBranchFalse, which pump the messages. Running the four
                // instructions apart gets it there.
                if (((BranchCounter + 1) & 0xFFF) == 0) break;
                // Fusing replaced the first push's own case, so whether it reads an argument or a
                // local is worked out again from its word.
                const uint8_t first = VM_HandlerIndex(word) != 1 && VM_Field16(word) == kVMScopeArgument ? kFastPushArgument
                                                                                                        : kFastPushLocal;
                double l, r;
                if (!PushedNumber(first, word, operand, locals, &l) || !PushedNumber(f2 & kFastOpMask, w2, i2 + 4, locals, &r))
                    break;
                // The comparison kind sits in bits 8 to 11 and is applied to the difference: 3
                // against 5 is judged by -2.
                const bool truth = VM_CompareByKind(int((w3 >> 8) & 0xF), l - r);
                // With bf, a false comparison makes false == false, so the branch is taken; with
                // bt the same comparison falls through.
                const bool taken = truth == ((f4 & kFastOpMask) == kFastBranchTrue);
                const int32_t last = int32_t(i4 - code);
                const int64_t target = int64_t(last) + int64_t(VM_BranchWords(w4)) * 4;
                int32_t entry = 0;
                // A target that is no instruction is left to the handler, which reports it. The
                // counter is raised after this test, so the second attempt does not count the
                // branch twice.
                if (taken && (target < 0 || target > codeSize || (target & 3) || (entry = offsetIndex[target / 4]) == 0)) break;
                ++BranchCounter;
                current = last;
                if (taken) {
                    offset = int32_t(target);
                    ordinal = entry - 1;
                } else {
                    offset = last + FastLength(f4);
                    ordinal += 4;
                }
                continue;
            }
            case kFastPopLocal:
                if (uint8_t* popped = VM_TryPopLocalNumber(sp, operand, locals, callRecord)) {
                    sp = popped;
                    goto done;
                }
                break;
            case kFastPushLocalElement:
                if (uint8_t* pushed = VM_TryPushLocalElement(sp, operand, locals, callRecord)) {
                    sp = pushed;
                    goto done;
                }
                break;
            case kFastPopLocalElement:
                if (uint8_t* popped = VM_TryPopLocalElement(sp, operand, locals, callRecord)) {
                    sp = popped;
                    goto done;
                }
                break;
            case kFastConvValueToInt: {
                if (callRecord - sp < 16) break;
                const uint32_t kind = VM_ReadKind(sp) & kKindMask;
                if (kind != kKindNumber && kind != kKindBool) break;
                double d;
                std::memcpy(&d, sp, 8);
                // The 16-byte value shrinks to a 4-byte int at its upper end: with sp at 1000, the
                // int goes to 1012. The double was read out beforehand.
                sp += 12;
                VM_WriteInt32(sp, Real_TruncToInt32(d));
                goto done;
            }
            case kFastAdd:
            case kFastSub:
            case kFastMul: {
                double l, r;
                uint8_t* base;
                bool asVariable;
                // When a variable operand holds no plain number the shortcut is refused, and the
                // handler decides what the operator does with it.
                if (!TakeNumbers(word, sp, callRecord, &l, &r, &base, &asVariable)) break;
                const uint8_t op = f & kFastOpMask;
                // base already lies past both operands, so the result takes their place; it is put
                // back as a variable if either operand was one.
                sp = VM_PutReal(base, asVariable, op == kFastAdd ? l + r : op == kFastSub ? l - r : l * r);
                goto done;
            }
            case kFastSet: {
                double l, r;
                uint8_t* base;
                bool asVariable;
                if (!TakeNumbers(word, sp, callRecord, &l, &r, &base, &asVariable)) break;
                // The truth value is an int32 of 0 or 1 just below the popped operands, the form
                // in which the conditional branches read it.
                sp = base - 4;
                VM_WriteInt32(sp, VM_CompareByKind(int((word >> 8) & 0xF), l - r) ? 1 : 0);
                goto done;
            }
            case kFastBranch:
            case kFastBranchTrue:
            case kFastBranchFalse: {
                // The branch that pumps the messages, and a bad target, go to the handler.
                if (((BranchCounter + 1) & 0xFFF) == 0) break;
                const uint8_t op = f & kFastOpMask;
                bool taken = true;
                if (op != kFastBranch) {
                    if (callRecord - sp < 4) break;
                    taken = (VM_ReadInt32(sp) != 0) == (op == kFastBranchTrue);
                }
                int32_t entry = 0;
                const int64_t target = int64_t(at) + int64_t(VM_BranchWords(word)) * 4;
                if (taken) {
                    if (target < 0 || target > codeSize || (target & 3) || (entry = offsetIndex[target / 4]) == 0) break;
                }
                // From here nothing can fail, so the counter, the popped condition and the
                // position change together. The breaks above leave the condition on the stack for
                // the handler to pop.
                ++BranchCounter;
                if (op != kFastBranch) sp += 4;
                current = at;
                if (taken) {
                    offset = int32_t(target);
                    ordinal = entry - 1;
                } else {
                    offset = next;
                    ++ordinal;
                }
                continue;
            }
            case kFastConvIntToValue:
                if (callRecord - sp < 4) break;
                {
                    // The new value covers the int's own four bytes as well as the 12 below them,
                    // so the int is read before the write.
                    const double d = VM_ReadInt32(sp);
                    sp -= 12;
                    VM_WriteNumber(sp, d);
                }
                goto done;
            case kFastCallBuiltin:
            case kFastCallScript:
            case kFastRet: {
                // Calls and returns alternate with each other and with other handlers: named here,
                // each is predicted on its own instead of through the shared handler call below.
                ctx->current = at;
                ctx->offset = next;
                ctx->nextOrdinal = ordinal + 1;
                const uint8_t op = f & kFastOpMask;
                if (op == kFastCallBuiltin) {
                    sp = DoCallBuiltin(word, sp, operand, ctx);
                } else if (op == kFastCallScript) {
                    sp = DoCallScript(word, sp, operand, ctx);
                } else {
                    sp = DoRet(word, sp, operand, ctx);
                }
                goto handled;
            }
            case kFastHandler:
                break;
            default:
                // Every byte VM_BuildFastOps writes has its case: no range check on the dispatch.
                __builtin_unreachable();
        }
        // The handler: the context as the instruction expects it.
        ctx->current = at;
        ctx->offset = next;
        ctx->nextOrdinal = ordinal + 1;
        // This handler belongs to the one instruction at this ordinal, so a fused case that broke
        // off runs its first push here and nothing more.
        sp = handlers[ordinal](word, sp, operand, ctx);
    handled:
        if (ctx->leaving) {
            // A handler that entered or left a call moved the frame; its stop is not this instruction.
            Stop(ctx, ctx->callRecord == callRecord ? kVMStopInside : kVMStopUnknown, at);
            return sp;
        }
        load();
        continue;
    done:
        current = at;
        offset = next;
        ++ordinal;
    }
    // Execute and the frame pop read the position from the context, so it is written back when the
    // code runs out.
    ctx->offset = offset;
    ctx->nextOrdinal = ordinal;
    ctx->current = current;
    return sp;
}

// Runs the entered block and the calls made from it, one stretch after another. A stretch ends
// with an exception this run handles, with a run that is leaving, or with code that ran out; after
// the last of these inside a call, the loop goes on in the caller.
uint8_t* Execute(VMExec* ctx) {
    uint8_t* sp = ctx->callRecord;
    for (;;) {
        // Chosen per stretch, not per instruction: a game without a debugger never takes the debug form.
        sp = __builtin_expect(VM_DebugLoopOn, 0) ? RunInstructions<true>(sp, ctx) : RunFast(sp, ctx);
        if (ctx->leaving && ctx->resumeAtHandler) {
            // A script exception reached this run's handler: its stack level, the value on top.
            ctx->leaving = false;
            ctx->resumeAtHandler = false;
            ctx->stopKind = kVMStopUnknown;
            VM_ExceptionUnwinding = false;
            // The handler's stack level is kept as a distance from the block's end, which a growth
            // does not alter. The 16 bytes more are for the exception value.
            sp = BlockEnd(ctx) - ctx->resumeDistance - 16;
            VM_WriteValue(sp, ctx->resumeValue);
            // The stack now owns the value. VM_ExecuteScoped releases resumeValue when the run
            // ends, so the context's copy must not keep it.
            RValue_SetUndefined(&ctx->resumeValue);
            continue;
        }
        if (ctx->leaving) {
            // The unwind has released what the frames held, so the record itself is returned as
            // sp, which stands for an empty frame.
            UnwindCalls(ctx, sp);
            return ctx->callRecord;
        }
        // At depth 0 the run's own block has ended; what it left on the stack is for
        // VM_ExecuteScoped to return or release.
        if (ctx->depth == 0) return sp;
        // A called block ran off its end: its caller gets the number 0.
        if (sp != ctx->callRecord) VM_ReleaseFrameItems(ctx->buffer, -1, false, sp, ctx->callRecord);
        sp = VM_PopFrame(sp, ctx);
        // If the push is refused, the loop goes round again, and a run marked as leaving is
        // unwound there.
        if (!VM_CheckPush(ctx, sp, 16, "Ret")) continue;
        sp -= 16;
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        VM_WriteValue(sp, zero);
    }
}

}  // namespace

// ---- Errors and checks -----------------------------------------------------------------------------

void VM_Fail(VMExec* ctx, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and a terminator.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The first error wins: once the run is leaving, later failures on the way out are dropped.
    if (ctx->leaving) return;
    // The finished text goes through its own format, so that a percent sign in a name or message
    // is not read as a format again.
    VM_Error(ctx, "%s", message);
    // A fatal report that returns (a launched game, a swallowed evaluation) still ends this run.
    ctx->leaving = true;
}

// The fixed false lets a stack check report the error and fail in one expression; the run is
// already marked as leaving by then.
bool VM_ReportUnderflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack underflow", handler);
    return false;
}

bool VM_ReportOverflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack overflow", handler);
    return false;
}

void VM_ReportStackOverflow(const char* name) { Error_Fatal("Stack overflow detected - %s", name ? name : ""); }

// Turns an item of the given type into a value and returns the address past it, so that items can
// be read one after another. Strings and variables hand on their pointer bits with no reference
// taken: the item and out share one reference, to be released once. The value's flags are not
// written.
const uint8_t* VM_TypedItemToValue(RValue* out, int type, const uint8_t* item) {
    switch (type) {
        case kVMTypeDouble: {
            double d;
            std::memcpy(&d, item, 8);
            out->real = d;
            out->kind = kKindNumber;
            return item + 8;
        }
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, item, 4);
            out->real = f;
            out->kind = kKindNumber;
            return item + 4;
        }
        case kVMTypeInt:
            out->real = VM_ReadInt32(item);
            out->kind = kKindNumber;
            return item + 4;
        case kVMTypeLong: {
            int64_t l;
            std::memcpy(&l, item, 8);
            // An int64 beyond 2^53 may lose its low digits in a double.
            out->real = double(l);
            out->kind = kKindNumber;
            return item + 8;
        }
        case kVMTypeBool:
            out->real = VM_ReadInt32(item);
            out->kind = kKindBool;
            return item + 4;
        case kVMTypeVariable:
            std::memcpy(&out->v64, item, 8);
            out->kind = VM_ReadKind(item);
            return item + 16;
        case kVMTypeString: {
            SharedString* s;
            std::memcpy(&s, item, sizeof s);
            out->str = s;
            out->kind = kKindString;
            return item + kVMStringItemBytes;
        }
        // This type occupies no bytes, so the address comes back unchanged.
        case kVMTypeUndefined:
            out->v64 = 0;
            out->kind = kKindUndefined;
            return item;
        default:
            return item;
    }
}

// Makes room for the given bytes plus the headroom below sp and returns the sp to use from then
// on. The call record and the arguments are moved along here; other raw pointers into the old
// block are stale afterwards and must be derived again.
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int64_t bytes) {
    if (sp - ctx->stackBlock >= kVMStackHeadroom + bytes) return sp;
    // Doubling keeps deep recursion linear: each growth copies the whole stack.
    int64_t grown = int64_t(ctx->stackSize) + std::max<int64_t>(kVMStackGrowStep, ctx->stackSize);
    while (grown - (BlockEnd(ctx) - sp) < kVMStackHeadroom + bytes) grown *= 2;
    // Deep recursion grows the block without bound; past this many bytes it is a stack overflow.
    if (grown > kVMMaxStackBytes) {
        VM_ReportStackOverflow(ctx->name);
        // The old sp together with leaving is the failure signal; the fetch loops test the flag
        // right after the call.
        ctx->leaving = true;
        return sp;
    }
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(grown), "VM_Exec", __LINE__, false));
    const int64_t used = BlockEnd(ctx) - sp;
    // Contents keep their distance from the end: an item 1000 bytes below the old end lies 1000
    // bytes below the new one. The added room appears at the low side, where the stack grows.
    std::memcpy(block + grown - used, sp, size_t(used));
    uint8_t* oldEnd = BlockEnd(ctx);
    uint8_t* newEnd = block + grown;
    ctx->callRecord = newEnd - (oldEnd - ctx->callRecord);
    // The current arguments may lie elsewhere, so they are moved when they point into this block,
    // and before it is freed.
    if (ScriptArguments.values && reinterpret_cast<uint8_t*>(ScriptArguments.values) >= ctx->stackBlock &&
        reinterpret_cast<uint8_t*>(ScriptArguments.values) <= oldEnd) {
        ScriptArguments.values = reinterpret_cast<RValue*>(newEnd - (oldEnd - reinterpret_cast<uint8_t*>(ScriptArguments.values)));
    }
    MemoryManager_Free(ctx->stackBlock);
    ctx->stackBlock = block;
    ctx->stackSize = int32_t(grown);
    return newEnd - used;
}

// ---- Blocks and runs ------------------------------------------------------------------------------

namespace {

// Decides by the resolved handler rather than the opcode, so an instruction that VM_ResolveHandler
// gave a special handler gets the matching case. What fits none keeps kFastHandler and runs
// through its handler.
uint8_t SingleFastOp(uint32_t word, const uint8_t* operand, VMHandler handler) {
    const int type = VM_FirstType(word);
    // Conversions and arithmetic run in place when bits 8 to 11 are zero; another mode stays with
    // the handler.
    const bool plainMode = (word & 0xF00) == 0;
    if (handler == DoPushImmediate) return kFastPushImmediate;
    if (handler == Push && (word & kVMOperandBit)) {
        // Pushes are grouped by item width, since the loop copies their operand bytes without
        // converting them.
        if (type == kVMTypeInt || type == kVMTypeFloat || type == kVMTypeBool) return kFastPush4;
        if (type == kVMTypeDouble || type == kVMTypeLong) return kFastPush8;
        if (type == kVMTypeVariable) {
            // A plain read of a local or of argument k of this call.
            const uint32_t ref = uint32_t(VM_ReadInt32(operand));
            // A clear scalar bit means an array access, with the index on the stack; a set one
            // means a plain read. The instance-scope bit must be clear for both.
            if ((ref & (kRefScalar | kRefScopeInField | kRefInstanceScope)) == kRefScopeInField &&
                VM_Field16(word) == kVMScopeLocal)
                return kFastPushLocalElement;
            if ((ref & (kRefScalar | kRefScopeInField | kRefInstanceScope)) != (kRefScalar | kRefScopeInField)) return kFastHandler;
            if (VM_Field16(word) == kVMScopeLocal) return kFastPushLocalValue;
            // ArgumentNumberSlot keeps the low byte alone, so a reference such as 0x0103 would be
            // read as argument 3; a nonzero second byte therefore stays with the handler.
            if (VM_Field16(word) == kVMScopeArgument && ((ref & kRefIdMask) & 0xFF00) == 0) return kFastPushArgument;
        }
        return kFastHandler;
    }
    if (handler == DoPushLocal) return kFastPushLocal;
    if (handler == DoPopLocal) {
        const uint32_t ref = uint32_t(VM_ReadInt32(operand));
        if ((ref & (kRefScalar | kRefScopeInField)) == kRefScopeInField) return kFastPopLocalElement;
        return kFastPopLocal;
    }
    if (handler == DoConv && ((word >> 16) & 0xFF) == 0x25 && plainMode) return kFastConvValueToInt;
    if (handler == DoAdd && plainMode && NumericPair(word)) return kFastAdd;
    if (handler == DoSub && plainMode && NumericPair(word)) return kFastSub;
    if (handler == DoMul && plainMode && NumericPair(word)) return kFastMul;
    if (handler == DoSet && NumericPair(word)) {
        const int kind = int((word >> 8) & 0xF);
        if (kind >= 1 && kind <= 6) return kFastSet;
    }
    if (handler == DoBranch) return kFastBranch;
    if (handler == DoBranchTrue) return kFastBranchTrue;
    if (handler == DoBranchFalse) return kFastBranchFalse;
    if (handler == DoConvIntToValue) return kFastConvIntToValue;
    if (handler == DoCallBuiltin) return kFastCallBuiltin;
    if (handler == DoCallScript) return kFastCallScript;
    if (handler == DoRet) return kFastRet;
    return kFastHandler;
}

// The item type a push case leaves, for matching the operator's suffix; -1 for other cases.
int PushedType(uint8_t op, uint32_t word) {
    switch (op) {
        case kFastPushLocal:
        case kFastPushLocalValue:
        case kFastPushArgument:
            return kVMTypeVariable;
        case kFastPushImmediate:
            return kVMTypeInt;
        case kFastPush4:
            // Float and bool pushes share this case with int32, as int64 shares the next with
            // double, but they give -1, which matches no operand type. Otherwise a fused run would
            // take a float's bits for an integer.
            return VM_FirstType(word) == kVMTypeInt ? kVMTypeInt : -1;
        case kFastPush8:
            return VM_FirstType(word) == kVMTypeDouble ? kVMTypeDouble : -1;
        default:
            return -1;
    }
}

bool IsLocalRead(uint8_t op) { return op == kFastPushLocal || op == kFastPushLocalValue; }

}  // namespace

namespace {

// Whether an instruction may read or write the running call's locals: local reads and writes,
// the scopes that fall back to locals, and scopes taken from the stack (which may be any).
bool MayNameLocals(uint32_t word, const uint8_t* operand) {
    const int index = VM_HandlerIndex(word);
    if (index == 1) return true;
    // Entry 0 of the opcode table is the general push and 5 the pop; with a variable operand they
    // carry a scope that has to be examined below.
    if ((index != 0 && index != 5) || !(word & kVMOperandBit) || VM_FirstType(word) != kVMTypeVariable) return false;
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    if (!(ref & kRefScopeInField)) return true;
    switch (VM_Field16(word)) {
        case kVMScopeLocal:
        case kVMScopeLocalOrSelf:
        case kVMScopeEnclosing:
        case kVMScopeGlobalChain:
        case kVMScopeStackObject:
        case kVMScopeStackObjectKey:
        case kVMScopeUnresolved:
            return true;
        case kVMScopeArgument:
            // The same second-byte test as in SingleFastOp: a plain argument number does not touch
            // locals, while the other form is counted as if it might.
            return ((ref & kRefIdMask) & 0xFF00) != 0;
        default:
            return false;
    }
}

}  // namespace

// Fills buffer->fastOps in three passes: a case for each instruction, fused runs over those, then
// the lengths. The handlers must be resolved beforehand, and fastOps needs one byte more than
// there are instructions.
void VM_BuildFastOps(VMBuffer* buffer) {
    const int32_t n = buffer->instructionCount;
    uint8_t* ops = buffer->fastOps;
    std::vector<uint32_t> words(static_cast<size_t>(n));
    int32_t at = 0;
    bool namesLocals = false;
    for (int32_t k = 0; k < n; ++k) {
        words[size_t(k)] = WordAt(buffer->code + at);
        ops[k] = SingleFastOp(words[size_t(k)], buffer->code + at + 4, buffer->handlers[k]);
        // One instruction that may name locals is enough to mark the whole block.
        namesLocals = namesLocals || MayNameLocals(words[size_t(k)], buffer->code + at + 4);
        at += VM_InstructionLength(words[size_t(k)]);
    }
    buffer->namesLocals = namesLocals;
    // The extra entry stands for the end of the code, which is a valid branch target with ordinal
    // n.
    ops[n] = kFastHandler;
    // Runs whose instructions all have their own case fuse; lengths go in last.
    for (int32_t k = 0; k + 3 < n; ++k) {
        // Runs cannot overlap: one that began at the second, third or fourth member would need a
        // variable push followed by another push, and the operator and the last instruction stand
        // in the way. So the three bytes RunFast reads ahead still hold single cases.
        const uint8_t a = ops[k], b = ops[k + 1], c = ops[k + 2], d = ops[k + 3];
        const uint32_t w = words[size_t(k + 2)];
        // The types the operator expects must be those the pushes leave: a variable on the left,
        // and on the right the operator's first type. Code that disagrees stays unfused and runs
        // one instruction at a time.
        const bool operands = PushedType(a, words[size_t(k)]) == kVMTypeVariable && VM_SecondType(w) == kVMTypeVariable &&
                              PushedType(b, words[size_t(k + 1)]) == VM_FirstType(w);
        if (!operands) continue;
        if (IsLocalRead(a) && (b == kFastPushLocal || b == kFastPushLocalValue || b == kFastPushImmediate || b == kFastPush4 ||
                               b == kFastPush8) &&
            (c == kFastAdd || c == kFastSub || c == kFastMul) && d == kFastPopLocal) {
            ops[k] = kFastLocalArith;
        } else if (c == kFastSet && (d == kFastBranchTrue || d == kFastBranchFalse)) {
            ops[k] = kFastCompareBranch;
        }
    }
    // A one-word add becomes 1 * 64 + 6 = 70. The lengths wait until now because the matching
    // above compares bare case numbers.
    for (int32_t k = 0; k < n; ++k) ops[k] = uint8_t(ops[k] | (VM_InstructionLength(words[size_t(k)]) / 4) << 6);
}

// Picks a narrower handler when the word and its operand already settle what the general one would
// have to test at run time; the rest come from the opcode table. SingleFastOp builds on this
// choice.
VMHandler VM_ResolveHandler(uint32_t word, const uint8_t* operand) {
    const int index = VM_HandlerIndex(word);
    if (index == 7 && ((word >> 16) & 0xFF) == 0x52 && (word & 0xF00) == 0) return DoConvIntToValue;
    if (index == 5 && ((word >> 16) & 0xFF) == 0x55 && (word & 0xFFFF) == 0xFFF9 && (word & kVMOperandBit)) return DoPopLocal;
    if (index == 3 && (word & kVMOperandBit)) {
        if (VMHandler read = VM_ArgumentVariableRead(operand)) return read;
    }
    if (index == 25 && VM_FirstType(word) == kVMTypeInt && (word & kVMOperandBit)) {
        const int32_t id = VM_ReadInt32(operand);
        // Built-in functions run from 0 to below kScriptIdBase and scripts from there to below
        // kScriptExecuteId. A negative or higher id keeps the general call.
        if (id >= 0 && id < kScriptIdBase) return DoCallBuiltin;
        if (id >= kScriptIdBase && id < kScriptExecuteId) return DoCallScript;
    }
    return kOpcodeTable[index];
}

// Switches the context to a block and places it at entryOffset. Code, handlers and offset index
// must come from the same buffer, because an ordinal means nothing in another one.
bool VM_EnterBlock(VMExec* ctx, VMBuffer* buffer, int32_t entryOffset) {
    // A block with its fast ops is prepared whole.
    if (__builtin_expect(!buffer->fastOps, 0)) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
    ctx->buffer = buffer;
    ctx->code = buffer->code;
    ctx->codeSize = buffer->walkableSize;
    ctx->handlers = buffer->handlers;
    ctx->offsetIndex = buffer->offsetIndex;
    if (SetPosition(ctx, entryOffset)) return true;
    // The position goes to the end so that the context holds one that fits the new block even
    // though the run is being given up.
    ctx->offset = ctx->codeSize;
    VM_Fail(ctx, "Execution Error - entry offset %d of %s is not an instruction", entryOffset, ctx->name ? ctx->name : "");
    return false;
}

namespace {

// Kept out of line so that VM_BranchTo stays small on the path where the target is good.
[[gnu::cold, gnu::noinline]] bool ReportBadTarget(VMExec* ctx, int64_t target) {
    VM_Fail(ctx, "Branch :: Execution Error - target %lld is not an instruction", static_cast<long long>(target));
    return false;
}

}  // namespace

// On a bad target the position stays as it was and the run is marked as leaving, which is why the
// branch handlers need not look at the result.
bool VM_BranchTo(VMExec* ctx, int64_t target) {
    if (__builtin_expect(SetPosition(ctx, target), 1)) return true;
    return ReportBadTarget(ctx, target);
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int /*flags*/) {
    VM_ExecuteScoped(code, self, other, result, nullptr, nullptr);
}

// Runs a block with a context and stack of its own. Given locals are borrowed and outlive the run;
// null makes fresh ones. The result is written when the block returned a value, so after an exit,
// an error or a null code the caller still finds its old content there.
void VM_ExecuteScoped(CCode* code, CInstance* self, CInstance* other, RValue* result, VxObjectBase* locals,
                      VxObjectBase* slotZero) {
    if (!code || !code->codeBuffer) return;
    // Each nested run takes native stack, which cannot grow as the VM block can, so the depth is
    // limited before anything is allocated.
    if (NestedRuns >= kVMMaxNestedRuns) {
        VM_ReportStackOverflow(code->name);
        return;
    }
    if (VM_Switches.trace) DebugConsole->Output("script = %s\n", code->name ? code->name : "");
    if (VM_CodeListing) VM_ListCode(code->name, code->codeBuffer, DebugConsole);

    VMExec ctx{};
    ctx.stackSize = kVMStackFirstSize;
    ctx.stackBlock = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(ctx.stackSize), "VM_Exec", __LINE__, false));
    ctx.self = self;
    ctx.other = other;
    ctx.name = code->name;
    ctx.lineTable = code->lineBuffer;
    ctx.source = code->source;

    // The run's arguments are copies taken from the run-wide ones; the run releases them.
    const ScriptArgumentsData saved = ScriptArguments;
    int32_t argc = saved.values ? saved.count : 0;
    if (int64_t(argc) * 16 + 16 + kVMCallRecordBytes + kVMStackHeadroom > ctx.stackSize) argc = 0;
    uint8_t* end = BlockEnd(&ctx);
    // From the end down lie 16 spare bytes, the arguments, the call record and then the working
    // stack. With two arguments, args starts at end - 48 and the record ends there.
    auto* args = reinterpret_cast<RValue*>(end - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) args[i].CopyFrom(saved.values[i]);
    // Code in this run finds its arguments through this global, and the saved pair goes back at
    // the end. The pointer lies in this run's block, so VM_GrowStack has to move it.
    ScriptArguments = {argc ? args : nullptr, argc};

    VMCallRecord base{};
    // The base record has no caller to point to, which the distance of -1 marks.
    base.callerRecordDistance = -1;
    base.argumentCount = argc;
    ctx.callRecord = reinterpret_cast<uint8_t*>(args) - kVMCallRecordBytes;
    std::memcpy(ctx.callRecord, &base, sizeof base);

    ctx.outer = VM_CurrentContext;
    if (ctx.outer) ctx.outer->inner = &ctx;
    VM_CurrentContext = &ctx;
    ++NestedRuns;

    if (VxObjectBase* borrowed = VM_DebugLocals) {
        // A debugger's watch reads and writes the paused frame's locals.
        VM_DebugLocals = nullptr;
        // The request was cleared before use, so a run started from inside the watch gets locals
        // of its own.
        ctx.locals = borrowed;
        ctx.localsBorrowed = true;
    } else {
        ctx.locals = locals ? locals : VM_CreateLocals(code->localCount);
        ctx.localsBorrowed = locals != nullptr;
        if (ScriptObjectsEnabled) VM_SetSlotZero(ctx.locals, slotZero);
    }

    uint8_t* sp = ctx.callRecord;
    // If the entry fails, sp stays at the record and control falls through to the cleanup.
    if (VM_EnterBlock(&ctx, code->codeBuffer, code->codeOffset)) sp = Execute(&ctx);
    if (!ctx.leaving && !ctx.resultReady && sp < ctx.callRecord) {
        // An exit or the end of the block left items behind (`ret` releases those below its result).
        VM_ReleaseFrameItems(ctx.buffer, ctx.stopKind == kVMStopInside ? ctx.stopOffset : -1, false, sp, ctx.callRecord);
    }
    // A returned value lies on top of the stack. Its reference moves into result without a new
    // count, so it must not be freed there; when no result is wanted it is released here.
    if (ctx.resultReady && !ctx.leaving && VM_StackAvailable(&ctx, sp) >= 16) {
        RValue top = VM_ReadValue(sp);
        if (result) {
            RValue_FreeIfNeeded(result);
            *result = top;
        } else {
            RValue_FreeIfNeeded(&top);
        }
    }

    --NestedRuns;
    VM_FreeTryRecords(ctx.tryRecords);
    RValue_FreeIfNeeded(&ctx.resumeValue);
    // The context leaves the chain before its locals and arguments are released, so whatever looks
    // up the current run during those releases finds the outer one.
    VM_CurrentContext = ctx.outer;
    if (ctx.outer) ctx.outer->inner = nullptr;
    FreeLocals(&ctx);
    // The arguments may have moved with a grown block.
    auto* finalArgs = reinterpret_cast<RValue*>(BlockEnd(&ctx) - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfNeeded(&finalArgs[i]);
    ScriptArguments = saved;
    // The block goes last, since the argument copies released above lie in it.
    MemoryManager_Free(ctx.stackBlock);
}

// ---- Branches and break -----------------------------------------------------------------------------

namespace {

// A long loop keeps the window alive: one message pump per 4096 branches.
void CountBranch() {
    // Counts first and tests after: 4095 becomes 4096, whose low twelve bits are zero. RunFast
    // leaves that very branch to the handlers so that it arrives here.
    if ((++BranchCounter & 0xFFF) == 0) Shell_Hooks.processMessages();
}

}  // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    // The distance counts words from the branch itself, so it is added to current and not to
    // offset, which is already past the branch. At 40 with -6 words the target is 16.
    VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    if (!VM_CheckPop(ctx, sp, 4, "DoBranchTrue")) return sp;
    const int32_t truth = VM_ReadInt32(sp);
    // Without a jump nothing more is needed, as ctx->offset already names the next instruction.
    // The condition is popped either way.
    if (truth != 0) VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    if (!VM_CheckPop(ctx, sp, 4, "DoBranchFalse")) return sp;
    const int32_t truth = VM_ReadInt32(sp);
    if (truth == 0) VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp + 4;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    // Handlers are found by the low five bits of the opcode byte, so 0xFF lands on entry 31, which
    // holds this function; break is told apart here.
    if (VM_OpcodeByte(word) == 0xFF) return DoBreak(word, sp, operand, ctx);
    // `popz`: discards the top item of the first type.
    const int bytes = VM_StackItemSize(VM_FirstType(word));
    if (!VM_CheckPop(ctx, sp, bytes, "DoPopNull")) return sp;
    if (VM_FirstType(word) == kVMTypeVariable) {
        RValue v = VM_ReadValue(sp);
        // Discarding an unset value means a statement read a variable that does not exist, and
        // this is where that read becomes an error.
        if (v.Kind() == kKindUnset) ScriptObject_Hooks.throwReferenceError("DoPopNull : Could not find variable");
        RValue_FreeIfNeeded(&v);
    } else if (VM_FirstType(word) == kVMTypeString) {
        SharedString* s;
        std::memcpy(&s, sp, sizeof s);
        SharedString::ReleaseChecked(s);
    }
    return sp + bytes;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    // Breakpoints replace handlers (vm_debug.cpp), not words: sub-operation 0 runs on here; the
    // array-index check is all `break` does.
    if ((word & 0xFFFF) == 0xFFFF) {
        // The index is examined and left on the stack, so sp comes back unchanged. 0 to 31999
        // passes, while -1 or 32000 ends the run.
        if (!VM_CheckPop(ctx, sp, 4, "DoBreak")) return sp;
        const int32_t index = VM_ReadInt32(sp);
        if (index < 0) {
            VM_Fail(ctx, "Array index must be positive");
        } else if (index >= 32000) {
            VM_Fail(ctx, "Array index must be < %d", 32000);
        }
    }
    return sp;
}

// ---- What the core and the error report ask -------------------------------------------------------

namespace {

// Answers for the innermost run, or gives false when there is none. The line stays -1 without a
// matching line entry and source. RunFast writes the position back before a handler runs, so a
// question asked from inside one gets that instruction.
bool GetRunningInfo(VMRunningInfo* info) {
    const VMExec* ctx = VM_CurrentContext;
    if (!ctx) return false;
    while (ctx->inner) ctx = ctx->inner;
    *info = {};
    info->codeName = ctx->name ? ctx->name : "";
    info->line = -1;
    const VMLinePair* pair = ctx->lineTable ? VM_FindLineEntry(ctx->lineTable, ctx->current) : nullptr;
    if (pair && ctx->source) {
        info->hasLineTable = true;
        info->line = VM_SourceLine(pair, ctx->source);
        info->lineText = VM_SourceLineText(pair, ctx->source);
    }
    return true;
}

// Raises the flag and returns. The fetch loops see it when the current handler comes back, and
// Execute then unwinds the frames. Null is ignored.
void LeaveNow(VMExec* ctx) {
    if (ctx) ctx->leaving = true;
}

}  // namespace

// The core starts code, asks for the running position and ends a run through these three pointers,
// so this must be called before the core uses them.
void VM_InstallHooks() {
    VM_Hooks.runCode = VM_Execute;
    VM_Hooks.getRunningInfo = GetRunningInfo;
    VM_Hooks.leaveNow = LeaveNow;
}
