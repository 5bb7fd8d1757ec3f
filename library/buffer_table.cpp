// library/buffer_table.cpp: the byte-buffer table.
#include "library/buffer_table.h"

#include <vector>

#include "core/console.h"
#include "library/buffer_standard.h"

namespace {

// Hands out small integer indexes for byte buffers and owns the buffers behind them. A deleted
// buffer leaves a null slot, which Buffer_Add fills before it lengthens the table, so an index may
// later name a different buffer.
std::vector<IBuffer*> Buffers;

}  // namespace

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    return Buffer_Add(new Buffer_Standard(size, type, alignment));
}

int32_t Buffer_Add(IBuffer* buffer) {
    for (size_t i = 0; i < Buffers.size(); ++i) {
        if (!Buffers[i]) {
            Buffers[i] = buffer;
            return int32_t(i);
        }
    }
    Buffers.push_back(buffer);
    return int32_t(Buffers.size() - 1);
}

IBuffer* Buffer_Get(int32_t index) {
    if (index < 0 || size_t(index) >= Buffers.size()) return nullptr;
    return Buffers[size_t(index)];
}

bool Buffer_Delete(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    if (buffer->refCount > 0) {
        DebugConsole->Output("Cannot delete buffer, it's in use by %d others", buffer->refCount);
        return false;
    }
    delete buffer;
    // The slot is emptied rather than erased, since erasing would shift the indexes of the buffers
    // after it.
    Buffers[size_t(index)] = nullptr;
    return true;
}
