// core/value_arith.cpp: the operator family's kind rules, integer wrapping, and its fatal errors.
#include "core/value_arith.h"

#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value_convert.h"
#include "core/value_text.h"

namespace {

// The conversions may create element [0, 0] of an array operand: that is record state, so a const
// operand may take it.
double RealOf(const RValue& v) { return RValue_ToReal(const_cast<RValue*>(&v)); }
int32_t Int32Of(const RValue& v) { return RValue_ToInt32(const_cast<RValue*>(&v)); }
int64_t Int64Of(const RValue& v) { return RValue_ToInt64(const_cast<RValue*>(&v)); }

// Two's-complement wrapping, without the undefined behaviour of signed overflow.
int32_t Wrap32(uint32_t v) { return int32_t(v); }
int64_t Wrap64(uint64_t v) { return int64_t(v); }

enum class MulDiv { Mul, Div };
constexpr const char* kMulDivOperator[] = {"*=", "/="};
constexpr const char* kDivideByZero = "/= :: Divide by zero";

// Integer × or ÷ into *out; false (after the fatal error) for a zero divisor.
template <typename Int, typename UInt>
bool IntegerOp(MulDiv op, Int left, Int right, Int* out) {
    if (op == MulDiv::Mul) {
        *out = Int(UInt(left) * UInt(right));
        return true;
    }
    if (right == 0) {
        Error_Fatal("%s", kDivideByZero);
        return false;
    }
    // The most negative value ÷ -1 would trap; its wrapped quotient is the value itself.
    *out = (right == -1) ? Int(UInt(0) - UInt(left)) : Int(left / right);
    return true;
}

double RealOp(MulDiv op, double left, double right) { return op == MulDiv::Mul ? left * right : left / right; }

void MulDivAssign(RValue& left, const RValue& right, MulDiv op) {
    const uint32_t rightKind = right.Kind();
    switch (left.Kind()) {
        case kKindNumber:
        case kKindBool:
            left.real = RealOp(op, left.real, rightKind == kKindNumber ? right.real : RealOf(right));
            return;
        case kKindInt32:
            if (rightKind == kKindInt32) {
                int32_t v;
                if (IntegerOp<int32_t, uint32_t>(op, left.v32, right.v32, &v)) left.v32 = v;
            } else if (rightKind == kKindInt64) {
                int64_t v;
                if (IntegerOp<int64_t, uint64_t>(op, int64_t(left.v32), right.v64, &v)) {
                    left.v64 = v;
                    left.kind = kKindInt64;
                }
            } else {
                const double r = RealOf(right);
                left.real = RealOp(op, double(left.v32), r);
                left.kind = kKindNumber;
            }
            return;
        case kKindInt64:
            if (rightKind == kKindInt64 || rightKind == kKindInt32) {
                const int64_t r = rightKind == kKindInt64 ? right.v64 : int64_t(right.v32);
                int64_t v;
                if (IntegerOp<int64_t, uint64_t>(op, left.v64, r, &v)) left.v64 = v;
            } else {
                const double r = RealOf(right);
                left.real = RealOp(op, double(left.v64), r);
                left.kind = kKindNumber;
            }
            return;
        default: RValue_OperandTypeError(kMulDivOperator[int(op)], &left, &right); return;
    }
}

// The left text followed by the right; a missing record or text counts as no text.
void ConcatAssign(RValue& left, const RValue& right) {
    const char* a = RValue_StringText(&left);
    const char* b = RValue_StringText(&right);
    if (!a && !b) {
        RValue_SetString(&left, nullptr);
        return;
    }
    const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
    // A text past a signed 32-bit length cannot be made: the allocation fails as any other would.
    if (la + lb > size_t(INT32_MAX) - 1) MemoryManager_OutOfMemory(la + lb + 1);
    // Joined straight into the new record; the old one may be the right operand's, so it goes last.
    SharedString* joined = SharedString::CreateUninitialised(int32_t(la + lb));
    if (joined) {
        if (la) std::memcpy(joined->text, a, la);
        if (lb) std::memcpy(joined->text + la, b, lb);
        joined->text[la + lb] = '\0';
    }
    RValue_FreeIfNeeded(&left);
    left.str = joined;
    left.flags = 0;
    left.kind = kKindString;
}

// result = op(copy of left); the copy is released after the result shares it.
template <typename Op>
void ThroughTemporary(RValue* result, const RValue* left, Op op) {
    RValue temporary;
    RValue_SetUndefined(&temporary);  // a whole value before the copy: the optimiser cannot see that CopyFrom sets it
    temporary.CopyFrom(*left);
    op(temporary);
    result->CopyFrom(temporary);
    RValue_FreeIfNeeded(&temporary);
}

void SubtractAssign(RValue& left, const RValue& right) {
    switch (left.Kind()) {
        case kKindNumber:
        case kKindBool: left.real -= RealOf(right); break;
        case kKindInt32: left.v32 = Wrap32(uint32_t(left.v32) - uint32_t(Int32Of(right))); break;
        case kKindInt64: left.v64 = Wrap64(uint64_t(left.v64) - uint64_t(Int64Of(right))); break;
        default: RValue_OperandTypeError("-=", &left, &right); break;
    }
}

// Operand text for the type error: an owned block, or null when the value has no text.
char* OperandText(const RValue* value) {
    constexpr size_t kStartBytes = 256;
    char* start = static_cast<char*>(Code_Alloc(kStartBytes, __LINE__));
    start[0] = '\0';
    char* pos = start;
    size_t capacity = kStartBytes;
    RValue_FormatText(&pos, &start, &capacity, value);
    return start;
}

}  // namespace

RValue& RValue::AddAssign(const RValue& right) {
    switch (Kind()) {
        case kKindNumber:
        case kKindBool: real += right.Kind() == kKindNumber ? right.real : RealOf(right); break;
        case kKindString:
            if (right.Kind() == kKindString) {
                ConcatAssign(*this, right);
            } else {
                Error_Fatal("unable to add a number to string");
            }
            break;
        case kKindInt32: v32 = Wrap32(uint32_t(v32) + uint32_t(Int32Of(right))); break;
        case kKindInt64: v64 = Wrap64(uint64_t(v64) + uint64_t(Int64Of(right))); break;
        default: RValue_OperandTypeError("+=", this, &right); break;
    }
    return *this;
}

RValue& RValue::MulAssign(const RValue& right) {
    MulDivAssign(*this, right, MulDiv::Mul);
    return *this;
}

RValue& RValue::DivAssign(const RValue& right) {
    MulDivAssign(*this, right, MulDiv::Div);
    return *this;
}

void RValue_AddSlow(RValue* result, const RValue* left, const RValue* right) {
    ThroughTemporary(result, left, [right](RValue& t) { t.AddAssign(*right); });
}

void RValue_MulSlow(RValue* result, const RValue* left, const RValue* right) {
    ThroughTemporary(result, left, [right](RValue& t) { t.MulAssign(*right); });
}

void RValue_DivSlow(RValue* result, const RValue* left, const RValue* right) {
    ThroughTemporary(result, left, [right](RValue& t) { t.DivAssign(*right); });
}

void RValue_SubSlow(RValue* result, const RValue* left, const RValue* right) {
    ThroughTemporary(result, left, [right](RValue& t) { SubtractAssign(t, *right); });
}

void RValue_AddIntSlow(RValue* result, const RValue* value, int32_t literal) {
    ThroughTemporary(result, value, [literal](RValue& t) {
        switch (t.kind) {  // the whole word: a number carrying a container mark is left alone
            case kKindNumber:
            case kKindBool: t.real += double(literal); break;
            case kKindString: Error_Fatal("unable to add a number to string"); break;
            case kKindInt32: t.v32 = Wrap32(uint32_t(t.v32) + uint32_t(literal)); break;
            case kKindInt64: t.v64 = Wrap64(uint64_t(t.v64) + uint64_t(int64_t(literal))); break;
            default: break;
        }
    });
}

void RValue_SubIntSlow(RValue* result, const RValue* value, int32_t literal) {
    RValue right;
    RValue_SetReal(&right, double(literal));
    ThroughTemporary(result, value, [&right](RValue& t) { SubtractAssign(t, right); });
}

void RValue_OperandTypeError(const char* op, const RValue* left, const RValue* right) {
    char* leftText = OperandText(left);
    char* rightText = OperandText(right);
    Error_Fatal("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, leftText, int(left->Kind()), rightText,
                int(right->Kind()));
    MemoryManager_Free(leftText);
    MemoryManager_Free(rightText);
}
