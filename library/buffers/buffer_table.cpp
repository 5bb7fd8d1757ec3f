// library/buffers/buffer_table.cpp: the byte-buffer table and its allocation lock.
#include "library/buffers/buffer_table.h"

#include <vector>

#include "core/error_report.h"
#include "core/mutex.h"
#include "library/buffers/buffer_fast.h"
#include "library/buffers/buffer_standard.h"

namespace {

// Holds the buffers in a vector whose index is a buffer's id. Creation takes two locked steps,
// Buffer_AllocSlot and then Buffer_Store, and Buffer_Create builds the buffer between them without
// the lock; until it is stored the slot holds kTaken, which Buffer_Get turns into null. Deletion
// empties the slot under the lock before the object is destroyed.
std::vector<IBuffer*> Slots;

// Marks a slot whose buffer is still being made; never handed out.
char TakenMarker;
// Its address alone matters: it differs from null and from any real buffer, and it must not be
// dereferenced or deleted.
IBuffer* const kTaken = reinterpret_cast<IBuffer*>(&TakenMarker);

Mutex& BufferAlloc() {
    static Mutex lock("Buffer_Alloc");
    return lock;
}

// The slot's content, under the lock held by the caller; null outside the table.
IBuffer* SlotAt(int32_t index) {
    if (index < 0 || size_t(index) >= Slots.size()) return nullptr;
    return Slots[size_t(index)];
}

}  // namespace

int32_t Buffer_AllocSlot() {
    MutexGuard guard(BufferAlloc());
    for (size_t i = 0; i < Slots.size(); ++i) {
        if (!Slots[i]) {
            Slots[i] = kTaken;
            return int32_t(i);
        }
    }
    const size_t old = Slots.size();
    // A full table of 32 grows to 64 and hands out index 32; the indexes already given stay valid.
    Slots.resize(old == 0 ? 32 : old * 2, nullptr);
    Slots[old] = kTaken;
    return int32_t(old);
}

void Buffer_Store(int32_t index, IBuffer* buffer) {
    MutexGuard guard(BufferAlloc());
    // If the slot was freed in the meantime, or is filled already, the new buffer is deleted
    // rather than leaked or put over another.
    if (SlotAt(index) == kTaken) Slots[size_t(index)] = buffer;
    else delete buffer;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    if (type < buffer_fixed || type > buffer_vbuffer) {
        Error_Fatal("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                    "buffer_vbuffer");
        return -1;
    }
    const int32_t index = Buffer_AllocSlot();
    if (type == buffer_fast) Buffer_Store(index, new Buffer_Fast(size, alignment));
    else Buffer_Store(index, new Buffer_Standard(size, type, alignment));
    return index;
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns) {
    return Buffer_Add(new Buffer_Standard(memory, size, buffer_fixed, 1, owns));
}

int32_t Buffer_Add(IBuffer* buffer) {
    const int32_t index = Buffer_AllocSlot();
    Buffer_Store(index, buffer);
    return index;
}

IBuffer* Buffer_Get(int32_t index) {
    MutexGuard guard(BufferAlloc());
    IBuffer* buffer = SlotAt(index);
    return buffer == kTaken ? nullptr : buffer;
}

int32_t Buffer_WriteById(int32_t index, int32_t type, RValue* value) {
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Fatal("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(type, value);
}

bool Buffer_Delete(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    if (buffer->refCount > 0) return false;
    Buffer_FreeSlot(index);
    return true;
}

void Buffer_FreeSlot(int32_t index) {
    IBuffer* buffer = nullptr;
    {
        MutexGuard guard(BufferAlloc());
        buffer = SlotAt(index);
        if (!buffer) return;
        Slots[size_t(index)] = nullptr;
    }
    // A slot still being filled is emptied too, and a Buffer_Store that then finds it empty
    // deletes its buffer.
    if (buffer != kTaken) delete buffer;
}

void Buffer_FreeAll() {
    // The capacity is asked on each pass, so slots added during the loop are reached too.
    for (int32_t i = 0; i < Buffer_Capacity(); ++i) Buffer_FreeSlot(i);
}

int32_t Buffer_Capacity() {
    MutexGuard guard(BufferAlloc());
    return int32_t(Slots.size());
}
