// scriptobjects/vm_function_calls.h: the virtual machine's `call.v`: calling a function value found on the stack.
#pragma once

#include <cstdint>

struct VMExec;

// Stack on entry: the function value on top, the this-value below it, then the arguments, argument
// 0 first. A script function enters its code as a call of this run; a native one leaves
// its result where the last argument was.
uint8_t* VM_CallFunctionValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
