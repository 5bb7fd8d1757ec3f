// core/vm_buffer.cpp: instruction lengths and the preparation of a code block's handler array.
#include "core/vm_buffer.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/vm_verify.h"

namespace {

uint32_t WordAt(const uint8_t* p) {
    // Copying the four bytes avoids requiring the code pointer to be aligned for a uint32_t.
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

VMBuffer::VMBuffer(const uint8_t* bytes, int32_t length, bool owns) : code(bytes), size(length < 0 ? 0 : length), ownsCode(owns) {}

VMBuffer::~VMBuffer() {
    MemoryManager_Free(handlers);
    MemoryManager_Free(fastOps);
    MemoryManager_Free(offsetIndex);
    delete stopLayouts;
    if (ownsCode) MemoryManager_Free(const_cast<uint8_t*>(code));
}

void VMBuffer::Prepare(VMHandlerResolver resolve, VMFastOpBuilder fast) {
    // A non-null array marks the block as prepared, so a later call can only add the fast ops.
    if (handlers) {
        if (fast && !fastOps) fast(this);
        return;
    }
    // Words start on 4-byte boundaries; a trailing partial word is no instruction.
    const int32_t words = size / 4;
    int32_t n = 0;
    int32_t at = 0;
    while (at + 4 <= words * 4) {
        const int len = VM_InstructionLength(WordAt(code + at));
        // With size 8, a word needing an 8-byte operand has length 12, so the walk ends with no
        // instructions.
        if (at + len > words * 4) break;
        at += len;
        ++n;
    }
    walkableSize = at;
    instructionCount = n;
    // The loop below leaves the extra last entry untouched, so the null end comes from the
    // allocation.
    handlers = static_cast<VMHandler*>(MemoryManager_Alloc(sizeof(VMHandler) * size_t(n + 1), "VMBuffer", __LINE__, true));
    offsetIndex = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * size_t(size / 4 + 1), "VMBuffer", __LINE__, true));
    at = 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t word = WordAt(code + at);
        // If a 12-byte instruction comes first, entries 0 to 3 read 1, 0, 0, 2.
        offsetIndex[at / 4] = k + 1;
        handlers[k] = resolve(word, code + at + 4);
        at += VM_InstructionLength(word);
    }
    offsetIndex[at / 4] = n + 1;
    // The builder must come last because it reads the finished handlers.
    if (fast) fast(this);
}
