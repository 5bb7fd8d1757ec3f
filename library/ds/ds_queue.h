// library/ds/ds_queue.h: CDS_Queue, the first-in first-out queue of script values behind ds_queue.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"

// Items head .. tail - 1, oldest first. Dequeued values stay in their slots until overwritten,
// compacted over or cleared; they are part of the written text.
class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The dequeued slot (valid until the next enqueue), or null when empty.
    RValue* Dequeue();
    RValue* Head() const { return head < tail ? &items[head] : nullptr; }
    RValue* Tail() const { return head < tail ? &items[tail - 1] : nullptr; }
    int32_t Size() const { return tail - head; }
    bool Empty() const { return head == tail; }
    // Releases every slot; the array stays for the next enqueue.
    void Clear();
    void Copy(const CDS_Queue* source);

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t tail = 0;
    int32_t head = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;  // owned memory-manager block of capacity slots
};
