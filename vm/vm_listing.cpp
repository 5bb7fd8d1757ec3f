// vm/vm_listing.cpp: the code listing of a bytecode block, one instruction per console line.
#include "vm/vm_listing.h"

#include <cstring>

#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/text_buffer.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "vm/vm_exec.h"

// Turns a block of bytecode into readable text. VM_ListCode walks the block from its start, and
// VM_ListInstruction builds one line per instruction in a local TextBuffer and returns the offset
// where the next one begins, which drives the walk. The first word of an instruction decides
// everything on its line: length, mnemonic, suffixes, and whether an operand or a branch target
// follows. The lookups read constant tables, so the only shared state is the flag below, which
// nothing in these functions tests.
bool VM_CodeListing = false;

namespace {

struct OpcodeName {
    uint8_t byte;
    const char* name;
};

// Searched by byte, so the order is free. Two bytes share the name "call"; only 0xD9 gets its
// operand looked up as a builtin. The ".i" in "push.i" belongs to the name, and a type suffix
// still follows it.
constexpr OpcodeName kOpcodeNames[] = {
    {0x05, "popv"},  {0x07, "conv"}, {0x08, "mul"},   {0x09, "div"},    {0x0A, "rem"},     {0x0B, "mod"},
    {0x0C, "add"},   {0x0D, "sub"},  {0x0E, "and"},   {0x0F, "or"},     {0x10, "xor"},     {0x11, "neg"},
    {0x12, "not"},   {0x13, "shl"},  {0x14, "shr"},   {0x15, "set"},    {0x45, "pop"},     {0x80, "pushv"},
    {0x84, "push.i"}, {0x86, "dup"}, {0x99, "call"},  {0xD9, "call"},   {0x9C, "ret"},     {0x9D, "exit"},
    {0x9E, "popz"},  {0xB6, "b"},    {0xB7, "bt"},    {0xB8, "bf"},     {0xBA, "pushenv"}, {0xBB, "popenv"},
    {0xC0, "push"},  {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"}, {0xFF, "break"},
};

constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", "", "", "", "", "", ".e"};

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void PadTo(TextBuffer* line, int* column, int to) {
    while (*column < to) {
        line->Printf(" ");
        ++*column;
    }
}

// The operand is read according to the first type nibble of the instruction word. Values are
// copied out with memcpy because code offsets step by 4 and an 8-byte operand need not be aligned.
void AppendOperand(TextBuffer* line, const char* codeName, uint32_t word, const uint8_t* operand) {
    const int type = VM_FirstType(word);
    switch (type) {
        case kVMTypeDouble: {
            double d;
            std::memcpy(&d, operand, 8);
            line->Printf("%f", d);
            break;
        }
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, operand, 4);
            line->Printf("%f", double(f));
            break;
        }
        case kVMTypeInt: {
            int32_t i;
            std::memcpy(&i, operand, 4);
            // The index is range-checked before the lookup; one that is out of range or has no
            // record is printed as a plain number.
            const BuiltinFunctionRecord* record = VM_OpcodeByte(word) == 0xD9 && i >= 0 && i < 100000 ? Builtin_Record(i) : nullptr;
            if (record) {
                line->Printf("%s", record->name);
            } else {
                line->Printf("%d", i);
            }
            break;
        }
        case kVMTypeLong: {
            int64_t l;
            std::memcpy(&l, operand, 8);
            line->Printf("%lld", static_cast<long long>(l));
            break;
        }
        case kVMTypeBool: {
            int32_t b;
            std::memcpy(&b, operand, 4);
            line->Printf("%s", b == 1 ? "true" : "false");
            break;
        }
        case kVMTypeVariable: {
            uint32_t ref;
            std::memcpy(&ref, operand, 4);
            // Without bit 0x20000000 the reference carries no usable name index. With it, the low
            // 28 bits are the index, and bit 0x40000000 moves the scope up by 100000: ref
            // 0x60000005 with a field of 3 looks up index 5 in scope 100003.
            if (ref & 0x20000000u) {
                int32_t scope = VM_Field16(word);
                if (ref & 0x40000000u) scope += 100000;
                line->Printf("$%s$", Variable_GetName(codeName, scope, int32_t(ref & 0x0FFFFFFFu)));
            } else {
                line->Printf("$unknown$");
            }
            break;
        }
        case kVMTypeString: {
            int32_t index;
            std::memcpy(&index, operand, 4);
            uint32_t length = 0;
            bool inside = true;
            const char* text = VM_StringTableText(index, &length, &inside);
            // The precision limits the print to the table's length, and a null text comes out as
            // empty quotes.
            line->Printf("\"%.*s\"", int(length), text ? text : "");
            break;
        }
        case kVMTypeError:
            line->Printf("%d", VM_Field16(word));
            break;
        default:
            break;
    }
}

}  // namespace

const char* VM_OpcodeName(uint8_t opcode) {
    for (const OpcodeName& o : kOpcodeNames) {
        if (o.byte == opcode) return o.name;
    }
    return "unknown";
}

const char* VM_TypeSuffix(int type) { return kSuffixes[type & 0xF]; }

// Reads the instruction's full length without a bounds check, so the caller must know that it lies
// inside the block. A null console prints nothing, but the next offset is still returned.
int32_t VM_ListInstruction(const char* codeName, const uint8_t* code, int32_t offset, tagIConsole* console) {
    const uint8_t* at = code + offset;
    const uint32_t word = WordAt(at);
    const int length = VM_InstructionLength(word);
    TextBuffer line;
    line.Printf("[%08llx] %08x : ", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(at)), unsigned(offset));
    // Counts only the offset and its " : ", not the bracketed address, so a longer address shifts
    // the whole line and leaves the padding intact. An instruction with an 8-byte operand prints
    // 24 hex digits and reaches 35, one short of the mnemonic column at 36.
    int column = 11;
    for (int i = 0; i < length; ++i) line.Printf("%02x", at[i]);
    column += 2 * length;
    PadTo(&line, &column, 36);
    const uint8_t opcode = VM_OpcodeByte(word);
    const char* name = VM_OpcodeName(opcode);
    line.Printf("%s", name);
    column += int(std::strlen(name));
    // Bits 0x80 and 0x20 choose the suffixes: 0xC0 (push) shows one type, 0x0C (add) and 0x45
    // (pop) show two, and 0xB6 (b) or 0xFF (break) none.
    if ((opcode & 0xA0) == 0x80) {
        line.Printf("%s", VM_TypeSuffix(VM_FirstType(word)));
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        line.Printf("%s%s", VM_TypeSuffix(VM_FirstType(word)), VM_TypeSuffix(VM_SecondType(word)));
        column += 4;
    }
    PadTo(&line, &column, 46);
    if (word & kVMOperandBit) {
        AppendOperand(&line, codeName, word, at + 4);
    } else if (word & kVMBranchBit) {
        // Branch distances count 4-byte words from the branch's own start, not from the next
        // instruction: 3 words at offset 0x20 give 0x2c.
        line.Printf("0x%08x", unsigned(offset + VM_BranchWords(word) * 4));
    }
    line.Printf("\n");
    // Passed through "%s" because a listed string may itself contain percent signs.
    if (console && line.text) console->Output("%s", line.text);
    return offset + length;
}

void VM_ListCode(const char* codeName, const VMBuffer* buffer, tagIConsole* console) {
    if (!buffer || !buffer->code) return;
    int32_t offset = 0;
    while (offset + 4 <= buffer->size) {
        // The loop test only guarantees the first word. An instruction cut off by the end stops
        // the listing: with size 14, a 12-byte one at offset 4 would end at 16.
        if (offset + VM_InstructionLength(WordAt(buffer->code + offset)) > buffer->size) break;
        offset = VM_ListInstruction(codeName, buffer->code, offset, console);
    }
}
