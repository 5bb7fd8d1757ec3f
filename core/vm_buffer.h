// core/vm_buffer.h: the bytecode instruction format and VMBuffer, one code block with its pre-resolved handlers.
#pragma once

#include <cstdint>

struct VMExec;
struct VMFastOp;
struct VMStopLayouts;

// Instruction word: opcode byte in bits 31..24, type byte in 23..16, a 16-bit field below.
constexpr uint32_t kVMOperandBit = 0x40000000u;  // an operand follows the word
constexpr uint32_t kVMBranchBit = 0x20000000u;   // bits 22..0 are a signed word offset
inline uint8_t VM_OpcodeByte(uint32_t word) { return uint8_t(word >> 24); }
inline int VM_HandlerIndex(uint32_t word) { return int(word >> 24) & 0x1F; }
inline int VM_FirstType(uint32_t word) { return int(word >> 16) & 0xF; }
inline int VM_SecondType(uint32_t word) { return int(word >> 20) & 0xF; }
inline int32_t VM_Field16(uint32_t word) { return int16_t(word & 0xFFFF); }
// Signed 23-bit branch offset in words.
inline int32_t VM_BranchWords(uint32_t word) { return int32_t(word << 9) >> 9; }

// Type codes of the nibbles.
constexpr int kVMTypeDouble = 0;
constexpr int kVMTypeFloat = 1;
constexpr int kVMTypeInt = 2;
constexpr int kVMTypeLong = 3;
constexpr int kVMTypeBool = 4;
constexpr int kVMTypeVariable = 5;
constexpr int kVMTypeString = 6;
constexpr int kVMTypeDebugString = 7;
constexpr int kVMTypeDelete = 8;
constexpr int kVMTypeUndefined = 9;
constexpr int kVMTypeError = 15;  // `.e`: the value is the 16-bit field

// A string item on the VM stack is one reference to a SharedString: a pointer, so 8 bytes here
// where a 32-bit build has 4.
constexpr int kVMStringItemBytes = int(sizeof(void*));

// Bytes of the operand that follows the word, by the low nibble; 0 past `.ds`.
inline int VM_TypeSize(int type) {
    static constexpr int8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kOperandSize[type & 0xF];
}
// Bytes an item of that type takes on the VM stack (8, 4 or 16; 0 for types without a stack item).
inline int VM_StackItemSize(int type) {
    static constexpr int8_t kItemSize[16] = {8, 4, 4, 8, 4, 16, kVMStringItemBytes, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kItemSize[type & 0xF];
}
// Length of the instruction whose word this is: 4, plus the operand when bit 30 is set.
inline int VM_InstructionLength(uint32_t word) {
    return 4 + ((word & kVMOperandBit) ? VM_TypeSize(VM_FirstType(word)) : 0);
}

// Every handler: (instruction word, stack pointer, address just past the word, context) -> the new
// stack pointer. The stack grows toward lower addresses.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
// Chooses the handler of one instruction (the interpreter's table and its specialisations).
using VMHandlerResolver = VMHandler (*)(uint32_t word, const uint8_t* operand);
// Builds (or, when it exists, rebuilds in place) a prepared block's fast-op records from its code
// and handlers.
class VMBuffer;
using VMFastOpBuilder = void (*)(VMBuffer* buffer);

// One code block. The bytes are borrowed (inside the game data, or the caller's) unless ownsCode.
class VMBuffer {
public:
    VMBuffer(const uint8_t* code, int32_t size, bool ownsCode);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Builds the handler array and the offset index once. An instruction whose operand would run
    // past the block ends the walk: the handler array stops there.
    // With `fast`, also the fast-op array (once, even for a block prepared without it).
    void Prepare(VMHandlerResolver resolve, VMFastOpBuilder fast = nullptr);
    bool IsPrepared() const { return handlers != nullptr; }
    // The offset index's entry for a byte offset of a prepared block: ordinal + 1 of the instruction
    // starting there, or 0 when none does (outside the walk, unaligned, inside an operand).
    int32_t EntryAt(int64_t offset) const {
        return offset >= 0 && offset <= walkableSize && !(offset & 3) ? offsetIndex[offset / 4] : 0;
    }

    const uint8_t* code;
    int32_t size;
    uint16_t localsCount = 0;
    uint16_t argumentCount = 0;
    VMHandler* handlers = nullptr;  // one per instruction plus a null end; memory manager
    // One record per instruction plus the end: the plain loop's case for it with its operands
    // decoded. A specialisation only: the words, offsets and handlers stay the instructions'.
    // Memory manager.
    VMFastOp* fastOps = nullptr;
    // namesLocals: an instruction of the block can reach a call's locals other than through a scope
    // taken from the stack; else localsOnDemand: one takes a scope from the stack, which may name
    // them. Both set with fastOps.
    bool namesLocals = true;
    bool localsOnDemand = false;
    // The local slots the block's stores can name, [first, end): a call's own locals hold values
    // only there. The whole range until fastOps are built.
    int32_t localStoresFirst = 0;
    int32_t localStoresEnd = INT32_MAX;
    // [byte offset / 4] = ordinal + 1 of the instruction starting there (the end of the walk counts as
    // one past the last); 0 inside operands, so a branch into an operand is caught. Memory manager.
    int32_t* offsetIndex = nullptr;
    int32_t instructionCount = 0;
    // Byte length covered by whole instructions; a block whose last instruction is cut short
    // runs only up to here.
    int32_t walkableSize = 0;
    bool ownsCode;
    // Where the block's code is entered (the load checks it from there), and the stack layouts
    // looked up when a run stopped with items left on its stack; owned.
    int32_t entryOffset = 0;
    VMStopLayouts* stopLayouts = nullptr;
};
