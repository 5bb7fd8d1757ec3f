// scriptobjects/vm_object_operators.h: the virtual machine's operator handlers in their script-object modes.
#pragma once

#include <cstdint>

struct VMExec;

// Runs the script-object variant that the instruction's mode selects (the handler is chosen by the
// opcode); modes without a variant run the handler's typed form.
uint8_t* VM_ObjectOperator(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
