// vm/vm_kept_locals.cpp: the locals objects of finished calls, kept for the next call of their size.
#include "vm/vm_kept_locals.h"

#include <algorithm>
#include <cstdint>

#include "core/code.h"
#include "core/object_base.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "vm/vm_exec.h"

VMKeptLocalsList VM_KeptLocals[kVMKeptLocalsSizes + 1];
const char kVMLocalsClass[] = "Locals";

VxObjectBase* VM_CreateLocals(int32_t slotCount) {
    if (VxObjectBase* kept = VM_TakeKeptLocals(slotCount)) return kept;
    VxObjectBase* locals = VxObjectBase_Alloc(slotCount > 0 ? slotCount : 1, kKindUnset, true);
    locals->className = kVMLocalsClass;
    return locals;
}

int32_t VM_DeclaredLocalSlots() {
    // Found once per game data (each load makes new name tables): the largest local count of its code.
    static const uint8_t* seenEntries = nullptr;
    static int32_t seenCount = -1;
    static uint32_t seenNames = 0;
    static int32_t largest = 0;
    if (CodeChunk.entries != seenEntries || CodeChunk.count != seenCount || Variable_NamesGeneration() != seenNames) {
        seenEntries = CodeChunk.entries;
        seenCount = CodeChunk.count;
        seenNames = Variable_NamesGeneration();
        largest = 0;
        CodeEntryView entry;
        for (int32_t i = 0; CodeChunk.seen && CodeChunk.newerFormat && i < CodeChunk.count; ++i) {
            if (Code_ReadEntry(i, &entry) && entry.localCount > largest) largest = entry.localCount;
        }
    }
    const int32_t declared = std::max(largest, LocalVariableCount);
    return declared > 0 ? std::min(declared, 0x10000) : 0x10000;
}

void VM_ReleaseLocals(VxObjectBase* locals) { VM_ReleaseLocalsRange(locals, 0, INT32_MAX); }

// A call's own locals are written only by its block's stores, by code that borrowed them (then
// lent: not kept) and by script objects (then not kept); a kept object came with every slot unset.
void VM_ReleaseCallLocals(VxObjectBase* locals, const VMBuffer* buffer) {
    VM_ReleaseLocalsRange(locals, buffer->localStoresFirst, buffer->localStoresEnd);
}
