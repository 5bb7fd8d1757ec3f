// graphics/vertex_batch.h: the vertex batcher: callers ask for room for vertices under a key (primitive
// type, texture page, vertex type) and write them in place; runs of one key become one draw call.
// Main thread only.
#pragma once

#include <cstdint>

#include "host/gpu/gpu_device.h"

struct TexturePage;

constexpr int kVertexTypeColour = 16, kVertexTypeColourUv = 24, kVertexTypeNormalColourUv = 36;
constexpr int kVertexTypeUserFormat = 0x1000000;

// The batcher's own primitive type beside the Direct3D ones (1..6): four vertices a quad, corners in
// drawing order, shown as the triangles 0-1-2 and 2-3-0. Never a script's primitive type.
constexpr int kBatchQuadList = 7;

constexpr uint32_t kBatchBufferLocked = 1, kBatchBufferDynamic = 2, kBatchBufferLockedThisFrame = 4,
                   kBatchBufferByteAddressed = 8;

// Vertex layouts as the device reads them.
struct Vertex16 { float x, y, z; uint32_t colour; };
struct Vertex24 { float x, y, z; uint32_t colour; float u, v; };
struct Vertex36 { float x, y, z, nx, ny, nz; uint32_t colour; float u, v; };

// One device vertex buffer: a node of the pool list, the ring, or the store of a frozen user buffer.
struct BatchVertexBuffer {
    BatchVertexBuffer* previous = nullptr;
    BatchVertexBuffer* next = nullptr;
    uint32_t flags = 0;
    GpuVertexBuffer buffer;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    uint32_t lockStart = 0;  // vertices, or bytes when byte-addressed
    uint32_t cursor = 0;
    uint32_t capacity = 0;
    uint8_t* data = nullptr;  // locked data, null when unlocked
    uint64_t lastUse = 0;

    // flags: kBatchBufferDynamic, kBatchBufferByteAddressed. Fatal when no buffer can be made.
    void Create(uint32_t fvfOrFormat, uint32_t count, uint32_t createFlags);
    void Lock();
    void Unlock();
    void Upload(const void* bytes, uint32_t byteCount);
    void Release();
};

enum BatchStorageMode : int { kBatchModeRing = 0, kBatchModePool = 1, kBatchModeMemory = 2 };

struct VertexBatchData {
    int primitive = -1;
    TexturePage* page = nullptr;  // kBatchNoPage after a flush
    int vertexType = 0;
    bool closed = true;
    uint32_t stride = 0;
    uint8_t* data = nullptr;
    int mode = kBatchModeRing;
    uint8_t* store = nullptr;  // memory mode, memory manager
    uint32_t storeBytes = 0x48000;
    uint32_t storeCount = 0;
    BatchVertexBuffer* ring = nullptr;
    uint32_t ringBytes = 0x48000;
    BatchVertexBuffer* current = nullptr;
    uint64_t frame = 10;
    BatchVertexBuffer* poolHead = nullptr;
    BatchVertexBuffer* poolTail = nullptr;
    uint32_t minPoolCount = 0x4000;
    int buffersMade = 0;
    uint64_t bufferBytes = 0;
    int drawCalls = 0;  // the overlay clears it each frame
    bool intelWorkaround = false;
};
extern VertexBatchData VertexBatch;
// The page value of a closed batch; no page equals it.
extern TexturePage* const kBatchNoPage;

// Room for count vertices; null when the vertex type names no layout or the store cannot be locked.
void* GR_Batch_AllocVertices(int primitiveType, TexturePage* page, int vertexType, int count);
// Draws the open batch, then sends the dirty render states; nothing without a device.
void GraphicsFlush();
// Gives back the last count vertices of the latest request.
void GR_Batch_ReturnVertices(int count);
constexpr int GR_Batch_GetMaxVertices() { return 0x10000; }
constexpr int GR_Batch_GetMaxBytes() { return 0x240000; }
void GR_Batch_EndFrame();
// Draws a frozen user buffer; the device's draw result, false without a buffer or vertices. When the
// device has lost the buffer it is not drawn and its handle is cleared.
bool GR_Batch_DrawVertexBuffer(int primitiveType, int vertexCount, TexturePage* page, BatchVertexBuffer* buffer);
BatchVertexBuffer* GR_Batch_FindPoolBuffer(uint32_t count, uint32_t fvf);
// Primitives drawn from n vertices of the type (a point list for an unknown type).
int GR_Batch_PrimitiveCount(int primitiveType, int vertexCount);
uint32_t GR_GetVertexStride(uint32_t fvf);
void GR_Batch_SetMode(int mode);
// Clears the open batch's page when it is this one (the page is being freed or flushed).
void GR_Batch_ForgetPage(TexturePage* page);
void GR_Batch_FreeAll();
