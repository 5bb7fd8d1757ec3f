// library/buffers/buffer_transfer_hooks.h: what the buffer built-ins ask of surfaces and vertex buffers above them; the runner fills it at start-up.
#pragma once

#include <cstdint>

// A user vertex buffer as the buffer transfers see it.
struct BufferVertexSource {
    bool exists = false;
    bool frozen = false;
    const uint8_t* data = nullptr;  // vertexCount x stride bytes
    int32_t vertexCount = 0;
    int32_t stride = 0;  // 0: the buffer has no format
};

// Surface pixels are 32 bits each, bytes blue, green, red, alpha, rows top first without gaps.
struct BufferTransferHooks {
    // False when there is no such surface.
    bool (*surfaceSize)(int32_t surface, int32_t* width, int32_t* height) = [](int32_t, int32_t*, int32_t*) {
        return false;
    };
    // The whole surface in a new memory-manager block (the caller frees it); null when it cannot be read.
    uint8_t* (*surfaceRead)(int32_t surface) = [](int32_t) -> uint8_t* { return nullptr; };
    // Writes width x height pixels over the whole surface.
    void (*surfaceWrite)(int32_t surface, const uint8_t* pixels) = [](int32_t, const uint8_t*) {};
    BufferVertexSource (*vertexBuffer)(int32_t index) = [](int32_t) { return BufferVertexSource{}; };
};
extern BufferTransferHooks Buffer_TransferHooks;
