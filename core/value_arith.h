// core/value_arith.h: the operators compiled code calls on values: compound, two-operand and literal forms.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Addition and subtraction keep the left operand's integer width (int32 + anything stays int32);
// multiplication and division widen int32 to int64 or to a real. A left operand of a kind without
// arithmetic is the fatal type error, after which the left operand (or the result) is unchanged.
// Integer division by zero is the fatal error "/= :: Divide by zero" and leaves the left operand
// as it was; INT_MIN / -1 wraps to INT_MIN.
//
// The two-operand forms copy-construct into an uninitialised result. Each is inline for two plain
// numbers; every other pair goes to the Slow form.

void RValue_AddSlow(RValue* result, const RValue* left, const RValue* right);
void RValue_SubSlow(RValue* result, const RValue* left, const RValue* right);
void RValue_MulSlow(RValue* result, const RValue* left, const RValue* right);
void RValue_DivSlow(RValue* result, const RValue* left, const RValue* right);
// Literal forms' other kinds: the kind word is tested whole, so a marked number is copied unchanged.
void RValue_AddIntSlow(RValue* result, const RValue* value, int32_t literal);
void RValue_SubIntSlow(RValue* result, const RValue* value, int32_t literal);

// "invalid type for <operator> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)", fatal.
void RValue_OperandTypeError(const char* op, const RValue* left, const RValue* right);

inline bool ValueArith_BothNumbers(const RValue* left, const RValue* right) {
    return ((left->kind | right->kind) & kKindMask) == kKindNumber;
}
// The result keeps the left operand's flags and kind word, as a copy of it would.
inline void ValueArith_SetLike(RValue* result, const RValue* left, double d) {
    result->real = d;
    result->flags = left->flags;
    result->kind = left->kind;
}

inline void RValue_Add(RValue* result, const RValue* left, const RValue* right) {
    if (ValueArith_BothNumbers(left, right)) return ValueArith_SetLike(result, left, left->real + right->real);
    RValue_AddSlow(result, left, right);
}
inline void RValue_Sub(RValue* result, const RValue* left, const RValue* right) {
    if (ValueArith_BothNumbers(left, right)) return ValueArith_SetLike(result, left, left->real - right->real);
    RValue_SubSlow(result, left, right);
}
inline void RValue_Mul(RValue* result, const RValue* left, const RValue* right) {
    if (ValueArith_BothNumbers(left, right)) return ValueArith_SetLike(result, left, left->real * right->real);
    RValue_MulSlow(result, left, right);
}
inline void RValue_Div(RValue* result, const RValue* left, const RValue* right) {
    if (ValueArith_BothNumbers(left, right)) return ValueArith_SetLike(result, left, left->real / right->real);
    RValue_DivSlow(result, left, right);
}

inline void RValue_AddInt(RValue* result, const RValue* value, int32_t literal) {
    if (value->kind == kKindNumber) return ValueArith_SetLike(result, value, value->real + double(literal));
    RValue_AddIntSlow(result, value, literal);
}
inline void RValue_SubInt(RValue* result, const RValue* value, int32_t literal) {
    if (value->Kind() == kKindNumber) return ValueArith_SetLike(result, value, value->real - double(literal));
    RValue_SubIntSlow(result, value, literal);
}

// The literal becomes a number first, so int32 × literal gives a real while int32 + literal stays int32.
inline void RValue_MulReal(RValue* result, const RValue* value, double literal) {
    RValue right;
    RValue_SetReal(&right, literal);
    RValue_Mul(result, value, &right);
}
inline void RValue_MulInt(RValue* result, const RValue* value, int32_t literal) {
    RValue_MulReal(result, value, double(literal));
}
inline void RValue_DivReal(RValue* result, const RValue* value, double literal) {
    RValue right;
    RValue_SetReal(&right, literal);
    RValue_Div(result, value, &right);
}
