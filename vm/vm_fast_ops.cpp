// vm/vm_fast_ops.cpp: the plain loop's records of a code block: each instruction's case with its operands decoded, and the fused cases of common runs.
#include "vm/vm_fast_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/builtin_registry.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "vm/vm_exec.h"
#include "vm/vm_frames.h"
#include "vm/vm_operand.h"

namespace {

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// A local's slot from a variable reference; -1 (no slot matches) for ids below the user range.
int32_t SlotOf(const uint8_t* operand) {
    const int64_t k = int64_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask) - kUserVariableIdBase;
    return k < 0 ? -1 : int32_t(k);
}

// The operand pair the numeric shortcut takes: reals, int32s and variables, not two int32s.
bool NumericPair(uint32_t word) {
    const int r = VM_FirstType(word), l = VM_SecondType(word);
    auto fits = [](int t) { return t == kVMTypeDouble || t == kVMTypeInt || t == kVMTypeVariable; };
    return fits(r) && fits(l) && !(r == kVMTypeInt && l == kVMTypeInt);
}

// add, sub, mul (0, 1, 2) of a pair, by its types: the typed case, else the one that reads the word.
uint8_t ArithCase(int op, uint32_t word) {
    const int r = VM_FirstType(word), l = VM_SecondType(word);
    if (l == kVMTypeVariable) {
        if (r == kVMTypeVariable) return uint8_t(kFastAddVV + op);
        if (r == kVMTypeInt) return uint8_t(kFastAddIV + op);
        if (r == kVMTypeDouble) return uint8_t(kFastAddDV + op);
    }
    return kFastArithPair;
}

uint8_t SetCase(uint32_t word) {
    const int r = VM_FirstType(word), l = VM_SecondType(word);
    if (l == kVMTypeVariable) {
        if (r == kVMTypeVariable) return kFastSetVV;
        if (r == kVMTypeInt) return kFastSetIV;
        if (r == kVMTypeDouble) return kFastSetDV;
    }
    return kFastSetPair;
}

// The pop item types an access record takes in place; a text, an int64 and the rest are the handler's.
bool AccessType(int type) {
    return type == kVMTypeVariable || type == kVMTypeInt || type == kVMTypeDouble || type == kVMTypeBool;
}

// push.v and the typed pops of a built-in variable with no index, by the scopes whose handlers
// hand a built-in id to a getter or setter: self (as the built-in and local-or-self scopes give it
// too) or other, through the variable's own getter or setter; an instance by the id in the operand
// or on the stack, through the target's read or write. The record keeps the handler for an index, a
// read-only or unknown variable, or another scope.
bool ResolveBuiltinAccess(VMFastOp* op, uint32_t ref, int32_t field, bool push, int type) {
    const int32_t id = int32_t(ref & kRefIdMask);
    if (id >= kUserVariableIdBase || !(ref & kRefScalar)) return false;
    uint8_t scope;
    if (!(ref & kRefScopeInField)) {
        scope = kAccessStackId;
        op->c.i32 = (ref & kRefInstanceScope) ? kInstanceIdBase : 0;
    } else if (ref & kRefInstanceScope) {
        if (field < 0) return false;
        scope = kAccessId;
        op->c.i32 = field + kInstanceIdBase;
    } else if (field == kVMScopeSelf || field == kVMScopeBuiltin || field == kVMScopeLocalOrSelf) {
        scope = kAccessSelf;
    } else if (field == kVMScopeOther) {
        scope = kAccessOther;
    } else {
        return false;
    }
    const BuiltinVariableRecord* r = BuiltinVariable_Get(id);
    if (!r || (push ? !r->getter : !r->settable)) return true;
    op->a = id;
    op->b = scope;
    op->index = field;
    op->dest = int32_t(ref);
    op->mask = uint8_t(type);
    op->op = scope == kAccessSelf    ? (push ? kFastPushSelfBuiltin : kFastPopSelfBuiltin)
             : scope == kAccessOther ? (push ? kFastPushOtherBuiltin : kFastPopOtherBuiltin)
                                     : (push ? kFastPushBuiltin : kFastPopBuiltin);
    return true;
}

// push.v (or push.g) and the typed pops of a user variable whose scope the operand fixes, as one
// access record: the scope and its slot, scalar or element, and the item type the pop takes. The
// record keeps the handler case for any other form (built-in variables, object scopes, the scope
// chain, an argument's store, a text or int64 item).
void ResolveAccess(VMFastOp* op, uint32_t word, const uint8_t* operand, VMHandler handler) {
    const bool push = handler == Push || handler == DoPushGlobal;
    if ((!push && handler != Pop && handler != DoPopLocal) || VM_FirstType(word) != kVMTypeVariable || VM_InstructionLength(word) < 8)
        return;
    const int type = push ? kVMTypeVariable : VM_SecondType(word);
    if (!AccessType(type)) return;
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    const int32_t slot = SlotOf(operand);
    const int32_t field = VM_Field16(word);
    if (handler != DoPopLocal && ResolveBuiltinAccess(op, ref, field, push, type)) return;
    bool element = !(ref & kRefScalar);
    uint8_t scope;
    if (handler == DoPushGlobal) {
        // It reads the global's slot whatever the reference's form.
        scope = kAccessGlobal;
        element = false;
    } else if (handler == DoPopLocal) {
        // It stores into the local whatever scope the reference names, but takes a pushed one first.
        if (!(ref & kRefScopeInField)) return;
        scope = kAccessLocal;
    } else if (!(ref & kRefScopeInField)) {
        scope = kAccessStackId;
        op->c.i32 = (ref & kRefInstanceScope) ? kInstanceIdBase : 0;
    } else if (ref & kRefInstanceScope) {
        // A negative field brings the id below 100000, to an object index: the handler's.
        if (field < 0) return;
        scope = kAccessId;
        op->c.i32 = field + kInstanceIdBase;
    } else if (field == kVMScopeLocal) {
        scope = kAccessLocal;
    } else if (field == kVMScopeGlobal) {
        scope = kAccessGlobal;
    } else if (field == kVMScopeSelf || field == kVMScopeOther) {
        scope = field == kVMScopeSelf ? kAccessSelf : kAccessOther;
    } else if (field == kVMScopeArgument && push && element && ((ref & kRefIdMask) & 0xFF00) == 0) {
        // An element of argument k of this call.
        scope = kAccessArgument;
    } else {
        return;
    }
    if (scope == kAccessArgument) {
        op->a = int32_t(ref & 0xFF);
    } else if (slot < 0) {
        return;
    } else {
        op->a = slot;
    }
    // A field of self or other is found by its key word, made here once.
    if (scope == kAccessSelf || scope == kAccessOther) op->c.bits = int64_t(VM_FieldKeyWord(slot));
    op->b = scope;
    op->mask = uint8_t(type);
    op->op = push ? (element ? kFastPushElement : kFastPushScalar) : (element ? kFastPopElement : kFastPopScalar);
}

// Whether the record's own case is the access `access` of scope `scope` (and, given, item type `type`).
bool IsAccess(const VMFastOp& op, uint8_t access, uint8_t scope, int type = -1) {
    return op.single == access && op.b == scope && (type < 0 || op.mask == type);
}

// A field of the instance whose id an argument or a local holds: push.v arg.k (or argumentk) or
// push.l local.k; conv.v.i; then push.v or pop.v.v stack.f.
void FuseInstanceField(VMFastOp* ops, int32_t k, int32_t n) {
    if (k + 2 >= n || ops[k + 1].single != kFastConvValueToInt) return;
    const bool argument = ops[k].single == kFastPushArgument;
    if (!argument && ops[k].single != kFastPushLocal) return;
    const VMFastOp& field = ops[k + 2];
    const bool push = IsAccess(field, kFastPushScalar, kAccessStackId);
    if (!push && !IsAccess(field, kFastPopScalar, kAccessStackId, kVMTypeVariable)) return;
    VMFastOp& first = ops[k];
    first.b = field.a;
    first.c.i32 = field.c.i32;
    first.op = argument ? (push ? kFastArgumentFieldPush : kFastArgumentFieldPop) : (push ? kFastLocalFieldPush : kFastLocalFieldPop);
    first.span = kIdFieldSpan;
}

// The instruction's own record, from its word, operand and the handler the block holds for it (a
// breakpoint's handler gets the handler case).
void DecodeSingle(VMFastOp* op, int32_t ordinal, uint32_t word, const uint8_t* operand, VMHandler handler, const VMBuffer* buffer) {
    op->op = kFastHandler;
    op->span = 1;
    const int type = VM_FirstType(word);
    const bool plainMode = (word & 0xF00) == 0;
    auto set = [&](uint8_t c) { op->op = c; };
    if (handler == DoPushImmediate) {
        op->c.i32 = VM_Field16(word);
        set(kFastPushImmediate);
    } else if (handler == Push && (word & kVMOperandBit)) {
        if (type == kVMTypeInt || type == kVMTypeFloat || type == kVMTypeBool) {
            std::memcpy(&op->c.bits, operand, 4);
            set(kFastPush4);
        } else if (type == kVMTypeDouble || type == kVMTypeLong) {
            std::memcpy(&op->c.bits, operand, 8);
            set(kFastPush8);
        } else if (type == kVMTypeString) {
            op->a = VM_ReadInt32(operand);
            set(kFastPushString);
        } else if (type == kVMTypeVariable) {
            // A plain read of a local, an element of a local, or argument k of this call.
            const uint32_t ref = uint32_t(VM_ReadInt32(operand));
            const uint32_t form = ref & (kRefScalar | kRefScopeInField | kRefInstanceScope);
            op->a = SlotOf(operand);
            if (form == (kRefScalar | kRefScopeInField) && VM_Field16(word) == kVMScopeLocal) {
                set(kFastPushLocal);
            } else if (form == (kRefScalar | kRefScopeInField) && VM_Field16(word) == kVMScopeArgument &&
                       ((ref & kRefIdMask) & 0xFF00) == 0) {
                op->a = int32_t(ref & 0xFF);
                set(kFastPushArgument);
            }
        }
    } else if (const int n = handler ? VM_ArgumentVariableNumber(handler) : -1; n >= 0) {
        // argumentN read as a built-in variable: argument n of this call, as push.v arg.n reads it.
        op->a = n;
        set(kFastPushArgument);
    } else if (handler == DoPushLocal && VM_InstructionLength(word) >= 8) {
        // Without its reference (an unreachable word the verifier never walked) it keeps the handler.
        op->a = SlotOf(operand);
        set(kFastPushLocal);
    } else if (handler == DoPopLocal && (uint32_t(VM_ReadInt32(operand)) & (kRefScalar | kRefScopeInField)) == (kRefScalar | kRefScopeInField)) {
        op->a = SlotOf(operand);
        // As a local's access record would name it, for the cases that read the pop's record.
        op->b = kAccessLocal;
        op->mask = kVMTypeVariable;
        set(kFastPopLocal);
    } else if (handler == DoConv && ((word >> 16) & 0xFF) == 0x25 && plainMode) {
        set(kFastConvValueToInt);
    } else if (handler == DoConv && ((word >> 16) & 0xFF) == 0x45 && plainMode) {
        set(kFastConvValueToBool);
    } else if (handler == DoConv && ((word >> 16) & 0xFF) == 0x50 && plainMode) {
        set(kFastConvRealToValue);
    } else if (handler == DoConvIntToValue) {
        set(kFastConvIntToValue);
    } else if (handler == DoCallBuiltin) {
        op->a = int32_t(word & 0xFFFF);
        op->c.i32 = VM_ReadInt32(operand);
        op->dest = ordinal;
        VM_SetCallQuick(op, Builtin_HasQuickForm(op->c.i32, op->a) ? Builtin_QuickTable[op->c.i32].routine : nullptr);
        set(kFastCallBuiltin);
    } else if (handler == DoCallScript) {
        op->a = int32_t(word & 0xFFFF);
        op->c.i32 = VM_ReadInt32(operand);
        op->dest = ordinal;
        set(kFastCallScript);
    } else if (handler == DoCall && type == kVMTypeInt && VM_InstructionLength(word) >= 8 &&
               VM_ReadInt32(operand) == kScriptExecuteId && (word & 0xFFFF) >= 2) {
        op->a = int32_t(word & 0xFFFF);
        op->dest = ordinal;
        set(kFastCallScriptExecute);
    } else if (handler == DoRet && type == kVMTypeVariable) {
        set(kFastRetValue);
    } else if (handler == DoPopNull && VM_OpcodeByte(word) != 0xFF && type == kVMTypeVariable) {
        set(kFastPopDiscard);
    } else if ((handler == DoAdd || handler == DoSub || handler == DoMul) && plainMode && NumericPair(word)) {
        // The pair case reads its operator from a.
        op->a = handler == DoAdd ? 0 : handler == DoSub ? 1 : 2;
        set(ArithCase(op->a, word));
    } else if (handler == DoDiv && plainMode && NumericPair(word)) {
        op->a = 3;
        set(kFastArithPair);
    } else if ((handler == DoAnd || handler == DoOr || handler == DoXor) && plainMode &&
               ((VM_SecondType(word) == kVMTypeVariable && (type == kVMTypeVariable || type == kVMTypeInt)) ||
                (VM_SecondType(word) == kVMTypeBool && type == kVMTypeBool))) {
        op->a = handler == DoAnd ? 0 : handler == DoOr ? 1 : 2;
        set(type == kVMTypeVariable ? kFastBitsVV : type == kVMTypeInt ? kFastBitsIV : kFastBitsBB);
    } else if (handler == DoMod && plainMode && NumericPair(word)) {
        set(kFastModPair);
    } else if (handler == DoRem && plainMode && VM_DivRealPair(word)) {
        set(kFastDivPair);
    } else if (handler == DoSet && NumericPair(word)) {
        op->mask = VM_CompareMask(int((word >> 8) & 0xF));
        const int kind = int((word >> 8) & 0xF);
        if (kind >= 1 && kind <= 6) set(SetCase(word));
    } else if (handler == DoPopEnv && ((word >> 16) & 0xFF) != 0xF0) {
        // Not the early leave: its way back into the body, to a target that is an instruction.
        const int64_t target = int64_t(op->at) + int64_t(VM_BranchWords(word)) * 4;
        const int32_t entry = buffer->EntryAt(target);
        if (entry != 0) {
            op->dest = entry - 1 - ordinal;
            set(kFastPopEnvNext);
        }
    } else if (handler == DoBranch || handler == DoBranchTrue || handler == DoBranchFalse) {
        // A target that is no instruction goes to the handler, which reports it.
        const int64_t target = int64_t(op->at) + int64_t(VM_BranchWords(word)) * 4;
        const int32_t entry = buffer->EntryAt(target);
        if (entry != 0) {
            op->dest = entry - 1 - ordinal;
            op->mask = handler == DoBranchTrue;
            set(handler == DoBranch ? kFastBranch : kFastBranchIf);
        }
    }
    if (op->op == kFastHandler) ResolveAccess(op, word, operand, handler);
}

// A numeric constant push: the item type it leaves (int32 or real; -1 for other pushes) and its value.
int ConstantType(const VMFastOp& op, uint32_t pushWord) {
    if (op.single == kFastPushImmediate) return kVMTypeInt;
    if (op.single == kFastPush4 && VM_FirstType(pushWord) == kVMTypeInt) return kVMTypeInt;
    if (op.single == kFastPush8 && VM_FirstType(pushWord) == kVMTypeDouble) return kVMTypeDouble;
    return -1;
}
double ConstantValue(const VMFastOp& op) { return op.single == kFastPush8 ? op.c.real : double(op.c.i32); }

// 0, 1, 2 for the typed arithmetic cases on a variable left operand; -1 otherwise.
int ArithOf(uint8_t single) {
    if (single >= kFastAddVV && single <= kFastMulDV) return (single - kFastAddVV) % 3;
    return -1;
}

bool IsSet(uint8_t single) { return single == kFastSetVV || single == kFastSetIV || single == kFastSetDV; }

// Tries the fused runs starting at k, longest first; the record keeps its own case otherwise.
void Fuse(VMFastOp* ops, const uint32_t* words, int32_t k, int32_t n) {
    VMFastOp& first = ops[k];
    auto single = [&](int32_t i) { return i < n ? ops[i].single : uint8_t(kFastHandler); };
    auto secondIsVariable = [&](int32_t i) { return VM_SecondType(words[i]) == kVMTypeVariable; };
    if (single(k) != kFastPushLocal && single(k) != kFastPushArgument) return;

    // The right-hand operand: an element at a local index (three instructions), a local, or a constant.
    enum { kNone, kLocal, kConst, kElement } source = kNone;
    int32_t opAt = k + 2;
    if (single(k + 1) == kFastPushLocal && single(k + 2) == kFastConvValueToInt && IsAccess(ops[k + 3], kFastPushElement, kAccessLocal)) {
        source = kElement;
        opAt = k + 4;
    } else if (single(k + 1) == kFastPushLocal) {
        source = kLocal;
    } else if (k + 1 < n && ConstantType(ops[k + 1], words[k + 1]) >= 0) {
        source = kConst;
    }
    if (source == kNone || opAt >= n) return;
    // The operator takes what the pushes leave: a variable beneath, the right-hand item on top.
    const uint32_t opWord = words[opAt];
    const int rightType = source == kConst ? ConstantType(ops[k + 1], words[k + 1]) : kVMTypeVariable;
    if (!secondIsVariable(opAt) || VM_FirstType(opWord) != rightType) return;
    const auto takeOperands = [&] {
        if (source == kConst) first.c.real = ConstantValue(ops[k + 1]);
        first.b = source == kElement ? ops[k + 3].a : ops[k + 1].a;
        first.index = source == kElement ? ops[k + 1].a : -1;
    };

    const int arith = ArithOf(single(opAt));
    if (arith >= 0 && single(k) == kFastPushLocal) {
        const int sourceRow = source == kLocal ? 0 : source == kConst ? 1 : 2;
        takeOperands();
        if (single(opAt + 1) == kFastPopLocal) {
            first.dest = ops[opAt + 1].a;
            first.op = uint8_t(kFastAddLocalPop + sourceRow * 3 + arith);
            first.span = VM_FusedArithSpan(source == kElement, true);
        } else {
            first.op = uint8_t(kFastAddLocalPush + sourceRow * 3 + arith);
            first.span = VM_FusedArithSpan(source == kElement, false);
        }
        return;
    }
    if (IsSet(single(opAt)) && source != kElement &&
        single(opAt + 1) == kFastBranchIf) {
        const VMFastOp& branch = ops[opAt + 1];
        takeOperands();
        // Taken when the truth equals the branch's sense, which bit 7 of the mask keeps (bt).
        first.mask = branch.mask ? 0x80 : 0;
        first.dest = branch.dest + (opAt + 1 - k);
        const int kind = int((words[opAt] >> 8) & 0xF);
        const uint8_t base = single(k) == kFastPushLocal ? (source == kLocal ? kFastCompareLocalLocalLt : kFastCompareLocalConstLt)
                                                          : (source == kLocal ? kFastCompareArgLocalLt : kFastCompareArgConstLt);
        first.op = uint8_t(base + kind - 1);
        first.span = kFusedCompareSpan;
        return;
    }
    if (IsSet(single(opAt)) && source != kElement && single(k) == kFastPushLocal) {
        takeOperands();
        first.mask = ops[opAt].mask;
        first.op = source == kLocal ? kFastCompareLocalLocalPush : kFastCompareLocalConstPush;
        first.span = kFusedComparePushSpan;
        return;
    }
}

// The operand a push leaves for a top case, in the top cases' order: a local (0), an argument (1)
// or an int constant (2), with the item type the operator must take; -1 for other pushes.
int TopOperandRow(const VMFastOp& push, uint32_t pushWord, int* rightType) {
    const int constant = ConstantType(push, pushWord);
    *rightType = constant == kVMTypeInt ? constant : kVMTypeVariable;
    if (push.single == kFastPushLocal) return 0;
    if (push.single == kFastPushArgument) return 1;
    if (constant == kVMTypeInt) return 2;
    return -1;
}

// A push (local, argument or int constant) and the operator that takes it as its right-hand
// operand with a value beneath: one case (a real constant's push and typed operator run as they are). A constant push and its conversion to a value: one case.
void FuseTop(VMFastOp* ops, const uint32_t* words, const VMHandler* handlers, int32_t k, int32_t n) {
    if (k + 1 >= n) return;
    VMFastOp& first = ops[k];
    const int constant = ConstantType(first, words[k]);
    const uint8_t next = ops[k + 1].single;
    if ((constant == kVMTypeInt && next == kFastConvIntToValue) || (constant == kVMTypeDouble && next == kFastConvRealToValue)) {
        first.op = constant == kVMTypeInt ? kFastPushIntValue : kFastPushRealValue;
        first.span = 2;
        return;
    }
    int rightType;
    const int row = TopOperandRow(first, words[k], &rightType);
    if (row < 0) return;
    const uint32_t opWord = words[k + 1];
    if (VM_SecondType(opWord) != kVMTypeVariable || VM_FirstType(opWord) != rightType) return;
    int op = ArithOf(next);
    if (op < 0 && next == kFastArithPair && ops[k + 1].a == 3) op = kTopDiv;
    if (op < 0 && next == kFastModPair) op = kTopMod;
    // div of a value by a typed int is the handler's alone; pushed as a constant, its divisor is known.
    const bool divByInt = next == kFastHandler && handlers[k + 1] == DoRem && (opWord & 0xF00) == 0 && rightType == kVMTypeInt;
    if (op < 0 && ((next == kFastDivPair && rightType != kVMTypeInt) || divByInt))
        op = kTopIdiv;
    if (op < 0) return;
    constexpr int kOperators = kTopIdiv + 1;
    first.op = uint8_t(kFastTopLocalAdd + row * kOperators + op);
    // A scalar store into a local after it takes the result where it is made, not from the stack;
    // the push's own case reads no dest.
    const bool popped = k + 2 < n && ops[k + 2].single == kFastPopLocal;
    first.dest = popped ? ops[k + 2].a : -1;
    first.span = popped ? kTopPopSpan : kTopSpan;
}

// set over what the stack holds and the bt/bf after it; or a push of a local or an int, the set
// that takes it as its right-hand operand with a value beneath, and the bt/bf: one case.
void FuseTopCompare(VMFastOp* ops, const uint32_t* words, int32_t k, int32_t n) {
    auto branch = [&](int32_t i) { return i < n && ops[i].single == kFastBranchIf; };
    VMFastOp& first = ops[k];
    if (first.single == kFastConvValueToBool && branch(k + 1)) {
        first.op = kFastBoolBranch;
        first.span = 2;
        return;
    }
    if (first.single == kFastBitsBB && branch(k + 1)) {
        first.op = kFastBitsBBBranch;
        first.span = 2;
        return;
    }
    if (IsSet(first.single) && branch(k + 1)) {
        first.op = first.single == kFastSetVV ? kFastSetVVBranch : first.single == kFastSetIV ? kFastSetIVBranch : kFastSetDVBranch;
        first.span = 2;
        return;
    }
    if (k + 2 >= n || !IsSet(ops[k + 1].single) || !branch(k + 2)) return;
    int rightType;
    const int row = TopOperandRow(first, words[k], &rightType);
    if (row != 0 && row != 2) return;
    const uint32_t setWord = words[k + 1];
    if (VM_SecondType(setWord) != kVMTypeVariable || VM_FirstType(setWord) != rightType) return;
    // The push's own case reads none of these.
    first.mask = ops[k + 1].mask;
    first.b = ops[k + 2].mask;
    first.dest = ops[k + 2].dest + 2;
    first.op = row == 0 ? kFastTopCompareLocal : kFastTopCompareInt;
    first.span = kTopCompareSpan;
}

// The scope's own case for an access of a field of self or other that nothing fused: the cases
// of each scope follow the access cases' order (push, push element, pop, pop element).
void SpecialiseFieldScope(VMFastOp* op) {
    static_assert(kFastPushElement == kFastPushScalar + 1 && kFastPopScalar == kFastPushScalar + 2 &&
                  kFastPopElement == kFastPushScalar + 3 && kFastPushSelfField == kFastPopElement + 1 &&
                  kFastPushOtherField == kFastPushSelfField + 4, "the access cases and their scopes' in one order");
    if (op->op != op->single || op->op < kFastPushScalar || op->op > kFastPopElement) return;
    if (op->b != kAccessSelf && op->b != kAccessOther) return;
    op->op = uint8_t(op->op - kFastPushScalar + (op->b == kAccessSelf ? kFastPushSelfField : kFastPushOtherField));
}

// A local or an argument pushed and popped into a local: one case.
void FuseMove(VMFastOp* ops, int32_t k, int32_t n) {
    if (k + 1 >= n || ops[k + 1].single != kFastPopLocal) return;
    VMFastOp& first = ops[k];
    if (first.single != kFastPushLocal && first.single != kFastPushArgument) return;
    first.dest = ops[k + 1].a;
    first.op = first.single == kFastPushLocal ? kFastMoveLocal : kFastMoveArgument;
    first.span = 2;
}

// add, sub or mul of two values and the scalar store of the result into a local after it: the
// operator's own case, which stores into its dest.
void FuseArithPop(VMFastOp* ops, int32_t k, int32_t n) {
    static_assert(kFastSubVV == kFastAddVV + 1 && kFastMulVV == kFastAddVV + 2, "the operators of two values in one order");
    VMFastOp& first = ops[k];
    if (k + 1 >= n || first.single < kFastAddVV || first.single > kFastMulVV || ops[k + 1].single != kFastPopLocal) return;
    first.dest = ops[k + 1].a;
    first.span = 2;
}

// The scope of the array a fused element run at k (case `fused`, its access `at` records on)
// reads, or writes by a pop of item type `popType`: local or global; -1 for any other record.
int ElementRunScope(const VMFastOp* ops, int32_t k, uint8_t fused, int32_t at, int popType = kVMTypeVariable) {
    if (ops[k].op != fused) return -1;
    const VMFastOp& access = ops[k + at];
    if (access.single == kFastPopElement && access.mask != popType) return -1;
    return access.b == kAccessLocal || access.b == kAccessGlobal ? access.b : -1;
}

// conv.v.i and the element access after it, which takes the int as its index: one case.
void FuseIndex(VMFastOp* ops, int32_t k, int32_t n) {
    if (k + 1 >= n || ops[k].single != kFastConvValueToInt) return;
    const VMFastOp& access = ops[k + 1];
    if (access.single != kFastPushElement && access.single != kFastPopElement) return;
    // The case reads the access's record; the runs over a local's or a global's array, the slot.
    ops[k].a = access.a;
    ops[k].op = access.single == kFastPushElement ? kFastIndexPushElement : kFastIndexPopElement;
    ops[k].span = 2;
}

// One or two locals pushed as the last arguments of a built-in with a quick form for its count: one
// case, which lends them to the quick form.
bool QuickCallAfter(const VMFastOp* ops, int32_t k, int32_t n, int pushed) {
    if (k + pushed >= n) return false;
    const VMFastOp& call = ops[k + pushed];
    return call.op == kFastCallBuiltin && call.a >= pushed && VM_CallQuick(&call);
}
void FusePushQuick(VMFastOp* ops, int32_t k, int32_t n) {
    if (ops[k].op != kFastPushLocal) return;
    int pushed = 2;
    if (k + 1 >= n || ops[k + 1].op != kFastPushLocal || !QuickCallAfter(ops, k, n, 2)) {
        if (!QuickCallAfter(ops, k, n, 1)) return;
        pushed = 1;
    }
    const VMFastOp& call = ops[k + pushed];
    VMFastOp& first = ops[k];
    if (pushed == 2) first.b = ops[k + 1].a;
    // The routine itself, as the call's record keeps it.
    const BuiltinQuickRoutine routine = VM_CallQuick(&call);
    std::memcpy(&first.c.bits, &routine, sizeof routine);
    first.index = call.a;
    // The bytes of the arguments pushed before them, which must lie above the call's record.
    first.dest = (call.a - pushed) * 16;
    first.op = pushed == 2 ? kFastPushLocalsQuick : kFastPushLocalQuick;
    first.span = uint8_t(pushed + 1);
    // A result the popz.v after the call drops: the case drops it where it can.
    first.mask = k + pushed + 1 < n && ops[k + pushed + 1].single == kFastPopDiscard;
}

// A local pushed, made an int and taken as an element's index: one case.
void FuseLocalIndex(VMFastOp* ops, int32_t k, int32_t n) {
    if (k + 2 >= n || ops[k].single != kFastPushLocal || ops[k + 1].single != kFastConvValueToInt) return;
    const VMFastOp& access = ops[k + 2];
    if (access.single != kFastPushElement && access.single != kFastPopElement) return;
    // The case reads the access's record; the runs over a local's or a global's array, the slot.
    ops[k].b = access.a;
    ops[k].op = access.single == kFastPushElement ? kFastLocalIndexPushElement : kFastLocalIndexPopElement;
    ops[k].span = kLocalIndexSpan;
}

// An element read at a local's index (a fused run) straight into a local, into an element of the
// same kind of array at another local's index (another such run), or into a top compare: one case.
void FuseElementMove(VMFastOp* ops, int32_t k, int32_t n) {
    VMFastOp& read = ops[k];
    const int scope = ElementRunScope(ops, k, kFastLocalIndexPushElement, 2);
    const bool global = scope == kAccessGlobal;
    if (scope < 0 || k + 3 >= n) return;
    const VMFastOp& next = ops[k + 3];
    if (next.single == kFastPopLocal) {
        read.dest = next.a;
        read.op = global ? kFastElementToLocalGlobal : kFastElementToLocalLocal;
        read.span = kElementToLocalSpan;
    } else if (ElementRunScope(ops, k + 3, kFastLocalIndexPopElement, 2) == scope) {
        read.index = next.a;
        read.dest = next.b;
        read.op = global ? kFastElementToElementGlobal : kFastElementToElementLocal;
        read.span = kElementToElementSpan;
    } else if (next.op == kFastTopCompareLocal || next.op == kFastTopCompareInt) {
        // The compare's record stays whole: the case reads it, and a branch may reach it alone.
        static_assert(kFastTopCompareInt == kFastTopCompareLocal + 1 && kFastElementCompareLocalInt == kFastElementCompareLocalLocal + 1 &&
                      kFastElementCompareGlobalInt == kFastElementCompareGlobalLocal + 1, "the compares by operand in one order");
        read.op = uint8_t((global ? kFastElementCompareGlobalLocal : kFastElementCompareLocalLocal) + (next.op - kFastTopCompareLocal));
        read.span = kLocalIndexSpan + kTopCompareSpan;
    }
}

// An element read at the index on top (a fused pair) straight into a local: one case.
void FuseIndexToLocal(VMFastOp* ops, int32_t k, int32_t n) {
    VMFastOp& read = ops[k];
    const int scope = ElementRunScope(ops, k, kFastIndexPushElement, 1);
    if (scope < 0 || k + 2 >= n || ops[k + 2].single != kFastPopLocal) return;
    read.dest = ops[k + 2].a;
    read.op = scope == kAccessGlobal ? kFastIndexToLocalGlobal : kFastIndexToLocalLocal;
    read.span = kIndexToLocalSpan;
}

// A local pushed, then an element at a local's index (a fused run) and set.v.v with its branch (a
// fused pair): one case, which reads the run's and the set's records.
void FuseLocalCompareElement(VMFastOp* ops, int32_t k, int32_t n) {
    VMFastOp& first = ops[k];
    if (first.op != kFastPushLocal || k + 1 + kLocalIndexSpan >= n) return;
    const int scope = ElementRunScope(ops, k + 1, kFastLocalIndexPushElement, 2);
    if (scope < 0 || ops[k + 1 + kLocalIndexSpan].op != kFastSetVVBranch) return;
    first.op = scope == kAccessGlobal ? kFastLocalCompareElementGlobal : kFastLocalCompareElementLocal;
    first.span = 1 + kLocalIndexSpan + 2;
}

// An int pushed by the record's own case (pushi, or push.i with its operand), as c.i32 holds it.
bool IsPushedInt(const VMFastOp& op, uint32_t word) {
    return op.op == op.single && (op.single == kFastPushImmediate || (op.single == kFastPush4 && VM_FirstType(word) == kVMTypeInt));
}

// A constant pushed (an int, real or bool of the pop's own item type, or an int or real made a
// value, a fused pair) and stored by the pop that takes it: a scalar's pop of any scope (one named
// on the stack only where its id is an int pushed between them, which the case reads from that
// push's record; an id other code leaves there runs the pop's own case), or the run of an element
// pop at a local's index. One case, which the pop's record tells where to store; the push's
// constant stays for its own case, and a, b and mask, which no push reads, hold the payload and
// kind the pop makes of it.
void FuseConstStore(VMFastOp* ops, const uint32_t* words, int32_t k, int32_t n) {
    VMFastOp& first = ops[k];
    int at = 1, type = -1;
    double value = 0;
    if (first.op == kFastPushIntValue || first.op == kFastPushRealValue) {
        at = 2;
        type = kVMTypeVariable;
        value = first.op == kFastPushRealValue ? first.c.real : double(first.c.i32);
    } else if (first.op == first.single) {
        type = ConstantType(first, words[k]);
        if (type >= 0) value = ConstantValue(first);
        if (first.single == kFastPush4 && VM_FirstType(words[k]) == kVMTypeBool) {
            type = kVMTypeBool;
            value = first.c.i32 != 0 ? 1.0 : 0.0;
        }
    }
    if (type < 0 || k + at >= n) return;
    const VMFastOp& pop = ops[k + at];
    const VMFastOp* access = &pop;
    int span = at + 1;
    bool element = false;
    if (pop.single == kFastPopLocal) {
        if (type != kVMTypeVariable || VM_SecondType(words[k + at]) != kVMTypeVariable) return;
    } else if (pop.op == kFastLocalIndexPopElement) {
        access = &ops[k + at + 2];
        span = at + kLocalIndexSpan;
        element = true;
    } else if (IsPushedInt(pop, words[k + at]) && k + at + 1 < n && IsAccess(ops[k + at + 1], kFastPopScalar, kAccessStackId)) {
        // The instance's id pushed as a constant between: the store reads it from that push's record.
        access = &ops[k + at + 1];
        span = at + 2;
    } else if (pop.single != kFastPopScalar || pop.b == kAccessStackId) {
        return;
    }
    if (access->mask != type) return;
    VM_SetStoredPayload(&first, value);
    first.mask = uint8_t(type == kVMTypeBool ? kKindBool : kKindNumber);
    first.index = element ? pop.a : -1;
    first.dest = access->a;
    const uint8_t elementCase = access->b == kAccessLocal    ? kFastConstToElementLocal
                                : access->b == kAccessGlobal ? kFastConstToElementGlobal
                                                             : kFastConstToElement;
    first.op = element ? elementCase : access->b == kAccessLocal ? uint8_t(kFastStoreConstLocal) : uint8_t(kFastStoreConst);
    first.span = uint8_t(span);
}

// local b[int(local index)] = local a: push.l a; push.l i; conv.v.i; pop.v.v b[].
void FuseStore(VMFastOp* ops, int32_t k, int32_t n) {
    if (k + 3 >= n) return;
    if (ops[k].single != kFastPushLocal || ops[k + 1].single != kFastPushLocal || ops[k + 2].single != kFastConvValueToInt ||
        !IsAccess(ops[k + 3], kFastPopElement, kAccessLocal, kVMTypeVariable))
        return;
    VMFastOp& first = ops[k];
    first.b = ops[k + 3].a;
    first.index = ops[k + 1].a;
    first.op = kFastStoreElement;
    first.span = kStoreElementSpan;
}

// How an instruction may reach the running call's locals: local reads and writes and the scopes
// that reach locals name them; a scope taken from the stack may, and the general push and pop then
// make them when it does (VM_MakeLocalsOnDemand). Any other handler the form resolves to (a local
// pop ignores the scope) counts as naming them; a breakpoint runs the resolved one, so the answer
// holds with breakpoints set or cleared. The object scopes, which take an object from the stack,
// need script objects, with which every call makes its locals.
enum class LocalsUse : uint8_t { None, OnDemand, Named };

LocalsUse LocalsUseOf(uint32_t word, const uint8_t* operand) {
    const int index = VM_HandlerIndex(word);
    if (index == 1) return LocalsUse::Named;
    if ((index != 0 && index != 5) || !(word & kVMOperandBit) || VM_FirstType(word) != kVMTypeVariable) return LocalsUse::None;
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    if (!(ref & kRefScopeInField)) {
        const VMHandler handler = VM_ResolveHandler(word, operand);
        return handler == Push || handler == Pop ? LocalsUse::OnDemand : LocalsUse::Named;
    }
    return VM_ScopeNamesLocals(VM_Field16(word), int32_t(ref & kRefIdMask)) ? LocalsUse::Named : LocalsUse::None;
}

// The local slot a store names, or -1 for one that stores into no local: only `pop` writes a
// variable, and one whose scope is taken from the stack may write the locals.
int32_t LocalStoreSlot(uint32_t word, const uint8_t* operand) {
    if (VM_HandlerIndex(word) != 5 || !(word & kVMOperandBit) || VM_FirstType(word) != kVMTypeVariable) return -1;
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    const int32_t id = int32_t(ref & kRefIdMask);
    if ((ref & kRefScopeInField) && !VM_ScopeNamesLocals(VM_Field16(word), id)) return -1;
    return id >= kUserVariableIdBase ? id - kUserVariableIdBase : -1;
}

}  // namespace

void VM_BuildFastOps(VMBuffer* buffer) {
    const int32_t n = buffer->instructionCount;
    if (!buffer->fastOps) {
        buffer->fastOps = static_cast<VMFastOp*>(MemoryManager_Alloc(sizeof(VMFastOp) * size_t(n + 1), "VMBuffer", __LINE__, true));
    }
    VMFastOp* ops = buffer->fastOps;
    std::vector<uint32_t> words(static_cast<size_t>(n));
    int32_t at = 0;
    LocalsUse locals = LocalsUse::None;
    int32_t storesFirst = INT32_MAX, storesEnd = 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t word = WordAt(buffer->code + at);
        const uint8_t* operand = buffer->code + at + 4;
        words[size_t(k)] = word;
        ops[k] = VMFastOp{};
        ops[k].at = at;
        ops[k].a = ops[k].b = ops[k].index = ops[k].dest = -1;
        DecodeSingle(&ops[k], k, word, operand, buffer->handlers[k], buffer);
        ops[k].single = ops[k].op;
        locals = std::max(locals, LocalsUseOf(word, operand));
        if (const int32_t slot = LocalStoreSlot(word, operand); slot >= 0) {
            storesFirst = std::min(storesFirst, slot);
            storesEnd = std::max(storesEnd, slot + 1);
        }
        at += VM_InstructionLength(word);
    }
    ops[n] = VMFastOp{};
    ops[n].op = ops[n].single = kFastEnd;
    ops[n].span = 1;
    ops[n].at = at;
    buffer->namesLocals = locals == LocalsUse::Named;
    buffer->localsOnDemand = locals == LocalsUse::OnDemand;
    buffer->localStoresFirst = storesEnd > 0 ? storesFirst : 0;
    buffer->localStoresEnd = storesEnd;
    for (int32_t k = 0; k < n; ++k) {
        Fuse(ops, words.data(), k, n);
        if (ops[k].op == ops[k].single) FuseStore(ops, k, n);
        if (ops[k].op == ops[k].single) FuseInstanceField(ops, k, n);
        if (ops[k].op == ops[k].single) FuseTop(ops, words.data(), buffer->handlers, k, n);
        if (ops[k].op == ops[k].single) FuseMove(ops, k, n);
        if (ops[k].op == ops[k].single) FuseArithPop(ops, k, n);
        if (ops[k].op == ops[k].single) FuseTopCompare(ops, words.data(), k, n);
        if (ops[k].op == ops[k].single) FuseIndex(ops, k, n);
        if (ops[k].op == ops[k].single) FuseLocalIndex(ops, k, n);
    }
    for (int32_t k = 0; k < n; ++k) FusePushQuick(ops, k, n);
    // A scalar field of self or other left unfused runs as its scope's own case; its fallback
    // stays the access case, which the fused patterns above also test for.
    for (int32_t k = 0; k < n; ++k) SpecialiseFieldScope(&ops[k]);
    // A step straight before a compare and branch runs both in one case; the compare's record
    // stays whole, since the case reads it and branches may reach it on its own.
    for (int32_t k = 0; k < n; ++k) {
        VMFastOp& step = ops[k];
        if (step.op != kFastAddConstPop && step.op != kFastSubConstPop) continue;
        const uint8_t next = ops[k + step.span].op;
        const bool sub = step.op == kFastSubConstPop;
        if (next >= kFastCompareLocalConstLt && next <= kFastCompareLocalConstGt) {
            step.op = uint8_t((sub ? kFastStepSubCompareConstLt : kFastStepAddCompareConstLt) + (next - kFastCompareLocalConstLt));
        } else if (next >= kFastCompareLocalLocalLt && next <= kFastCompareLocalLocalGt) {
            step.op = uint8_t((sub ? kFastStepSubCompareLocalLt : kFastStepAddCompareLocalLt) + (next - kFastCompareLocalLocalLt));
        }
    }
    // The element runs with what takes or feeds them. Each reads records ahead that none of the
    // others changes, so one pass makes them all.
    for (int32_t k = 0; k < n; ++k) {
        FuseElementMove(ops, k, n);
        FuseIndexToLocal(ops, k, n);
        FuseLocalCompareElement(ops, k, n);
        FuseConstStore(ops, words.data(), k, n);
    }
    // An element of self at a local's index as its scope's own case, once no pass looks for the run.
    for (int32_t k = 0; k + 2 < n; ++k) {
        VMFastOp& run = ops[k];
        if (ops[k + 2].b != kAccessSelf) continue;
        if (run.op == kFastLocalIndexPushElement) run.op = kFastLocalIndexPushSelfElement;
        if (run.op == kFastLocalIndexPopElement) run.op = kFastLocalIndexPopSelfElement;
    }
    // Two locals pushed in a row (a call's arguments, say) that no run above took: one case.
    for (int32_t k = 0; k + 1 < n; ++k) {
        if (ops[k].op != kFastPushLocal || ops[k + 1].op != kFastPushLocal) continue;
        ops[k].op = kFastPushTwoLocals;
        ops[k].span = 2;
        ++k;
    }
    // A field of self or other keeps its entry guess in its index (VM_FieldEntryGuess): no fused run
    // may take it.
    for (int32_t k = 0; k < n; ++k) {
        [[maybe_unused]] const VMFastOp& op = ops[k];
        assert(!(op.single >= kFastPushScalar && op.single <= kFastPopElement && (op.b == kAccessSelf || op.b == kAccessOther)) ||
               op.index == -1);
    }
}

namespace {

// The cases a leaf may run, as its records' own cases or as their fallbacks: each reads and
// writes only the stack, its slots, the run-wide arguments, instance fields, self and other, and the
// running block's code, and goes on to the next record or the handler.
constexpr uint8_t kLeafCases[] = {
    kFastPushImmediate, kFastPush4, kFastPush8, kFastPushLocal, kFastPushTwoLocals, kFastPushArgument,
    kFastPopLocal, kFastPushScalar, kFastPopScalar,
    kFastPushSelfField, kFastPushSelfElement, kFastPopSelfField, kFastPopSelfElement,
    kFastPushOtherField, kFastPushOtherElement, kFastPopOtherField, kFastPopOtherElement,
    kFastArgumentFieldPush, kFastArgumentFieldPop, kFastLocalFieldPush, kFastLocalFieldPop,
    kFastConvValueToInt, kFastConvIntToValue, kFastConvRealToValue, kFastConvValueToBool, kFastPopDiscard,
    kFastAddVV, kFastSubVV, kFastMulVV, kFastAddIV, kFastSubIV, kFastMulIV, kFastAddDV, kFastSubDV, kFastMulDV,
    kFastArithPair, kFastModPair, kFastDivPair, kFastBitsVV, kFastBitsIV, kFastBitsBB,
    kFastSetVV, kFastSetIV, kFastSetDV, kFastSetPair,
    kFastAddLocalPop, kFastSubLocalPop, kFastMulLocalPop, kFastAddConstPop, kFastSubConstPop, kFastMulConstPop,
    kFastAddLocalPush, kFastSubLocalPush, kFastMulLocalPush, kFastAddConstPush, kFastSubConstPush, kFastMulConstPush,
#define VM_LEAF_TOP(name) name,
    VM_FAST_OPERATORS(VM_LEAF_TOP, kFastTopLocal) VM_FAST_OPERATORS(VM_LEAF_TOP, kFastTopArg)
    VM_FAST_OPERATORS(VM_LEAF_TOP, kFastTopInt)
#undef VM_LEAF_TOP
    kFastPushIntValue, kFastPushRealValue, kFastStoreConst, kFastStoreConstLocal, kFastMoveLocal, kFastMoveArgument,
    // Branches, each forward (see VM_IsLeafRun), and the compares fused with them.
    kFastBranch, kFastBranchIf,
#define VM_LEAF_KIND(name) name,
    VM_FAST_KINDS(VM_LEAF_KIND, kFastCompareLocalLocal) VM_FAST_KINDS(VM_LEAF_KIND, kFastCompareLocalConst)
    VM_FAST_KINDS(VM_LEAF_KIND, kFastCompareArgLocal) VM_FAST_KINDS(VM_LEAF_KIND, kFastCompareArgConst)
#undef VM_LEAF_KIND
    kFastCompareLocalLocalPush, kFastCompareLocalConstPush,
    kFastTopCompareLocal, kFastTopCompareInt,
    kFastSetVVBranch, kFastSetIVBranch, kFastSetDVBranch, kFastBoolBranch, kFastBitsBBBranch,
    // Built-ins with a quick form for the count given (see VM_IsLeafRun); the others make the frame.
    kFastCallBuiltin, kFastPushLocalQuick, kFastPushLocalsQuick,
};

constexpr std::array<bool, kFastCaseCount> LeafTable() {
    std::array<bool, kFastCaseCount> table{};
    for (const uint8_t c : kLeafCases) table[c] = true;
    return table;
}
constexpr std::array<bool, kFastCaseCount> kLeafCase = LeafTable();

}  // namespace

bool VM_IsLeafRun(const VMFastOp* first) {
    // Every branch goes forward, so the records up to the furthest target cover every way through;
    // the leaf ends at a ret.v past all of them.
    int32_t reached = 0;
    for (int32_t k = 0; k < kVMLeafRecords; ++k) {
        const VMFastOp& op = first[k];
        if (op.op == kFastRetValue) {
            if (op.single != kFastRetValue) return false;
            if (k >= reached) return true;
            continue;
        }
        // A fallback to the handler is the leaf's way to its frame.
        if (!kLeafCase[op.op] || (!kLeafCase[op.single] && op.single != kFastHandler)) return false;
        // A built-in that always needs the frame would make one on every call.
        if (op.single == kFastCallBuiltin && !VM_CallQuick(&op)) return false;
        if (op.single == kFastBranch || op.single == kFastBranchIf) {
            // Fused compares branch where their bt/bf record does.
            if (op.dest <= 0) return false;
            reached = std::max(reached, k + op.dest);
        }
    }
    return false;
}
