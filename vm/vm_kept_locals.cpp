// vm/vm_kept_locals.cpp: the locals objects of finished calls, kept for the next call of their size.
#include "vm/vm_kept_locals.h"

#include <cstdint>

#include "core/object_base.h"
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

void VM_ReleaseLocals(VxObjectBase* locals) { VM_ReleaseLocalsRange(locals, 0, INT32_MAX); }

// A call's own locals are written only by its block's stores, by code that borrowed them (then
// lent: not kept) and by script objects (then not kept); a kept object came with every slot unset.
void VM_ReleaseCallLocals(VxObjectBase* locals, const VMBuffer* buffer) {
    VM_ReleaseLocalsRange(locals, buffer->localStoresFirst, buffer->localStoresEnd);
}
