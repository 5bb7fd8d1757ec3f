// vm/vm_fast_ops.h: the frameless common cases of the hottest handlers, shared by the handlers and the fetch loop, and the loop's pre-decoded instruction records.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/object_base.h"
#include "core/variable_names.h"
#include "vm/vm_exec.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/variable_access.h"

// Bits of a variable reference operand.
constexpr uint32_t kRefScalar = 0x80000000u;
constexpr uint32_t kRefScopeInField = 0x20000000u;
constexpr uint32_t kRefInstanceScope = 0x40000000u;
constexpr uint32_t kRefDeclaration = 0x10000000u;
constexpr uint32_t kRefIdMask = 0x0FFFFFFFu;

// Each gives the new stack pointer, or null when the general handler must run (nothing is taken
// then). The caller guarantees 16 bytes of room below sp.

// A set local holding a number or bool, pushed as a value.
inline uint8_t* VM_TryPushLocalNumber(uint8_t* sp, const uint8_t* operand, const VxObjectBase* locals) {
    const int64_t k = int64_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask) - kUserVariableIdBase;
    if (!locals || !locals->slots || k < 0 || k >= locals->slotCapacity) return nullptr;
    const RValue* slot = &locals->slots[k];
    const uint32_t kind = slot->kind & kKindMask;
    if (kind != kKindNumber && kind != kKindBool) return nullptr;
    sp -= 16;
    RValue_CopyHalves(sp, slot);
    return sp;
}

// A scalar store of a value that holds no reference over a local slot that holds none either.
inline uint8_t* VM_TryPopLocalNumber(uint8_t* sp, const uint8_t* operand, VxObjectBase* locals, const uint8_t* callRecord) {
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    const int64_t k = int64_t(ref & kRefIdMask) - kUserVariableIdBase;
    if ((ref & (kRefScalar | kRefScopeInField)) != (kRefScalar | kRefScopeInField) || !locals || !locals->slots ||
        k < 0 || k >= locals->slotCapacity || callRecord - sp < 16)
        return nullptr;
    RValue* slot = &locals->slots[k];
    const uint32_t kind = VM_ReadKind(sp);
    if (RValue_NeedsFree(slot->kind) || RValue_NeedsFree(kind)) return nullptr;
    uint64_t payload;
    std::memcpy(&payload, sp, 8);
    VM_WriteBits(slot, payload, kind);
    return sp + 16;
}

// ---- The plain loop's records ------------------------------------------------------------------------
// VMBuffer::Prepare gives each instruction one record: the loop's case for it, with its operands
// decoded once (slot numbers, constants, branch targets as record distances), so the loop never reads the
// code bytes on its in-place paths. A record on the first instruction of a common run may hold a
// fused case for the whole run; the run's other instructions keep their own records, so a branch
// into the run, the handlers, the listing and the debugger still meet the original instructions.

// Every case once; the enum and the loop's dispatch table come from this list.
#define VM_FAST_CASES(X)                                                                                  \
    X(Handler)          /* the instruction's handler */                                                \
    X(End)              /* past the last instruction */                                                \
    X(PushImmediate)    /* push.i: c.i32 */                                                            \
    X(Push4)            /* push.i .f .b with an operand: c's low 4 bytes */                            \
    X(Push8)            /* push.d .l: c */                                                             \
    X(PushString)       /* push.s of string constant a, once its first push made it */                 \
    X(PushLocal)        /* push.l, push.v local: slot a */                                             \
    X(PushTwoLocals)    /* such a push and the next record's, which no other run takes */             \
    X(PushArgument)     /* push.v arg.a of this call */                                                \
    X(PopLocal)         /* pop.v.v local, scalar: slot a */                                            \
    /* A variable access resolved at load (VMAccessScope b, slot a, the pop's item type mask): */     \
    /* push.v and every typed pop, of a scalar or of an element at the int index on top.        */     \
    X(PushScalar) X(PushElement) X(PopScalar) X(PopElement)                                            \
    /* The same four of a field of self, and of other, as their scope's own cases.                */   \
    X(PushSelfField) X(PushSelfElement) X(PopSelfField) X(PopSelfElement)                              \
    X(PushOtherField) X(PushOtherElement) X(PopOtherField) X(PopOtherElement)                          \
    /* A built-in variable a with no index (VMAccessScope b, the instruction's own scope field  */ \
    /* in index, its reference in dest, an id as the access records keep it in c.i32, the pop's */ \
    /* item type mask).                                                                          */ \
    X(PushBuiltin) X(PopBuiltin)                                                                       \
    /* The same two of self, and of other, as their scope's own cases.                           */ \
    X(PushSelfBuiltin) X(PopSelfBuiltin) X(PushOtherBuiltin) X(PopOtherBuiltin)                        \
    /* The id read from argument a of this call (or local a), converted to an int, then field b's */ \
    /* push or pop.                                                                                */ \
    X(ArgumentFieldPush) X(ArgumentFieldPop) X(LocalFieldPush) X(LocalFieldPop)                        \
    X(ConvValueToInt)   /* conv.v.i */                                                                 \
    X(ConvIntToValue)   /* conv.i.v */                                                                 \
    X(ConvRealToValue)  /* conv.d.v */                                                                 \
    X(ConvValueToBool)  /* conv.v.b */                                                                 \
    X(PopDiscard)       /* popz.v */                                                                   \
    /* add sub mul by operand types; the first three store into local dest (-1: none) for the pop */ \
    X(AddVV) X(SubVV) X(MulVV) X(AddIV) X(SubIV) X(MulIV) X(AddDV) X(SubDV) X(MulDV)                   \
    X(ArithPair)        /* add, sub, mul, div (a: 0 .. 3) of another numeric pair (the word names it) */ \
    X(ModPair) X(DivPair) /* mod of a numeric pair, div of two reals */                               \
    X(BitsVV) X(BitsIV) /* and, or, xor (a: 0 .. 2) of two reals, of a real and an int */              \
    X(BitsBB)           /* the same of two typed bools, a bool */                                      \
    X(SetVV) X(SetIV) X(SetDV)                                                                         \
    X(SetPair)          /* set of another numeric pair */                                              \
    X(Branch) X(BranchIf) /* b; bt or bf (mask: 1 for bt). target: dest records on */                  \
    X(PopEnvNext)       /* popenv back into its body (dest records on) with the next instance as self */ \
    /* Fused runs: local a op (local b, constant c, or element local b[int(local index)]), then   */   \
    /* into local d (Pop) or onto the stack (Push).                                               */   \
    X(AddLocalPop) X(SubLocalPop) X(MulLocalPop)                                                       \
    X(AddConstPop) X(SubConstPop) X(MulConstPop)                                                       \
    X(AddElementPop) X(SubElementPop) X(MulElementPop)                                                 \
    X(AddLocalPush) X(SubLocalPush) X(MulLocalPush)                                                    \
    X(AddConstPush) X(SubConstPush) X(MulConstPush)                                                    \
    X(AddElementPush) X(SubElementPush) X(MulElementPush)                                              \
    /* (local or argument a) compared with (local b or constant c) by each comparison kind, then   */  \
    /* bt/bf to the target.                                                                       */  \
    VM_FAST_KINDS(X, CompareLocalLocal) VM_FAST_KINDS(X, CompareLocalConst)                            \
    VM_FAST_KINDS(X, CompareArgLocal) VM_FAST_KINDS(X, CompareArgConst)                                \
    /* A local's compares by the set's mask with no branch after them: the bool left on the stack. */ \
    X(CompareLocalLocalPush) X(CompareLocalConstPush)                                                  \
    /* local b[int(local index)] = local a */                                                          \
    X(StoreElement)                                                                                    \
    /* A loop's step, local d = local a +/- constant c, with the fused compare of a local with a     */ \
    /* constant or a local that follows it (whose record the case reads), by its comparison kind.    */ \
    VM_FAST_KINDS(X, StepAddCompareConst) VM_FAST_KINDS(X, StepSubCompareConst)                        \
    VM_FAST_KINDS(X, StepAddCompareLocal) VM_FAST_KINDS(X, StepSubCompareLocal)                        \
    /* The value on top (a number) and a pushed operand, by the operator after the push: add sub  */  \
    /* mul / mod div, the operand a local a, argument a or the int c.i32 pushed; the result goes  */  \
    /* into local dest (-1: onto the stack) for the pop.v.v after them.                           */  \
    VM_FAST_OPERATORS(X, TopLocal) VM_FAST_OPERATORS(X, TopArg) VM_FAST_OPERATORS(X, TopInt)          \
    X(PushIntValue) X(PushRealValue) /* a constant push and its conversion to a value */               \
    X(MoveLocal) X(MoveArgument) /* local a or argument a pushed, then popped into local dest */       \
    /* A number on top compared (by the set's mask) with local a or the int c.i32 pushed, then    */  \
    /* bt/bf (b: 1 for bt) to dest records on.                                                   */  \
    X(TopCompareLocal) X(TopCompareInt)                                                                \
    /* set of two numbers already on the stack (the right a value, an int, a real), then bt/bf   */  \
    /* (the next record).                                                                        */  \
    X(SetVVBranch) X(SetIVBranch) X(SetDVBranch)                                                       \
    X(BoolBranch)       /* conv.v.b of a number and the bt/bf of the next record */                    \
    X(BitsBBBranch)     /* and/or/xor of two bools (a: the operator) and the bt/bf of the next record */ \
    /* conv.v.i of a number on top and the element access of the next record (of any scope and   */  \
    /* type; a: its slot) that takes it as its index.                                            */  \
    X(IndexPushElement) X(IndexPopElement)                                                             \
    /* Such a push of a number or bool of a local's or a global's array (of a local's, a text     */  \
    /* too) popped into local dest.                                                              */  \
    X(IndexToLocalLocal) X(IndexToLocalGlobal)                                                         \
    /* push.l of local a, conv.v.i and the element access two records on (of any scope and type; */  \
    /* b: its slot): the index is local a's number.                                              */  \
    X(LocalIndexPushElement) X(LocalIndexPopElement)                                                   \
    X(LocalIndexPushSelfElement) X(LocalIndexPopSelfElement) /* the same of a field of self */        \
    /* Such a push of a number or bool of a local's or a global's array (local a's index into     */  \
    /* array b) stored in local dest (of a local's array, a text too), or stored by such a pop.v.v */  \
    /* into the same kind of array, dest[int(local index)].                                      */  \
    X(ElementToLocalLocal) X(ElementToLocalGlobal) X(ElementToElementLocal) X(ElementToElementGlobal)  \
    /* Such a push of a number or bool and the top compare after it (whose record the case reads), */ \
    /* by its operand: local, int; the array local, then global.                                  */ \
    X(ElementCompareLocalLocal) X(ElementCompareLocalInt) X(ElementCompareGlobalLocal) X(ElementCompareGlobalInt) \
    /* push.l of local a, such a push of an element (the next record's) and set.v.v with its       */ \
    /* bt/bf (the fused records after it): the local compared with the element.                    */ \
    X(LocalCompareElementLocal) X(LocalCompareElementGlobal)                                           \
    /* A constant pushed (or made a value: PushIntValue, PushRealValue) and stored by the pop of  */ \
    /* the run's last record, of any scope but an id on the stack: a scalar's, or an element's    */ \
    /* at local index's index (a LocalIndexPopElement run). The payload a and b hold              */ \
    /* (VM_StoredPayload), of kind mask; a local (slot dest) and an element of a local's or a    */ \
    /* global's array (slot dest) by their scope's own cases.                                    */ \
    X(StoreConst) X(StoreConstLocal) X(ConstToElement) X(ConstToElementLocal) X(ConstToElementGlobal) \
    /* push.l local a (then local b), then call.i of a built-in with `index` arguments, which has */ \
    /* a quick form for that many: c holds the quick form; mask 1: a popz.v follows.             */ \
    X(PushLocalQuick) X(PushLocalsQuick)                                                               \
    /* call.i of built-in c.i32 with a arguments; dest: the record's ordinal; b and index: its    */ \
    /* quick form for a arguments, or none (VM_CallQuick).                                        */ \
    X(CallBuiltin)                                                                                     \
    X(CallScript)       /* call.i of script id c.i32 with a arguments; dest: the record's ordinal */ \
    X(CallScriptExecute) /* call.i script_execute with a arguments (two or more); dest: the record's ordinal */ \
    X(RetValue)         /* ret.v */
// The operators of the top cases, in order: a case is its base + the operator's number.
#define VM_FAST_OPERATORS(X, base) X(base##Add) X(base##Sub) X(base##Mul) X(base##Div) X(base##Mod) X(base##Idiv)
constexpr int kTopAdd = 0, kTopSub = 1, kTopMul = 2, kTopDiv = 3, kTopMod = 4, kTopIdiv = 5;
constexpr uint8_t kTopSpan = 2;  // the push and the operator
constexpr uint8_t kTopPopSpan = 3;  // the same with the pop into local dest
constexpr uint8_t kTopCompareSpan = 3;  // the push, set, bt/bf
// The six typed comparison kinds of `set` (1..6), in order: a fused compare's case is its base + kind - 1.
#define VM_FAST_KINDS(X, base) X(base##Lt) X(base##Le) X(base##Eq) X(base##Ne) X(base##Ge) X(base##Gt)

enum VMFastCase : uint8_t {
#define VM_FAST_ENUM(name) kFast##name,
    VM_FAST_CASES(VM_FAST_ENUM)
#undef VM_FAST_ENUM
    kFastCaseCount
};
static_assert(kFastCaseCount <= 256, "a record's case is one byte");

// The scopes an access record resolves its variable to, each with its cell: a slot of the call's
// locals or arguments (the two whose arrays a read may share, first), the global object's cell, or
// an instance's field (self, other, an instance by the id in the operand, or by the id on the
// stack, which c.i32 is added to).
enum VMAccessScope : uint8_t { kAccessLocal, kAccessArgument, kAccessGlobal, kAccessSelf, kAccessOther, kAccessId, kAccessStackId };

// Instructions a fused case covers, fixed by its form, so the loop steps over a run without
// waiting on the record's span: the operand pushes (two, or four for an element at a local index),
// then the operator and the store when there is one.
constexpr uint8_t VM_FusedArithSpan(bool element, bool pop) { return uint8_t((element ? 4 : 2) + (pop ? 2 : 1)); }
constexpr uint8_t kFusedCompareSpan = 4;  // two pushes, set, bt/bf
constexpr uint8_t kFusedComparePushSpan = 3;  // two pushes, set
constexpr uint8_t kStoreElementSpan = 4;  // push, push, conv, pop
constexpr uint8_t kLocalIndexSpan = 3;        // push, conv, the access
constexpr uint8_t kIndexToLocalSpan = 3;      // conv, push.v, pop.v.v
constexpr uint8_t kElementToLocalSpan = 4;    // push, conv, push.v, pop.v.v
constexpr uint8_t kElementToElementSpan = 6;  // push, conv, push.v, push, conv, pop.v.v
constexpr uint8_t kIdFieldSpan = 3;  // push of the argument or local, conv.v.i, the field's push or pop

struct VMFastOp {
    uint8_t op;      // the case the loop runs here
    uint8_t single;  // the instruction's own case: where a fused case that cannot run falls back
    uint8_t span;    // instructions the case covers: the next record is this one + span
    uint8_t mask;    // set: truth by comparison state (VM_CompareMask); bt/bf: 1 for bt; a fused compare: 0x80 for bt;
                     // an access: the item type its pop takes
    int32_t at;      // byte offset of the instruction
    int32_t a;       // slot (variable id - 100000) or argument number; -1 when none can match
    int32_t b;       // second slot: the right-hand local, or the array's local; an access's VMAccessScope
    int32_t index;   // the local whose value indexes the array; a self or other access: its entry guess (VM_FieldEntryGuess)
    int32_t dest;    // the stored local, or the branch target: records from this one
    union {
        double real;
        int64_t bits;
        int32_t i32;
    } c;             // a constant operand; a self or other access: its field's key word (VM_FieldKeyWord)
};
static_assert(sizeof(VMFastOp) == 32, "two records a cache line");

// The quick form a CallBuiltin record keeps in its b and index, which it uses for nothing else.
inline void VM_SetCallQuick(VMFastOp* op, BuiltinQuickRoutine routine) {
    static_assert(offsetof(VMFastOp, index) == offsetof(VMFastOp, b) + 4 && sizeof routine == 8, "b and index hold a routine");
    std::memcpy(&op->b, &routine, sizeof routine);
}
inline BuiltinQuickRoutine VM_CallQuick(const VMFastOp* op) {
    BuiltinQuickRoutine routine;
    std::memcpy(&routine, &op->b, sizeof routine);
    return routine;
}

// The number a StoreConst or ConstToElement record stores, kept in its a and b, which no push reads.
inline void VM_SetStoredPayload(VMFastOp* op, double value) {
    static_assert(offsetof(VMFastOp, b) == offsetof(VMFastOp, a) + 4, "a and b hold a real");
    std::memcpy(&op->a, &value, sizeof value);
}
inline uint64_t VM_StoredPayload(const VMFastOp* op) {
    uint64_t bits;
    std::memcpy(&bits, &op->a, sizeof bits);
    return bits;
}

// ---- Leaves --------------------------------------------------------------------------------------
// A leaf runs to its ret.v by cases that read of a frame only the loop's registers, the run-wide
// arguments, self, other and the running block, branching only forward: no call but of built-ins
// with a quick form, no loop, element or handler of its own. The plain loop enters one without
// writing its call record, and writes it only where the frame is needed after all (see the loop's
// leaf call).
constexpr int32_t kVMLeafSlots = 32;    // the most locals a leaf keeps in the loop's own slots
constexpr int32_t kVMLeafRecords = 64;  // the longest run looked at
// Whether the records from `first` on make a leaf.
bool VM_IsLeafRun(const VMFastOp* first);

// ---- Instance fields -----------------------------------------------------------------------------
// What the field cases read and write in place: a cell that exists already, of an instance that is
// neither destroyed nor deactivated. Anything else (no cell yet, an object base of another kind,
// ids naming objects or nothing) is the general handler's, which makes cells and reports.

// Field k as the word its map's probe compares, which a self or other access record keeps in c,
// made when the record is.
inline uint64_t VM_FieldKeyWord(int32_t k) { return OpenHashMap_Int<RValue*>::KeyWord(k); }

// Where a self or other access record looks for its field first: the map entry it found it at
// last, kept in its index (-1 at first), which such a record has free (it never heads a fused run).
// Instances of one object get their maps by the same inserts, so the entry that held the field in
// one holds it in the next; the entry's key is tested, so a guess from another map only sends the
// access on to the probe. The loop writes it as it runs: the records are the block's own heap memory.
inline int32_t* VM_FieldEntryGuess(const VMFastOp* op) { return &const_cast<VMFastOp*>(op)->index; }

// An instance keeps its variables in map cells only (its constructor makes no slot array and
// GetSlot never adds one), so the object-base kind and the slot array need no test here. `at`: the
// entry to test first (see VM_FieldEntryGuess), else null.
inline RValue* VM_InstanceFieldCellByWord(const CInstance* instance, uint64_t word, int32_t* at = nullptr) {
    if (!instance) return nullptr;
    assert(!instance->slots && instance->objectKind == kObjectKindInstance);
    const OpenHashMap_Int<RValue*>* map = instance->varMap;
    if ((instance->slotCount == 0) | instance->markedDestroyed | instance->deactivated || !map) return nullptr;
    RValue* const* found = at ? map->FindWordFrom(word, at) : map->FindWord(word);
    return found ? *found : nullptr;
}
inline RValue* VM_InstanceFieldCell(const CInstance* instance, int32_t k) {
    return VM_InstanceFieldCellByWord(instance, VM_FieldKeyWord(k));
}

inline RValue* VM_LiveFieldCellByWord(VxObjectBase* object, uint64_t word, int32_t* at = nullptr) {
    if (!object || object->objectKind != kObjectKindInstance) return nullptr;
    return VM_InstanceFieldCellByWord(static_cast<const CInstance*>(object), word, at);
}
inline RValue* VM_LiveFieldCell(VxObjectBase* object, int32_t k) { return VM_LiveFieldCellByWord(object, VM_FieldKeyWord(k)); }

// The cell a store into field k finds, or makes where the handler's store would make it: a live
// instance with no cell for k yet gets one, unset, as the handler's store finds it.
[[gnu::noinline]] inline RValue* VM_MakeInstanceFieldCell(CInstance* instance, int32_t k) {
    if (!instance || (instance->slotCount == 0) | instance->markedDestroyed | instance->deactivated) return nullptr;
    return instance->GetSlot(k);
}
inline RValue* VM_LiveFieldCellForStoreByWord(VxObjectBase* object, uint64_t word, int32_t* at = nullptr) {
    if (!object || object->objectKind != kObjectKindInstance) return nullptr;
    auto* instance = static_cast<CInstance*>(object);
    if (RValue* cell = VM_InstanceFieldCellByWord(instance, word, at)) return cell;
    return VM_MakeInstanceFieldCell(instance, int32_t(uint32_t(word)));
}
inline RValue* VM_LiveFieldCellForStore(VxObjectBase* object, int32_t k) {
    return VM_LiveFieldCellForStoreByWord(object, VM_FieldKeyWord(k));
}

// The cells the id forms found last, by id and slot, each of an instance that was live then. An
// entry holds while no node has left the id map, no instance's cells have gone and no instance was
// destroyed, deactivated or brought back (the sum of the two counts, each only raised, is
// unchanged): the id then names the same instance, still live, and its cell is still the one its
// map holds, since a map's growth moves entries, never the cells they point to. Its slot count
// falls to 0 only as its cells go.
struct VMFieldMemo {
    int32_t id;  // 0 in an unused entry: ids below 100000 never reach the memo
    int32_t slot;
    uint64_t epoch;
    CInstance* instance;
    RValue* cell;
};
constexpr int32_t kVMFieldMemoCount = 256;
inline VMFieldMemo VM_FieldMemos[kVMFieldMemoCount];

inline uint64_t VM_FieldMemoEpoch() { return InstanceIds.removals + InstanceFieldChanges; }
// Consecutive ids and the first eight slots of each get entries of their own.
inline VMFieldMemo& VM_FieldMemoFor(int32_t id, int32_t k) {
    return VM_FieldMemos[(uint32_t(id) * 8u + uint32_t(k)) & uint32_t(kVMFieldMemoCount - 1)];
}

// The walk behind a missed memo entry, which it then fills.
[[gnu::noinline]] inline RValue* VM_IdFieldCellWalk(int32_t id, int32_t k, VMFieldMemo* memo, uint64_t epoch) {
    CInstance* instance = Instance_FindById(id);
    RValue* cell = VM_InstanceFieldCell(instance, k);
    if (cell) *memo = {id, k, epoch, instance, cell};
    return cell;
}

// An id names an instance from 100000 up; below it names objects, all, noone and the other scopes.
inline RValue* VM_IdFieldCell(int32_t id, int32_t k) {
    if (id < kInstanceIdBase) return nullptr;
    VMFieldMemo& memo = VM_FieldMemoFor(id, k);
    const uint64_t epoch = VM_FieldMemoEpoch();
    if (memo.id == id && memo.slot == k && memo.epoch == epoch) {
        assert(memo.cell == VM_InstanceFieldCell(memo.instance, k));
        return memo.cell;
    }
    return VM_IdFieldCellWalk(id, k, &memo, epoch);
}

// VM_IdFieldCell for a store: the instance the id names first (the handler's) gets the cell when it
// is live and has none for k yet.
inline RValue* VM_IdFieldCellForStore(int32_t id, int32_t k) {
    if (RValue* cell = VM_IdFieldCell(id, k)) return cell;
    return id < kInstanceIdBase ? nullptr : VM_MakeInstanceFieldCell(Instance_FindById(id), k);
}

// The store of a pop into a field or a global: a number, bool or text (payload and kind) over a
// cell that holds no reference or a text. The cell keeps its attribute flags (a new variable's when
// it was unset), a text moves into it, and one the cell held is released. False, with nothing
// changed, otherwise.
inline bool VM_StoreFieldBits(RValue* cell, uint64_t payload, uint32_t kind) {
    const uint32_t k = kind & kKindMask;
    if (k != kKindNumber && k != kKindBool && k != kKindString) return false;
    const uint32_t old = cell->kind;
    if (RValue_NeedsFree(old) && (old & kKindMask) != kKindString) return false;
    const uint32_t flags = (old & kKindMask) == kKindUnset ? kNewVariableFlags : cell->flags;
    if ((old & kKindMask) == kKindString && cell->str) SharedString::Release(cell->str);
    cell->v64 = int64_t(payload);
    cell->flags = flags;
    cell->kind = kind;
    return true;
}
// The same for the value on the stack at `value`.
inline bool VM_StoreField(RValue* cell, const uint8_t* value) {
    uint64_t payload;
    std::memcpy(&payload, value, 8);
    return VM_StoreFieldBits(cell, payload, VM_ReadKind(value));
}

// The truth mask of comparison kind 1..6 (lt le eq ne ge gt) over the states VM_CompareWithMask
// tells apart; 0 for other kinds.
inline uint8_t VM_CompareMask(int kind) {
    static constexpr uint8_t kMasks[16] = {0, 0x0A, 0x03, 0x01, 0x0E, 0x05, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kMasks[kind & 0xF];
}
// Where the difference d lies against the epsilon e: bit 0 d < -e, bit 1 d > e, 4 when unordered
// (a NaN), 0 within. Mask bit (state) then gives VM_CompareByKind without a branch on the kind.
inline bool VM_CompareWithMask(uint8_t mask, double d, double e) {
    const unsigned unordered = __builtin_isunordered(d, e) ? 4u : 0u;
    const unsigned state = unsigned(d < -e) | unsigned(d > e) << 1 | unordered;
    return (mask >> state) & 1;
}
