// vm/vm_stack.h: the VM stack blocks of a thread's runs, kept from one run to the next.
#pragma once

#include <cstdint>

#include "core/memory_manager.h"
#include "vm/vm_exec.h"

// Runs nest this deep through built-ins that run code (a Create event inside instance_create, ...);
// deeper ones allocate their block and free it again.
constexpr int32_t kVMKeptStackBlocks = 8;

// A thread's kept blocks. Plain data, so that a run reaches it without the call a thread variable
// with a destructor costs; the blocks are freed when the thread ends (its first new block arranges it).
struct VMKeptStacks {
    uint8_t* blocks[kVMKeptStackBlocks];
    int32_t count;
};
extern thread_local constinit VMKeptStacks VM_KeptStacks;

// A new block, for a thread with none kept.
uint8_t* VMStack_TakeNew();

// A block of kVMStackFirstSize bytes for a run that starts now. Each thread keeps the blocks of its
// finished runs: a run nested in another takes a second block, and the next run at either level
// takes one back without an allocation.
inline uint8_t* VMStack_Take() {
    VMKeptStacks& kept = VM_KeptStacks;
    if (__builtin_expect(kept.count == 0, 0)) return VMStack_TakeNew();
    uint8_t* block = kept.blocks[--kept.count];
    MEM_UNPOISON(block, size_t(kVMStackFirstSize));
    return block;
}

// The run that took it is over. A block of the first size waits for the next run (a few per thread);
// one that growth replaced, or one too many, is freed.
inline void VMStack_Give(uint8_t* block, int32_t size) {
    VMKeptStacks& kept = VM_KeptStacks;
    if (__builtin_expect(size != kVMStackFirstSize || kept.count == kVMKeptStackBlocks, 0)) {
        MemoryManager_Free(block);
        return;
    }
    // What a finished run left is no one's to read: under the sanitizer a stale pointer into it is caught.
    MEM_POISON(block, size_t(kVMStackFirstSize));
    kept.blocks[kept.count++] = block;
}
