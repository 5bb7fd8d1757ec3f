// library/ds/ds_stack.cpp: CDS_Stack: growth by sixteen slots, clearing and copies.
#include "library/ds/ds_stack.h"

#include "core/memory_manager.h"

void CDS_Stack::Push(const RValue* value) {
    if (count >= capacity) {
        const uintptr_t before = reinterpret_cast<uintptr_t>(items);
        items = static_cast<RValue*>(MemoryManager_Realloc(items, sizeof(RValue) * size_t(count + 16),
                                                           "Support_Data_Structures", __LINE__));
        RValue_NoteMoved(items, count, before);
        capacity = count + 16;
    }
    // Copied before the slot is released, because value may be the slot Pop just returned, which
    // is this same items[count].
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(&items[count]);  // a popped value still held there
    items[count] = copy;
    RValue_NoteMovedOne(&items[count++], &copy);
}

void CDS_Stack::Clear() {
    // Runs to capacity rather than count, since popped values stay in the slots above count and
    // still need releasing.
    for (int32_t i = 0; i < capacity; ++i) RValue_FreeIfNeeded(&items[i]);
    MemoryManager_Free(items);
    // With null and zero capacity, the next Push allocates afresh and a second Clear finds no
    // slots.
    items = nullptr;
    count = capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == this) return;
    Clear();
    if (!source || source->capacity == 0) return;
    items = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * size_t(source->capacity), "Support_Data_Structures", __LINE__, true));
    capacity = source->capacity;
    count = source->count;
    // Copies popped leftovers too: with count 3 and capacity 16, all 16 slots are copied.
    for (int32_t i = 0; i < capacity; ++i) items[i].CopyFrom(source->items[i]);
}
