// vm/vm_exec.h: the bytecode interpreter's execution context, its VM stack and the call record; shared by the handler files.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/code.h"
#include "core/rvalue.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"

class CCode;
class CInstance;
class CScript;
class VxObjectBase;

// A try statement's record: where its catch and finally code start (-1 when none) and the stack
// level (distance from the block's end) to resume at.
struct VMTryRecord {
    VMTryRecord* next;
    int32_t catchOffset;
    int32_t finallyOffset;
    int32_t stackDistance;
};

// One per run of VM_Execute, on the native stack. The stack block grows toward lower addresses;
// positions that must survive its growth are kept as distances from its end, or, between call
// records, from each other: the used part moves whole.
struct VMExec {
    VMExec* inner;
    VMExec* outer;
    uint8_t* stackBlock;  // memory manager
    int32_t stackSize;
    bool localsBorrowed;
    VxObjectBase* locals;  // "Locals" of the current call, null when it has none or has not made them yet
    CInstance* self;
    CInstance* other;
    uint8_t* callRecord;  // the current call's record; the run's base record at first
    VMBuffer* buffer;
    const CCode* running;  // the code whose call runs: its name, line table and source; null in none
    int32_t offset;       // next instruction
    int32_t nextOrdinal;
    int32_t depth;        // calls entered and not yet returned
    int32_t current;      // the instruction being executed
    bool leaving;         // an error ends the run: every call is left, nothing more runs
    bool resultReady;     // `ret` at depth 0 left the run's result as a value on top
    int32_t withDepth;    // with-blocks open in the current call; `popenv` needs one
    VMTryRecord* tryRecords;  // the current call's, innermost first
    uint8_t* builtinStackTop; // the stack above a running built-in's arguments
    bool resumeAtHandler;     // with `leaving`: a script exception resumes at resumeOffset instead
    int32_t resumeDepth;      // the handler's call: the calls above it are left first
    int32_t resumeOffset;     // the handler's code in that call's block
    int32_t resumeDistance;   // stack level of the handler, from the block's end
    RValue resumeValue;       // the exception value the handler receives (owned while resuming)
    // Where the run stopped, for releasing what its stack still holds: inside (or, kVMStopBefore,
    // ahead of) the instruction at stopOffset; kVMStopUnknown where the frame changed under it.
    uint8_t stopKind;
    int32_t stopOffset;
};

// Points the context at a prepared block; its code, walk, handlers and offset index are the block's.
inline void VM_UseBlock(VMExec* ctx, VMBuffer* buffer) { ctx->buffer = buffer; }
inline const uint8_t* VM_Code(const VMExec* ctx) { return ctx->buffer->code; }
inline const char* VM_CodeName(const VMExec* ctx) { return ctx->running ? ctx->running->name : nullptr; }
inline const VMBuffer* VM_LineTable(const VMExec* ctx) { return ctx->running ? ctx->running->lineBuffer : nullptr; }
inline const char* VM_Source(const VMExec* ctx) { return ctx->running ? ctx->running->source : nullptr; }
// Bytes of whole instructions in the running block.
inline int32_t VM_CodeSize(const VMExec* ctx) { return ctx->buffer->walkableSize; }
constexpr uint8_t kVMStopUnknown = 0;
constexpr uint8_t kVMStopInside = 1;
constexpr uint8_t kVMStopBefore = 2;

// Written (by memcpy) directly below a callee's arguments.
// A call's arguments lie directly above its record, so the caller's come back from the caller's
// record (the run's base record lies below the run's arguments).
struct VMCallRecord {
    int32_t callerOffset;
    int32_t callerRecordOffset;       // the caller's record from this one (above it; 0: none)
    int32_t argumentCount;            // the callee's
    int32_t pad;                      // bytes the arguments moved down to align them
    // The caller's fast record for callerOffset, null for none: a block's records stay where they
    // are for its life (breakpoints rebuild them in place), and the return needs no look-up.
    const VMFastOp* resume;
    CInstance* self;
    CInstance* other;
    VMBuffer* buffer;                 // null only in a run's base record
    const CCode* callerCode;          // the caller's running code
    VxObjectBase* locals;
    bool localsBorrowed;
    int32_t withDepth;                // the caller's open with-blocks
    VMTryRecord* tryRecords;          // the caller's
};
constexpr int32_t kVMCallRecordBytes = (int32_t(sizeof(VMCallRecord)) + 15) & ~15;
// Room a call takes below its arguments beyond the headroom: their alignment, the record and the
// callee's first instructions.
constexpr int32_t kVMCallFrameRoom = kVMCallRecordBytes + 8;

constexpr int32_t kVMStackFirstSize = 32768;
constexpr int32_t kVMStackGrowStep = 16384;
// Room every instruction may use below the stack pointer without a check of its own; the loop
// grows the block before a handler or an in-place push would start with less.
constexpr int32_t kVMStackHeadroom = 1024;

constexpr int32_t kVMNoArrayIndex = int32_t(0x80000000u);

// Scope codes beyond the special targets.
constexpr int32_t kVMScopeSelf = -1;
constexpr int32_t kVMScopeOther = -2;
constexpr int32_t kVMScopeAll = -3;
constexpr int32_t kVMScopeNoone = -4;
constexpr int32_t kVMScopeGlobal = -5;
constexpr int32_t kVMScopeBuiltin = -6;
constexpr int32_t kVMScopeLocal = -7;
constexpr int32_t kVMScopeLocalOrSelf = -8;
constexpr int32_t kVMScopeStackObject = -9;
constexpr int32_t kVMScopeStackObjectKey = -10;
constexpr int32_t kVMScopeGlobalChain = -11;
constexpr int32_t kVMScopeEnclosing = -12;
constexpr int32_t kVMScopeArgument = -13;
constexpr int32_t kVMScopeUnresolved = -14;

// ---- Stack items -----------------------------------------------------------------------------------
// Items are raw bytes at any 4-byte boundary, so values are moved in and out by copy.

// The bytes between sp and the current call's record: what this call may pop.
inline int64_t VM_StackAvailable(const VMExec* ctx, const uint8_t* sp) { return ctx->callRecord - sp; }

inline int32_t VM_ReadInt32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void VM_WriteInt32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline RValue VM_ReadValue(const uint8_t* p) {
    RValue v;
    std::memcpy(static_cast<void*>(&v), p, sizeof v);
    return v;
}
inline void VM_WriteValue(uint8_t* p, const RValue& v) { std::memcpy(p, static_cast<const void*>(&v), sizeof v); }

// Values that hold no reference (numbers, bools) move as two 8-byte halves, payload and flags with
// kind (RValue_CopyHalves). Writers and readers of the hot paths keep that one granularity.
// The first half of a value, just written, kept apart from the second: else the compiler joins the
// two 8-byte writes into one 16-byte write, whose upper half a later 8-byte read (the kind's) is not
// forwarded from the store buffer. No instruction.
inline void VM_KeepHalfApart(void* written) { asm("" : "+m"(*static_cast<uint8_t(*)[8]>(written))); }
// A value written in two halves: the payload, then the flags-and-kind half as it is given.
inline void VM_WriteHalves(void* to, uint64_t payload, uint64_t tail) {
    std::memcpy(to, &payload, 8);
    VM_KeepHalfApart(to);
    std::memcpy(static_cast<uint8_t*>(to) + 8, &tail, 8);
}
// A whole value written in two halves: payload, then flags with kind. A value its maker set field
// by field is read back the same way.
inline void VM_WriteValueHalves(void* to, const RValue& value) {
    VM_WriteHalves(to, uint64_t(value.v64), uint64_t(value.kind) << 32 | value.flags);
}
// A value of flags 0 written in two halves.
inline void VM_WriteBits(void* to, uint64_t payload, uint32_t kind) { VM_WriteHalves(to, payload, uint64_t(kind) << 32); }
inline void VM_WriteNumber(void* to, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    VM_WriteBits(to, bits, kKindNumber);
}
inline uint32_t VM_ReadKind(const uint8_t* p) {
    uint32_t kind;
    std::memcpy(&kind, p + 12, 4);
    return kind;
}

// Reports a VM error and makes the run leave; the handler then returns its stack pointer as it is.
void VM_Fail(VMExec* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Report a stack underflow or overflow; false.
bool VM_ReportUnderflow(VMExec* ctx, const char* handler);
bool VM_ReportOverflow(VMExec* ctx, const char* handler);
// False (after reporting) when fewer than `bytes` lie between sp and the current call's record.
inline bool VM_CheckPop(VMExec* ctx, const uint8_t* sp, int64_t bytes, const char* handler) {
    return VM_StackAvailable(ctx, sp) >= bytes || VM_ReportUnderflow(ctx, handler);
}
// False (after reporting) when `bytes` more cannot be pushed.
inline bool VM_CheckPush(VMExec* ctx, const uint8_t* sp, int64_t bytes, const char* handler) {
    return sp - ctx->stackBlock >= bytes || VM_ReportOverflow(ctx, handler);
}

// Builds a script value from a typed item; the address past it. Types without an item give
// nothing and consume nothing.
const uint8_t* VM_TypedItemToValue(RValue* out, int type, const uint8_t* item);

// Grows the block when fewer than `bytes` plus the headroom lie below sp; the moved sp. Positions
// kept in the context and the run-wide arguments move with the contents.
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int64_t bytes = 0);

// The text of a game-data string-table entry (not NUL-terminated) and its length; null for entry 0
// or an index outside the table, and with *inside false when the entry lies outside the game data.
const char* VM_StringTableText(int32_t index, uint32_t* length, bool* inside);
// Lets go of the string constants pushes made (each is made once per loaded block and kept for it).
void VM_ReleaseConstantStrings();

// The run-wide current context, null when no bytecode runs.
extern VMExec* VM_CurrentContext;
// Set while a script exception is carried to its handler; cleared when the handler resumes.
extern bool VM_ExceptionUnwinding;
// Frees a call's try records.
void VM_FreeTryRecords(VMTryRecord* records);
// Aims the run at the handler of its innermost call holding a try record, to receive a copy of
// `exception`: the run stops, and its loop leaves the calls above and clears the stack down to the
// try's level before it resumes there. False when no call of the run has a usable handler.
bool VM_AimAtHandler(VMExec* ctx, const RValue& exception);

// Script calls (vm_calls.cpp). A given locals object is borrowed by the call; with script objects on,
// its slot 0 then holds the slot-zero object (the call's "Arguments", or null).
uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* ctx, VxObjectBase* locals = nullptr,
                       VxObjectBase* slotZero = nullptr);
// A script by call id (base included) with its arguments on top, as `call.i` makes it; the caller
// checked that they are there.
uint8_t* VM_CallScriptId(int32_t id, int argc, uint8_t* sp, VMExec* ctx);
// A call's scope object: class "Locals", slots preset unset, no enclosing scope (vm_kept_locals.cpp,
// which keeps those of finished calls for the next).
VxObjectBase* VM_CreateLocals(int32_t slotCount);
// Frees a call's own locals unless a function object captured them as its scope.
void VM_ReleaseLocals(VxObjectBase* locals);
// The same for the locals of a call that ran only the block's code (none lent elsewhere): the
// slots its stores cannot name are still unset.
void VM_ReleaseCallLocals(VxObjectBase* locals, const VMBuffer* buffer);
// Marks locals that code other than their call's runs with, so they are released whole.
void VM_LendLocals(VxObjectBase* locals);
// Slot 0 of a call's locals becomes an object value (flags 5) holding the slot-zero object.
void VM_SetSlotZero(VxObjectBase* locals, VxObjectBase* slotZero);
// Leaves the current call without a result: the caller's stack with the arguments gone.
uint8_t* VM_PopFrame(uint8_t* sp, VMExec* ctx);
// Switches the context to a block and its handlers; false (after reporting) for an entry offset
// that is no instruction.
bool VM_EnterBlock(VMExec* ctx, VMBuffer* buffer, int32_t entryOffset);
// Moves to a branch target; false (after reporting) when it is no instruction of the block.
bool VM_BranchTo(VMExec* ctx, int64_t target);
// The handler table's choice for one instruction, with its specialisations.
VMHandler VM_ResolveHandler(uint32_t word, const uint8_t* operand);
// Builds the block's fast-op records (vm_fast_ops.h): the plain loop's case for each instruction,
// chosen by its handler, opcode and type suffixes, with its operands decoded, and on the first of a
// common run of instructions a fused case for the whole run. Breakpoints rebuild them.
void VM_BuildFastOps(VMBuffer* buffer);

// Calls nested deeper than this, a VM stack past kVMMaxStackBytes, or native runs nested deeper than
// the run limit are reported as a stack overflow.
constexpr int32_t kVMMaxCallDepth = 100000;
constexpr int32_t kVMMaxNestedRuns = 256;
constexpr int64_t kVMMaxStackBytes = int64_t(256) << 20;
void VM_ReportStackOverflow(const char* name);

// The local slots a call may have: as many as the game data declares, by its local variable count
// or the largest local count of its code (a code's locals are numbered across the whole game, not
// from 0 in each code); where it declares none (the older format), up to slot 0xFFFF.
int32_t VM_DeclaredLocalSlots();
// Calls of more local slots than this are held to the memory budget of locals below: `depth` calls
// of that many slots each must fit in it, or the call is a stack overflow. Smaller calls are held
// by the depth limit alone (at most 100 MB at kVMMaxCallDepth).
constexpr int32_t kVMBudgetedLocalSlots = 64;
constexpr int64_t kVMMaxLocalsBytes = int64_t(256) << 20;
inline bool VM_LocalsFitBudget(int32_t depth, int64_t slots) {
    return slots <= kVMBudgetedLocalSlots || int64_t(depth) * slots * int64_t(sizeof(RValue)) <= kVMMaxLocalsBytes;
}

// Handlers (vm_push_pop.cpp, vm_calls.cpp, vm_with.cpp, vm_interpreter.cpp, vm_operators_*.cpp).
uint8_t* Push(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* Pop(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// push.v and the typed pops (item type `type`, the reference's bits) of built-in variable `id` with
// no index: of self or other, given as the instruction's own scope field (self, other, built-in or
// local-or-self), through its getter or setter; or of target `scope` (an instance id or an object
// index, 0 and up), through the target's read or write. The handlers' results and errors, without
// their decoding.
uint8_t* VM_PushBuiltinField(uint8_t* sp, VMExec* ctx, int32_t scope, int32_t id, BuiltinVariableGetter getter);
uint8_t* VM_PopBuiltinField(uint8_t* sp, VMExec* ctx, int32_t scope, int32_t id, int type, uint32_t bits,
                            BuiltinVariableSetter setter);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranch(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallScript(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBreak(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// Specialisations VM_ResolveHandler installs for one form each.
uint8_t* DoConvIntToValue(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// The call DoCallBuiltin makes once its arguments are known to be on the stack: built-in `id` over the
// top argc items, its result left in their place.
uint8_t* VM_CallBuiltin(int32_t id, int argc, uint8_t* sp, VMExec* ctx);
// The read of "argument0" .. "argument15" that stands in for the built-in variable push naming one;
// null for any other variable.
VMHandler VM_ArgumentVariableRead(const uint8_t* operand);
// The argument number n when the handler is VM_ArgumentVariableRead's reader of argument n; -1 otherwise.
int VM_ArgumentVariableNumber(VMHandler handler);
