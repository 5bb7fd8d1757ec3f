// scriptobjects/object_model.cpp: plain objects, function objects, accessor pairs and the hook chain.
#include "scriptobjects/object_model.h"

#include <cstring>

#include "core/error_report.h"
#include "core/variable_names.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/properties.h"
#include "vm/vm_exec.h"

// Allocates script objects and finds the hooks that govern their properties. Every allocator here
// reaches the heap limit check first, which may raise an error but still lets the allocation
// proceed, and then fills in what its kind of object needs. Plain objects take their prototype
// from the shared root below, so one made before that root is set has none. The finders walk the
// prototype chain, so an object's own hook wins over an inherited one.
VxObjectBase* JS_ObjectPrototype = nullptr;
CScriptRef* JS_FunctionPrototype = nullptr;
JSHeapLimits JS_HeapLimit = {int32_t(1) << 22, int32_t(1) << 26};

namespace {

constexpr const char* kOutOfMemory = "Out of memory: too many script objects or properties";

// At least 1, even while no instance variable has been counted.
int32_t SharedSlotCount() { return InstanceVariableCount > 0 ? InstanceVariableCount : 1; }

// Set while the limit error is being raised. Nested checks then return at once; otherwise the
// error's own allocations would trip the limit again and recurse.
bool ReportingLimit = false;

}  // namespace

void JS_CheckHeapLimit() {
    const int32_t objects = GlobalObjectTable.count, cells = ValueCellPool_UsedCount();
    const JSHeapLimits& limit = JS_HeapLimit;
    if ((objects < limit.objects && cells < limit.cells) || ReportingLimit) return;
    // Building the error allocates too.
    ReportingLimit = true;
    // With the initial limits this is 4194304 + 1048576 = 5242880 objects, or 67108864 + 16777216
    // = 83886080 cells.
    if (objects >= limit.objects + limit.objects / 4 || cells >= limit.cells + limit.cells / 4) {
        // The script caught the exception and allocated on: every run stops.
        Error_Fatal("%s", kOutOfMemory);
        // Outer runs are marked as well, since stopping only the innermost would return control to
        // a caller that could keep allocating.
        for (VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) ctx->leaving = true;
    } else {
        JS_ThrowRangeError(kOutOfMemory);
    }
    ReportingLimit = false;
}

VxObjectBase* JS_NewBareObject() {
    JS_CheckHeapLimit();
    return VxObjectBase_Alloc(SharedSlotCount(), kKindUnset, false);
}

void JS_SetPlainHooks(VxObjectBase* object) {
    object->getOwnProperty = JS_GetOwnPropertyHook;
    object->deleteProperty = JS_DeleteHook;
    object->defineOwnProperty = JS_DefineOwnProperty;
}

VxObjectBase* JS_NewPlainObject() {
    VxObjectBase* object = JS_NewBareObject();
    object->prototype = JS_ObjectPrototype;
    object->className = "Object";
    object->flags |= kObjectFlagExtensible;
    JS_SetPlainHooks(object);
    return object;
}

CScriptRef* JS_NewFunctionObject() {
    JS_CheckHeapLimit();
    return new CScriptRef(SharedSlotCount(), kKindUnset);
}

VxObjectBase* JS_NewAccessorPair() {
    JS_CheckHeapLimit();
    VxObjectBase* pair = VxObjectBase_Alloc(2, kKindUnset, false);
    pair->objectKind = kObjectKindAccessor;
    return pair;
}

GetOwnPropertyHook JS_FindGetOwnPropertyHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->getOwnProperty) return object->getOwnProperty;
    }
    return nullptr;
}

DeleteHook JS_FindDeleteHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->deleteProperty) return object->deleteProperty;
    }
    return nullptr;
}

DefineOwnPropertyHook JS_FindDefineOwnPropertyHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->defineOwnProperty) return object->defineOwnProperty;
    }
    return nullptr;
}

bool JS_HasClass(const VxObjectBase* object, const char* className) {
    return object && object->className && std::strcmp(object->className, className) == 0;
}
