// scriptobjects/collector.cpp: one full collection: mark from the roots, sweep the object table.
#include "scriptobjects/collector.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/current_object_stack.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/object_model.h"
#include "vm/vm_exec.h"

namespace {

int32_t LastFreed = 0;

// The mark bits and the set of registered objects are kept from one collection to the next: made
// afresh, the set's megabytes at 100,000 objects were paged in again every frame. What is kept is
// let go when a collection needs less than a quarter of it.
std::vector<uint32_t> KeptBitmap;
std::vector<const VxObjectBase*> KeptLive;
bool Collecting = false;

template <typename T>
void Reuse(std::vector<T>* kept, size_t size, T value) {
    if (kept->capacity() / 4 > size) std::vector<T>().swap(*kept);
    kept->assign(size, value);
}

// Values on the stacks of running bytecode (a collection asked for from inside a script).
// Items are 4-byte aligned and untyped here: any 16 bytes whose kind word names an object, and
// whose pointer is a registered object, keep that object. The candidates are checked against a
// sorted copy of the table, made only when there are any.
void MarkVMStacks(uint32_t* bitmap, int32_t bits) {
    std::vector<VxObjectBase*> candidates;
    for (VMExec* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
        if (ctx->locals) ctx->locals->Mark(bitmap, bits);
        const uint8_t* end = ctx->stackBlock + ctx->stackSize;
        // The locals of the calls below the current one are kept in their call records.
        for (const uint8_t* at = ctx->callRecord; at && at >= ctx->stackBlock && at + sizeof(VMCallRecord) <= end;) {
            VMCallRecord r;
            std::memcpy(static_cast<void*>(&r), at, sizeof r);
            if (r.locals) candidates.push_back(r.locals);
            if (!r.buffer || r.callerRecordOffset <= 0) break;
            const uint8_t* caller = at + r.callerRecordOffset;
            if (caller <= at) break;
            at = caller;
        }
        for (const uint8_t* p = ctx->builtinStackTop ? ctx->builtinStackTop : end; p + 16 <= end; p += 4) {
            if (VM_ReadKind(p) != kKindObject) continue;
            const RValue v = VM_ReadValue(p);
            if (v.obj) candidates.push_back(v.obj);
        }
    }
    if (candidates.empty()) return;
    const ObjectTableData& t = GlobalObjectTable;
    std::vector<VxObjectBase*> registered(t.entries, t.entries + t.capacity);
    std::sort(registered.begin(), registered.end());
    for (VxObjectBase* o : candidates) {
        if (std::binary_search(registered.begin(), registered.end(), o)) o->Mark(bitmap, bits);
    }
}

void MarkValues(const RValue* values, int64_t count, uint32_t* bitmap, int32_t bits) {
    for (int64_t i = 0; values && i < count; ++i) Value_MarkObject(&values[i], bitmap, bits);
}

// Every kind in table order: maps (keys and values), lists, stacks, queues, grids, priorities
// (values and priorities). A queue keeps its dequeued slots below the head, so they are kept too.
void MarkDataStructures(uint32_t* bitmap, int32_t bits) {
    DsMutex_Lock();
    for (CDS_Map* map : DsMaps.slots) {
        for (DsMapEntry* e = map ? map->FindFirst() : nullptr; e; e = e->next) {
            Value_MarkObject(&e->key, bitmap, bits);
            Value_MarkObject(&e->value, bitmap, bits);
        }
    }
    for (CDS_List* list : DsLists.slots) {
        for (int32_t i = 0; list && i < list->Size(); ++i) Value_MarkObject(list->GetItem(i), bitmap, bits);
    }
    for (CDS_Stack* stack : DsStacks.slots) {
        if (stack) MarkValues(stack->items, stack->count, bitmap, bits);
    }
    for (CDS_Queue* queue : DsQueues.slots) {
        if (queue) MarkValues(queue->items, queue->tail, bitmap, bits);
    }
    for (CDS_Grid* grid : DsGrids.slots) {
        if (grid) MarkValues(grid->cells, int64_t(grid->width) * grid->height, bitmap, bits);
    }
    for (CDS_Priority* priority : DsPriorities.slots) {
        if (!priority) continue;
        MarkValues(priority->values, priority->count, bitmap, bits);
        MarkValues(priority->priorities, priority->count, bitmap, bits);
    }
    DsMutex_Unlock();
}

}  // namespace

namespace {

// Whether the table holds anything a collection could free: with script objects off only the
// bytecode's own object and array built-ins make such objects, and most steps have none.
// Counted, not walked: a room of many instances would otherwise be read whole every step.
bool HoldsCollectable(const ObjectTableData& t) {
    const VxObjectBase* global = GlobalScriptObject;
    const bool globalHeld = global && global->tableIndex >= 0 && global->tableIndex < t.capacity && t.entries[global->tableIndex] == global;
    return t.count - t.liveInstances - int32_t(globalHeld && !ObjectTable_CountsAsLiveInstance(global)) > 0;
}

}  // namespace

void GC_Collect() {
    ObjectTableData& t = GlobalObjectTable;
    // Objects are made in every mode (the object and array built-ins are always registered), so
    // they are collected in every mode.
    if (!ScriptObjectsEnabled && !HoldsCollectable(t)) return;
    const int32_t n = t.capacity;
    ++t.collectionStamp;
    const int32_t words = (n + 31) / 32;
    // At most half full (the table holds at most n objects), so a probe ends soon at an empty cell.
    uint32_t cells = 16;
    while (cells < 2u * uint32_t(n)) cells *= 2;
    assert(!Collecting && "a collection starts only from the step or the room's end");
    Collecting = true;
    std::vector<uint32_t>& bitmap = KeptBitmap;
    std::vector<const VxObjectBase*>& live = KeptLive;
    Reuse(&bitmap, size_t(words > 0 ? words : 1), 0u);
    Reuse(&live, cells, static_cast<const VxObjectBase*>(nullptr));
    for (int32_t i = 0; i < n; ++i) {
        if (!t.entries[i]) continue;
        uint32_t c = GC_LiveCell(t.entries[i], cells - 1);
        while (live[c]) c = (c + 1) & (cells - 1);
        live[c] = t.entries[i];
    }
    GCMark.live = live.data();
    GCMark.liveMask = cells - 1;
    GCMark.forceMark = true;
    if (GlobalScriptObject) GlobalScriptObject->Mark(bitmap.data(), n);
    // Instances belong to their rooms: they are roots and never swept, until they are retired.
    for (int32_t i = 0; i < n; ++i) {
        VxObjectBase* o = t.entries[i];
        if (o && o->objectKind == kObjectKindInstance && !Object_IsRetired(o)) {
            GCMark.forceMark = true;
            o->Mark(bitmap.data(), n);
        }
    }
    for (VxObjectBase* root : {JS_ObjectPrototype, static_cast<VxObjectBase*>(JS_FunctionPrototype), CurrentObjectStack_Top(),
                               JS_InstanceAccessorLayout()}) {
        if (root) root->Mark(bitmap.data(), n);
    }
    Value_MarkObject(JS_PendingException(), bitmap.data(), n);
    MarkVMStacks(bitmap.data(), n);
    MarkDataStructures(bitmap.data(), n);
    GCMark.live = nullptr;
    GCMark.liveMask = 0;

    LastFreed = 0;
    for (int32_t w = 0; w < words; ++w) {
        if (bitmap[size_t(w)] == 0xFFFFFFFFu) continue;
        for (int32_t i = w * 32; i < n && i < w * 32 + 32; ++i) {
            if (bitmap[size_t(w)] & (1u << (i % 32))) continue;
            VxObjectBase* o = t.entries[i];
            if (!o) continue;
            if (o->objectKind == kObjectKindInstance) {
                if (!Object_IsRetired(o)) continue;
                delete o;  // the instance's own destructor, not the pool
            } else {
                VxObjectBase_Free(o);
            }
            ++LastFreed;
        }
    }
    Collecting = false;
}

void GC_DestroyAllObjects() {
    GlobalObjectTable.disposeEnabled = false;
    // Instances belong to their rooms and leave the table when those free them; retired ones are
    // the table's own.
    for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
        VxObjectBase* o = GlobalObjectTable.entries[i];
        if (!o) continue;
        if (o->objectKind != kObjectKindInstance) {
            VxObjectBase_Free(o);
        } else if (Object_IsRetired(o)) {
            delete o;
        }
    }
    GlobalScriptObject = nullptr;
    JS_FreePrototypes();
    // Freed bases wait in the pool for reuse; at shutdown nothing will reuse them.
    VxObjectBase_FreePool();
    GlobalObjectTable.disposeEnabled = true;
}

int32_t GC_LastFreedCount() { return LastFreed; }
