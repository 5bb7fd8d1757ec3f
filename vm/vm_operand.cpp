// vm/vm_operand.cpp: taking typed and variable operands off the VM stack and laying out the operators' result slot.
#include "vm/vm_operand.h"

namespace {

// Moves operands and results between the raw bytes of the VM stack and typed values. The stack
// grows downwards, so VM_TakeOperand returns a higher sp and VM_PutResult a lower one; a handler
// takes its operands, computes, then puts the result. String references move along with the bytes,
// and neither direction adds one. Refused operands are released first and then reported through
// VM_Fail, with the operator's general execution text standing in where no specific one is given.
void Refuse(VMExec* ctx, const VMOperatorTexts& texts, int position, VMRefusal why) {
    const char* text = texts.variable[position - 1][why];
    VM_Fail(ctx, "%s", text ? text : texts.execution);
}

}  // namespace

// Two failures look different to the caller: an unsized type or a failed pop check returns sp
// unmoved, while a refused operand is still stepped over. Both leave the kind Unresolved, which
// VM_ReleaseOperand ignores.
uint8_t* VM_TakeOperand(VMExec* ctx, uint8_t* sp, int type, VMTaken* out, const VMOperatorTexts& texts, int position) {
    out->kind = VMOperand::Unresolved;
    out->variable = false;
    out->real = 0.0;
    out->integer = 0;
    out->str = nullptr;
    const int bytes = VM_StackItemSize(type);
    if (bytes == 0 || !VM_CheckPop(ctx, sp, bytes, texts.name)) return sp;
    switch (type) {
        case kVMTypeDouble:
            std::memcpy(&out->real, sp, 8);
            out->kind = VMOperand::Real;
            break;
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, sp, 4);
            out->real = f;
            // Kept apart from Real: VM_IsNumber is false for a typed float.
            out->kind = VMOperand::Float;
            break;
        }
        case kVMTypeInt:
            out->integer = VM_ReadInt32(sp);
            out->kind = VMOperand::Int32;
            break;
        case kVMTypeLong:
            std::memcpy(&out->integer, sp, 8);
            out->kind = VMOperand::Int64;
            break;
        case kVMTypeBool:
            out->integer = VM_ReadInt32(sp);
            out->kind = VMOperand::Bool;
            break;
        case kVMTypeString:
            std::memcpy(&out->str, sp, sizeof out->str);
            // The reference is dropped and the pointer cleared before reporting, so nothing is
            // left for the caller to release.
            if (texts.typedString[position - 1]) {
                SharedString::ReleaseChecked(out->str);
                out->str = nullptr;
                VM_Fail(ctx, "%s", texts.typedString[position - 1]);
                break;
            }
            out->kind = VMOperand::String;
            break;
        case kVMTypeVariable: {
            RValue v = VM_ReadValue(sp);
            // Set before the kind is examined, so it is true for a refused variable too.
            out->variable = true;
            switch (v.Kind()) {
                case kKindNumber:
                // A bool inside a variable is stored as a real and becomes Real here (true gives
                // 1.0), whereas a typed bool stays Bool with an integer payload.
                case kKindBool:
                    out->real = v.real;
                    out->kind = VMOperand::Real;
                    break;
                case kKindInt32:
                    out->integer = v.v32;
                    out->kind = VMOperand::Int32;
                    break;
                case kKindInt64:
                    out->integer = v.v64;
                    out->kind = VMOperand::Int64;
                    break;
                case kKindString:
                    if (texts.variable[position - 1][kVMRefuseString]) {
                        RValue_FreeIfNeeded(&v);
                        Refuse(ctx, texts, position, kVMRefuseString);
                        break;
                    }
                    // The reference passes to the taker, so the value is not freed on this path.
                    out->str = v.str;
                    out->kind = VMOperand::String;
                    break;
                case kKindArray:
                    RValue_FreeIfNeeded(&v);
                    Refuse(ctx, texts, position, kVMRefuseArray);
                    break;
                case kKindPtr:
                    RValue_FreeIfNeeded(&v);
                    Refuse(ctx, texts, position, kVMRefusePointer);
                    break;
                case kKindUndefined:
                    Refuse(ctx, texts, position, kVMRefuseUndefined);
                    break;
                // Any other kind may own something, so it is freed before the refusal.
                default:
                    RValue_FreeIfNeeded(&v);
                    Refuse(ctx, texts, position, kVMRefuseMalformed);
                    break;
            }
            break;
        }
        default:
            break;
    }
    // Also reached after a refusal: the item's reference is already gone, so it must not stay on
    // the stack.
    return sp + bytes;
}

// Reads just one of real, integer and str, as the kind says, and takes over the caller's string
// reference. Room is not checked here; an int32 and a variable, once taken, free 4 + 16 = 20
// bytes, enough for a 16-byte value.
uint8_t* VM_PutResult(uint8_t* sp, bool asVariable, VMOperand kind, double real, int64_t integer, SharedString* str) {
    if (asVariable) {
        RValue v;
        v.flags = 0;
        switch (kind) {
            case VMOperand::Int32:
                // Clears the whole payload first, since v32 fills only half of it and the value is
                // written out in full.
                v.v64 = 0;
                v.v32 = int32_t(integer);
                v.kind = kKindInt32;
                break;
            case VMOperand::Int64:
                v.v64 = integer;
                v.kind = kKindInt64;
                break;
            case VMOperand::Bool:
                // Stored as a real because VM_TakeOperand and VM_FastNumber read a variable's bool
                // that way.
                v.real = integer ? 1.0 : 0.0;
                v.kind = kKindBool;
                break;
            case VMOperand::String:
                v.str = str;
                v.kind = kKindString;
                break;
            default:
                v.real = real;
                v.kind = kKindNumber;
                break;
        }
        sp -= 16;
        VM_WriteValue(sp, v);
        return sp;
    }
    switch (kind) {
        case VMOperand::Int32:
        case VMOperand::Bool:
            sp -= 4;
            VM_WriteInt32(sp, int32_t(integer));
            return sp;
        case VMOperand::Int64:
            sp -= 8;
            std::memcpy(sp, &integer, 8);
            return sp;
        case VMOperand::String:
            sp -= kVMStringItemBytes;
            std::memcpy(sp, &str, sizeof str);
            return sp;
        // Real and every kind not named above land here, so a Float result is left as an 8-byte
        // double, not a 4-byte float.
        default:
            sp -= 8;
            std::memcpy(sp, &real, 8);
            return sp;
    }
}
