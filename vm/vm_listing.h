// vm/vm_listing.h: the code listing: one line per instruction with its address, bytes, mnemonic, type suffixes and operand.
#pragma once

#include <cstdint>

class VMBuffer;
class tagIConsole;

// Off unless a caller turns it on: the interpreter then lists each block before running it.
extern bool VM_CodeListing;

// "unknown" for a byte that is no opcode.
const char* VM_OpcodeName(uint8_t opcode);
// The listing suffix of a type nibble (".d" ... ".e"); "" for 10..14.
const char* VM_TypeSuffix(int type);
// Lists the instruction at `offset` on the console; the offset of the next instruction.
int32_t VM_ListInstruction(const char* codeName, const uint8_t* code, int32_t offset, tagIConsole* console);
// Lists every whole instruction of the block from offset 0.
void VM_ListCode(const char* codeName, const VMBuffer* buffer, tagIConsole* console);
