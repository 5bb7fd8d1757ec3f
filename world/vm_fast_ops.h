// world/vm_fast_ops.h: the frameless common cases of the hottest handlers, shared by the handlers and the fetch loop that runs them in place.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/object_base.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "world/vm_exec.h"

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
    VM_MoveValueBits(sp, slot);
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

// The row of the array a local owns (the one value that may write it in place) that a flat index
// names, and the column in it; null where the general way must decide (not an array, shared, a
// negative index, a row not there yet).
inline SharedArrayRow* VM_OwnedLocalRow(const VxObjectBase* locals, const uint8_t* operand, int32_t index, int32_t* column) {
    const int64_t k = int64_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask) - kUserVariableIdBase;
    if (!locals || !locals->slots || k < 0 || k >= locals->slotCapacity || index < 0) return nullptr;
    RValue* slot = &locals->slots[k];
    if ((slot->kind & kKindMask) != kKindArray) return nullptr;
    SharedArray* array = slot->arr;
    const int32_t row = index / kArrayRowStride;
    if (!array || array->owner != slot || row >= array->rowCount || !array->rows) return nullptr;
    *column = index - row * kArrayRowStride;
    return &array->rows[row];
}

// `push.v local.a[]`: an element holding a number or bool, the index an int on top.
inline uint8_t* VM_TryPushLocalElement(uint8_t* sp, const uint8_t* operand, const VxObjectBase* locals, const uint8_t* callRecord) {
    if (callRecord - sp < 4) return nullptr;
    int32_t column;
    const SharedArrayRow* row = VM_OwnedLocalRow(locals, operand, VM_ReadInt32(sp), &column);
    if (!row || column >= row->length) return nullptr;
    const RValue* element = &row->elements[column];
    const uint32_t kind = element->kind & kKindMask;
    if (kind != kKindNumber && kind != kKindBool) return nullptr;
    sp -= 12;
    VM_MoveValueBits(sp, element);
    return sp;
}

// `pop.v.v local.a[]`: a number or bool over an element that holds no reference, or appended
// where the row's storage already has room (slots past the length are zero).
inline uint8_t* VM_TryPopLocalElement(uint8_t* sp, const uint8_t* operand, VxObjectBase* locals, const uint8_t* callRecord) {
    if (callRecord - sp < 20) return nullptr;
    int32_t column;
    SharedArrayRow* row = VM_OwnedLocalRow(locals, operand, VM_ReadInt32(sp), &column);
    if (!row || column > row->length || (column == row->length && column >= row->capacity)) return nullptr;
    const uint32_t kind = VM_ReadKind(sp + 4);
    if ((kind & kKindMask) != kKindNumber && (kind & kKindMask) != kKindBool) return nullptr;
    RValue* element = &row->elements[column];
    if (column < row->length && RValue_NeedsFree(element->kind)) return nullptr;
    if (column == row->length) row->length = column + 1;
    uint64_t payload;
    std::memcpy(&payload, sp + 4, 8);
    VM_WriteBits(element, payload, kind);
    return sp + 20;
}
