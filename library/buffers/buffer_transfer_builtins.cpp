// library/buffers/buffer_transfer_builtins.cpp: the buffer built-ins that move bytes between buffers and surfaces or vertex buffers.
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_builtins.h"
#include "library/buffers/buffer_table.h"
#include "library/buffers/buffer_transfer_hooks.h"

namespace {

// Checks script arguments and passes the work on to the buffers and the transfer hooks. The
// surface calls go through SurfaceTransfer, whose failures are fatal script errors. The vertex
// calls fetch a BufferVertexSource, pass it through UsableSource and, where a range is given,
// VertexRange, and then copy; their own checks report through Refuse and leave the result at -1.
// The order matters: VertexRange and the byte sums rely on the count and stride that UsableSource
// has accepted.
int32_t I(const RValue* args, int index) { return Argument_GetInt32(args, index); }

// The non-fatal report of a vertex transfer: its prefix and the message.
void Refuse(const char* prefix, const char* message) { Error_BuildReport((std::string(prefix) + message).c_str(), 0); }

// The buffer and the surface of a surface transfer, or null after the report.
IBuffer* SurfaceTransfer(const RValue* args) {
    // Both indexes are checked before either is used, so the caller needs just a null test.
    IBuffer* buffer = Buffer_Get(I(args, 0));
    if (!buffer) {
        Error_Fatal("Illegal Buffer Index %d", I(args, 0));
        return nullptr;
    }
    int32_t width = 0, height = 0;
    if (!Buffer_TransferHooks.surfaceSize(I(args, 1), &width, &height)) {
        Error_Fatal("surface does not exist %d", I(args, 1));
        return nullptr;
    }
    return buffer;
}

// The checks every vertex transfer starts with; false after the report.
bool UsableSource(const BufferVertexSource& source, const char* prefix, bool copying) {
    // The first test that fails picks the report; copying only changes its wording.
    if (!source.exists) {
        Refuse(prefix, copying ? "Illegal Vertex Buffer Index" : "Specified vertex buffer doesn't exist.");
    } else if (source.frozen) {
        Refuse(prefix, copying ? "Can't copy from frozen vertex buffer." : "Can't create buffer from frozen vertex buffer.");
    } else if (source.vertexCount <= 0 || source.stride <= 0 || !source.data) {
        Refuse(prefix, copying ? "Can't copy from empty vertex buffer." : "Can't create buffer from empty vertex buffer.");
    } else if (int64_t(source.vertexCount) * source.stride > kBufferMaxSize) {
        // Multiplied in 64 bits: with the whole source held to kBufferMaxSize, the later int32_t
        // products of a vertex number and the stride cannot overflow.
        Refuse(prefix, "vertex format is invalid.");
    } else {
        return true;
    }
    return false;
}

// Cuts the range to the vertices present; false after the report.
bool VertexRange(const BufferVertexSource& source, const char* prefix, int32_t first, int32_t* count) {
    if (*count <= 0) {
        Refuse(prefix, "Specified number of verts invalid.");
        return false;
    }
    // Tested before the cut below, which needs first inside the source to leave at least one
    // vertex.
    if (first < 0 || first >= source.vertexCount) {
        Refuse(prefix, "Specified start vertex out of range.");
        return false;
    }
    // Comparing with the remainder avoids adding first and count, which could overflow: 10
    // vertices, first 7 and count 5 give 3.
    if (*count > source.vertexCount - first) *count = source.vertexCount - first;
    return true;
}

// A new buffer holding count vertices from first on; its id, or -1.
int32_t CreateFrom(const BufferVertexSource& source, const char* prefix, int32_t type, int32_t alignment,
                   int32_t first, int32_t count) {
    if (alignment < 1 || alignment > kBufferMaxAlignment) {
        Refuse(prefix, "Illegal alignment size");
        return -1;
    }
    const int32_t bytes = count * source.stride;
    const int32_t id = Buffer_Create(bytes, type, alignment);
    // An id without a buffer, such as the -1 after an unknown type, skips the copy and is returned
    // as it is.
    if (IBuffer* buffer = Buffer_Get(id)) {
        // With a stride of 12, first 7 and count 3 copy 36 bytes from byte 84 on to the start of
        // the new buffer, which was sized for just these.
        Buffer_CopyFromMemory(buffer, source.data, source.vertexCount * source.stride, first * source.stride, bytes, 0,
                              false, false, false);
    }
    return id;
}

}  // namespace

void F_BufferGetSurface(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = SurfaceTransfer(args)) buffer->GetSurface(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
}

void F_BufferSetSurface(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = SurfaceTransfer(args)) buffer->SetSurface(I(args, 1), I(args, 3), I(args, 4));
}

void F_BufferCreateFromVertexBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so each early return below leaves -1.
    RValue_SetReal(result, -1);
    constexpr const char* kPrefix = "buffer_create_from_vertex_buffer: ";
    const BufferVertexSource source = Buffer_TransferHooks.vertexBuffer(I(args, 0));
    if (!UsableSource(source, kPrefix, false)) return;
    RValue_SetReal(result, CreateFrom(source, kPrefix, I(args, 1), I(args, 2), 0, source.vertexCount));
}

void F_BufferCreateFromVertexBufferExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    constexpr const char* kPrefix = "buffer_create_from_vertex_buffer_ext: ";
    const BufferVertexSource source = Buffer_TransferHooks.vertexBuffer(I(args, 0));
    if (!UsableSource(source, kPrefix, false)) return;
    const int32_t alignment = I(args, 2);
    // CreateFrom makes this test as well, but here it comes before the range, so a bad alignment
    // is reported ahead of a bad vertex range.
    if (alignment < 1 || alignment > kBufferMaxAlignment) return Refuse(kPrefix, "Illegal alignment size");
    int32_t count = I(args, 4);
    const int32_t first = I(args, 3);
    if (!VertexRange(source, kPrefix, first, &count)) return;
    RValue_SetReal(result, CreateFrom(source, kPrefix, I(args, 1), alignment, first, count));
}

void F_BufferCopyFromVertexBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, -1);
    constexpr const char* kPrefix = "buffer_copy_from_vertex_buffer: ";
    const BufferVertexSource source = Buffer_TransferHooks.vertexBuffer(I(args, 0));
    if (!UsableSource(source, kPrefix, true)) return;
    int32_t count = I(args, 2);
    const int32_t first = I(args, 1);
    if (!VertexRange(source, kPrefix, first, &count)) return;
    IBuffer* destination = Buffer_Get(I(args, 3));
    if (!destination) return Refuse(kPrefix, "Illegal Destination Buffer Index");
    // The whole source is passed with a byte offset and length inside it; the first flag is true
    // for a grow or an empty destination.
    Buffer_CopyFromMemory(destination, source.data, source.vertexCount * source.stride, first * source.stride,
                          count * source.stride, I(args, 4), destination->type == buffer_grow || destination->size == 0,
                          destination->type == buffer_wrap, false);
}
