// graphics/vertex_buffer.cpp: the vertex-buffer table, the checked element writers, submission and
// freezing.
#include "graphics/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/vertex_format.h"

namespace {

// Keeps user vertex buffers in a growing table of slots, named by index. Writers fill one vertex
// at a time at writeOffset and move it, with vertexCount, only once the vertex is complete.
// Submission goes by contentFormat: an unfrozen buffer is copied into the batch, in pieces when it
// exceeds one allocation, while a frozen one is drawn from its device copy. The vertices stay in
// memory after freezing, so a device copy can be dropped and made again on a later submit.
VertexBuffer** Table = nullptr;
// Slots in the table, free ones included; 0 until the first creation.
int32_t TableLength = 0;

// Room for one more vertex at the write offset; false when the size would not fit 32 bits.
bool Reserve(VertexBuffer* b, uint32_t stride) {
    // Summed in 64 bits, since a 32-bit sum could wrap and pass the capacity test.
    const uint64_t needed = uint64_t(b->writeOffset) + stride;
    if (b->capacity >= needed) return true;
    // Grows by half plus one vertex, so a run of writes reallocates rarely: 32768 bytes at stride
    // 24 become 32768 + 16384 + 24 = 49176. The stride term makes growth work from a capacity of
    // 0.
    uint64_t grown = uint64_t(b->capacity) + b->capacity / 2 + stride;
    grown = std::max(grown, needed);
    if (grown > 0x7FFFFFFFu) return false;
    auto* data = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(grown), __FILE__, __LINE__, false));
    if (!data) return false;
    if (b->data) std::memcpy(data, b->data, b->capacity);
    // Clears the added tail, so an element written with fewer bytes than it holds is padded with
    // zeros there, as in the first block.
    std::memset(data + b->capacity, 0, size_t(grown - b->capacity));
    MemoryManager_Free(b->data);
    b->data = data;
    b->capacity = uint32_t(grown);
    return true;
}

// Vertices a batch draw of the kind takes together; strips and fans keep their joins by carrying over.
int PrimitiveUnit(int primitive) { return primitive == 2 ? 2 : primitive == 4 ? 3 : 1; }

// When the batcher gives no room, this piece is dropped silently and the caller carries on.
void SubmitBytes(int primitive, TexturePage* page, int32_t format, const uint8_t* bytes, int count, uint32_t stride) {
    void* out = GR_Batch_AllocVertices(primitive, page, format, count);
    if (out) std::memcpy(out, bytes, size_t(count) * stride);
}

}  // namespace

VertexBuffer* VertexBuffer_Get(int32_t index) {
    return index >= 0 && index < TableLength ? Table[index] : nullptr;
}

// Takes the lowest free slot, so the index of a deleted buffer is handed out again. Returns -1
// when memory runs out, leaving existing buffers as they were.
int32_t VertexBuffer_Create(uint32_t size) {
    int32_t slot = 0;
    while (slot < TableLength && Table[slot]) ++slot;
    if (slot == TableLength) {
        // The length runs 32, 64, 128 and so on; indices survive because the pointers keep their
        // positions.
        const int32_t length = TableLength == 0 ? 32 : TableLength * 2;
        auto* grown = static_cast<VertexBuffer**>(MemoryManager_Alloc(sizeof(VertexBuffer*) * size_t(length), __FILE__, __LINE__, true));
        if (!grown) return -1;
        std::fill(grown, grown + length, nullptr);
        if (Table) std::copy(Table, Table + TableLength, grown);
        MemoryManager_Free(Table);
        Table = grown;
        TableLength = length;
    }
    auto* b = new VertexBuffer;
    b->data = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, true));
    // A null block is a failure only for a non-zero size; an empty buffer may start without data
    // and gets it from Reserve.
    if (!b->data && size) {
        delete b;
        return -1;
    }
    if (b->data) std::memset(b->data, 0, size);
    b->capacity = size;
    Table[slot] = b;
    return slot;
}

bool VertexBuffer_Delete(int32_t index) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return false;
    MemoryManager_Free(b->data);
    // Deleting the BatchVertexBuffer does not call Release, so it is called first.
    if (b->device) {
        b->device->Release();
        delete b->device;
    }
    delete b;
    Table[index] = nullptr;
    return true;
}

// Finds the first element of the format that matches and is still unwritten in this vertex, so
// with two texture coordinates the first call fills the first and the second call the other.
// Elements may come in any order; the vertex counts once its bits equal elementBits.
VertexWrite VertexBuffer_WriteElement(int32_t index, int32_t usage, int32_t type, const void* bytes, uint32_t size) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b || b->frozen) return VertexWrite::NoBuffer;
    if (b->writingFormat == -1) return VertexWrite::NotBegun;
    VertexFormat* f = VertexFormat_Get(b->writingFormat);
    // Both the id and the pointer must match what begin stored, so a format deleted or replaced
    // during writing is refused rather than used with other offsets.
    if (!f || f != b->format || f->stride <= 0) return VertexWrite::FormatGone;
    // Room is needed only at the first element, since it covers the whole stride. Failed growth is
    // returned as NoBuffer.
    if (b->writtenBits == 0 && !Reserve(b, uint32_t(f->stride))) return VertexWrite::NoBuffer;
    bool matched = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        matched = true;
        if (b->writtenBits & e.bit) continue;
        b->writtenBits |= e.bit;
        const uint32_t room = uint32_t(VertexFormat_TypeSize(e.type));
        // Reserve made room for the whole vertex from the write offset.
        std::memcpy(b->data + b->writeOffset + uint32_t(e.offset), bytes, std::min(size, room));
        if (b->writtenBits == f->elementBits) {
            b->writtenBits = 0;
            ++b->vertexCount;
            b->writeOffset += uint32_t(f->stride);
        }
        return VertexWrite::Ok;
    }
    // A match that got here had its bit set already; no match means the format lacks such an
    // element.
    return matched ? VertexWrite::AlreadyWritten : VertexWrite::NoSuchElement;
}

// Follows elementIndex instead of searching, and leaves writtenBits alone. Wrapping past the last
// element completes the vertex.
bool VertexBuffer_WriteNext(int32_t index, const void* bytes, uint32_t size) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b || b->frozen || b->writingFormat == -1) return false;
    const VertexFormat* f = VertexFormat_Get(b->writingFormat);
    if (!f || f != b->format || f->stride <= 0 || f->elementCount <= 0) return false;
    // Keeps the index within this format's elements before it is used for a read.
    if (b->elementIndex < 0 || b->elementIndex >= f->elementCount) b->elementIndex = 0;
    if (!Reserve(b, uint32_t(f->stride))) return false;
    const VertexFormatElement& e = f->elements[b->elementIndex];
    const uint32_t room = uint32_t(VertexFormat_TypeSize(e.type));
    std::memcpy(b->data + b->writeOffset + uint32_t(e.offset), bytes, std::min(size, room));
    if (++b->elementIndex == f->elementCount) {
        b->elementIndex = 0;
        ++b->vertexCount;
        b->writeOffset += uint32_t(f->stride);
    }
    return true;
}

namespace {

// The freeze step: a static device buffer filled with the written vertices.
bool MakeDeviceBuffer(VertexBuffer* b) {
    const VertexFormat* f = VertexFormat_Get(b->contentFormat);
    if (!f || f->stride <= 0 || b->vertexCount <= 0 || !b->data) return false;
    auto* device = new BatchVertexBuffer;
    device->Create(uint32_t(b->contentFormat), uint32_t(b->vertexCount), 0);
    if (!device->buffer) {
        delete device;
        return false;
    }
    // Bounded by the whole vertices as well as the written bytes: 100 bytes at stride 24 make 4
    // vertices, so 96 bytes go up and the upload stays within the device buffer's size.
    const uint64_t bytes = std::min<uint64_t>(b->writeOffset, uint64_t(b->vertexCount) * uint32_t(f->stride));
    device->Upload(b->data, uint32_t(bytes));
    b->device = device;
    return true;
}

// The caller makes sure there is a device buffer. Clearing the pointer is what makes the next
// submit build a new one.
void DropDeviceBuffer(VertexBuffer* b) {
    b->device->Release();
    delete b->device;
    b->device = nullptr;
}

}  // namespace

// On failure, as with a buffer without vertices, frozen stays false and the buffer is still
// submitted through the batch.
bool VertexBuffer_Freeze(VertexBuffer* b) {
    if (!MakeDeviceBuffer(b)) return false;
    // The vertices stay in memory: a device buffer the device loses is made again from them.
    b->frozen = true;
    return true;
}

VertexSubmit VertexBuffer_Submit(int32_t index, int primitive, TexturePage* page) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return VertexSubmit::NoBuffer;
    if (b->contentFormat == -1) return VertexSubmit::NotEnded;
    // A triangle fan (6) is accepted only from an unfrozen buffer.
    if (primitive < 1 || primitive > (b->frozen ? 5 : 6)) return VertexSubmit::BadPrimitive;
    const VertexFormat* f = VertexFormat_Get(b->contentFormat);
    if (!f || f->stride <= 0) return VertexSubmit::FormatGone;
    const uint32_t stride = uint32_t(f->stride);
    if (b->frozen) {
        // Without a device (graphics shut down) nothing is made again, and nothing is drawn.
        if (!b->device && (!ActiveGpuDevice || !MakeDeviceBuffer(b))) return VertexSubmit::Ok;
        // A failed draw is repeated only when the handle was cleared, which marks a lost buffer;
        // other failures are left alone.
        if (GR_Batch_DrawVertexBuffer(primitive, b->vertexCount, page, b->device) || b->device->buffer)
            return VertexSubmit::Ok;
        // The device lost the buffer: frozen again and drawn.
        DropDeviceBuffer(b);
        // If this fails, device stays null and the next submit tries again.
        if (MakeDeviceBuffer(b)) GR_Batch_DrawVertexBuffer(primitive, b->vertexCount, page, b->device);
        return VertexSubmit::Ok;
    }
    // Never more vertices than the written bytes hold.
    int remaining = int(std::min<uint64_t>(uint64_t(b->vertexCount), b->writeOffset / stride));
    // The tighter of the byte and vertex limits: at stride 24, 2359296 / 24 = 98304 is cut to
    // 65535; at stride 48, 49152 holds.
    const int perAllocation = std::min(GR_Batch_GetMaxBytes() / int(stride), GR_Batch_GetMaxVertices() - 1);
    if (remaining <= perAllocation) {
        if (remaining > 0) SubmitBytes(primitive, page, b->contentFormat, b->data, remaining, stride);
        return VertexSubmit::Ok;
    }
    const uint8_t* at = b->data;
    if (primitive <= 2 || primitive == 4) {
        const int unit = PrimitiveUnit(primitive);
        // Rounded down to whole primitives: 65535 gives 65534 for a line list and 65535 for a
        // triangle list. It is 0 when not even one primitive fits, and the loop then ends at once.
        const int chunk = unit * (perAllocation / unit);
        while (remaining > 0 && chunk > 0) {
            const int n = std::min(remaining, chunk);
            SubmitBytes(primitive, page, b->contentFormat, at, n, stride);
            at += size_t(n) * stride;
            remaining -= n;
        }
        return VertexSubmit::Ok;
    }
    // Strips and fans too long for one allocation go in pieces that repeat the joining vertices:
    // a line strip its last vertex, a triangle strip its last two (an extra copy when the count so far
    // is odd, keeping the winding), a fan its first vertex and its last.
    const uint8_t* first = b->data;
    int carried = 0;
    // Three vertices is the longest join, that of a triangle strip after an odd count.
    std::vector<uint8_t> buffer(size_t(3) * stride);
    uint8_t* join = buffer.data();
    std::vector<uint8_t> piece;
    int drawn = 0;
    const int total = remaining;
    while (drawn < total) {
        // The join uses up part of the allocation. A triangle strip of 70000 vertices at stride 24
        // sends 65535, then 3 joining vertices and the remaining 4465.
        const int take = std::min(total - drawn, perAllocation - carried);
        // Without room for a new vertex the loop would never advance.
        if (take <= 0) break;
        const int count = carried + take;
        piece.resize(size_t(count) * stride);
        if (carried) std::memcpy(piece.data(), join, size_t(carried) * stride);
        std::memcpy(piece.data() + size_t(carried) * stride, at, size_t(take) * stride);
        SubmitBytes(primitive, page, b->contentFormat, piece.data(), count, stride);
        at += size_t(take) * stride;
        drawn += take;
        if (drawn >= total) break;
        const uint8_t* last = piece.data() + size_t(count - 1) * stride;
        if (primitive == 3) {
            std::memcpy(join, last, stride);
            carried = 1;
        } else if (primitive == 5) {
            const uint8_t* beforeLast = last - stride;
            carried = 0;
            std::memcpy(join + size_t(carried++) * stride, beforeLast, stride);
            // After 65535 vertices the next triangle has odd winding; the doubled vertex adds an
            // empty triangle in front, so it lands on an odd position again.
            if (count % 2 != 0) std::memcpy(join + size_t(carried++) * stride, beforeLast, stride);
            std::memcpy(join + size_t(carried++) * stride, last, stride);
        } else {
            // The hub is read from the start of the data, as each piece of a fan turns around it.
            std::memcpy(join, first, stride);
            std::memcpy(join + stride, last, stride);
            carried = 2;
        }
    }
    return VertexSubmit::Ok;
}

// Buffers stay frozen and keep their vertices, so a submit with a device active makes the device
// buffer again.
void VertexBuffer_ReleaseAllFrozen() {
    for (int32_t i = 0; i < TableLength; ++i)
        if (Table[i] && Table[i]->device) DropDeviceBuffer(Table[i]);
}

// Delete ignores empty slots. The reset table lets a later creation start afresh.
void VertexBuffer_FreeAll() {
    for (int32_t i = 0; i < TableLength; ++i) VertexBuffer_Delete(i);
    MemoryManager_Free(Table);
    Table = nullptr;
    TableLength = 0;
}
