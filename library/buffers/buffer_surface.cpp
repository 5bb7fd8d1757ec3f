// library/buffers/buffer_surface.cpp: pixels between byte buffers and surfaces, through the transfer hooks.
#include "library/buffers/buffer.h"

#include <cstring>

#include "core/memory_manager.h"
#include "library/buffers/buffer_transfer_hooks.h"

// Copies 4-byte pixels between a buffer and a surface, with the hooks giving the size and doing
// the transfer; a transfer that does not fit the buffer is dropped whole.
BufferTransferHooks Buffer_TransferHooks;

void IBuffer::GetSurface(int32_t surface, int32_t, int32_t offset, int32_t rowGap) {
    int32_t width = 0, height = 0;
    if (!Buffer_TransferHooks.surfaceSize(surface, &width, &height) || width <= 0 || height <= 0) return;
    const int64_t row = int64_t(width) * 4;
    // The last row needs no gap after it: width 2, height 3 and gap 4 take 2 * 12 + 8 = 32 bytes.
    const int64_t end = int64_t(offset) + (int64_t(height) - 1) * (row + rowGap) + row;
    if (offset < 0 || rowGap < 0 || end > size) return;
    uint8_t* pixels = Buffer_TransferHooks.surfaceRead(surface);
    if (!pixels) return;
    for (int64_t i = 0; i < height; ++i) std::memcpy(data + offset + i * (row + rowGap), pixels + i * row, size_t(row));
    MemoryManager_Free(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset, int32_t) {
    int32_t width = 0, height = 0;
    if (!Buffer_TransferHooks.surfaceSize(surface, &width, &height) || width <= 0 || height <= 0) return;
    // The 64-bit product keeps a large surface from overflowing the check.
    if (offset < 0 || int64_t(offset) + int64_t(width) * height * 4 > size) return;
    Buffer_TransferHooks.surfaceWrite(surface, data + offset);
}
