// vm/vm_interpreter.cpp: running a code block: the execution context, the VM stack, the fetch loop, branches and `break`.
#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/script_object_services.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/profiler.h"
#include "core/value_convert.h"
#include "core/script.h"
#include "core/shared_array.h"
#include "core/shell_hooks.h"
#include "core/vm_running.h"
#include "vm/vm_builtin_run.h"
#include "vm/vm_constants.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_frames.h"
#include "vm/vm_interpreter.h"
#include "vm/vm_listing.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"
#include "vm/vm_stack_release.h"
#include "world/with_iterator.h"
#include "core/vm_source_lines.h"
#include "core/vm_switches.h"
#include "world/variable_access.h"

VMExec* VM_CurrentContext = nullptr;
bool VM_ExceptionUnwinding = false;

void VM_FreeTryRecords(VMTryRecord* records) {
    while (VMTryRecord* r = records) {
        records = r->next;
        delete r;
    }
}

namespace {

// Branches left before the next message pump: a long loop keeps the window alive with one pump
// per 4096 branches. The loop's cases count down in place and leave the branch that would reach 0
// to its handler, which pumps.
constexpr uint32_t kBranchesPerPump = 4096;
uint32_t BranchesToPump = kBranchesPerPump;

// A branch the loop takes in place: false, with nothing counted, for the one the handler must take.
[[gnu::always_inline]] inline bool CountFastBranch() {
    if (__builtin_expect(--BranchesToPump == 0, 0)) {
        BranchesToPump = 1;
        return false;
    }
    return true;
}

int32_t NestedRuns = 0;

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
    if (target < 0 || target > VM_CodeSize(ctx) || (target & 3)) return false;
    const int32_t entry = ctx->buffer->offsetIndex[target / 4];
    if (entry == 0) return false;
    ctx->offset = int32_t(target);
    ctx->nextOrdinal = entry - 1;
    return true;
}

uint8_t* BlockEnd(const VMExec* ctx) { return ctx->stackBlock + ctx->stackSize; }

void FreeLocals(VMExec* ctx) {
    if (ctx->locals && !ctx->localsBorrowed) VM_ReleaseLocals(ctx->locals);
    ctx->locals = nullptr;
}

void Stop(VMExec* ctx, uint8_t kind, int32_t offset) {
    ctx->stopKind = kind;
    ctx->stopOffset = offset;
}

// The instruction that ends where a frame resumes: the call it is inside.
int32_t InstructionBefore(const VMExec* ctx, int32_t offset) {
    if (offset <= 0 || offset > VM_CodeSize(ctx) || (offset & 3)) return -1;
    const int32_t entry = ctx->buffer->offsetIndex[offset / 4];
    for (int32_t back = 4; entry > 1 && back <= 16 && back <= offset; back += 4) {
        if (ctx->buffer->offsetIndex[(offset - back) / 4] == entry - 1) return offset - back;
    }
    return -1;
}

// Leaves the calls of this run above `depth`, releasing their arguments, locals and what each
// frame's stack still holds. The frame at `depth` is released only above `level` (null: all of it),
// and the with-blocks it leaves there are counted in `withs`.
uint8_t* LeaveCallsDownTo(VMExec* ctx, uint8_t* sp, int32_t depth, const uint8_t* level, VMWithsLeft* withs) {
    auto keep = [&]() -> const uint8_t* { return ctx->depth == depth ? level : nullptr; };
    auto left = [&]() { return ctx->depth == depth ? withs : nullptr; };
    if (ctx->stopKind != kVMStopUnknown) {
        VM_ReleaseFrameItems(ctx->buffer, ctx->stopOffset, ctx->stopKind == kVMStopBefore, sp, ctx->callRecord, keep(),
                             left());
    }
    while (ctx->depth > depth) {
        sp = VM_PopFrame(sp, ctx);
        const int32_t call = InstructionBefore(ctx, ctx->offset);
        if (call >= 0) VM_ReleaseFrameItems(ctx->buffer, call, false, sp, ctx->callRecord, keep(), left());
    }
    return sp;
}

// Leaves every call entered in this run.
void UnwindCalls(VMExec* ctx, uint8_t* sp) { LeaveCallsDownTo(ctx, sp, 0, nullptr, nullptr); }

// Carries a script exception to its handler in this run: leaves the calls above the handler's and
// clears the handler's stack down to its try's level, releasing what they hold, and resumes at the
// handler with the exception on top. The level and what lies below it stay as they are.
uint8_t* UnwindToHandler(VMExec* ctx, uint8_t* sp) {
    uint8_t* level = BlockEnd(ctx) - ctx->resumeDistance;
    // Only the handler's own frame is cut at the level; the with-blocks it leaves there give back
    // their self and other (a call's are restored by leaving it).
    VMWithsLeft withs{};
    LeaveCallsDownTo(ctx, sp, ctx->resumeDepth, level, &withs);
    if (withs.count > 0) {
        ctx->self = static_cast<CInstance*>(withs.self);
        ctx->other = static_cast<CInstance*>(withs.other);
        ctx->withDepth = std::max(0, ctx->withDepth - withs.count);
    }
    ctx->leaving = false;
    ctx->resumeAtHandler = false;
    ctx->stopKind = kVMStopUnknown;
    VM_ExceptionUnwinding = false;
    // Checked when the handler was chosen.
    VM_BranchTo(ctx, ctx->resumeOffset);
    sp = level - 16;
    VM_WriteValue(sp, ctx->resumeValue);
    RValue_SetUndefined(&ctx->resumeValue);
    return sp;
}

// The fetch loop; the debug form also gives the debugger each instruction before it runs.
template <bool kDebug>
uint8_t* RunInstructions(uint8_t* sp, VMExec* ctx) {
    while (!ctx->leaving && ctx->offset < VM_CodeSize(ctx)) {
        if (__builtin_expect(sp - ctx->stackBlock < kVMStackHeadroom, 0)) {
            sp = VM_GrowStack(sp, ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, ctx->offset);
                break;
            }
        }
        if constexpr (kDebug) {
            ctx->current = ctx->offset;
            VM_DebugHooks.beforeInstruction(ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, ctx->offset);
                break;
            }
        }
        const int32_t at = ctx->offset;
        const uint8_t* instruction = VM_Code(ctx) + at;
        const uint32_t word = WordAt(instruction);
        const VMHandler handler = ctx->buffer->handlers[ctx->nextOrdinal++];
        ctx->current = at;
        ctx->offset = at + VM_InstructionLength(word);
        const uint8_t* frame = ctx->callRecord;
        sp = handler(word, sp, instruction + 4, ctx);
        if (ctx->leaving) Stop(ctx, ctx->callRecord == frame ? kVMStopInside : kVMStopUnknown, at);
    }
    return sp;
}

// ---- The plain loop ---------------------------------------------------------------------------------
// It walks the block's records (vm_fast_ops.h) with the position, stack bounds and the call's slots
// in locals; the context gets them back before a handler runs (which may read or move any of them)
// and they are reloaded after. A case runs in place only where its result is the handler's;
// anything else (errors included) calls the handler, and a fused case that cannot run falls back
// to its first instruction's own case.

// A value of kind number: one test of its kind word in memory, where the loop's values mostly are.
[[gnu::always_inline]] inline bool IsReal(const RValue* value) { return (value->kind & kKindMask) == kKindNumber; }

// Whether a store over the value has nothing to release (RValue_NeedsFree), a number told first.
[[gnu::always_inline]] inline bool HoldsNoReference(const RValue* value) {
    return __builtin_expect(IsReal(value), 1) || !RValue_NeedsFree(value->kind);
}

// A set local holding a number or bool.
[[gnu::always_inline]] inline bool SlotNumber(const RValue* slots, uint32_t count, int32_t k, double* out) {
    if (uint32_t(k) >= count) return false;
    const RValue& slot = slots[k];
    const uint32_t kind = slot.kind & kKindMask;
    if (kind != kKindNumber && kind != kKindBool) return false;
    *out = slot.real;
    return true;
}

// The row and column a flat index that is not negative names. Most arrays have one row: its index
// is its column, and the row's address then waits on no division.
[[gnu::always_inline]] inline int32_t RowOfIndex(int32_t index, int32_t* column) {
    if (__builtin_expect(uint32_t(index) < uint32_t(kArrayRowStride), 1)) {
        *column = index;
        return 0;
    }
    const int32_t row = int32_t(uint32_t(index) / uint32_t(kArrayRowStride));
    *column = index - row * kArrayRowStride;
    return row;
}

// Row `row` (< rowCount) of an array: a record with rows has its row table (SharedArray's invariant).
[[gnu::always_inline]] inline SharedArrayRow* RowAt(const SharedArray* array, int32_t row) {
    SharedArrayRow* rows = array->rows;
    assert(rows);
    if (!rows) __builtin_unreachable();
    return &rows[row];
}

// Element `column` of a row whose storage reaches it (its length or its capacity): a row with
// storage has its block.
[[gnu::always_inline]] inline RValue* StoredElement(const SharedArrayRow* row, int32_t column) {
    RValue* elements = row->elements;
    assert(elements);
    if (!elements) __builtin_unreachable();
    return &elements[column];
}

// The row of the array a local owns (the one value that may write it in place) that a flat index
// names, and the column in it; null where the general way must decide (not an array, shared, a
// negative index, a row not there yet).
[[gnu::always_inline]] inline SharedArrayRow* OwnedRowOf(RValue* slot, int32_t index, int32_t* column) {
    if (!slot || index < 0 || (slot->kind & kKindMask) != kKindArray) return nullptr;
    SharedArray* array = slot->arr;
    const int32_t row = RowOfIndex(index, column);
    if (!array || array->owner != slot || row >= array->rowCount) return nullptr;
    return RowAt(array, row);
}
// The row a read of the array a local (or an argument) holds names: a read writes nothing, so the
// slot need not own the array, but its record must name an owner (the general read makes the slot
// the owner of one that names none).
[[gnu::always_inline]] inline const SharedArrayRow* ReadableRowOf(const RValue* slot, int32_t index, int32_t* column) {
    if (!slot || index < 0 || (slot->kind & kKindMask) != kKindArray) return nullptr;
    const SharedArray* array = slot->arr;
    const int32_t row = RowOfIndex(index, column);
    if (!array || !array->owner || row >= array->rowCount) return nullptr;
    return RowAt(array, row);
}

// Local k's slot, or null past the call's slots.
[[gnu::always_inline]] inline RValue* LocalCell(RValue* slots, uint32_t count, int32_t k) {
    if (uint32_t(k) >= count) return nullptr;
    // A call with slots has their block.
    RValue* slot = &slots[k];
    if (!slot) __builtin_unreachable();
    return slot;
}

// The global object's cell of slot k when it has one; none is made here.
[[gnu::always_inline]] inline RValue* GlobalCell(int32_t k) { return GlobalCells_Find(k); }

// Real_TruncToInt32 in one instruction: the hardware's answer out of range (and for NaN) is its INT32_MIN.
[[gnu::always_inline]] inline int32_t TruncIndex(double d) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(d));
#else
    return Real_TruncToInt32(d);
#endif
}

// The number on top made an int as conv.v.i makes it.
[[gnu::always_inline]] inline int32_t TopIndex(const uint8_t* sp) {
    double d = 0;
    std::memcpy(&d, sp, 8);
    return TruncIndex(d);
}

// The element at `index` of the array in `cell` as a read finds it in place, nothing taken: of a
// local's or an argument's array (kLends) one that names an owner, of a global's or a field's one
// the cell owns; null where the general read must decide.
template <bool kLends>
[[gnu::always_inline]] inline const RValue* CellElementAt(const RValue* cell, int32_t index) {
    int32_t column;
    const SharedArrayRow* row = kLends ? ReadableRowOf(cell, index, &column) : OwnedRowOf(const_cast<RValue*>(cell), index, &column);
    return row && column < row->length ? StoredElement(row, column) : nullptr;
}
// The same of local or global array `array`.
template <bool kGlobal>
[[gnu::always_inline]] inline const RValue* ElementAt(RValue* slots, uint32_t count, int32_t array, int32_t index) {
    return kGlobal ? CellElementAt<false>(GlobalCell(array), index) : CellElementAt<true>(LocalCell(slots, count, array), index);
}
// The number or bool element of local or global array `array` at the index local `index` holds
// (as conv.v.i takes it), nothing taken; null where the general read must decide.
template <bool kGlobal>
[[gnu::always_inline]] inline const RValue* NumberElementAt(RValue* slots, uint32_t count, int32_t array, int32_t index) {
    double at = 0;
    if (!SlotNumber(slots, count, index, &at)) return nullptr;
    const RValue* element = ElementAt<kGlobal>(slots, count, array, TruncIndex(at));
    const uint32_t kind = element ? element->kind & kKindMask : kKindUnset;
    return kind == kKindNumber || kind == kKindBool ? element : nullptr;
}
[[gnu::always_inline]] inline bool ElementNumber(RValue* slots, uint32_t count, int32_t array, int32_t index, double* out) {
    const RValue* element = NumberElementAt<false>(slots, count, array, index);
    if (!element) return false;
    *out = element->real;
    return true;
}

// Where an element store of a number may write in place: over an element that holds no reference,
// or appended where the row's storage already has room (the store writes the whole element).
// `plain`: a kind word that holds no reference (the stored number's or bool's), which an element
// that is rewritten with its own kind is told by at once.
[[gnu::always_inline]] inline RValue* ElementForNumberOf(RValue* slot, int32_t index, uint32_t plain) {
    int32_t column;
    SharedArrayRow* row = OwnedRowOf(slot, index, &column);
    if (!row) return nullptr;
    const int32_t length = row->length;
    // The element's address only once it is inside the row's storage: an empty row has none.
    if (column < length) {
        RValue* element = StoredElement(row, column);
        assert(!RValue_NeedsFree(plain));
        return element->kind == plain || HoldsNoReference(element) ? element : nullptr;
    }
    if (column != length || column >= row->capacity) return nullptr;
    row->length = column + 1;
    return StoredElement(row, column);
}
[[gnu::always_inline]] inline RValue* ElementForNumber(RValue* slots, uint32_t count, int32_t array, int32_t index, uint32_t plain) {
    RValue* slot = LocalCell(slots, count, array);
    return slot ? ElementForNumberOf(slot, index, plain) : nullptr;
}

inline const RValue* ArgumentSlot(int32_t k) {
    return uint32_t(k) < uint32_t(ScriptArguments.count) ? &ScriptArguments.values[k] : nullptr;
}

inline const RValue* ArgumentNumberSlot(int32_t k) {
    const RValue* slot = ArgumentSlot(k);
    const uint32_t kind = slot ? slot->kind & kKindMask : kKindUnset;
    return kind == kKindNumber || kind == kKindBool ? slot : nullptr;
}

// The cell an access record's scope names; null where there is none yet (the handler makes cells
// and reports). `id` is where the id of an instance named on the stack lies.
// kScope: the record's scope where the case knows it, -1 where the record's b tells it.
template <int kScope = -1>
[[gnu::always_inline]] inline RValue* AccessCell(const VMFastOp* pc, const VMExec* ctx, RValue* slots, uint32_t count, const uint8_t* id) {
    switch (kScope >= 0 ? kScope : pc->b) {
        case kAccessLocal: return LocalCell(slots, count, pc->a);
        case kAccessArgument: return const_cast<RValue*>(ArgumentSlot(pc->a));
        case kAccessGlobal: return GlobalCell(pc->a);
        case kAccessSelf: return VM_LiveFieldCellByWord(ctx->self, uint64_t(pc->c.bits), VM_FieldEntryGuess(pc));
        case kAccessOther: return VM_LiveFieldCellByWord(ctx->other, uint64_t(pc->c.bits), VM_FieldEntryGuess(pc));
        case kAccessId: return VM_IdFieldCell(pc->c.i32, pc->a);
        default: return VM_IdFieldCell(int32_t(uint32_t(VM_ReadInt32(id)) + uint32_t(pc->c.i32)), pc->a);
    }
}

// AccessCell for a scalar store: a field the handler's store would add to a live instance is made.
template <int kScope = -1>
[[gnu::always_inline]] inline RValue* StoreCell(const VMFastOp* pc, VMExec* ctx, RValue* slots, uint32_t count, const uint8_t* id) {
    switch (kScope >= 0 ? kScope : pc->b) {
        case kAccessSelf: return VM_LiveFieldCellForStoreByWord(ctx->self, uint64_t(pc->c.bits), VM_FieldEntryGuess(pc));
        case kAccessOther: return VM_LiveFieldCellForStoreByWord(ctx->other, uint64_t(pc->c.bits), VM_FieldEntryGuess(pc));
        case kAccessId: return VM_IdFieldCellForStore(pc->c.i32, pc->a);
        case kAccessStackId: return VM_IdFieldCellForStore(int32_t(uint32_t(VM_ReadInt32(id)) + uint32_t(pc->c.i32)), pc->a);
        default: return AccessCell<kScope>(pc, ctx, slots, count, id);
    }
}

// The instance a built-in variable's getter or setter gets for the access's target, where that is
// an instance: self or other for the scopes below 0, the instance an id names unless it is
// destroyed (an object's index, whose instances are walked, gets none here).
[[gnu::always_inline]] inline CInstance* BuiltinTarget(const VMExec* ctx, int32_t target) {
    if (target < 0) {
        VxObjectBase* object = target == kVMScopeOther ? ctx->other : ctx->self;
        return object && object->objectKind == kObjectKindInstance ? static_cast<CInstance*>(object) : nullptr;
    }
    if (target < kInstanceIdBase) return nullptr;
    CInstance* instance = Instance_FindById(target);
    return instance && !instance->markedDestroyed ? instance : nullptr;
}

// BuiltinTarget where the case is the scope's own: self's or other's instance.
template <int kScope>
[[gnu::always_inline]] inline CInstance* BuiltinTargetIn(const VMExec* ctx, int32_t target) {
    if constexpr (kScope == kAccessSelf || kScope == kAccessOther) {
        VxObjectBase* object = kScope == kAccessOther ? ctx->other : ctx->self;
        return object && object->objectKind == kObjectKindInstance ? static_cast<CInstance*>(object) : nullptr;
    } else {
        return BuiltinTarget(ctx, target);
    }
}

// The item of a pop's type at `item` as the value the handler makes of it: payload and kind (a
// value's own, which the store then checks); false for types an access record never holds.
[[gnu::always_inline]] inline bool ItemBits(uint8_t type, const uint8_t* item, uint64_t* payload, uint32_t* kind) {
    double d;
    if (type == kVMTypeVariable) {
        std::memcpy(payload, item, 8);
        *kind = VM_ReadKind(item);
        return true;
    }
    if (type == kVMTypeInt) d = double(VM_ReadInt32(item));
    else if (type == kVMTypeDouble) std::memcpy(&d, item, 8);
    else if (type == kVMTypeBool) d = VM_ReadInt32(item) != 0 ? 1.0 : 0.0;
    else return false;
    *kind = type == kVMTypeBool ? kKindBool : kKindNumber;
    std::memcpy(payload, &d, 8);
    return true;
}

// A text value: its record gains the reference a copy of it holds. False for other kinds.
[[gnu::always_inline]] inline bool ShareText(const RValue* value) {
    if ((value->kind & kKindMask) != kKindString) return false;
    if (value->str) ++value->str->refCount;
    return true;
}

// An array value whose record names an owner: the record gains the reference a copy holds, as the
// copy's assignment gives it. A record without an owner would take the copy as its owner, which is
// the handler's to do, as are other kinds (false, nothing changed).
[[gnu::always_inline]] inline bool ShareArray(const RValue* value) {
    if ((value->kind & kKindMask) != kKindArray) return false;
    if (SharedArray* array = value->arr) {
        if (!array->owner) return false;
        ++array->refCount;
    }
    return true;
}

// Where an array that an element holds but no value owns is owned once an element read copies it
// out: by no live value, as by the general read's temporary, so that no holder writes in place.
RValue ElementCopyOwner;
// An element's array value copied out (see ShareArray): one without an owner is left owned by no
// live value, as the general read leaves it.
[[gnu::always_inline]] inline bool ShareElementArray(const RValue* value) {
    if ((value->kind & kKindMask) != kKindArray) return false;
    if (SharedArray* array = value->arr) {
        if (!array->owner) array->owner = &ElementCopyOwner;
        ++array->refCount;
    }
    return true;
}

// An array value on the stack stored over `target`: the assignment makes the target the owner of a
// record that names none.
[[gnu::always_inline]] inline void AdoptArray(const uint8_t* value, RValue* target) {
    SharedArray* array;
    std::memcpy(&array, value, sizeof array);
    if (array && !array->owner) array->owner = target;
}

// Whether a value may be stored over the slot in place: it holds no reference, or a text, which
// is released here as the general store's assignment releases it. False with nothing changed.
[[gnu::always_inline]] inline bool ClearForStore(RValue* slot) {
    if (HoldsNoReference(slot)) return true;
    if ((slot->kind & kKindMask) != kKindString) return false;
    if (slot->str) SharedString::Release(slot->str);
    return true;
}

// Whether ClearForStore lets a store over the slot go on: it holds no reference, or a text.
[[gnu::always_inline]] inline bool StoresOver(const RValue* slot) {
    return !RValue_NeedsFree(slot->kind) || (slot->kind & kKindMask) == kKindString;
}

// A local's value a push copies with no more than a reference taken: a number, bool or text, or an
// array that names its owner (see ShareArray).
[[gnu::always_inline]] inline bool Lendable(const RValue* value) {
    const uint32_t kind = value->kind & kKindMask;
    if (kind == kKindNumber || kind == kKindBool || kind == kKindString) return true;
    return kind == kKindArray && (!value->arr || value->arr->owner);
}

// Both Lendable; one test where both are numbers or texts.
[[gnu::always_inline]] inline bool LendablePair(const RValue* first, const RValue* second) {
    static_assert(kKindNumber == 0 && kKindString == 1, "numbers and texts are the kinds below 2");
    if ((((first->kind | second->kind) & kKindMask) & ~1u) == 0) return true;
    return Lendable(first) && Lendable(second);
}

[[gnu::always_inline]] inline bool NumberKind(uint32_t kind) {
    const uint32_t k = kind & kKindMask;
    return k == kKindNumber || k == kKindBool;
}
[[gnu::always_inline]] inline bool NumberKind(const uint8_t* value) { return NumberKind(VM_ReadKind(value)); }

[[gnu::always_inline]] inline bool RealKind(const uint8_t* value) { return (VM_ReadKind(value) & kKindMask) == kKindNumber; }

// A local's value as its push copies it in place: a number or bool, or a text or an array shared
// (ShareText, ShareArray); false, with nothing changed, for what the handler must push.
[[gnu::always_inline]] inline bool ShareLocal(const RValue* slot) {
    return NumberKind(reinterpret_cast<const uint8_t*>(slot)) || ShareText(slot) || ShareArray(slot);
}

// The int index a fused element access takes: local k's number (kFromLocal), or the number on
// top; false for anything else, which the run's own cases take.
template <bool kFromLocal>
[[gnu::always_inline]] inline bool RunIndex(const uint8_t* sp, const RValue* slots, uint32_t count, int32_t k, int32_t* index) {
    if constexpr (kFromLocal) {
        double at = 0;
        if (!SlotNumber(slots, count, k, &at)) return false;
        *index = TruncIndex(at);
    } else {
        if (!NumberKind(sp)) return false;
        *index = TopIndex(sp);
    }
    return true;
}

// An element read and popped into local slot `to`, as the push and the pop leave it: a number or
// bool, or (kTexts) a text, whose copy takes its reference before the slot's old text goes (it may
// be the element's own); the stored value keeps no flags. False, with nothing changed, for any other.
template <bool kTexts>
[[gnu::always_inline]] inline bool CopyElementToLocal(const RValue* element, RValue* to) {
    if (!NumberKind(reinterpret_cast<const uint8_t*>(element))) {
        if (!kTexts || (element->kind & kKindMask) != kKindString || !StoresOver(to)) return false;
        ShareText(element);
    }
    if (!ClearForStore(to)) return false;
    uint64_t payload;
    std::memcpy(&payload, element, 8);
    VM_WriteBits(to, payload, VM_ReadKind(reinterpret_cast<const uint8_t*>(element)));
    return true;
}

// The element at `index` of the array in `cell` that a push reads in place: a number or bool, or in
// a local's or an argument's array (kLends) a text or an array, which the copy then shares; null
// where the handler must run.
template <bool kLends>
[[gnu::always_inline]] inline const RValue* CellElementToPush(const RValue* cell, int32_t index) {
    const RValue* element = CellElementAt<kLends>(cell, index);
    if (!element) return nullptr;
    if (!NumberKind(reinterpret_cast<const uint8_t*>(element)) && (!kLends || (!ShareText(element) && !ShareElementArray(element))))
        return nullptr;
    return element;
}
// The element of local or global array `array` a store of a number writes in place (see
// ElementForNumberOf) at the index local `index` holds (as conv.v.i takes it).
template <bool kGlobal>
[[gnu::always_inline]] inline RValue* ElementToStoreAt(RValue* slots, uint32_t count, int32_t array, int32_t index, uint32_t plain) {
    double at = 0;
    if (!SlotNumber(slots, count, index, &at)) return nullptr;
    return kGlobal ? ElementForNumberOf(GlobalCell(array), TruncIndex(at), plain)
                   : ElementForNumber(slots, count, array, TruncIndex(at), plain);
}

// A local holding no array or reference, whose store of a number at `index` in the first row
// makes its array there, as the handler's store does by the same call; nothing in it can fail.
[[gnu::always_inline]] inline bool MakesFirstRowOf(const RValue* slot, int32_t index) {
    return slot && uint32_t(index) < uint32_t(kArrayRowStride) && !RValue_NeedsFree(slot->kind);
}

// The element at `index` an element push of access record `access` copies in place (the id of an
// instance named on the stack at `id`); null where the handler must run.
template <int kScope = -1>
[[gnu::always_inline]] inline const RValue* AccessElement(const VMFastOp* access, const VMExec* ctx, RValue* slots, uint32_t count,
                                                          const uint8_t* id, int32_t index) {
    const RValue* cell = AccessCell<kScope>(access, ctx, slots, count, id);
    const int scope = kScope >= 0 ? kScope : access->b;
    return scope <= kAccessArgument ? CellElementToPush<true>(cell, index) : CellElementToPush<false>(cell, index);
}

// The element store into the array in `cell` (a local's: `local`) of a value (payload and kind,
// the item at `item`) at `index`: a number or bool into an element of an array the cell owns,
// whose own flags stay as they are; a local's element also takes an array value, and a local's
// first store makes its array. False, with nothing changed, where the handler must run. kPlain:
// the kind is a number's or a bool's.
template <bool kPlain = false>
[[gnu::always_inline]] inline bool StoreCellElement(RValue* cell, bool local, int32_t index, uint64_t payload, uint32_t kind,
                                                    const uint8_t* item) {
    if (!cell) return false;
    assert(!kPlain || NumberKind(kind));
    const bool array = !kPlain && local && (kind & kKindMask) == kKindArray;
    if (!kPlain && !NumberKind(kind) && !array) return false;
    RValue* element = ElementForNumberOf(cell, index, array ? kKindNumber : kind);
    if (element) {
        if (array) AdoptArray(item, element);
        VM_WriteBits(element, payload, kind);
        return true;
    }
    if (!local || !MakesFirstRowOf(cell, index)) return false;
    // The store copies the value; an array's reference on the stack then goes, as the handler's
    // store lets it go.
    RValue value;
    value.v64 = int64_t(payload);
    value.flags = 0;
    value.kind = kind;
    RValue_SetIndexed(cell, &value, index);
    if (array) RValue_FreeIfNeeded(&value);
    return true;
}
// The same into the cell of access record `access`, of the item of the pop's type at `item`.
template <int kScope = -1>
[[gnu::always_inline]] inline bool StoreAccessElement(const VMFastOp* access, const VMExec* ctx, RValue* slots, uint32_t count,
                                                      const uint8_t* id, int32_t index, const uint8_t* item) {
    uint64_t payload;
    uint32_t kind;
    if (!ItemBits(access->mask, item, &payload, &kind)) return false;
    const bool local = (kScope >= 0 ? kScope : access->b) == kAccessLocal;
    return StoreCellElement(AccessCell<kScope>(access, ctx, slots, count, id), local, index, payload, kind, item);
}

// and, or, xor (0, 1, 2).
[[gnu::always_inline]] inline int64_t Bits(int32_t op, int64_t l, int64_t r) { return op == 0 ? (l & r) : op == 1 ? (l | r) : (l ^ r); }

template <int kOp>
[[gnu::always_inline]] inline double Apply(double l, double r) {
    return kOp == 0 ? l + r : kOp == 1 ? l - r : l * r;
}

// The right-hand operand of a fused case (an int constant: a top case's own push).
enum { kSourceLocal, kSourceConst, kSourceElement, kSourceArgument, kSourceInt };
template <int kSource>
[[gnu::always_inline]] inline bool SourceNumber(const VMFastOp* pc, int32_t k, RValue* slots, uint32_t count, double* out) {
    if constexpr (kSource == kSourceLocal) {
        return SlotNumber(slots, count, k, out);
    } else if constexpr (kSource == kSourceConst) {
        *out = pc->c.real;
        return true;
    } else if constexpr (kSource == kSourceElement) {
        return ElementNumber(slots, count, k, pc->index, out);
    } else if constexpr (kSource == kSourceInt) {
        *out = double(pc->c.i32);
        return true;
    } else {
        const RValue* slot = ArgumentNumberSlot(k);
        if (!slot) return false;
        *out = slot->real;
        return true;
    }
}

// The operator of a top case as the operator's own case computes it; false where that case would
// take the handler (a divisor out of its range).
template <int kOp>
[[gnu::always_inline]] inline bool TopApply(double l, double r, double* out) {
    if constexpr (kOp <= kTopMul) {
        *out = Apply<kOp>(l, r);
    } else if constexpr (kOp == kTopDiv) {
        *out = l / r;
    } else if constexpr (kOp == kTopMod) {
        if (!VM_ModDivisorOk(r)) return false;
        *out = VM_ModReals(l, r);
    } else {
        if (!VM_DivDivisorOk(r)) return false;
        *out = VM_DivReals(l, r);
    }
    return true;
}

// l / r for a divisor pushed as a constant. A power of two divides as the product with its
// reciprocal, which is exact, so the result is the same to the bit; the reciprocal waits on the
// constant alone, and the product on l waits a third of the division's time.
[[gnu::always_inline]] inline double DivByConstant(double l, double r) {
    uint64_t bits;
    std::memcpy(&bits, &r, 8);
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    if ((bits << 12) == 0 && exponent != 0 && exponent != 0x7FF) return l * (1.0 / r);
    return l / r;
}

// Where a fused case goes on with the bt/bf record after it, by the truth it computed.
[[gnu::always_inline]] inline const VMFastOp* TakeBranch(const VMFastOp* branch, bool truth) {
    return truth == (branch->mask != 0) ? branch + branch->dest : branch + 1;
}

// Two numbers on top as VM_FastNumbers takes them, with the call's record in a register.
inline bool TakeNumbers(uint32_t word, uint8_t* sp, const uint8_t* callRecord, double* l, double* r, uint8_t** base,
                        bool* asVariable) {
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    const int rs = VM_StackItemSize(rt), ls = VM_StackItemSize(lt);
    if (callRecord - sp < rs + ls) return false;
    if (!VM_FastNumber(rt, sp, r) || !VM_FastNumber(lt, sp + rs, l)) return false;
    *base = sp + rs + ls;
    *asVariable = rt == kVMTypeVariable || lt == kVMTypeVariable;
    return true;
}

// A leaf's call as the plain loop runs it without its record (see VM_IsLeafRun): the caller's
// frame as the loop held it, and the leaf's own slots. The leaf's ret.v gives the caller's frame
// back; a case of the leaf that falls back to a handler first makes the frame the call would have
// had (GiveLeafFrame), and the handler runs in it.
struct LeafCall {
    uint8_t* args = nullptr;  // the call's first argument; null while no leaf runs
    int32_t argc;
    int32_t slotCount;
    CCode* code;
    const VMFastOp* resume;
    const uint8_t* callerRecord;
    RValue* callerSlots;
    uint32_t callerSlotCount;
    VMBuffer* callerBuffer;
    RValue* callerArguments;
    int32_t callerArgumentCount;
    int32_t unsetSlots = 0;  // slots [0, unsetSlots) are unset while no leaf runs
    RValue slots[kVMLeafSlots];
};

// The leaf's frame as its entry would have made it, the leaf's items on the stack below its record
// and its slots' values moved into its locals: the new stack top. The loop then reads the frame back.
[[gnu::noinline]] uint8_t* GiveLeafFrame(LeafCall* leaf, uint8_t* sp, VMExec* ctx) {
    std::memmove(sp - kVMCallRecordBytes, sp, size_t(leaf->args - sp));
    sp -= kVMCallRecordBytes;
    ctx->buffer = leaf->callerBuffer;
    VM_CommitPlainCall(leaf->code, leaf->argc, leaf->args, ctx, leaf->resume);
    VxObjectBase* locals = ctx->locals;
    assert(leaf->slotCount == 0 || (locals && locals->slotCapacity >= leaf->slotCount));
    for (int32_t i = 0; locals && i < leaf->slotCount; ++i) {
        RValue& from = leaf->slots[i];
        if ((from.kind & kKindMask) == kKindUnset) continue;
        RValue& to = locals->slots[i];
        // Unset as made: nothing to release. An array the slot owned is owned where it goes.
        RValue_CopyHalves(&to, &from);
        RValue_NoteMovedOne(&to, &from);
        VM_WriteBits(&from, 0, kKindUnset);
    }
    leaf->args = nullptr;
    return sp;
}

// Threaded dispatch where the compiler has label addresses, a switch otherwise.
#if defined(__GNUC__) && !defined(VM_SWITCH_DISPATCH)
#define VM_THREADED 1
#else
#define VM_THREADED 0
#endif

uint8_t* RunFast(uint8_t* sp, VMExec* ctx) {
    // Only what the in-place cases use lives here, so that it stays in registers; the rest is
    // read from the context where a case needs it. The cases' own operands start at 0: a value a
    // helper writes only when it succeeds would otherwise be merged with the last case's, and
    // clang then carries every such value round the whole loop through the stack.
    const VMFastOp* pc;
    const uint8_t* stackLimit;  // below this the headroom is gone
    const uint8_t* callRecord;
    RValue* slots;
    uint32_t slotCount;
    LeafCall leaf;
    // Macros, not lambdas: a closure that captures these by reference takes their addresses, and
    // the compiler then keeps them in memory instead of registers.
#define VM_LOAD_FRAME()                                                                           \
    do {                                                                                          \
        VMBuffer* buffer_ = ctx->buffer;                                                          \
        if (__builtin_expect(!buffer_->fastOps, 0)) buffer_->Prepare(VM_ResolveHandler, VM_BuildFastOps); \
        stackLimit = ctx->stackBlock + kVMStackHeadroom;                                          \
        VM_USE_FRAME(buffer_->fastOps + ctx->nextOrdinal);                                        \
    } while (0)
    // After a call entered or left in place: the frame's record and slots, the stack as it is.
#define VM_USE_FRAME(next)                                                                        \
    do {                                                                                          \
        pc = (next);                                                                              \
        callRecord = ctx->callRecord;                                                             \
        const VxObjectBase* locals_ = ctx->locals;                                                \
        slots = locals_ ? locals_->slots : nullptr;                                               \
        slotCount = slots ? uint32_t(locals_->slotCapacity) : 0;                                  \
    } while (0)
    // After a call entered or left in place, from what it gave: the context holds the same.
#define VM_USE_PLAIN_FRAME(frame_)                                                                \
    do {                                                                                          \
        const VMPlainFrame plain_ = (frame_);                                                     \
        pc = plain_.next;                                                                         \
        callRecord = plain_.callRecord;                                                           \
        slots = plain_.locals ? plain_.locals->slots : nullptr;                                   \
        slotCount = slots ? uint32_t(plain_.locals->slotCapacity) : 0;                            \
    } while (0)
    // A leaf's call (see LeafCall) of `code`, its argc arguments at args: the loop runs the leaf's
    // records over its own slots, the run-wide arguments and running block the leaf's.
#define VM_ENTER_LEAF(code_, argc_, args_)                                                        \
    do {                                                                                          \
        CCode* leafCode_ = (code_);                                                               \
        uint8_t* const leafArgs_ = (args_);                                                       \
        const int32_t leafArgc_ = (argc_);                                                        \
        leaf.args = leafArgs_;                                                                    \
        leaf.argc = leafArgc_;                                                                    \
        leaf.code = leafCode_;                                                                    \
        const int32_t leafSlots_ = leafCode_->vmState.leafSlots;                                  \
        leaf.slotCount = leafSlots_;                                                              \
        leaf.resume = pc + 1;                                                                     \
        leaf.callerRecord = callRecord;                                                           \
        leaf.callerSlots = slots;                                                                 \
        leaf.callerSlotCount = slotCount;                                                         \
        leaf.callerBuffer = ctx->buffer;                                                          \
        leaf.callerArguments = ScriptArguments.values;                                            \
        leaf.callerArgumentCount = ScriptArguments.count;                                         \
        for (; leaf.unsetSlots < leafSlots_; ++leaf.unsetSlots) VM_WriteBits(&leaf.slots[leaf.unsetSlots], 0, kKindUnset); \
        ScriptArguments.values = leafArgc_ ? reinterpret_cast<RValue*>(leafArgs_) : nullptr;      \
        ScriptArguments.count = leafArgc_;                                                        \
        VMBuffer* leafBuffer_ = leafCode_->codeBuffer;                                            \
        VM_UseBlock(ctx, leafBuffer_);                                                            \
        sp = leafArgs_;                                                                           \
        callRecord = leafArgs_;                                                                   \
        slots = leaf.slots;                                                                       \
        slotCount = uint32_t(leafSlots_);                                                         \
        pc = leafCode_->vmState.entry;                                                            \
    } while (0)
    // Before anything that needs the frame: a running leaf's is made.
#define VM_LEAF_FRAME()                                          \
    do {                                                         \
        if (__builtin_expect(leaf.args != nullptr, 0)) {         \
            sp = GiveLeafFrame(&leaf, sp, ctx);                  \
            VM_USE_FRAME(pc);                                    \
        }                                                        \
    } while (0)
    if (ctx->leaving || ctx->offset >= VM_CodeSize(ctx)) return sp;
    VM_LOAD_FRAME();

#if VM_THREADED
#define VM_CASE(name) L_##name:
#define VM_DISPATCH() goto* kLabels[pc->op]
#define VM_RUN_SINGLE() goto* kLabels[pc->single]
#define VM_LABEL(name) &&L_kFast##name,
    static const void* const kLabels[kFastCaseCount] = {VM_FAST_CASES(VM_LABEL)};
#undef VM_LABEL
    VM_DISPATCH();
#else
#define VM_CASE(name) case name:
#define VM_DISPATCH() goto dispatch
#define VM_RUN_SINGLE()  \
    do {                 \
        op = pc->single; \
        goto dispatchOp; \
    } while (0)
    uint8_t op;
dispatch:
    op = pc->op;
dispatchOp:
    switch (op) {
#endif
#define VM_NEXT()     \
    do {              \
        ++pc;         \
        VM_DISPATCH(); \
    } while (0)

    VM_CASE(kFastHandler)
    toHandler : {
        // The handler: the context as the instruction expects it.
        VM_LEAF_FRAME();
        const int32_t ordinal = int32_t(pc - ctx->buffer->fastOps);
        const int32_t at = pc->at;
        ctx->current = at;
        ctx->offset = pc[1].at;
        ctx->nextOrdinal = ordinal + 1;
        if (__builtin_expect(sp < stackLimit, 0)) {
            sp = VM_GrowStack(sp, ctx);
            if (ctx->leaving) {
                Stop(ctx, kVMStopBefore, at);
                return sp;
            }
            callRecord = ctx->callRecord;
            stackLimit = ctx->stackBlock + kVMStackHeadroom;
        }
        const uint8_t* instruction = VM_Code(ctx) + at;
        sp = ctx->buffer->handlers[ordinal](WordAt(instruction), sp, instruction + 4, ctx);
        if (ctx->leaving) {
            // A handler that entered or left a call moved the frame; its stop is not this instruction.
            Stop(ctx, ctx->callRecord == callRecord ? kVMStopInside : kVMStopUnknown, at);
            return sp;
        }
        // A return at depth 0, or a call's end, leaves the position past the block.
        if (ctx->offset >= VM_CodeSize(ctx)) return sp;
        VM_LOAD_FRAME();
        VM_DISPATCH();
    }
    VM_CASE(kFastCallBuiltin) {
        // A built-in by id: the context as its handler leaves it, without the handler's decoding;
        // a stack to grow or arguments missing go the handler's way, which reports them.
        if (__builtin_expect(sp < stackLimit, 0) || callRecord - sp < int64_t(pc->a) * 16) goto toHandler;
        if (const BuiltinQuickRoutine quick = VM_CallQuick(pc); quick && !ProfilerEnabled && !(reinterpret_cast<uintptr_t>(sp) & 7)) {
            // Its quick form reads and moves nothing of the frame: nothing to hand over or reload.
            if (uint8_t* top = VM_RunQuick(quick, pc->a, sp)) {
                sp = top;
                VM_NEXT();
            }
        }
        VM_LEAF_FRAME();
        const int32_t at = pc->at;
        ctx->current = at;
        ctx->offset = pc[1].at;
        ctx->nextOrdinal = pc->dest + 1;
        // Inline: the loop's own registers hold what lives across the routine, not a frame's.
        sp = VM_CallBuiltinInline(pc->c.i32, pc->a, sp, ctx);
        if (ctx->leaving) {
            Stop(ctx, ctx->callRecord == callRecord ? kVMStopInside : kVMStopUnknown, at);
            return sp;
        }
        if (ctx->offset >= VM_CodeSize(ctx)) return sp;
        VM_LOAD_FRAME();
        VM_DISPATCH();
    }
    VM_CASE(kFastCallScript) {
        // A script by id, entered as its handler enters it, without the handler's decoding.
        if (__builtin_expect(sp < stackLimit + kVMCallFrameRoom, 0) || callRecord - sp < int64_t(pc->a) * 16) goto toHandler;
        if (CCode* callee = VM_PlainCallee(Script_At(pc->c.i32 - kScriptIdBase), sp, ctx)) {
            if (VM_LeafCallNow(callee)) {
                VM_ENTER_LEAF(callee, pc->a, sp);
                VM_DISPATCH();
            }
            VM_USE_PLAIN_FRAME(VM_CommitPlainCall(callee, pc->a, sp, ctx, pc + 1));
            sp -= kVMCallRecordBytes;
            VM_DISPATCH();
        }
        const int32_t at = pc->at;
        ctx->current = at;
        ctx->offset = pc[1].at;
        ctx->nextOrdinal = pc->dest + 1;
        sp = VM_CallScriptId(pc->c.i32, pc->a, sp, ctx);
        if (ctx->leaving) {
            Stop(ctx, ctx->callRecord == callRecord ? kVMStopInside : kVMStopUnknown, at);
            return sp;
        }
        if (ctx->offset >= VM_CodeSize(ctx)) return sp;
        VM_LOAD_FRAME();
        VM_DISPATCH();
    }
    VM_CASE(kFastCallScriptExecute) {
        // script_execute(index, ...) with an integral number for the index: the script entered in
        // place with the rest of the arguments, as the handler calls it; anything else is the handler's.
        if (__builtin_expect(sp < stackLimit + kVMCallFrameRoom, 0) || callRecord - sp < int64_t(pc->a) * 16 || !RealKind(sp))
            goto toHandler;
        double d = 0;
        std::memcpy(&d, sp, 8);
        const int32_t index = TruncIndex(d);
        if (double(index) != d) goto toHandler;
        uint8_t* args = sp + 16;
        if (CCode* callee = VM_PlainCallee(Script_At(index), args, ctx)) {
            if (VM_LeafCallNow(callee)) {
                VM_ENTER_LEAF(callee, pc->a - 1, args);
                VM_DISPATCH();
            }
            VM_USE_PLAIN_FRAME(VM_CommitPlainCall(callee, pc->a - 1, args, ctx, pc + 1));
            sp = args - kVMCallRecordBytes;
            VM_DISPATCH();
        }
        goto toHandler;
    }
    VM_CASE(kFastRetValue) {
        // `ret.v` of a call with only its value on the frame: the value moves to the caller as it
        // lies, flags cleared; the rest is the handler's.
        if (leaf.args) {
            // A leaf's: its slots and arguments released as a frame's are, the caller's frame back.
            if (callRecord - sp != 16) goto toHandler;
            uint64_t payload;
            std::memcpy(&payload, sp, 8);
            const uint32_t kind = VM_ReadKind(sp);
            // Only the block's stores set slots; each is unset again for the next leaf.
            VM_ReleaseSlots(leaf.slots, leaf.code->vmState.leafStoresFirst, leaf.code->vmState.leafStoresEnd);
            VM_ReleaseArguments(reinterpret_cast<RValue*>(leaf.args), leaf.argc);
            sp = leaf.args + int64_t(leaf.argc) * 16 - 16;
            VM_WriteBits(sp, payload, kind);
            ScriptArguments.values = leaf.callerArguments;
            ScriptArguments.count = leaf.callerArgumentCount;
            VM_UseBlock(ctx, leaf.callerBuffer);
            pc = leaf.resume;
            callRecord = leaf.callerRecord;
            slots = leaf.callerSlots;
            slotCount = leaf.callerSlotCount;
            leaf.args = nullptr;
            VM_DISPATCH();
        }
        if (callRecord - sp != 16) goto toHandler;
        // Leaving in place, the caller's position is the loop's own again. The value stays where
        // it lies meanwhile: the leave writes nothing of the stack.
        assert(callRecord == ctx->callRecord);
        VMPlainFrame resumed;
        uint8_t* top = VM_LeavePlain(ctx, const_cast<uint8_t*>(callRecord), &resumed);
        if (!top) goto toHandler;
        uint64_t payload;
        std::memcpy(&payload, sp, 8);
        const uint32_t kind = VM_ReadKind(sp);
        sp = top - 16;
        VM_WriteBits(sp, payload, kind);
        VM_USE_PLAIN_FRAME(resumed);
        VM_DISPATCH();
    }
    VM_CASE(kFastEnd) {
        VM_LEAF_FRAME();
        const VMFastOp* ops = ctx->buffer->fastOps;
        ctx->offset = pc->at;
        ctx->nextOrdinal = int32_t(pc - ops);
        if (pc != ops) ctx->current = pc[-1].at;
        return sp;
    }

    // ---- One instruction each
    VM_CASE(kFastPushImmediate) {
        if (__builtin_expect(sp < stackLimit, 0)) goto toHandler;
        sp -= 4;
        VM_WriteInt32(sp, pc->c.i32);
        VM_NEXT();
    }
    VM_CASE(kFastPush4) {
        if (__builtin_expect(sp < stackLimit, 0)) goto toHandler;
        sp -= 4;
        std::memcpy(sp, &pc->c.bits, 4);
        VM_NEXT();
    }
    VM_CASE(kFastPush8) {
        if (__builtin_expect(sp < stackLimit, 0)) goto toHandler;
        sp -= 8;
        std::memcpy(sp, &pc->c.bits, 8);
        VM_NEXT();
    }
    VM_CASE(kFastPushString) {
        // The debugger's own code reads its texts from elsewhere: the handler's.
        SharedString* constant = VM_HeldConstant(pc->a);
        if (__builtin_expect(sp < stackLimit, 0) || !constant || VM_DebugStrings) goto toHandler;
        ++constant->refCount;
        sp -= kVMStringItemBytes;
        std::memcpy(sp, &constant, sizeof constant);
        VM_NEXT();
    }
    VM_CASE(kFastPushLocal) {
        if (__builtin_expect(sp < stackLimit, 0) || uint32_t(pc->a) >= slotCount) goto toHandler;
        const RValue* slot = &slots[pc->a];
        if (!ShareLocal(slot)) goto toHandler;
        sp -= 16;
        RValue_CopyHalves(sp, slot);
        VM_NEXT();
    }
    VM_CASE(kFastPushTwoLocals) {
        // The second push runs as its own case where it cannot run here.
        if (__builtin_expect(sp - 16 < stackLimit, 0) || uint32_t(pc->a) >= slotCount) VM_RUN_SINGLE();
        const RValue* first = &slots[pc->a];
        if (!ShareLocal(first)) VM_RUN_SINGLE();
        sp -= 16;
        RValue_CopyHalves(sp, first);
        ++pc;
        if (uint32_t(pc->a) >= slotCount) VM_DISPATCH();
        const RValue* second = &slots[pc->a];
        if (!ShareLocal(second)) VM_DISPATCH();
        sp -= 16;
        RValue_CopyHalves(sp, second);
        VM_NEXT();
    }
    VM_CASE(kFastPushArgument) {
        // A number or bool, or an array shared as a local's is; anything else is the handler's.
        const RValue* slot = ArgumentSlot(pc->a);
        if (__builtin_expect(sp < stackLimit, 0) || !slot ||
            (!NumberKind(reinterpret_cast<const uint8_t*>(slot)) && !ShareArray(slot)))
            goto toHandler;
        sp -= 16;
        RValue_CopyHalves(sp, slot);
        VM_NEXT();
    }
    VM_CASE(kFastPopLocal) {
        // A scalar store of a value that holds no reference over a slot that holds none either; the
        // stored value keeps no flags.
        if (callRecord - sp < 16 || uint32_t(pc->a) >= slotCount) goto toHandler;
        RValue* slot = &slots[pc->a];
        const uint32_t kind = VM_ReadKind(sp);
        // A text or an array moves from the stack into the slot; other references take the handler.
        if (__builtin_expect(RValue_NeedsFree(kind) && (kind & kKindMask) != kKindString, 0)) {
            if ((kind & kKindMask) != kKindArray || !ClearForStore(slot)) goto toHandler;
            AdoptArray(sp, slot);
        } else if (!ClearForStore(slot)) {
            goto toHandler;
        }
        uint64_t payload;
        std::memcpy(&payload, sp, 8);
        VM_WriteBits(slot, payload, kind);
        sp += 16;
        VM_NEXT();
    }
    // ---- Accesses resolved at load: the scope's cell, then its scalar or its element at the int
    // index on top (two indices flattened) read or written in place where the handler's result is
    // the same; an id on the stack lies beneath the index.
    // A resolved access: push or typed pop of a scalar or of an element at the int index on top.
    // kScope: the scope where the case is its scope's own (self or other), -1 where the record's b
    // tells it; one body either way.
#define VM_ACCESS_CASES(pushScalar, pushElement, popScalar, popElement, kScope)                       \
    VM_CASE(pushScalar) {                                                                             \
        const int scope_ = (kScope) >= 0 ? (kScope) : pc->b;                                          \
        const int64_t taken = scope_ == kAccessStackId ? 4 : 0;                                       \
        if (__builtin_expect(sp < stackLimit, 0) || (((kScope) < 0 || taken) && callRecord - sp < taken)) \
            goto toHandler;                                                                           \
        const RValue* cell = AccessCell<kScope>(pc, ctx, slots, slotCount, sp);                       \
        if (!cell || (!NumberKind(reinterpret_cast<const uint8_t*>(cell)) && !ShareText(cell))) goto toHandler; \
        sp += taken - 16;                                                                             \
        RValue_CopyHalves(sp, cell);                                                                  \
        VM_NEXT();                                                                                    \
    }                                                                                                 \
    VM_CASE(pushElement) {                                                                            \
        const int scope_ = (kScope) >= 0 ? (kScope) : pc->b;                                          \
        const int64_t taken = scope_ == kAccessStackId ? 8 : 4;                                       \
        if (__builtin_expect(sp < stackLimit, 0) || callRecord - sp < taken) goto toHandler;          \
        const RValue* element = AccessElement<kScope>(pc, ctx, slots, slotCount, sp + 4, VM_ReadInt32(sp)); \
        if (!element) goto toHandler;                                                                 \
        sp += taken - 16;                                                                             \
        RValue_CopyHalves(sp, element);                                                               \
        VM_NEXT();                                                                                    \
    }                                                                                                 \
    VM_CASE(popScalar) {                                                                              \
        /* A local takes the number the handler makes of a typed item, flags none, over a slot that */ \
        /* holds no reference or a text it releases; a field or a global keeps its cell's flags.   */ \
        const int scope_ = (kScope) >= 0 ? (kScope) : pc->b;                                          \
        const int64_t above = scope_ == kAccessStackId ? 4 : 0;                                       \
        const int bytes = VM_StackItemSize(pc->mask);                                                 \
        if (callRecord - sp < above + bytes) goto toHandler;                                          \
        RValue* cell = StoreCell<kScope>(pc, ctx, slots, slotCount, sp);                              \
        uint64_t payload;                                                                             \
        uint32_t kind;                                                                                \
        if (!cell || !ItemBits(pc->mask, sp + above, &payload, &kind)) goto toHandler;                \
        if (scope_ == kAccessLocal) {                                                                 \
            if (!NumberKind(kind) || !ClearForStore(cell)) goto toHandler;                            \
            VM_WriteBits(cell, payload, kind);                                                        \
        } else if (!VM_StoreFieldBits(cell, payload, kind)) {                                         \
            goto toHandler;                                                                           \
        }                                                                                             \
        sp += above + bytes;                                                                          \
        VM_NEXT();                                                                                    \
    }                                                                                                 \
    VM_CASE(popElement) {                                                                             \
        const int scope_ = (kScope) >= 0 ? (kScope) : pc->b;                                          \
        const int64_t above = scope_ == kAccessStackId ? 8 : 4;                                       \
        if (callRecord - sp < above + VM_StackItemSize(pc->mask) ||                                   \
            !StoreAccessElement<kScope>(pc, ctx, slots, slotCount, sp + 4, VM_ReadInt32(sp), sp + above)) \
            goto toHandler;                                                                           \
        sp += above + VM_StackItemSize(pc->mask);                                                     \
        VM_NEXT();                                                                                    \
    }
    VM_ACCESS_CASES(kFastPushScalar, kFastPushElement, kFastPopScalar, kFastPopElement, -1)
    VM_ACCESS_CASES(kFastPushSelfField, kFastPushSelfElement, kFastPopSelfField, kFastPopSelfElement, kAccessSelf)
    VM_ACCESS_CASES(kFastPushOtherField, kFastPushOtherElement, kFastPopOtherField, kFastPopOtherElement, kAccessOther)
#undef VM_ACCESS_CASES
    // A built-in variable: its getter or setter, or its target's read or write, with the context
    // as the handler has it, without the handler's decoding. An id on the stack that names no
    // instance or object (one of the negative scopes) is the handler's. `taken`: the id's bytes.
    // kScope: self or other where the case is that scope's own, -1 where the record's b tells it.
#define VM_BUILTIN_FIELD(name, kScope, runs, direct, call)                                             \
    VM_CASE(name) {                                                                                   \
        const BuiltinVariableRecord* record = BuiltinVariable_Get(pc->a);                             \
        const int scope_ = (kScope) >= 0 ? (kScope) : pc->b;                                          \
        const int64_t taken = scope_ == kAccessStackId ? 4 : 0;                                       \
        if (!record || !(runs)) goto toHandler;                                                       \
        const int32_t target = scope_ == kAccessStackId ? int32_t(uint32_t(VM_ReadInt32(sp)) + uint32_t(pc->c.i32)) \
                               : scope_ == kAccessId    ? pc->c.i32                                   \
                                                        : pc->index;                                  \
        if (taken && target < 0) goto toHandler;                                                      \
        if (CInstance* instance = BuiltinTargetIn<kScope>(ctx, target)) {                             \
            direct                                                                                    \
        }                                                                                             \
        VM_LEAF_FRAME();                                                                              \
        const int32_t at = pc->at;                                                                    \
        ctx->current = at;                                                                            \
        ctx->offset = pc[1].at;                                                                       \
        ctx->nextOrdinal = int32_t(pc - ctx->buffer->fastOps) + 1;                                    \
        sp += taken;                                                                                  \
        sp = call;                                                                                    \
        if (__builtin_expect(ctx->leaving, 0)) {                                                      \
            Stop(ctx, ctx->callRecord == callRecord ? kVMStopInside : kVMStopUnknown, at);           \
            return sp;                                                                                \
        }                                                                                             \
        VM_NEXT();                                                                                    \
    }
    // A float field of the instance the access names is read, or stored by its own store, in
    // place: what the getter reads and the setter stores, with the flags their run clears cleared.
#define VM_BUILTIN_CASES(pushName, popName, kScope)                                                   \
    VM_BUILTIN_FIELD(pushName, kScope, sp >= stackLimit && callRecord - sp >= taken && record->getter, \
                     if (record->floatField) {                                                        \
                         VariableTargetMissing = false;                                               \
                         ArrayBounds.failed = false;                                                  \
                         sp += taken - 16;                                                            \
                         VM_WriteNumber(sp, double(instance->*(record->floatField)));                 \
                         VM_NEXT();                                                                   \
                     },                                                                               \
                     VM_PushBuiltinField(sp, ctx, target, pc->a, record->getter))                     \
    VM_BUILTIN_FIELD(popName, kScope, callRecord - sp >= taken + VM_StackItemSize(pc->mask) && record->settable, \
                     uint64_t payload;                                                                \
                     uint32_t kind;                                                                   \
                     if (record->floatStore && ItemBits(pc->mask, sp + taken, &payload, &kind) && NumberKind(kind)) { \
                         double d;                                                                    \
                         std::memcpy(&d, &payload, 8);                                                \
                         ArrayBounds.failed = false;                                                  \
                         sp += taken + VM_StackItemSize(pc->mask);                                    \
                         record->floatStore(instance, float(d));                                      \
                         VM_NEXT();                                                                   \
                     },                                                                               \
                     VM_PopBuiltinField(sp, ctx, target, pc->a, pc->mask, uint32_t(pc->dest), record->setter))
    VM_BUILTIN_CASES(kFastPushBuiltin, kFastPopBuiltin, -1)
    VM_BUILTIN_CASES(kFastPushSelfBuiltin, kFastPopSelfBuiltin, kAccessSelf)
    VM_BUILTIN_CASES(kFastPushOtherBuiltin, kFastPopOtherBuiltin, kAccessOther)
#undef VM_BUILTIN_CASES
#undef VM_BUILTIN_FIELD
    // The id as conv.v.i takes a number or bool from argument a or local a; the three cases as they
    // run one by one, and any of them that could not run in place runs alone.
#define VM_ID_FIELD_PUSH(name, kSource)                                                               \
    VM_CASE(name) {                                                                                   \
        double id = 0;                                                                                \
        if (__builtin_expect(sp < stackLimit, 0) || !SourceNumber<kSource>(pc, pc->a, slots, slotCount, &id)) \
            VM_RUN_SINGLE();                                                                          \
        const RValue* cell = VM_IdFieldCell(int32_t(uint32_t(TruncIndex(id)) + uint32_t(pc->c.i32)), pc->b); \
        if (!cell || (!NumberKind(reinterpret_cast<const uint8_t*>(cell)) && !ShareText(cell))) VM_RUN_SINGLE(); \
        sp -= 16;                                                                                     \
        RValue_CopyHalves(sp, cell);                                                                  \
        pc += kIdFieldSpan;                                                                           \
        VM_DISPATCH();                                                                                \
    }
    // The value on top; the id is never pushed.
#define VM_ID_FIELD_POP(name, kSource)                                                                \
    VM_CASE(name) {                                                                                   \
        double id = 0;                                                                                \
        if (callRecord - sp < 16 || !SourceNumber<kSource>(pc, pc->a, slots, slotCount, &id)) VM_RUN_SINGLE(); \
        RValue* cell = VM_IdFieldCellForStore(int32_t(uint32_t(TruncIndex(id)) + uint32_t(pc->c.i32)), pc->b); \
        if (!cell || !VM_StoreField(cell, sp)) VM_RUN_SINGLE();                                       \
        sp += 16;                                                                                     \
        pc += kIdFieldSpan;                                                                           \
        VM_DISPATCH();                                                                                \
    }
    VM_ID_FIELD_PUSH(kFastArgumentFieldPush, kSourceArgument)
    VM_ID_FIELD_POP(kFastArgumentFieldPop, kSourceArgument)
    VM_ID_FIELD_PUSH(kFastLocalFieldPush, kSourceLocal)
    VM_ID_FIELD_POP(kFastLocalFieldPop, kSourceLocal)
#undef VM_ID_FIELD_PUSH
#undef VM_ID_FIELD_POP
    VM_CASE(kFastConvValueToInt) {
        if (callRecord - sp < 16 || !NumberKind(sp)) goto toHandler;
        const int32_t index = TopIndex(sp);
        sp += 12;
        VM_WriteInt32(sp, index);
        VM_NEXT();
    }
    VM_CASE(kFastPopDiscard) {
        // A value that holds no reference goes without a trace; an unset one is the handler's error.
        if (callRecord - sp < 16) goto toHandler;
        const uint32_t kind = VM_ReadKind(sp);
        if (RValue_NeedsFree(kind) || (kind & kKindMask) == kKindUnset) goto toHandler;
        sp += 16;
        VM_NEXT();
    }
    VM_CASE(kFastConvValueToBool) {
        // A number or bool is true above one half, as the conversion takes a real.
        if (callRecord - sp < 16 || !NumberKind(sp)) goto toHandler;
        double d = 0;
        std::memcpy(&d, sp, 8);
        sp += 12;
        VM_WriteInt32(sp, d > 0.5 ? 1 : 0);
        VM_NEXT();
    }
    VM_CASE(kFastConvRealToValue) {
        if (__builtin_expect(sp < stackLimit, 0) || callRecord - sp < 8) goto toHandler;
        double d = 0;
        std::memcpy(&d, sp, 8);
        sp -= 8;
        VM_WriteNumber(sp, d);
        VM_NEXT();
    }
    VM_CASE(kFastConvIntToValue) {
        if (__builtin_expect(sp < stackLimit, 0) || callRecord - sp < 4) goto toHandler;
        const double d = VM_ReadInt32(sp);
        sp -= 12;
        VM_WriteNumber(sp, d);
        VM_NEXT();
    }

    // add, sub, mul and set by their operand types: right on top, a variable beneath. add, sub
    // and mul of two values store into the local of the pop after them (dest, -1 for none) when it
    // holds no reference, as the fused stores do; otherwise (a text to release, an array, a slot out
    // of range) the result is left on top for the pop's own case.
#define VM_ARITH_VV(name, kOp)                                                                   \
    VM_CASE(name) {                                                                              \
        if (callRecord - sp < 32 || !NumberKind(sp) || !NumberKind(sp + 16)) goto toHandler; \
        double l = 0, r = 0;                                                                     \
        std::memcpy(&r, sp, 8);                                                                  \
        std::memcpy(&l, sp + 16, 8);                                                             \
        const double result = Apply<kOp>(l, r);                                                  \
        if (uint32_t(pc->dest) < slotCount && HoldsNoReference(&slots[pc->dest])) {              \
            VM_WriteNumber(&slots[pc->dest], result);                                            \
            sp += 32;                                                                            \
            pc += 2;                                                                             \
            VM_DISPATCH();                                                                       \
        }                                                                                        \
        sp += 16;                                                                                \
        VM_WriteNumber(sp, result);                                                              \
        VM_NEXT();                                                                               \
    }
#define VM_ARITH_TV(name, kOp, Type, bytes)                                                  \
    VM_CASE(name) {                                                                          \
        if (callRecord - sp < 16 + (bytes) || !NumberKind(sp + (bytes))) goto toHandler; \
        Type right;                                                                          \
        double l = 0;                                                                        \
        std::memcpy(&right, sp, bytes);                                                      \
        std::memcpy(&l, sp + (bytes), 8);                                                    \
        sp += (bytes);                                                                       \
        VM_WriteNumber(sp, Apply<kOp>(l, double(right)));                                    \
        VM_NEXT();                                                                           \
    }
    VM_ARITH_VV(kFastAddVV, 0)
    VM_ARITH_VV(kFastSubVV, 1)
    VM_ARITH_VV(kFastMulVV, 2)
    VM_ARITH_TV(kFastAddIV, 0, int32_t, 4)
    VM_ARITH_TV(kFastSubIV, 1, int32_t, 4)
    VM_ARITH_TV(kFastMulIV, 2, int32_t, 4)
    VM_ARITH_TV(kFastAddDV, 0, double, 8)
    VM_ARITH_TV(kFastSubDV, 1, double, 8)
    VM_ARITH_TV(kFastMulDV, 2, double, 8)
#undef VM_ARITH_VV
#undef VM_ARITH_TV
    VM_CASE(kFastArithPair) {
        double l = 0, r = 0;
        uint8_t* base;
        bool asVariable;
        if (!TakeNumbers(WordAt(VM_Code(ctx) + pc->at), sp, callRecord, &l, &r, &base, &asVariable)) goto toHandler;
        sp = VM_PutReal(base, asVariable, pc->a == 0 ? l + r : pc->a == 1 ? l - r : pc->a == 2 ? l * r : l / r);
        VM_NEXT();
    }
    VM_CASE(kFastModPair) {
        double l = 0, r = 0;
        uint8_t* base;
        bool asVariable;
        if (!TakeNumbers(WordAt(VM_Code(ctx) + pc->at), sp, callRecord, &l, &r, &base, &asVariable) || !VM_ModDivisorOk(r)) goto toHandler;
        sp = VM_PutReal(base, asVariable, VM_ModReals(l, r));
        VM_NEXT();
    }
    VM_CASE(kFastDivPair) {
        double l = 0, r = 0;
        uint8_t* base;
        bool asVariable;
        if (!TakeNumbers(WordAt(VM_Code(ctx) + pc->at), sp, callRecord, &l, &r, &base, &asVariable) || !VM_DivDivisorOk(r)) goto toHandler;
        sp = VM_PutReal(base, asVariable, VM_DivReals(l, r));
        VM_NEXT();
    }
    // and, or, xor with a real on the left: both truncated to 64 bits, the result a real again.
    VM_CASE(kFastBitsVV) {
        if (callRecord - sp < 32 || !RealKind(sp) || !RealKind(sp + 16)) goto toHandler;
        double l = 0, r = 0;
        std::memcpy(&r, sp, 8);
        std::memcpy(&l, sp + 16, 8);
        sp += 16;
        VM_WriteNumber(sp, double(Bits(pc->a, Real_TruncToInt64(l), Real_TruncToInt64(r))));
        VM_NEXT();
    }
    VM_CASE(kFastBitsIV) {
        if (callRecord - sp < 20 || !RealKind(sp + 4)) goto toHandler;
        const int32_t r = VM_ReadInt32(sp);
        double l = 0;
        std::memcpy(&l, sp + 4, 8);
        sp += 4;
        VM_WriteNumber(sp, double(Bits(pc->a, Real_TruncToInt64(l), r)));
        VM_NEXT();
    }
    VM_CASE(kFastBitsBB) {
        if (callRecord - sp < 8) goto toHandler;
        const bool r = VM_ReadInt32(sp) != 0, l = VM_ReadInt32(sp + 4) != 0;
        sp += 4;
        VM_WriteInt32(sp, Bits(pc->a, l, r) != 0);
        VM_NEXT();
    }
#define VM_SET_TV(name, Type, bytes)                                                             \
    VM_CASE(name) {                                                                              \
        if (callRecord - sp < 16 + (bytes) || !NumberKind(sp + (bytes))) goto toHandler; \
        Type right;                                                                              \
        double l = 0;                                                                            \
        std::memcpy(&right, sp, bytes);                                                          \
        std::memcpy(&l, sp + (bytes), 8);                                                        \
        sp += (bytes) + 12;                                                                      \
        VM_WriteInt32(sp, VM_CompareWithMask(pc->mask, l - double(right), MathEpsilon) ? 1 : 0); \
        VM_NEXT();                                                                               \
    }
    VM_CASE(kFastSetVV) {
        if (callRecord - sp < 32 || !NumberKind(sp) || !NumberKind(sp + 16)) goto toHandler;
        double l = 0, r = 0;
        std::memcpy(&r, sp, 8);
        std::memcpy(&l, sp + 16, 8);
        sp += 28;
        VM_WriteInt32(sp, VM_CompareWithMask(pc->mask, l - r, MathEpsilon) ? 1 : 0);
        VM_NEXT();
    }
    VM_SET_TV(kFastSetIV, int32_t, 4)
    VM_SET_TV(kFastSetDV, double, 8)
#undef VM_SET_TV
    VM_CASE(kFastSetPair) {
        double l = 0, r = 0;
        uint8_t* base;
        bool asVariable;
        if (!TakeNumbers(WordAt(VM_Code(ctx) + pc->at), sp, callRecord, &l, &r, &base, &asVariable)) goto toHandler;
        sp = base - 4;
        VM_WriteInt32(sp, VM_CompareWithMask(pc->mask, l - r, MathEpsilon) ? 1 : 0);
        VM_NEXT();
    }

    // Branches: the one that pumps the messages goes to the handler.
    VM_CASE(kFastBranch) {
        if (!CountFastBranch()) goto toHandler;
        pc = pc + pc->dest;
        VM_DISPATCH();
    }
    VM_CASE(kFastBranchIf) {
        if (callRecord - sp < 4 || !CountFastBranch()) goto toHandler;
        const bool taken = (VM_ReadInt32(sp) != 0) == (pc->mask != 0);
        sp += 4;
        pc = taken ? pc + pc->dest : pc + 1;
        VM_DISPATCH();
    }

    // popenv going back into its body: the next instance of the with-records on top becomes self,
    // the list's cursor moving back, or the second of two taken off. Leaving, or records the
    // handler must report, are the handler's.
    VM_CASE(kFastPopEnvNext) {
        constexpr int64_t kWord = int64_t(sizeof(uintptr_t));
        if (ctx->withDepth <= 0 || callRecord - sp < 3 * kWord) goto toHandler;
        uintptr_t top;
        std::memcpy(&top, sp, sizeof top);
        if (top == ~uintptr_t(0)) {
            uintptr_t cursor;
            CInstance** list;
            if (callRecord - sp < 5 * kWord) goto toHandler;
            std::memcpy(&cursor, sp + kWord, sizeof cursor);
            std::memcpy(&list, sp + 2 * kWord, sizeof list);
            CInstance* next = cursor > 0 ? list[cursor - 1] : nullptr;
            if (!next) goto toHandler;
            --cursor;
            std::memcpy(sp + kWord, &cursor, sizeof cursor);
            WithCollection_LoadAhead(list, cursor);
            ctx->self = next;
        } else {
            if (top == 0) goto toHandler;
            ctx->self = reinterpret_cast<CInstance*>(top);
            sp += kWord;
        }
        pc += pc->dest;
        VM_DISPATCH();
    }

    // ---- Fused runs: nothing is written before every operand is known to fit.
#define VM_FUSED_POP(name, kOp, kSource)                                                              \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0;                                                                          \
        if (!SlotNumber(slots, slotCount, pc->a, &l) || !SourceNumber<kSource>(pc, pc->b, slots, slotCount, &r) || \
            uint32_t(pc->dest) >= slotCount || !HoldsNoReference(&slots[pc->dest]))                \
            VM_RUN_SINGLE();                                                                          \
        VM_WriteNumber(&slots[pc->dest], Apply<kOp>(l, r));                                           \
        pc += VM_FusedArithSpan(kSource == kSourceElement, true);                                     \
        VM_DISPATCH();                                                                                \
    }
#define VM_FUSED_PUSH(name, kOp, kSource)                                                             \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0;                                                                          \
        if (__builtin_expect(sp < stackLimit, 0) || !SlotNumber(slots, slotCount, pc->a, &l) ||       \
            !SourceNumber<kSource>(pc, pc->b, slots, slotCount, &r))                                  \
            VM_RUN_SINGLE();                                                                          \
        sp -= 16;                                                                                     \
        VM_WriteNumber(sp, Apply<kOp>(l, r));                                                         \
        pc += VM_FusedArithSpan(kSource == kSourceElement, false);                                    \
        VM_DISPATCH();                                                                                \
    }
    VM_FUSED_POP(kFastAddLocalPop, 0, kSourceLocal)
    VM_FUSED_POP(kFastSubLocalPop, 1, kSourceLocal)
    VM_FUSED_POP(kFastMulLocalPop, 2, kSourceLocal)
    VM_FUSED_POP(kFastAddConstPop, 0, kSourceConst)
    VM_FUSED_POP(kFastSubConstPop, 1, kSourceConst)
    VM_FUSED_POP(kFastMulConstPop, 2, kSourceConst)
    VM_FUSED_POP(kFastAddElementPop, 0, kSourceElement)
    VM_FUSED_POP(kFastSubElementPop, 1, kSourceElement)
    VM_FUSED_POP(kFastMulElementPop, 2, kSourceElement)
    VM_FUSED_PUSH(kFastAddLocalPush, 0, kSourceLocal)
    VM_FUSED_PUSH(kFastSubLocalPush, 1, kSourceLocal)
    VM_FUSED_PUSH(kFastMulLocalPush, 2, kSourceLocal)
    VM_FUSED_PUSH(kFastAddConstPush, 0, kSourceConst)
    VM_FUSED_PUSH(kFastSubConstPush, 1, kSourceConst)
    VM_FUSED_PUSH(kFastMulConstPush, 2, kSourceConst)
    VM_FUSED_PUSH(kFastAddElementPush, 0, kSourceElement)
    VM_FUSED_PUSH(kFastSubElementPush, 1, kSourceElement)
    VM_FUSED_PUSH(kFastMulElementPush, 2, kSourceElement)
#undef VM_FUSED_POP
#undef VM_FUSED_PUSH
#define VM_FUSED_COMPARE_KIND(name, kLeft, kRight, kKind)                                             \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0;                                                                          \
        if (!SourceNumber<kLeft>(pc, pc->a, slots, slotCount, &l) ||                                  \
            !SourceNumber<kRight>(pc, pc->b, slots, slotCount, &r) || !CountFastBranch())             \
            VM_RUN_SINGLE();                                                                          \
        /* Bit 7 of the mask is the branch's sense: bt. */                                            \
        const bool taken = VM_CompareByKind(kKind, l - r) == ((pc->mask & 0x80) != 0);                \
        pc = taken ? pc + pc->dest : pc + kFusedCompareSpan;                                          \
        VM_DISPATCH();                                                                                \
    }
#define VM_FUSED_COMPARE(base, kLeft, kRight)                   \
    VM_FUSED_COMPARE_KIND(base##Lt, kLeft, kRight, 1)           \
    VM_FUSED_COMPARE_KIND(base##Le, kLeft, kRight, 2)           \
    VM_FUSED_COMPARE_KIND(base##Eq, kLeft, kRight, 3)           \
    VM_FUSED_COMPARE_KIND(base##Ne, kLeft, kRight, 4)           \
    VM_FUSED_COMPARE_KIND(base##Ge, kLeft, kRight, 5)           \
    VM_FUSED_COMPARE_KIND(base##Gt, kLeft, kRight, 6)
    VM_FUSED_COMPARE(kFastCompareLocalLocal, kSourceLocal, kSourceLocal)
    VM_FUSED_COMPARE(kFastCompareLocalConst, kSourceLocal, kSourceConst)
    VM_FUSED_COMPARE(kFastCompareArgLocal, kSourceArgument, kSourceLocal)
    VM_FUSED_COMPARE(kFastCompareArgConst, kSourceArgument, kSourceConst)
#define VM_FUSED_COMPARE_PUSH(name, kLeft, kRight)                                                    \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0;                                                                          \
        if (__builtin_expect(sp < stackLimit, 0) || !SourceNumber<kLeft>(pc, pc->a, slots, slotCount, &l) || \
            !SourceNumber<kRight>(pc, pc->b, slots, slotCount, &r))                                   \
            VM_RUN_SINGLE();                                                                          \
        sp -= 4;                                                                                      \
        VM_WriteInt32(sp, VM_CompareWithMask(pc->mask, l - r, MathEpsilon) ? 1 : 0);                  \
        pc += kFusedComparePushSpan;                                                                  \
        VM_DISPATCH();                                                                                \
    }
    VM_FUSED_COMPARE_PUSH(kFastCompareLocalLocalPush, kSourceLocal, kSourceLocal)
    VM_FUSED_COMPARE_PUSH(kFastCompareLocalConstPush, kSourceLocal, kSourceConst)
#undef VM_FUSED_COMPARE_PUSH
#undef VM_FUSED_COMPARE
#undef VM_FUSED_COMPARE_KIND
#define VM_STEP_COMPARE_KIND(name, kOp, kRight, kKind)                                                \
    VM_CASE(name) {                                                                                   \
        double l = 0;                                                                                 \
        if (!SlotNumber(slots, slotCount, pc->a, &l) || uint32_t(pc->dest) >= slotCount ||            \
            !HoldsNoReference(&slots[pc->dest]))                                                      \
            VM_RUN_SINGLE();                                                                          \
        const int32_t stepped = pc->dest;                                                             \
        double cl = Apply<kOp>(l, pc->c.real), cr = 0;                                                \
        VM_WriteNumber(&slots[stepped], cl);                                                          \
        pc += VM_FusedArithSpan(false, true);                                                         \
        /* The compare's own case takes over where it cannot run here; the stepped local is the */    \
        /* number just written. */                                                                    \
        if ((pc->a != stepped && !SlotNumber(slots, slotCount, pc->a, &cl)) ||                        \
            !SourceNumber<kRight>(pc, pc->b, slots, slotCount, &cr) || !CountFastBranch())            \
            VM_DISPATCH();                                                                            \
        const bool taken = VM_CompareByKind(kKind, cl - cr) == ((pc->mask & 0x80) != 0);              \
        pc = taken ? pc + pc->dest : pc + kFusedCompareSpan;                                          \
        VM_DISPATCH();                                                                                \
    }
#define VM_STEP_COMPARE(base, kOp, kRight)                      \
    VM_STEP_COMPARE_KIND(base##Lt, kOp, kRight, 1)              \
    VM_STEP_COMPARE_KIND(base##Le, kOp, kRight, 2)              \
    VM_STEP_COMPARE_KIND(base##Eq, kOp, kRight, 3)              \
    VM_STEP_COMPARE_KIND(base##Ne, kOp, kRight, 4)              \
    VM_STEP_COMPARE_KIND(base##Ge, kOp, kRight, 5)              \
    VM_STEP_COMPARE_KIND(base##Gt, kOp, kRight, 6)
    VM_STEP_COMPARE(kFastStepAddCompareConst, 0, kSourceConst)
    VM_STEP_COMPARE(kFastStepSubCompareConst, 1, kSourceConst)
    VM_STEP_COMPARE(kFastStepAddCompareLocal, 0, kSourceLocal)
    VM_STEP_COMPARE(kFastStepSubCompareLocal, 1, kSourceLocal)
#undef VM_STEP_COMPARE
#undef VM_STEP_COMPARE_KIND
    VM_CASE(kFastStoreElement) {
        // local b[int(local index)] = local a, a number or bool.
        double at = 0;
        if (uint32_t(pc->a) >= slotCount || !NumberKind(reinterpret_cast<const uint8_t*>(&slots[pc->a])) ||
            !SlotNumber(slots, slotCount, pc->index, &at))
            VM_RUN_SINGLE();
        RValue* element = ElementForNumber(slots, slotCount, pc->b, TruncIndex(at), slots[pc->a].kind);
        if (!element) VM_RUN_SINGLE();
        const RValue& value = slots[pc->a];
        VM_WriteBits(element, value.v64, value.kind);
        pc += kStoreElementSpan;
        VM_DISPATCH();
    }
    // A push and the operator that takes it, over a number on top: the result replaces it, or goes
    // into the local of the pop after them (dest, -1 for none) when it holds no reference; otherwise
    // the result is left on top for the pop's own case.
#define VM_TOP(name, kSource, kOp)                                                                    \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0, result = 0;                                                              \
        if (callRecord - sp < 16 || !NumberKind(sp) || !SourceNumber<kSource>(pc, pc->a, slots, slotCount, &r)) \
            VM_RUN_SINGLE();                                                                          \
        std::memcpy(&l, sp, 8);                                                                       \
        if constexpr (kOp == kTopDiv && kSource == kSourceInt) {                                      \
            result = DivByConstant(l, r);                                                             \
        } else if (!TopApply<kOp>(l, r, &result)) {                                                   \
            VM_RUN_SINGLE();                                                                          \
        }                                                                                             \
        if (uint32_t(pc->dest) < slotCount && HoldsNoReference(&slots[pc->dest])) {                   \
            VM_WriteNumber(&slots[pc->dest], result);                                                 \
            sp += 16;                                                                                 \
            pc += kTopPopSpan;                                                                        \
            VM_DISPATCH();                                                                            \
        }                                                                                             \
        VM_WriteNumber(sp, result);                                                                   \
        pc += kTopSpan;                                                                               \
        VM_DISPATCH();                                                                                \
    }
#define VM_TOP_OPERATORS(base, kSource)          \
    VM_TOP(base##Add, kSource, kTopAdd)          \
    VM_TOP(base##Sub, kSource, kTopSub)          \
    VM_TOP(base##Mul, kSource, kTopMul)          \
    VM_TOP(base##Div, kSource, kTopDiv)          \
    VM_TOP(base##Mod, kSource, kTopMod)          \
    VM_TOP(base##Idiv, kSource, kTopIdiv)
    VM_TOP_OPERATORS(kFastTopLocal, kSourceLocal)
    VM_TOP_OPERATORS(kFastTopArg, kSourceArgument)
    VM_TOP_OPERATORS(kFastTopInt, kSourceInt)
#undef VM_TOP_OPERATORS
#undef VM_TOP
    // A push of a local or an argument and its store into a local, as the two cases leave them: a
    // number or bool, or a local's text that the store's slot now shares, over a slot that holds no
    // reference or a text it releases.
#define VM_MOVE(name, kFromArgument)                                                                  \
    VM_CASE(name) {                                                                                   \
        const uint32_t from_ = uint32_t(pc->a), to_ = uint32_t(pc->dest);                             \
        if (from_ >= (kFromArgument ? uint32_t(ScriptArguments.count) : slotCount) || to_ >= slotCount) \
            VM_RUN_SINGLE();                                                                          \
        const RValue* from = kFromArgument ? &ScriptArguments.values[from_] : &slots[from_];          \
        RValue* to = &slots[to_];                                                                     \
        const uint32_t kind = from->kind;                                                             \
        const uint64_t payload = uint64_t(from->v64);                                                 \
        /* A number over a slot that holds no reference is the one test; texts are the rest. */      \
        if (__builtin_expect(!NumberKind(kind) || RValue_NeedsFree(to->kind), 0)) {                   \
            const bool text = (kind & kKindMask) == kKindString;                                      \
            if ((!NumberKind(kind) && (kFromArgument || !text)) ||                                    \
                (RValue_NeedsFree(to->kind) && (to->kind & kKindMask) != kKindString))                \
                VM_RUN_SINGLE();                                                                      \
            if (text && from->str) ++from->str->refCount;                                             \
            if ((to->kind & kKindMask) == kKindString && to->str) SharedString::Release(to->str);     \
        }                                                                                             \
        VM_WriteBits(to, payload, kind);                                                              \
        pc += 2;                                                                                      \
        VM_DISPATCH();                                                                                \
    }
    VM_MOVE(kFastMoveLocal, false)
    VM_MOVE(kFastMoveArgument, true)
#undef VM_MOVE
    // A number on top compared with a pushed operand, and the branch on the truth.
#define VM_TOP_COMPARE(name, kSource)                                                                 \
    VM_CASE(name) {                                                                                   \
        double l = 0, r = 0;                                                                          \
        if (callRecord - sp < 16 || !NumberKind(sp) || !SourceNumber<kSource>(pc, pc->a, slots, slotCount, &r) || \
            !CountFastBranch())                                                                       \
            VM_RUN_SINGLE();                                                                          \
        std::memcpy(&l, sp, 8);                                                                       \
        sp += 16;                                                                                     \
        const bool taken = VM_CompareWithMask(pc->mask, l - r, MathEpsilon) == (pc->b != 0);           \
        pc = taken ? pc + pc->dest : pc + kTopCompareSpan;                                            \
        VM_DISPATCH();                                                                                \
    }
    VM_TOP_COMPARE(kFastTopCompareLocal, kSourceLocal)
    VM_TOP_COMPARE(kFastTopCompareInt, kSourceInt)
#undef VM_TOP_COMPARE
    // set over two numbers on the stack (the right of `bytes`) and the bt/bf of the next record.
#define VM_SET_BRANCH(name, Type, bytes, kRightValue)                                                 \
    VM_CASE(name) {                                                                                   \
        if (callRecord - sp < 16 + (bytes) || !NumberKind(sp + (bytes)) || (kRightValue && !NumberKind(sp)) || \
            !CountFastBranch())                                                                       \
            VM_RUN_SINGLE();                                                                          \
        Type right;                                                                                   \
        double l = 0;                                                                                 \
        std::memcpy(&right, sp, sizeof(Type));                                                        \
        std::memcpy(&l, sp + (bytes), 8);                                                             \
        sp += (bytes) + 16;                                                                           \
        pc = TakeBranch(pc + 1, VM_CompareWithMask(pc->mask, l - double(right), MathEpsilon));       \
        VM_DISPATCH();                                                                                \
    }
    VM_SET_BRANCH(kFastSetVVBranch, double, 16, true)
    VM_SET_BRANCH(kFastSetIVBranch, int32_t, 4, false)
    VM_SET_BRANCH(kFastSetDVBranch, double, 8, false)
#undef VM_SET_BRANCH
    VM_CASE(kFastBoolBranch) {
        // True above one half, as conv.v.b takes a number; then the branch of the next record.
        if (callRecord - sp < 16 || !NumberKind(sp) || !CountFastBranch()) VM_RUN_SINGLE();
        double d = 0;
        std::memcpy(&d, sp, 8);
        sp += 16;
        pc = TakeBranch(pc + 1, d > 0.5);
        VM_DISPATCH();
    }
    VM_CASE(kFastBitsBBBranch) {
        if (callRecord - sp < 8 || !CountFastBranch()) VM_RUN_SINGLE();
        const bool r = VM_ReadInt32(sp) != 0, l = VM_ReadInt32(sp + 4) != 0;
        sp += 8;
        pc = TakeBranch(pc + 1, Bits(pc->a, l, r) != 0);
        VM_DISPATCH();
    }
    // A constant pushed and made a value: the int c.i32, or (kReal) the real c.real.
#define VM_PUSH_VALUE(name, kReal)                                                                    \
    VM_CASE(name) {                                                                                   \
        if (__builtin_expect(sp < stackLimit, 0)) VM_RUN_SINGLE();                                    \
        sp -= 16;                                                                                     \
        VM_WriteNumber(sp, (kReal) ? pc->c.real : double(pc->c.i32));                                 \
        pc += 2;                                                                                      \
        VM_DISPATCH();                                                                                \
    }
    VM_PUSH_VALUE(kFastPushIntValue, false)
    VM_PUSH_VALUE(kFastPushRealValue, true)
#undef VM_PUSH_VALUE
    // The element access (of any scope and type) after conv.v.i of a number on top, or after push.l
    // of local a and conv.v.i (kFromLocal: the index is the local's number, never pushed), which
    // takes the int as its index: as the cases leave it, the element read (in place of the number),
    // or the value beneath stored into it; one that cannot run in place runs alone.
#define VM_INDEX_ACCESS(pushName, popName, kFromLocal, kScope)                                        \
    VM_CASE(pushName) {                                                                               \
        constexpr int kAt = (kFromLocal) ? 2 : 1;                                                     \
        constexpr int64_t kIndexBytes = (kFromLocal) ? 0 : 16;                                        \
        const VMFastOp* access = pc + kAt;                                                            \
        const int64_t taken = ((kScope) < 0 && access->b == kAccessStackId ? 4 : 0) + kIndexBytes;    \
        int32_t index = 0;                                                                            \
        if (((kFromLocal) && __builtin_expect(sp < stackLimit, 0)) || callRecord - sp < taken ||      \
            !RunIndex<kFromLocal>(sp, slots, slotCount, pc->a, &index))                               \
            VM_RUN_SINGLE();                                                                          \
        const RValue* element = AccessElement<kScope>(access, ctx, slots, slotCount, sp + kIndexBytes, index); \
        if (!element) VM_RUN_SINGLE();                                                                \
        sp += taken - 16;                                                                             \
        RValue_CopyHalves(sp, element);                                                               \
        pc += kAt + 1;                                                                                \
        VM_DISPATCH();                                                                                \
    }                                                                                                 \
    VM_CASE(popName) {                                                                                \
        constexpr int kAt = (kFromLocal) ? 2 : 1;                                                     \
        constexpr int64_t kIndexBytes = (kFromLocal) ? 0 : 16;                                        \
        const VMFastOp* access = pc + kAt;                                                            \
        const int64_t above = ((kScope) < 0 && access->b == kAccessStackId ? 4 : 0) + kIndexBytes;    \
        int32_t index = 0;                                                                            \
        if (callRecord - sp < above + VM_StackItemSize(access->mask) ||                               \
            !RunIndex<kFromLocal>(sp, slots, slotCount, pc->a, &index) ||                             \
            !StoreAccessElement<kScope>(access, ctx, slots, slotCount, sp + kIndexBytes, index, sp + above)) \
            VM_RUN_SINGLE();                                                                          \
        sp += above + VM_StackItemSize(access->mask);                                                 \
        pc += kAt + 1;                                                                                \
        VM_DISPATCH();                                                                                \
    }
    VM_INDEX_ACCESS(kFastIndexPushElement, kFastIndexPopElement, false, -1)
    VM_INDEX_ACCESS(kFastLocalIndexPushElement, kFastLocalIndexPopElement, true, -1)
    VM_INDEX_ACCESS(kFastLocalIndexPushSelfElement, kFastLocalIndexPopSelfElement, true, kAccessSelf)
#undef VM_INDEX_ACCESS
    // An element read at the index on top (as IndexPushElement reads it) popped into local dest (see
    // CopyElementToLocal; texts of a local's array).
#define VM_INDEX_TO_LOCAL(name, kGlobal)                                                              \
    VM_CASE(name) {                                                                                   \
        if (callRecord - sp < 16 || !NumberKind(sp)) VM_RUN_SINGLE();                                 \
        const RValue* element = ElementAt<kGlobal>(slots, slotCount, pc->a, TopIndex(sp));            \
        if (!element || uint32_t(pc->dest) >= slotCount || !CopyElementToLocal<!kGlobal>(element, &slots[pc->dest])) \
            VM_RUN_SINGLE();                                                                          \
        sp += 16;                                                                                     \
        pc += kIndexToLocalSpan;                                                                      \
        VM_DISPATCH();                                                                                \
    }
    VM_INDEX_TO_LOCAL(kFastIndexToLocalLocal, false)
    VM_INDEX_TO_LOCAL(kFastIndexToLocalGlobal, true)
#undef VM_INDEX_TO_LOCAL
    // An element pushed at a local's index and popped into a local (see CopyElementToLocal; texts
    // of a local's array).
#define VM_ELEMENT_TO_LOCAL(name, kGlobal)                                                            \
    VM_CASE(name) {                                                                                   \
        double at = 0;                                                                                \
        const RValue* element =                                                                       \
            SlotNumber(slots, slotCount, pc->a, &at) ? ElementAt<kGlobal>(slots, slotCount, pc->b, TruncIndex(at)) : nullptr; \
        if (!element || uint32_t(pc->dest) >= slotCount || !CopyElementToLocal<!kGlobal>(element, &slots[pc->dest])) \
            VM_RUN_SINGLE();                                                                          \
        pc += kElementToLocalSpan;                                                                    \
        VM_DISPATCH();                                                                                \
    }
    VM_ELEMENT_TO_LOCAL(kFastElementToLocalLocal, false)
    VM_ELEMENT_TO_LOCAL(kFastElementToLocalGlobal, true)
#undef VM_ELEMENT_TO_LOCAL
    // An element pushed at a local's index and popped into an element at another local's index:
    // a number or bool, stored where the pop's own case stores it.
#define VM_ELEMENT_TO_ELEMENT(name, kGlobal)                                                          \
    VM_CASE(name) {                                                                                   \
        const RValue* from = NumberElementAt<kGlobal>(slots, slotCount, pc->b, pc->a);                \
        if (!from) VM_RUN_SINGLE();                                                                   \
        uint64_t payload;                                                                             \
        std::memcpy(&payload, from, 8);                                                               \
        const uint32_t kind = VM_ReadKind(reinterpret_cast<const uint8_t*>(from));                    \
        RValue* to = ElementToStoreAt<kGlobal>(slots, slotCount, pc->dest, pc->index, kind);          \
        if (!to) VM_RUN_SINGLE();                                                                     \
        VM_WriteBits(to, payload, kind);                                                              \
        pc += kElementToElementSpan;                                                                  \
        VM_DISPATCH();                                                                                \
    }
    VM_ELEMENT_TO_ELEMENT(kFastElementToElementLocal, false)
    VM_ELEMENT_TO_ELEMENT(kFastElementToElementGlobal, true)
#undef VM_ELEMENT_TO_ELEMENT
    // An element pushed at a local's index, a number or bool, and the top compare after it, as that
    // compare's case runs it from its own record.
#define VM_ELEMENT_COMPARE(name, kGlobal, kSource)                                                    \
    VM_CASE(name) {                                                                                   \
        const VMFastOp* compare = pc + kLocalIndexSpan;                                               \
        double r = 0;                                                                                 \
        const RValue* element = NumberElementAt<kGlobal>(slots, slotCount, pc->b, pc->a);             \
        if (!element || !SourceNumber<kSource>(compare, compare->a, slots, slotCount, &r) ||          \
            !CountFastBranch())                                                                       \
            VM_RUN_SINGLE();                                                                          \
        const bool taken = VM_CompareWithMask(compare->mask, element->real - r, MathEpsilon) == (compare->b != 0); \
        pc = taken ? compare + compare->dest : compare + kTopCompareSpan;                             \
        VM_DISPATCH();                                                                                \
    }
    VM_ELEMENT_COMPARE(kFastElementCompareLocalLocal, false, kSourceLocal)
    VM_ELEMENT_COMPARE(kFastElementCompareLocalInt, false, kSourceInt)
    VM_ELEMENT_COMPARE(kFastElementCompareGlobalLocal, true, kSourceLocal)
    VM_ELEMENT_COMPARE(kFastElementCompareGlobalInt, true, kSourceInt)
#undef VM_ELEMENT_COMPARE
    // A local (a number or bool) compared by the set's mask with the element the next record's run
    // pushes, then the set's branch.
#define VM_LOCAL_COMPARE_ELEMENT(name, kGlobal)                                                       \
    VM_CASE(name) {                                                                                   \
        const VMFastOp* read = pc + 1;                                                                \
        double l = 0;                                                                                 \
        const RValue* element = NumberElementAt<kGlobal>(slots, slotCount, read->b, read->a);         \
        if (!SlotNumber(slots, slotCount, pc->a, &l) || !element || !CountFastBranch())               \
            VM_RUN_SINGLE();                                                                          \
        const VMFastOp* set = read + kLocalIndexSpan;                                                 \
        pc = TakeBranch(set + 1, VM_CompareWithMask(set->mask, l - element->real, MathEpsilon));      \
        VM_DISPATCH();                                                                                \
    }
    VM_LOCAL_COMPARE_ELEMENT(kFastLocalCompareElementLocal, false)
    VM_LOCAL_COMPARE_ELEMENT(kFastLocalCompareElementGlobal, true)
#undef VM_LOCAL_COMPARE_ELEMENT
    // A constant stored by the pop that ends the run (its record's), as the pop stores the item the
    // push made: the payload a and b hold, of kind mask, into a scalar, or into an element at the
    // index local `index` holds. A scope named on the stack takes its id from the record before the
    // pop, the int push the builder found there: nothing of the id is on the stack.
    VM_CASE(kFastStoreConst) {
        const VMFastOp* access = pc + (pc->span - 1);
        RValue* cell = StoreCell(access, ctx, slots, slotCount, reinterpret_cast<const uint8_t*>(&access[-1].c.i32));
        if (!cell || !VM_StoreFieldBits(cell, VM_StoredPayload(pc), pc->mask)) VM_RUN_SINGLE();
        pc += pc->span;
        VM_DISPATCH();
    }
    VM_CASE(kFastStoreConstLocal) {
        // Local dest, by its scope's own case: the value keeps no flags.
        RValue* cell = LocalCell(slots, slotCount, pc->dest);
        if (!cell || !ClearForStore(cell)) VM_RUN_SINGLE();
        VM_WriteBits(cell, VM_StoredPayload(pc), pc->mask);
        pc += pc->span;
        VM_DISPATCH();
    }
    // The element store of the run's pop; a local's or a global's array (slot dest) by its scope's
    // own case.
#define VM_CONST_TO_ELEMENT(name, cell, local)                                                        \
    VM_CASE(name) {                                                                                   \
        double at = 0;                                                                                \
        if (!SlotNumber(slots, slotCount, pc->index, &at) ||                                          \
            !StoreCellElement<true>(cell, local, TruncIndex(at), VM_StoredPayload(pc), pc->mask, nullptr)) \
            VM_RUN_SINGLE();                                                                          \
        pc += pc->span;                                                                               \
        VM_DISPATCH();                                                                                \
    }
    VM_CONST_TO_ELEMENT(kFastConstToElement, AccessCell(pc + (pc->span - 1), ctx, slots, slotCount, sp), false)
    VM_CONST_TO_ELEMENT(kFastConstToElementLocal, LocalCell(slots, slotCount, pc->dest), true)
    VM_CONST_TO_ELEMENT(kFastConstToElementGlobal, GlobalCell(pc->dest), false)
#undef VM_CONST_TO_ELEMENT
    // The locals pushed last before a built-in's call, lent to its quick form as they lie: the
    // kinds their own pushes copy (an array only where it names its owner), so the copies need no
    // reference of their own; the arguments pushed before them are the call's. Anything else, the
    // quick form's refusal included, is the first push's own case.
#define VM_PUSH_QUICK(name, kPushed)                                                                    \
    VM_CASE(name) {                                                                                     \
        if (__builtin_expect(sp - 16 * kPushed < stackLimit, 0) || (reinterpret_cast<uintptr_t>(sp) & 7) || \
            callRecord - sp < int64_t(pc->dest) || uint32_t(pc->a) >= slotCount ||                      \
            (kPushed == 2 && uint32_t(pc->b) >= slotCount))                                             \
            VM_RUN_SINGLE();                                                                            \
        const RValue* first = &slots[pc->a];                                                            \
        const RValue* second = kPushed == 2 ? &slots[pc->b] : first;                                    \
        if (ProfilerEnabled || !LendablePair(first, second)) VM_RUN_SINGLE();                           \
        RValue_CopyHalves(sp - 16, first);                                                              \
        if (kPushed == 2) RValue_CopyHalves(sp - 32, second);                                           \
        BuiltinQuickRoutine quick;                                                                      \
        std::memcpy(&quick, &pc->c.bits, sizeof quick);                                                 \
        RValue result;                                                                                  \
        RValue_SetReal(&result, 0.0);                                                                   \
        if (!quick(&result, reinterpret_cast<RValue*>(sp - 16 * kPushed))) VM_RUN_SINGLE();             \
        /* The count and the arguments' place are read again, not kept across the call; under the   \
           lent locals lies mostly a number the stack computed. */                                      \
        asm("" : "+r"(sp));                                                                             \
        const int32_t argc = pc->index;                                                                 \
        if (argc > kPushed) VM_ReleaseFromFirstOwner(reinterpret_cast<RValue*>(sp - 16 * kPushed), argc, kPushed); \
        /* Dropped by the popz.v after it as that case drops it: a value that holds no reference. */    \
        if (pc->mask && !RValue_NeedsFree(result.kind) && (result.kind & kKindMask) != kKindUnset) {   \
            sp += int64_t(argc - kPushed) * 16;                                                         \
            pc += kPushed + 2;                                                                          \
            VM_DISPATCH();                                                                              \
        }                                                                                               \
        sp = VM_PlaceResult(sp - 16 * kPushed, argc, result);                                           \
        pc += kPushed + 1;                                                                              \
        VM_DISPATCH();                                                                                  \
    }
    VM_PUSH_QUICK(kFastPushLocalQuick, 1)
    VM_PUSH_QUICK(kFastPushLocalsQuick, 2)
#undef VM_PUSH_QUICK
#if !VM_THREADED
    default:
        // Every case VM_BuildFastOps writes is above: no range check on the dispatch.
        __builtin_unreachable();
    }
#endif
#undef VM_CASE
#undef VM_ENTER_LEAF
#undef VM_LEAF_FRAME
#undef VM_DISPATCH
#undef VM_RUN_SINGLE
#undef VM_NEXT
#undef VM_LOAD_FRAME
#undef VM_USE_FRAME
#undef VM_USE_PLAIN_FRAME
}

[[gnu::always_inline]] inline uint8_t* Execute(VMExec* ctx) {
    uint8_t* sp = ctx->callRecord;
    for (;;) {
        // Chosen per stretch, not per instruction: a game without a debugger never takes the debug form.
        sp = __builtin_expect(VM_DebugLoopOn, 0) ? RunInstructions<true>(sp, ctx) : RunFast(sp, ctx);
        if (ctx->leaving && ctx->resumeAtHandler && ctx->depth >= ctx->resumeDepth) {
            sp = UnwindToHandler(ctx, sp);
            continue;
        }
        if (ctx->leaving) {
            UnwindCalls(ctx, sp);
            return ctx->callRecord;
        }
        if (ctx->depth == 0) return sp;
        // A called block ran off its end: its caller gets the number 0.
        if (sp != ctx->callRecord) VM_ReleaseFrameItems(ctx->buffer, -1, false, sp, ctx->callRecord);
        sp = VM_PopFrame(sp, ctx);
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
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (ctx->leaving) return;
    VM_Error(ctx, "%s", message);
    // A fatal report that returns (a launched game, a swallowed evaluation) still ends this run.
    ctx->leaving = true;
}

bool VM_ReportUnderflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack underflow", handler);
    return false;
}

bool VM_ReportOverflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack overflow", handler);
    return false;
}

void VM_ReportStackOverflow(const char* name) { Error_Fatal("Stack overflow detected - %s", name ? name : ""); }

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
        case kVMTypeUndefined:
            out->v64 = 0;
            out->kind = kKindUndefined;
            return item;
        default:
            return item;
    }
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int64_t bytes) {
    if (sp - ctx->stackBlock >= kVMStackHeadroom + bytes) return sp;
    // Doubling keeps deep recursion linear: each growth copies the whole stack.
    int64_t grown = int64_t(ctx->stackSize) + std::max<int64_t>(kVMStackGrowStep, ctx->stackSize);
    while (grown - (BlockEnd(ctx) - sp) < kVMStackHeadroom + bytes) grown *= 2;
    // Deep recursion grows the block without bound; past this many bytes it is a stack overflow.
    if (grown > kVMMaxStackBytes) {
        VM_ReportStackOverflow(VM_CodeName(ctx));
        ctx->leaving = true;
        return sp;
    }
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(grown), "VM_Exec", __LINE__, false));
    const int64_t used = BlockEnd(ctx) - sp;
    std::memcpy(block + grown - used, sp, size_t(used));
    uint8_t* oldEnd = BlockEnd(ctx);
    uint8_t* newEnd = block + grown;
    ctx->callRecord = newEnd - (oldEnd - ctx->callRecord);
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

VMHandler VM_ResolveHandler(uint32_t word, const uint8_t* operand) {
    const int index = VM_HandlerIndex(word);
    if (index == 7 && ((word >> 16) & 0xFF) == 0x52 && (word & 0xF00) == 0) return DoConvIntToValue;
    if (index == 5 && ((word >> 16) & 0xFF) == 0x55 && (word & 0xFFFF) == 0xFFF9 && (word & kVMOperandBit)) return DoPopLocal;
    // Without its reference (a `.e` word, never walked by the load's check) there is nothing to read.
    if (index == 3 && VM_InstructionLength(word) >= 8) {
        if (VMHandler read = VM_ArgumentVariableRead(operand)) return read;
    }
    if (index == 25 && VM_FirstType(word) == kVMTypeInt && (word & kVMOperandBit)) {
        const int32_t id = VM_ReadInt32(operand);
        if (id >= 0 && id < kScriptIdBase) return DoCallBuiltin;
        if (id >= kScriptIdBase && id < kScriptExecuteId) return DoCallScript;
    }
    return kOpcodeTable[index];
}

namespace {

[[gnu::cold, gnu::noinline]] void ReportBadEntry(VMExec* ctx, int32_t entryOffset) {
    ctx->offset = VM_CodeSize(ctx);
    VM_Fail(ctx, "Execution Error - entry offset %d of %s is not an instruction", entryOffset, VM_CodeName(ctx) ? VM_CodeName(ctx) : "");
}

}  // namespace

bool VM_EnterBlock(VMExec* ctx, VMBuffer* buffer, int32_t entryOffset) {
    // A block with its fast ops is prepared whole.
    if (__builtin_expect(!buffer->fastOps, 0)) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
    VM_UseBlock(ctx, buffer);
    if (SetPosition(ctx, entryOffset)) return true;
    ReportBadEntry(ctx, entryOffset);
    return false;
}

namespace {

[[gnu::cold, gnu::noinline]] bool ReportBadTarget(VMExec* ctx, int64_t target) {
    VM_Fail(ctx, "Branch :: Execution Error - target %lld is not an instruction", static_cast<long long>(target));
    return false;
}

}  // namespace

bool VM_BranchTo(VMExec* ctx, int64_t target) {
    if (__builtin_expect(SetPosition(ctx, target), 1)) return true;
    return ReportBadTarget(ctx, target);
}

bool VM_AimAtHandler(VMExec* ctx, const RValue& exception) {
    const uint8_t* record = ctx->callRecord;
    int32_t depth = ctx->depth;
    const VMTryRecord* handler = ctx->tryRecords;
    const VMBuffer* buffer = ctx->buffer;
    // A caller's try records and block wait in the record of the call it made.
    while (depth > 0 && !handler) {
        VMCallRecord r;
        std::memcpy(static_cast<void*>(&r), record, sizeof r);
        handler = r.tryRecords;
        buffer = r.buffer;
        record += r.callerRecordOffset;
        --depth;
    }
    if (!handler || !buffer) return false;
    const int32_t target = handler->catchOffset != -1 ? handler->catchOffset : handler->finallyOffset;
    if (target == -1) return false;
    if (!buffer->offsetIndex || buffer->EntryAt(target) == 0) {
        ReportBadTarget(ctx, target);
        return false;
    }
    ctx->leaving = true;
    ctx->resumeAtHandler = true;
    ctx->resumeDepth = depth;
    ctx->resumeOffset = target;
    ctx->resumeDistance = handler->stackDistance;
    RValue_FreeIfNeeded(&ctx->resumeValue);
    ctx->resumeValue.CopyFrom(exception);
    return true;
}

namespace {

// A run's context as it starts: cleared, on its stack block, for (self, other) running the code.
[[gnu::always_inline]] inline void StartContext(VMExec* ctx, uint8_t* stackBlock, CCode* code, CInstance* self, CInstance* other) {
    // Cleared in two halves: one clear of the whole context becomes a string instruction whose start
    // costs more than a short event's whole run.
    static_assert(std::is_trivially_default_constructible_v<VMExec> && sizeof(VMExec) <= 256);
    std::memset(static_cast<void*>(ctx), 0, sizeof *ctx / 2);
    std::memset(reinterpret_cast<uint8_t*>(ctx) + sizeof *ctx / 2, 0, sizeof *ctx - sizeof *ctx / 2);
    ctx->stackSize = kVMStackFirstSize;
    ctx->stackBlock = stackBlock;
    ctx->self = self;
    ctx->other = other;
    ctx->running = code;
}

// A run past its arguments (argc of them, copied below the block's end): its base record, its
// locals (the given ones, or its own), its entry (the series' when one is given, else found now),
// the loop, and what the run leaves released. The arguments and the block stay the caller's.
[[gnu::always_inline]] inline void RunFromRecord(VMExec& ctx, CCode* code, RValue* result, VxObjectBase* locals,
                                                 VxObjectBase* slotZero, RValue* args, int32_t argc, const VMSeries* series) {
    // Written in place: a record built on the native stack and copied is read back in wider pieces
    // than its count was just written in, which the store buffer cannot forward.
    ctx.callRecord = reinterpret_cast<uint8_t*>(args) - kVMCallRecordBytes;
    std::memset(ctx.callRecord, 0, sizeof(VMCallRecord));
    std::memcpy(ctx.callRecord + offsetof(VMCallRecord, argumentCount), &argc, sizeof argc);

    ctx.outer = VM_CurrentContext;
    if (ctx.outer) ctx.outer->inner = &ctx;
    VM_CurrentContext = &ctx;
    ++NestedRuns;

    // A series' run starts only without a debugger's borrowed locals.
    if (VxObjectBase* borrowed = series ? nullptr : VM_DebugLocals) {
        // A debugger's watch reads and writes the paused frame's locals.
        VM_DebugLocals = nullptr;
        ctx.locals = borrowed;
        ctx.localsBorrowed = true;
    } else {
        // A block that can reach no locals but through a scope taken from the stack runs without,
        // as a script's call does, until such a scope names them.
        const bool reached = VM_BlockReachesLocals(code, code->codeBuffer);
        ctx.locals = locals ? locals : reached ? VM_TakeLocals(code->localCount) : nullptr;
        ctx.localsBorrowed = locals != nullptr;
        if (ScriptObjectsEnabled) VM_SetSlotZero(ctx.locals, slotZero);
    }

    uint8_t* sp = ctx.callRecord;
    VMBuffer* buffer = code->codeBuffer;
    if (series) {
        // The entry the series found: its block was prepared then, and a block keeps its records.
        VM_UseBlock(&ctx, buffer);
        ctx.offset = series->entryOffset;
        ctx.nextOrdinal = series->entryOrdinal;
        sp = Execute(&ctx);
    } else {
        // VM_EnterBlock, in place.
        if (__builtin_expect(!buffer->fastOps, 0)) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
        VM_UseBlock(&ctx, buffer);
        if (__builtin_expect(SetPosition(&ctx, code->codeOffset), 1))
            sp = Execute(&ctx);
        else
            ReportBadEntry(&ctx, code->codeOffset);
    }
    if (!ctx.leaving && !ctx.resultReady && sp < ctx.callRecord) {
        // An exit or the end of the block left items behind (`ret` releases those below its result).
        VM_ReleaseFrameItems(ctx.buffer, ctx.stopKind == kVMStopInside ? ctx.stopOffset : -1, false, sp, ctx.callRecord);
    }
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
    VM_CurrentContext = ctx.outer;
    if (ctx.outer) ctx.outer->inner = nullptr;
    FreeLocals(&ctx);
}

// The checks every run starts with; false when the run is refused (reported) or runs nothing.
[[gnu::always_inline]] inline bool RunStarts(CCode* code) {
    if (!code || !code->codeBuffer) return false;
    if (NestedRuns >= kVMMaxNestedRuns) {
        VM_ReportStackOverflow(code->name);
        return false;
    }
    if (VM_Switches.trace) DebugConsole->Output("script = %s\n", code->name ? code->name : "");
    if (VM_CodeListing) VM_ListCode(code->name, code->codeBuffer, DebugConsole);
    return true;
}

// One run of a code object, as VM_ExecuteScoped describes; an event's or a room's run (no locals
// given, no slot zero) is its own instance of it, with those tests folded away.
[[gnu::always_inline]] inline void RunCodeObject(CCode* code, CInstance* self, CInstance* other, RValue* result,
                                                 VxObjectBase* locals, VxObjectBase* slotZero) {
    if (!RunStarts(code)) return;
    VMExec ctx;
    StartContext(&ctx, VMStack_Take(), code, self, other);

    // The run's arguments are copies taken from the run-wide ones; the run releases them.
    const ScriptArgumentsData saved = ScriptArguments;
    int32_t argc = saved.values ? saved.count : 0;
    if (int64_t(argc) * 16 + 16 + kVMCallRecordBytes + kVMStackHeadroom > ctx.stackSize) argc = 0;
    uint8_t* end = BlockEnd(&ctx);
    auto* args = reinterpret_cast<RValue*>(end - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) args[i].CopyFrom(saved.values[i]);
    ScriptArguments = {argc ? args : nullptr, argc};

    RunFromRecord(ctx, code, result, locals, slotZero, args, argc, nullptr);

    // The arguments may have moved with a grown block.
    auto* finalArgs = reinterpret_cast<RValue*>(BlockEnd(&ctx) - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfNeeded(&finalArgs[i]);
    ScriptArguments = saved;
    VMStack_Give(ctx.stackBlock, ctx.stackSize);
}

// Finds the code's entry for the series, preparing its block as the first run would; none for code
// Code_Execute does not run as bytecode or whose entry is no instruction (such runs go through
// Code_Execute, which reports that).
[[gnu::noinline]] void FindSeriesEntry(VMSeries* series, CCode* code) {
    series->code = code;
    series->entered = false;
    if (!code || !Code_IsBytecode(code)) return;
    VMBuffer* buffer = code->codeBuffer;
    if (!buffer->fastOps) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
    VMExec probe;
    std::memset(static_cast<void*>(&probe), 0, sizeof probe);
    VM_UseBlock(&probe, buffer);
    if (!SetPosition(&probe, code->codeOffset)) return;
    series->entered = true;
    series->entryOffset = probe.offset;
    series->entryOrdinal = probe.nextOrdinal;
}

// The run VM_Execute makes, from the entry the series found, with no arguments around it.
[[gnu::always_inline]] inline void RunInSeries(VMSeries* series, CCode* code, CInstance* self, CInstance* other, RValue* result) {
    VMExec ctx;
    StartContext(&ctx, VMStack_Take(), code, self, other);
    const ScriptArgumentsData saved = ScriptArguments;
    ScriptArguments = {nullptr, 0};
    RunFromRecord(ctx, code, result, nullptr, nullptr, reinterpret_cast<RValue*>(BlockEnd(&ctx) - 16), 0, series);
    ScriptArguments = saved;
    VMStack_Give(ctx.stackBlock, ctx.stackSize);
}

// Code_Execute(self, other, code, result, 1) as one run of a series. Its bookkeeping for bytecode is
// made here, so that the run is one call; code it would not run as bytecode goes through it.
// A run with arguments around it, a debugger's borrowed locals, the trace or the listing on, or
// past the nesting limit, is VM_Execute's own.
void ExecuteInSeries(VMSeries* series, CCode* code, CInstance* self, CInstance* other, RValue* result) {
    if (__builtin_expect(series->code != code, 0)) FindSeriesEntry(series, code);
    if (__builtin_expect(!series->entered, 0)) {
        Code_Execute(self, other, code, result, 1);
        return;
    }
    if (!CodeExecutionOn) return;
    ErrorState.codeError = false;
    const CodeRunDepth depth;
    if (ProfilerEnabled) CProfiler::Begin(kProfileCode, code->codeIndex);
    if (__builtin_expect(NestedRuns < kVMMaxNestedRuns && !VM_Switches.trace && !VM_CodeListing && !VM_DebugLocals &&
                             (!ScriptArguments.values || ScriptArguments.count == 0),
                         1))
        RunInSeries(series, code, self, other, result);
    else
        RunCodeObject(code, self, other, result, nullptr, nullptr);
    Profiler_EndIfEnabled();
}

}  // namespace

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int /*flags*/) {
    RunCodeObject(code, self, other, result, nullptr, nullptr);
}

void VM_ExecuteScoped(CCode* code, CInstance* self, CInstance* other, RValue* result, VxObjectBase* locals,
                      VxObjectBase* slotZero) {
    RunCodeObject(code, self, other, result, locals, slotZero);
}

// ---- Branches and break -----------------------------------------------------------------------------

namespace {

void CountBranch() {
    if (--BranchesToPump != 0) return;
    BranchesToPump = kBranchesPerPump;
    Shell_Hooks.processMessages();
}

}  // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    if (!VM_CheckPop(ctx, sp, 4, "DoBranchTrue")) return sp;
    const int32_t truth = VM_ReadInt32(sp);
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
    if (VM_OpcodeByte(word) == 0xFF) return DoBreak(word, sp, operand, ctx);
    // `popz`: discards the top item of the first type.
    const int bytes = VM_StackItemSize(VM_FirstType(word));
    if (!VM_CheckPop(ctx, sp, bytes, "DoPopNull")) return sp;
    if (VM_FirstType(word) == kVMTypeVariable) {
        RValue v = VM_ReadValue(sp);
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

bool GetRunningInfo(VMRunningInfo* info) {
    const VMExec* ctx = VM_CurrentContext;
    if (!ctx) return false;
    while (ctx->inner) ctx = ctx->inner;
    *info = {};
    info->codeName = VM_CodeName(ctx) ? VM_CodeName(ctx) : "";
    info->line = -1;
    const VMBuffer* lineTable = VM_LineTable(ctx);
    const char* source = VM_Source(ctx);
    const VMLinePair* pair = lineTable ? VM_FindLineEntry(lineTable, ctx->current) : nullptr;
    if (pair && source) {
        info->hasLineTable = true;
        info->line = VM_SourceLine(pair, source);
        info->lineText = VM_SourceLineText(pair, source);
    }
    return true;
}

void LeaveNow(VMExec* ctx) {
    if (ctx) ctx->leaving = true;
}

}  // namespace

void VM_InstallHooks() {
    VM_Hooks.runCode = VM_Execute;
    VM_Hooks.runInSeries = ExecuteInSeries;
    VM_Hooks.getRunningInfo = GetRunningInfo;
    VM_Hooks.leaveNow = LeaveNow;
}
