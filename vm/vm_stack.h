// vm/vm_stack.h: the VM stack blocks of a thread's runs, kept from one run to the next.
#pragma once

#include <cstdint>

// A block of kVMStackFirstSize bytes for a run that starts now. Each thread keeps the blocks of its
// finished runs: a run nested in another takes a second block, and the next run at either level
// takes one back without an allocation.
uint8_t* VMStack_Take();
// The run that took it is over. A block of the first size waits for the next run (a few per thread);
// one that growth replaced, or one too many, is freed.
void VMStack_Give(uint8_t* block, int32_t size);
