// scriptobjects/collector.cpp: one full collection: mark from the roots, sweep the object table.
#include "scriptobjects/collector.h"

#include <vector>

#include "core/current_object_stack.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "library/ds_grid.h"
#include "library/ds_list.h"
#include "library/ds_tables.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/object_model.h"
#include "world/vm_exec.h"

namespace {

int32_t LastFreed = 0;

void MarkValue(const RValue* v, uint32_t* bitmap, int32_t bits) { Value_MarkObject(v, bitmap, bits); }

// Values on the stacks of running bytecode (a collection asked for from inside a script).
void MarkVMStacks(uint32_t* bitmap, int32_t bits) {
    for (VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
        if (ctx->locals) ctx->locals->Mark(bitmap, bits);
        const uint8_t* end = ctx->stackBlock + ctx->stackSize;
        // Items are 4-byte aligned: any 16 bytes whose kind word names an object, and whose
        // pointer is a registered object, keep that object.
        for (const uint8_t* p = ctx->builtinStackTop ? ctx->builtinStackTop : end; p + 16 <= end; p += 4) {
            if (VM_ReadKind(p) != kKindObject) continue;
            const RValue v = VM_ReadValue(p);
            for (int32_t i = 0; v.obj && i < GlobalObjectTable.capacity; ++i) {
                if (GlobalObjectTable.entries[i] == v.obj) {
                    v.obj->Mark(bitmap, bits);
                    break;
                }
            }
        }
    }
}

void MarkDataStructures(uint32_t* bitmap, int32_t bits) {
    DsMutex_Lock();
    for (CDS_List* list : DsLists.slots) {
        for (int32_t i = 0; list && i < list->Size(); ++i) MarkValue(list->GetItem(i), bitmap, bits);
    }
    for (CDS_Grid* grid : DsGrids.slots) {
        for (int64_t i = 0; grid && i < int64_t(grid->width) * grid->height; ++i) MarkValue(&grid->cells[i], bitmap, bits);
    }
    DsMutex_Unlock();
}

}  // namespace

void GC_Collect() {
    if (!ScriptObjectsEnabled) return;
    ObjectTableData& t = GlobalObjectTable;
    const int32_t n = t.capacity;
    ++t.collectionStamp;
    const int32_t words = (n + 31) / 32;
    std::vector<uint32_t> bitmap(size_t(words > 0 ? words : 1), 0);
    GCMark.forceMark = true;
    if (GlobalScriptObject) GlobalScriptObject->Mark(bitmap.data(), n);
    // Instances belong to their rooms: they are roots and never swept.
    for (int32_t i = 0; i < n; ++i) {
        VxObjectBase* o = t.entries[i];
        if (o && o->objectKind == kObjectKindInstance) {
            GCMark.forceMark = true;
            o->Mark(bitmap.data(), n);
        }
    }
    for (VxObjectBase* root : {JS_ObjectPrototype, static_cast<VxObjectBase*>(JS_FunctionPrototype), CurrentObjectStack_Top()}) {
        if (root) root->Mark(bitmap.data(), n);
    }
    MarkValue(JS_PendingException(), bitmap.data(), n);
    MarkVMStacks(bitmap.data(), n);
    MarkDataStructures(bitmap.data(), n);

    LastFreed = 0;
    for (int32_t w = 0; w < words; ++w) {
        if (bitmap[size_t(w)] == 0xFFFFFFFFu) continue;
        for (int32_t i = w * 32; i < n && i < w * 32 + 32; ++i) {
            if (bitmap[size_t(w)] & (1u << (i % 32))) continue;
            VxObjectBase* o = t.entries[i];
            if (!o || o->objectKind == kObjectKindInstance) continue;
            VxObjectBase_Free(o);
            ++LastFreed;
        }
    }
}

void GC_DestroyAllObjects() {
    if (!ScriptObjectsEnabled) return;
    GlobalObjectTable.disposeEnabled = false;
    for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
        VxObjectBase* o = GlobalObjectTable.entries[i];
        if (o && o->objectKind != kObjectKindInstance && o != GlobalScriptObject) VxObjectBase_Free(o);
    }
    JS_ObjectPrototype = nullptr;
    JS_FunctionPrototype = nullptr;
    GlobalObjectTable.disposeEnabled = true;
}

int32_t GC_LastFreedCount() { return LastFreed; }
