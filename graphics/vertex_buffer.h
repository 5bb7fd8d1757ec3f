// graphics/vertex_buffer.h: user vertex buffers: blocks of vertices in a user vertex format, written
// element by element by scripts, submitted through the batcher, optionally frozen into a device buffer.
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/vertex_batch.h"

struct VertexFormat;
struct TexturePage;

struct VertexBuffer {
    uint8_t* data = nullptr;  // memory manager, cleared at creation; kept once frozen to refill a lost device buffer
    uint32_t capacity = 0;
    uint32_t writeOffset = 0;  // start of the vertex being written
    int32_t elementCount = 0;
    uint32_t writtenBits = 0;  // element bits of the current vertex already written
    int32_t elementIndex = 0;  // release-mode writers: the current vertex's next element
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t writingFormat = -1;
    int32_t contentFormat = -1;
    VertexFormat* format = nullptr;  // the writing format, null outside begin .. end
    BatchVertexBuffer* device = nullptr;
};

// Null for an index outside the table or an empty slot.
VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_Create(uint32_t size);
bool VertexBuffer_Delete(int32_t index);

enum class VertexWrite : uint8_t { Ok, NoBuffer, NotBegun, FormatGone, NoSuchElement, AlreadyWritten };
// The next element of that usage (0: any) and type in the current vertex, with room for the whole
// vertex; `bytes` are copied in (at most the element's size).
VertexWrite VertexBuffer_WriteElement(int32_t index, int32_t usage, int32_t type, const void* bytes, uint32_t size);

// Release mode: the current vertex's next element in the format's order, whatever its type; false,
// writing nothing, for a buffer that is not being written. Room for the whole vertex is kept, so
// a script writing the wrong elements gets wrong vertices, never a write past the block.
bool VertexBuffer_WriteNext(int32_t index, const void* bytes, uint32_t size);

enum class VertexSubmit : uint8_t { Ok, NoBuffer, NotEnded, BadPrimitive, FormatGone };
VertexSubmit VertexBuffer_Submit(int32_t index, int primitive, TexturePage* page);
// False when the device buffer cannot be made (the buffer stays as it was).
bool VertexBuffer_Freeze(VertexBuffer* buffer);
void VertexBuffer_ReleaseAllFrozen();
// Every buffer and the table (shutdown, tests).
void VertexBuffer_FreeAll();

void RegisterVertexFunctions();
// "quill_release_mode": the element writers become the checked set or the release-mode set.
void RegisterVertexFastFunctions(bool checked);
