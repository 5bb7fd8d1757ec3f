// graphics/vertex_batch.cpp: the vertex batcher over a ring buffer, a pool of dynamic buffers or plain
// memory, and the vertex-buffer nodes behind the first two.
#include "graphics/vertex_batch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_format.h"

// Gathers vertices that share a primitive type, page, vertex type and render state into one draw
// call. GR_Batch_AllocVertices extends the open batch when all of these match and there is room;
// otherwise it calls GraphicsFlush, which draws the batch, and opens a new one in the store, the
// ring or a pool buffer. The state lives in VertexBatch, where primitive -1 means that no batch is
// open. In the buffer modes, vertices between a node's lockStart and cursor are the pending ones;
// Lock maps the memory and DrawBatch unlocks it before drawing. GR_Batch_EndFrame draws nothing
// itself, so GraphicsFlush has to come first.
VertexBatchData VertexBatch;
// An address no page can have: pages are allocated, and the sentinel is the small number 4.
TexturePage* const kBatchNoPage = reinterpret_cast<TexturePage*>(uintptr_t(4));

namespace {

constexpr const char* kTag = "Graphics_Batch";
// A pool buffer used in frame 10 is taken again from frame 15 on, which leaves the device time to
// finish reading it.
constexpr uint64_t kPoolRestFrames = 4;

uint32_t FvfOfType(int vertexType) {
    switch (vertexType) {
        case kVertexTypeColour: return kGpuFvfPositionColour;
        case kVertexTypeColourUv: return kGpuFvfPositionColourUv;
        case kVertexTypeNormalColourUv: return kGpuFvfPositionNormalColourUv;
        // User format ids and plain layout codes pass through unchanged.
        default: return uint32_t(vertexType);
    }
}

void Link(BatchVertexBuffer* node) {
    VertexBatchData& b = VertexBatch;
    node->previous = b.poolTail;
    node->next = nullptr;
    if (b.poolTail) b.poolTail->next = node;
    else b.poolHead = node;
    b.poolTail = node;
}

// Clears b.current if it was this node, but not b.ring: whoever deletes the ring must clear that
// pointer.
void UnlinkAndDelete(BatchVertexBuffer* node) {
    VertexBatchData& b = VertexBatch;
    if (node->previous) node->previous->next = node->next;
    else b.poolHead = node->next;
    if (node->next) node->next->previous = node->previous;
    else b.poolTail = node->previous;
    if (b.current == node) b.current = nullptr;
    node->Release();
    delete node;
}

bool HasRoom(int n) {
    const VertexBatchData& b = VertexBatch;
    // The sums are made in 64 bits so that a large count cannot wrap round and seem to fit.
    if (b.mode == kBatchModeMemory) return (uint64_t(b.storeCount) + uint64_t(n)) * b.stride <= b.storeBytes;
    const BatchVertexBuffer* node = b.current;
    // data is null while the buffer is unlocked, so an unlocked node has no room whatever its
    // cursor says.
    if (!node || !node->data) return false;
    if (node->flags & kBatchBufferByteAddressed)
        return uint64_t(node->cursor) + uint64_t(n) * b.stride <= node->capacity && uint64_t(node->cursor) + n <= node->capacity;
    return uint64_t(node->cursor) + n <= node->capacity;
}

// Hands out the next n vertices without checking, so HasRoom must have passed or the storage must
// have just been sized for them.
void* Take(int n) {
    VertexBatchData& b = VertexBatch;
    if (b.mode == kBatchModeMemory) {
        uint8_t* p = b.store + size_t(b.stride) * b.storeCount;
        b.storeCount += uint32_t(n);
        return p;
    }
    BatchVertexBuffer* node = b.current;
    if (node->flags & kBatchBufferByteAddressed) {
        // data points at lockStart, not at the start of the buffer. In the ring both are bytes:
        // lockStart 2304 and cursor 2400 give data + 96, and four 24-byte vertices move the cursor
        // to 2496.
        uint8_t* p = node->data + (node->cursor - node->lockStart);
        node->cursor += uint32_t(n) * b.stride;
        return p;
    }
    uint8_t* p = node->data + size_t(b.stride) * (node->cursor - node->lockStart);
    node->cursor += uint32_t(n);
    return p;
}

// A fixed layout or a user format's declaration. False when there is none to draw with: a user
// format that was deleted (buffers may outlive their format) or has no declaration.
bool SetLayout(CGpuDevice* device, uint32_t fvf) {
    if (!(fvf & kVertexTypeUserFormat)) return device->SetFVF(fvf);
    // The format is looked up at each draw rather than kept, as it can be deleted while a buffer
    // still names it.
    const VertexFormat* format = VertexFormat_Get(int32_t(fvf));
    if (!format || !format->declaration) return false;
    device->SetVertexDeclaration(format->declaration);
    return true;
}

// The stage operation that gives what the fixed-function stage gives when the diffuse colour is
// opaque white: for texture x diffuse, selecting the texture argument; 0 for any other operation.
uint32_t WhiteDiffuseOp(CGpuDevice* device, GpuTextureStageState op, GpuTextureStageState arg1,
                        GpuTextureStageState arg2) {
    if (device->GetTextureStageState(0, op) != kGpuStageModulate) return 0;
    const bool texture1 = device->GetTextureStageState(0, arg1) == kGpuStageArgTexture;
    const bool texture2 = device->GetTextureStageState(0, arg2) == kGpuStageArgTexture;
    // Both or neither being the texture leaves nothing to select. Texture first and diffuse second
    // gives kGpuStageSelectArg1.
    if (texture1 == texture2) return 0;
    return texture1 ? kGpuStageSelectArg1 : kGpuStageSelectArg2;
}

bool AllOpaqueWhite(const uint8_t* vertices, uint32_t n, uint32_t stride) {
    // Stops at the first other colour, so a tinted batch usually costs one comparison. Corner ids
    // count as a tint, since they alter the white of corner 0.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t colour;
        std::memcpy(&colour, vertices + size_t(i) * stride + offsetof(Vertex24, colour), 4);
        if (colour != 0xFFFFFFFFu) return false;
    }
    return true;
}

// Texels times opaque white are the texels. A batch of textured vertices that are all opaque white
// (most sprites) draws with the stage selecting the texture: the pixels are the same, and a software
// rasteriser has one colour less to set up for every triangle. Both operations were modulate when
// chosen, which is what Restore puts back.
struct WhiteStage {
    uint32_t colourOp = 0, alphaOp = 0;  // the selecting operations; 0: draw as the stage stands

    void Choose(CGpuDevice* device, const uint8_t* vertices, uint32_t n) {
        // Only the fixed-function stage without lighting uses the vertex colour directly; with a
        // program or lighting, white vertices say nothing about the final pixel.
        if (VertexBatch.vertexType != kVertexTypeColourUv || !vertices || !device->GetTexture(0) ||
            device->GetProgram() || device->GetRenderState(GpuRenderState::Lighting))
            return;
        using S = GpuTextureStageState;
        const uint32_t colour = WhiteDiffuseOp(device, S::ColorOp, S::ColorArg1, S::ColorArg2);
        const uint32_t alpha = WhiteDiffuseOp(device, S::AlphaOp, S::AlphaArg1, S::AlphaArg2);
        // Both operations are chosen or neither, because Set looks at colourOp alone to decide
        // whether there is anything to change.
        if (colour && alpha && AllOpaqueWhite(vertices, n, VertexBatch.stride)) colourOp = colour, alphaOp = alpha;
    }
    void Set(CGpuDevice* device, uint32_t colour, uint32_t alpha) const {
        if (!colourOp) return;
        device->SetTextureStageState(0, GpuTextureStageState::ColorOp, colour);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, alpha);
    }
    void Apply(CGpuDevice* device) const { Set(device, colourOp, alphaOp); }
    void Restore(CGpuDevice* device) const { Set(device, kGpuStageModulate, kGpuStageModulate); }
};

// The bound target's depth-stencil surface is made by the first draw that tests depth or stencil.
void ProvideDepthIfAsked(CGpuDevice* device) {
    if (device->GetRenderState(GpuRenderState::ZEnable) || device->GetRenderState(GpuRenderState::StencilEnable))
        Textures_ProvideDepth();
}

void DrawBatch(int type, uint32_t n) {
    VertexBatchData& b = VertexBatch;
    CGpuDevice* device = ActiveGpuDevice;
    const bool quads = type == kBatchQuadList;
    // Vertices that do not complete a primitive are left out: 7 vertices of a quad list make one
    // quad.
    const int primitives = quads ? int(n / 4) : GR_Batch_PrimitiveCount(type, int(n));
    if (primitives <= 0) return;
    const GpuPrimitive drawType = quads ? GpuPrimitive::QuadList
                                  : type >= 1 && type <= 6 ? GpuPrimitive(type) : GpuPrimitive::PointList;
    // Must come before the draw, as the surface has to be bound when the device tests against it.
    ProvideDepthIfAsked(device);
    WhiteStage stage;
    if (b.mode == kBatchModeMemory) {
        if (!SetLayout(device, FvfOfType(b.vertexType))) return;
        stage.Choose(device, b.store, n);
        stage.Apply(device);
        device->DrawPrimitiveUP(drawType, uint32_t(primitives), b.store, b.stride);
    } else {
        BatchVertexBuffer* node = b.current;
        stage.Choose(device, node->data, n);  // read before the unlock hands the vertices over
        node->Unlock();
        if (!SetLayout(device, FvfOfType(b.vertexType))) return;
        // The stream starts at this batch's first vertex, so the draw itself starts at vertex 0.
        // The ring's lockStart is already in bytes; a pool buffer's counts vertices.
        const uint32_t offset = (node->flags & kBatchBufferByteAddressed) ? node->lockStart : b.stride * node->lockStart;
        device->SetStreamSource(node->buffer, offset, b.stride);
        stage.Apply(device);
        device->DrawPrimitive(drawType, 0, uint32_t(primitives));
    }
    // Puts modulate back for later draws, and does nothing if Choose left the stage alone.
    stage.Restore(device);
    ++b.drawCalls;
}

}  // namespace

uint32_t GR_GetVertexStride(uint32_t fvf) {
    if (fvf & kVertexTypeUserFormat) {
        const VertexFormat* format = VertexFormat_Get(int32_t(fvf));
        // 0 for a deleted format; GR_Batch_AllocVertices then refuses the request.
        return format ? uint32_t(format->stride) : 0;
    }
    // Adds the size of each part named by a bit: 0x142 is 12 for the position, 4 for the colour
    // and 8 for the coordinates, the 24 bytes of Vertex24.
    uint32_t stride = 0;
    if (fvf & 0x2) stride += 12;
    if (fvf & 0x4) stride += 16;
    if ((fvf & 0x4002) == 0x4002) stride += 16;
    if (fvf & 0x10) stride += 12;
    if (fvf & 0x40) stride += 4;
    if (fvf & 0x100) stride += 8;
    return stride;
}

// Lists divide and drop the remainder, while strips and fans lose their first one or two vertices.
// With too few vertices the result can be 0 or less, so callers test for that before drawing.
int GR_Batch_PrimitiveCount(int primitiveType, int n) {
    switch (primitiveType) {
        case 2: return n / 2;
        case 3: return n - 1;
        case 4: return n / 3;
        case 5: case 6: return n - 2;
        default: return n;
    }
}

// count is in bytes for a byte-addressed buffer and in vertices otherwise; capacity and cursor
// keep the same unit.
void BatchVertexBuffer::Create(uint32_t fvfOrFormat, uint32_t count, uint32_t createFlags) {
    fvf = fvfOrFormat;
    stride = GR_GetVertexStride(fvfOrFormat);
    capacity = count;
    lastUse = 0;
    flags = createFlags & kBatchBufferByteAddressed;
    const uint32_t length = (flags & kBatchBufferByteAddressed) ? count : count * stride;
    CGpuDevice* device = ActiveGpuDevice;
    const bool dynamic = (createFlags & kBatchBufferDynamic) != 0;
    buffer = device ? device->CreateVertexBuffer(length, dynamic) : GpuVertexBuffer{};
    // The dynamic flag records what was really made. If only the plain buffer below succeeds, the
    // flag stays off and Lock does not ask for a discard.
    if (buffer && dynamic) flags |= kBatchBufferDynamic;
    if (!buffer && device) buffer = device->CreateVertexBuffer(length, false);
    if (!buffer) {
        Error_Fatal("Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d KB\n",
                    int(capacity * stride), VertexBatch.buffersMade, int(VertexBatch.bufferBytes / 1024));
        return;
    }
    ++VertexBatch.buffersMade;
    VertexBatch.bufferBytes += length;
}

// Maps everything from the cursor to the end, so one lock can serve many allocations. data stays
// null if the buffer is full or the device refuses, and callers must check it.
void BatchVertexBuffer::Lock() {
    if ((flags & kBatchBufferLocked) || !buffer || !ActiveGpuDevice) return;
    const bool bytes = (flags & kBatchBufferByteAddressed) != 0;
    const uint32_t offset = bytes ? cursor : cursor * stride;
    const uint32_t size = bytes ? capacity - cursor : (capacity - cursor) * stride;
    lockStart = cursor;
    bool discard;
    // A pool buffer discards its old contents at the first lock of a frame, when its cursor is
    // back at 0; later locks append, because earlier draws of the frame still need their vertices.
    // The ring discards only when it starts again at offset 0.
    if (!bytes && !(flags & kBatchBufferLockedThisFrame)) {
        flags |= kBatchBufferLockedThisFrame;
        discard = (flags & kBatchBufferDynamic) != 0;
    } else {
        discard = (flags & kBatchBufferDynamic) && offset == 0;
    }
    data = size ? static_cast<uint8_t*>(ActiveGpuDevice->LockVertexBuffer(buffer, offset, size, discard)) : nullptr;
    if (data) flags |= kBatchBufferLocked;
}

void BatchVertexBuffer::Unlock() {
    if (!(flags & kBatchBufferLocked)) return;
    // Only what was taken since the lock is new; the rest of a ring lock is still unwritten.
    const uint32_t taken = cursor > lockStart ? cursor - lockStart : 0;
    const uint32_t written = (flags & kBatchBufferByteAddressed) ? taken : taken * stride;
    if (ActiveGpuDevice) ActiveGpuDevice->UnlockVertexBuffer(buffer, written);
    flags &= ~kBatchBufferLocked;
    data = nullptr;
}

// Replaces the contents from the start of the buffer and cuts off what does not fit. Does nothing
// while the buffer is locked for batching.
void BatchVertexBuffer::Upload(const void* bytes, uint32_t byteCount) {
    if ((flags & kBatchBufferLocked) || !bytes || !buffer || !ActiveGpuDevice) return;
    const uint32_t limit = (flags & kBatchBufferByteAddressed) ? capacity : capacity * stride;
    byteCount = std::min(byteCount, limit);
    void* p = ActiveGpuDevice->LockVertexBuffer(buffer, 0, byteCount, (flags & kBatchBufferDynamic) != 0);
    if (!p) {
        Error_BuildReport("Error: Could not update vertex buffer", 0);
        return;
    }
    std::memcpy(p, bytes, byteCount);
    if (!ActiveGpuDevice->UnlockVertexBuffer(buffer, byteCount)) Error_BuildReport("Error: Could not unlock vertex buffer", 0);
}

// The handle is emptied even without a device, so a second call has nothing to release.
void BatchVertexBuffer::Release() {
    if (buffer && ActiveGpuDevice) ActiveGpuDevice->ReleaseVertexBuffer(buffer);
    buffer = {};
    data = nullptr;
    flags &= ~kBatchBufferLocked;
}

BatchVertexBuffer* GR_Batch_FindPoolBuffer(uint32_t count, uint32_t fvf) {
    VertexBatchData& b = VertexBatch;
    for (BatchVertexBuffer* node = b.poolHead; node; node = node->next) {
        // The ring is passed over because its cursor counts bytes. lastUse changes only at the end
        // of a frame, so a buffer already in use this frame can go on being filled.
        if (node != b.ring && node->fvf == fvf && node->capacity - node->cursor >= count &&
            node->lastUse + kPoolRestFrames < b.frame)
            return node;
    }
    auto* node = new BatchVertexBuffer;
    // At least minPoolCount vertices, so that small requests of the same layout can share one
    // buffer.
    node->Create(fvf, std::max(count, b.minPoolCount), kBatchBufferDynamic);
    Link(node);
    // Dated back beyond the rest period, so the new buffer can be found again within this frame:
    // at frame 100, 93 + 4 is below 100.
    node->lastUse = b.frame - 7;
    return node;
}

// The returned memory is good only until the next allocation or flush, and the caller must fill
// all count vertices or give the unused ones back with GR_Batch_ReturnVertices. Null means that
// nothing was taken.
void* GR_Batch_AllocVertices(int primitiveType, TexturePage* page, int vertexType, int count) {
    VertexBatchData& b = VertexBatch;
    if (count <= 0) return nullptr;
    // A pending render state change ends the batch as well: its vertices belong to the old states
    // and must be drawn before the new ones are applied.
    if (page == b.page && primitiveType == b.primitive && vertexType == b.vertexType && !b.closed &&
        !RenderStateManager::AnyDirty() && HasRoom(count))
        return Take(count);

    // Must run before the fields below change, since it draws the old batch from them.
    GraphicsFlush();
    const uint32_t fvf = FvfOfType(vertexType);
    const uint32_t stride = GR_GetVertexStride(fvf);
    if (stride == 0 || !ActiveGpuDevice) return nullptr;
    const uint64_t need = uint64_t(count) * stride;
    if (need >= uint64_t(GR_Batch_GetMaxBytes()) * 2) return nullptr;  // far past any caller's limit
    b.primitive = primitiveType;
    b.page = page;
    b.vertexType = vertexType;
    b.stride = stride;

    if (b.mode == kBatchModeMemory) {
        // The old contents need no copy, because the flush has just drawn them. Sizes double: a
        // need of 300000 bytes takes 0x48000 (294912) to 589824.
        if (b.store && b.storeBytes < need) {
            MemoryManager_Free(b.store);
            b.store = nullptr;
        }
        while (b.storeBytes < need) b.storeBytes *= 2;
        if (!b.store) b.store = static_cast<uint8_t*>(MemoryManager_Alloc(b.storeBytes, kTag, __LINE__, true));
        b.storeCount = 0;
        b.data = b.store;
    } else {
        BatchVertexBuffer* node;
        if (b.mode == kBatchModeRing) {
            if (b.ringBytes < need) {
                if (b.ring) UnlinkAndDelete(b.ring);
                b.ring = nullptr;
                while (b.ringBytes < need) b.ringBytes *= 2;
            }
            if (!b.ring) {
                b.ring = new BatchVertexBuffer;
                // Made without a layout and counted in bytes, so that batches of different strides
                // can follow one another in the same buffer.
                b.ring->Create(0, b.ringBytes, kBatchBufferDynamic | kBatchBufferByteAddressed);
                Link(b.ring);
                b.ring->lastUse = b.frame - 7;
            }
            node = b.ring;
            // Batches do not wrap round the end: one that does not fit starts again at 0, where
            // Lock discards the old contents. Unlock comes first because it works out the written
            // bytes from the cursor.
            if (node->capacity < need + node->cursor) {
                node->Unlock();
                node->cursor = 0;
            }
        } else {
            node = GR_Batch_FindPoolBuffer(uint32_t(count), fvf);
        }
        b.current = node;
        node->Lock();
        b.data = node->data;
        // Closes the batch again, so that the next flush draws nothing and the next request starts
        // afresh.
        if (!node->data) {
            b.primitive = -1;
            b.closed = true;
            return nullptr;
        }
    }
    // Strips and fans cannot be joined, since a second one would be connected to the first. Each
    // allocation of these types is therefore a batch of its own.
    b.closed = primitiveType == 3 || primitiveType == 5 || primitiveType == 6;
    return Take(count);
}

// Also the way to apply pending render states: they are flushed even when no batch is open.
void GraphicsFlush() {
    VertexBatchData& b = VertexBatch;
    if (!ActiveGpuDevice) return;
    if (b.primitive != -1) {
        Shader_ApplyBeforeDraw();
        // The stage is asked for after Shader_ApplyBeforeDraw, so it belongs to the shader that
        // will draw.
        Textures_BindToStage(Shader_BaseTextureStage(), b.page == kBatchNoPage ? nullptr : b.page);
        if (b.mode == kBatchModeMemory) {
            DrawBatch(b.primitive, b.storeCount);
            b.storeCount = 0;
        } else if (BatchVertexBuffer* node = b.current) {
            const bool bytes = (node->flags & kBatchBufferByteAddressed) != 0;
            // What was taken since the lock, in vertices: 96 bytes at stride 24 are 4.
            const uint32_t n = bytes ? (node->cursor - node->lockStart) / b.stride : node->cursor - node->lockStart;
            DrawBatch(b.primitive, n);
            // Marks the pool buffer as full, so that nothing is appended to it after a draw and
            // the next batch takes another buffer.
            if (b.intelWorkaround && !bytes) node->cursor = node->capacity;
        }
    }
    b.primitive = -1;
    b.closed = true;
    b.page = kBatchNoPage;
    b.vertexType = 0;
    // Comes last, so that the batch above is drawn under the states it was built with.
    RenderStateManager::Flush();
}

// For callers that asked for more than they used: after taking 100 and filling 60, return 40. The
// vertices come off the end of the open batch, so call it before anything else allocates.
void GR_Batch_ReturnVertices(int count) {
    VertexBatchData& b = VertexBatch;
    if (count <= 0 || b.primitive == -1) return;
    if (b.mode == kBatchModeMemory) {
        b.storeCount -= std::min(b.storeCount, uint32_t(count));
    } else if (BatchVertexBuffer* node = b.current) {
        const uint32_t give = (node->flags & kBatchBufferByteAddressed) ? uint32_t(count) * b.stride : uint32_t(count);
        // Limited to what was taken since the lock, because vertices before lockStart belong to
        // batches already drawn.
        node->cursor -= std::min(give, node->cursor - node->lockStart);
    }
}

void GR_Batch_EndFrame() {
    VertexBatchData& b = VertexBatch;
    for (BatchVertexBuffer* node = b.poolHead; node; node = node->next) {
        if ((node->flags & kBatchBufferLocked) && node->data) node->Unlock();
        if (node->flags & kBatchBufferLockedThisFrame) {
            // Pool buffers start the next use from the beginning. The ring keeps its cursor from
            // frame to frame and returns to 0 only when a batch does not fit.
            if (!(node->flags & kBatchBufferByteAddressed)) node->cursor = 0;
            node->lastUse = b.frame;
            node->flags &= ~kBatchBufferLockedThisFrame;
        }
    }
    ++b.frame;
    b.current = nullptr;
    b.primitive = -1;
    b.closed = true;
    if (b.intelWorkaround) b.minPoolCount = 4096;
}

bool GR_Batch_DrawVertexBuffer(int primitiveType, int vertexCount, TexturePage* page, BatchVertexBuffer* buffer) {
    if (!buffer || vertexCount < 1 || !ActiveGpuDevice) return false;
    // Draws the open batch first, which keeps the drawing order and applies pending states before
    // this buffer is drawn.
    GraphicsFlush();
    Shader_ApplyBeforeDraw();
    Textures_BindToStage(Shader_BaseTextureStage(), page);
    const int primitives = GR_Batch_PrimitiveCount(primitiveType, vertexCount);
    if (primitives <= 0) return false;
    // A buffer still locked for writing must be handed back before the device can read it.
    buffer->Unlock();
    CGpuDevice* device = ActiveGpuDevice;
    if (!SetLayout(device, buffer->fvf)) return false;
    ProvideDepthIfAsked(device);
    if (!device->SetStreamSource(buffer->buffer, buffer->stride * buffer->lockStart, buffer->stride)) {
        // The device no longer has the buffer: the handle is dropped, so its owner can tell and make it again.
        buffer->buffer = {};
        return false;
    }
    const GpuPrimitive drawType = primitiveType >= 1 && primitiveType <= 6 ? GpuPrimitive(primitiveType) : GpuPrimitive::PointList;
    ++VertexBatch.drawCalls;
    return device->DrawPrimitive(drawType, 0, uint32_t(primitives));
}

// For a page about to go away: a new page could get the same address and wrongly join the batch.
// Vertices still pending are drawn without a texture, so flush first if they matter.
void GR_Batch_ForgetPage(TexturePage* page) {
    if (VertexBatch.page == page) VertexBatch.page = kBatchNoPage;
}

void GR_Batch_SetMode(int mode) {
    // Must precede the change, because the flush uses the mode to find the pending vertices.
    // Unknown modes select the ring.
    GraphicsFlush();
    VertexBatch.mode = mode == kBatchModePool || mode == kBatchModeMemory ? mode : kBatchModeRing;
}

// Drops pending vertices without drawing them. The ring is linked in the pool list, so the loop
// deletes it too and only its pointer is left to clear.
void GR_Batch_FreeAll() {
    VertexBatchData& b = VertexBatch;
    while (b.poolHead) UnlinkAndDelete(b.poolHead);
    b.ring = nullptr;
    b.current = nullptr;
    MemoryManager_Free(b.store);
    b.store = nullptr;
    // The sizes return to their starting value rather than 0, since the doubling loops would not
    // end from 0. 0x48000 bytes hold 12288 vertices of 24 bytes.
    b.storeBytes = 0x48000;
    b.storeCount = 0;
    b.ringBytes = 0x48000;
    b.primitive = -1;
    b.closed = true;
    b.page = kBatchNoPage;
}
