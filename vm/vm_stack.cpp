// vm/vm_stack.cpp: the VM stack blocks of a thread's runs, kept from one run to the next.
#include "vm/vm_stack.h"

#include "core/memory_manager.h"
#include "vm/vm_exec.h"

namespace {

// Runs nest this deep through built-ins that run code (a Create event inside instance_create, ...);
// deeper ones allocate their block and free it again.
constexpr int32_t kKeptBlocks = 8;

struct KeptBlocks {
    uint8_t* blocks[kKeptBlocks];
    int32_t count = 0;
    ~KeptBlocks() {
        while (count > 0) {
            uint8_t* block = blocks[--count];
            MEM_UNPOISON(block, size_t(kVMStackFirstSize));
            MemoryManager_Free(block);
        }
    }
};
thread_local KeptBlocks Kept;

}  // namespace

uint8_t* VMStack_Take() {
    KeptBlocks& kept = Kept;
    if (kept.count == 0) return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(kVMStackFirstSize), "VM_Exec", __LINE__, false));
    uint8_t* block = kept.blocks[--kept.count];
    MEM_UNPOISON(block, size_t(kVMStackFirstSize));
    return block;
}

void VMStack_Give(uint8_t* block, int32_t size) {
    KeptBlocks& kept = Kept;
    if (size != kVMStackFirstSize || kept.count == kKeptBlocks) {
        MemoryManager_Free(block);
        return;
    }
    // What a finished run left is no one's to read: under the sanitizer a stale pointer into it is caught.
    MEM_POISON(block, size_t(kVMStackFirstSize));
    kept.blocks[kept.count++] = block;
}
