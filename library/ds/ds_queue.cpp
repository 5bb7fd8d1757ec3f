// library/ds/ds_queue.cpp: CDS_Queue: growth at the tail and the compaction that keeps a steady queue's array bounded.
#include "library/ds/ds_queue.h"

#include "core/memory_manager.h"

CDS_Queue::~CDS_Queue() {
    Clear();
    MemoryManager_Free(items);
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (tail >= capacity) {
        // Dequeued slots still hold their values, so the whole used part moves.
        const uintptr_t before = reinterpret_cast<uintptr_t>(items);
        items = static_cast<RValue*>(MemoryManager_Realloc(items, sizeof(RValue) * size_t(tail + 16),
                                                           "Support_Data_Structures", __LINE__));
        RValue_NoteMoved(items, tail, before);
        capacity = tail + 16;
    }
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(&items[tail]);
    items[tail] = copy;
    RValue_NoteMovedOne(&items[tail++], &copy);
}

RValue* CDS_Queue::Dequeue() {
    if (head == tail) return nullptr;
    const int32_t r = head++;
    // Once more than 16 dead slots lead and they outnumber the live ones, the live items move to the
    // front; slot r lies at or above the new tail, so it survives the move. Every slot written is a
    // dead one below head, never one still to be read, so each copies straight into its slot.
    if (head > 16 && head > tail / 2) {
        for (int32_t i = 0; i < tail - head; ++i) {
            RValue_FreeIfNeeded(&items[i]);
            items[i].CopyFrom(items[head + i]);
        }
        tail -= head;
        head = 0;
    }
    return &items[r];
}

void CDS_Queue::Clear() {
    for (int32_t i = 0; i < capacity; ++i) RValue_AssignUndefined(&items[i]);
    head = tail = capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    // The array is never shrunk: slots past the source's capacity are released and left undefined.
    const int32_t old = capacity;
    if (source->capacity > old) {
        const uintptr_t before = reinterpret_cast<uintptr_t>(items);
        items = static_cast<RValue*>(MemoryManager_Realloc(items, sizeof(RValue) * size_t(source->capacity),
                                                           "Support_Data_Structures", __LINE__));
        RValue_NoteMoved(items, old, before);
    }
    for (int32_t i = 0; i < source->capacity; ++i) {
        RValue copy;
        copy.CopyFrom(source->items[i]);
        if (i < old) RValue_FreeIfNeeded(&items[i]);
        items[i] = copy;
        RValue_NoteMovedOne(&items[i], &copy);
    }
    for (int32_t i = source->capacity; i < old; ++i) RValue_AssignUndefined(&items[i]);
    tail = source->tail;
    head = source->head;
    capacity = source->capacity;
}
