// vm/vm_stack.cpp: the VM stack blocks of a thread's runs, kept from one run to the next.
#include "vm/vm_stack.h"

thread_local constinit VMKeptStacks VM_KeptStacks = {};

namespace {

// Frees the thread's kept blocks when it ends; armed by the thread's first new block.
struct KeptRelease {
    bool armed = false;
    ~KeptRelease() {
        VMKeptStacks& kept = VM_KeptStacks;
        while (kept.count > 0) {
            uint8_t* block = kept.blocks[--kept.count];
            MEM_UNPOISON(block, size_t(kVMStackFirstSize));
            MemoryManager_Free(block);
        }
    }
};
thread_local KeptRelease Release;

}  // namespace

uint8_t* VMStack_TakeNew() {
    // Its first use constructs the releaser for this thread and queues its destructor.
    if (!Release.armed) Release.armed = true;
    return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(kVMStackFirstSize), "VM_Exec", __LINE__, false));
}
