// graphics/buffer_transfers.cpp: surfaces and vertex buffers behind the buffer built-ins' transfer hooks.
#include "graphics/buffer_transfers.h"

#include "graphics/pixel_readback.h"
#include "graphics/surface.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/buffers/buffer_transfer_hooks.h"

namespace {

// Connects the buffer built-ins to the graphics side through a table of function pointers, so that
// the buffer code need not know surfaces or vertex buffers. Surface transfers go by way of the
// texture page behind the surface and cover its full size from the corner 0, 0. Vertex buffers are
// described by a small record. BufferTransfers_InstallHooks must run before a hook is used.
TexturePage* PageOf(int32_t surface) { return GR_Texture_GetPage(Surface_GetTexture(surface)); }

// On failure both outputs stay untouched, so the caller must look at the result first.
bool SurfaceSize(int32_t surface, int32_t* width, int32_t* height) {
    if (!Surface_Exists(surface)) return false;
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    return true;
}

uint8_t* SurfaceRead(int32_t surface) {
    return GR_Texture_ReadPixels(PageOf(surface), 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

void SurfaceWrite(int32_t surface, const uint8_t* pixels) {
    // Without a page the write is dropped silently.
    if (TexturePage* page = PageOf(surface))
        GR_Texture_WritePixels(pixels, page, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

BufferVertexSource VertexSource(int32_t index) {
    BufferVertexSource source;
    const VertexBuffer* buffer = VertexBuffer_Get(index);
    // An unknown index returns the record with its default values.
    if (!buffer) return source;
    source.exists = true;
    source.frozen = buffer->frozen;
    source.data = buffer->data;
    source.vertexCount = buffer->vertexCount;
    const VertexFormat* format = VertexFormat_Get(buffer->contentFormat);
    // Without a known format the stride is 0, so a reader must not divide by it.
    source.stride = format ? format->stride : 0;
    return source;
}

}  // namespace

void BufferTransfers_InstallHooks() {
    Buffer_TransferHooks.surfaceSize = SurfaceSize;
    Buffer_TransferHooks.surfaceRead = SurfaceRead;
    Buffer_TransferHooks.surfaceWrite = SurfaceWrite;
    Buffer_TransferHooks.vertexBuffer = VertexSource;
}
