// host/gpu/opengl_device_draw.cpp: vertex buffers, vertex layouts (the fixed ones and declarations),
// and the draw calls that bring targets, states, program, textures and attributes together.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/gpu/opengl_device.h"

namespace {
// Direct3D 9 declaration types 0..12 as GL attribute formats. Colours are 0xAARRGGBB words, which
// GL reads as normalised BGRA bytes.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
    uint32_t bytes;
};
constexpr AttributeFormat kAttributeFormats[] = {
    {1, GL_FLOAT, GL_FALSE, 4},          {2, GL_FLOAT, GL_FALSE, 8},           {3, GL_FLOAT, GL_FALSE, 12},
    {4, GL_FLOAT, GL_FALSE, 16},         {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4}, {4, GL_UNSIGNED_BYTE, GL_FALSE, 4},
    {2, GL_SHORT, GL_FALSE, 4},          {4, GL_SHORT, GL_FALSE, 8},           {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {2, GL_SHORT, GL_TRUE, 4},           {4, GL_SHORT, GL_TRUE, 8},            {2, GL_UNSIGNED_SHORT, GL_TRUE, 4},
    {4, GL_UNSIGNED_SHORT, GL_TRUE, 8},
};
constexpr int kAttributeFormatCount = int(sizeof kAttributeFormats / sizeof kAttributeFormats[0]);

constexpr GLenum kPrimitiveModes[7] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES,
                                       GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

// 16-bit indices reach 16384 quads; longer quad lists are drawn in pieces from a later base vertex.
constexpr uint32_t kQuadsPerDraw = 16384;

constexpr uint8_t kUsagePosition = 0, kUsageNormal = 3, kUsageTexCoord = 5, kUsageColour = 10;
constexpr uint8_t kDeclColour = 4;  // declaration type of 0xAARRGGBB colours
constexpr uint32_t kAddressBorder = 4;  // texture addressing that samples the border colour outside

// The fixed-function programs' attribute locations, by the usage they read (index 0 of each).
struct FixedAttribute {
    uint8_t usage;
    GLint location;
};
constexpr FixedAttribute kFixedAttributes[] = {
    {kUsagePosition, 0}, {kUsageNormal, 1}, {kUsageColour, 2}, {kUsageTexCoord, 3},
};

const GpuVertexElement* FindElement(const GlLayout& layout, uint8_t usage, uint8_t usageIndex) {
    for (const GpuVertexElement& e : layout.elements)
        if (e.usage == usage && e.usageIndex == usageIndex) return &e;
    return nullptr;
}

constexpr uint32_t kStreamMinimum = 4u << 20;
// Mesa's threaded dispatch queues a buffer update of up to about 8 KB; a larger one waits for its
// queue to drain and then runs the queued draws on this thread. Pieces keep the driver's vertex work
// on its own thread.
constexpr uint32_t kUploadPiece = 8000;

// Writes bytes into the bound array buffer at offset.
void UploadArrayBuffer(uint32_t offset, uint32_t bytes, const uint8_t* data) {
    for (uint32_t done = 0; done < bytes; done += kUploadPiece)
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset + done), GLsizeiptr(std::min(kUploadPiece, bytes - done)),
                        data + done);
}

}  // namespace

// ---- Quad list indices -------------------------------------------------------------------------

// The index buffer stays bound in the one vertex array object.
void COpenGLDevice::MakeQuadIndices() {
    std::vector<uint16_t> indices(size_t(kQuadsPerDraw) * 6);
    for (uint32_t q = 0; q < kQuadsPerDraw; ++q) {
        const uint16_t v = uint16_t(q * 4);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3), v};
        std::memcpy(&indices[size_t(q) * 6], quad, sizeof quad);
    }
    glGenBuffers(1, &quadIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
}

// ---- Vertex buffers ----------------------------------------------------------------------------

GpuVertexBuffer COpenGLDevice::CreateVertexBuffer(uint32_t bytes, bool dynamic) {
    if (bytes == 0) return Fail(GpuVertexBuffer{}, "empty vertex buffer");
    (void)glGetError();
    GlVertexBuffer buffer;
    glGenBuffers(1, &buffer.name);
    BindArrayBuffer(buffer.name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        BindArrayBuffer(0);
        glDeleteBuffers(1, &buffer.name);
        return Fail(GpuVertexBuffer{}, "vertex buffer storage failed", kGpuErrOutOfVideoMemory);
    }
    buffer.shadow.assign(bytes, 0);
    return GpuVertexBuffer{buffers_.Add(std::move(buffer))};
}

void COpenGLDevice::ReleaseVertexBuffer(GpuVertexBuffer buffer) {
    GlVertexBuffer* b = buffers_.Get(buffer.id);
    if (!b) return;
    if (stream_ == buffer) stream_ = {};
    if (gl_.arrayBuffer == b->name) BindArrayBuffer(0);
    glDeleteBuffers(1, &b->name);
    buffers_.Remove(buffer.id);
}

void* COpenGLDevice::LockVertexBuffer(GpuVertexBuffer buffer, uint32_t offset, uint32_t bytes, bool discard) {
    GlVertexBuffer* b = buffers_.Get(buffer.id);
    if (!b) return Fail(nullptr, "no such vertex buffer");
    uint32_t size = uint32_t(b->shadow.size());
    if (b->locked) return Fail(nullptr, "vertex buffer already locked");
    if (bytes == 0 && offset <= size) bytes = size - offset;  // as Direct3D: 0 locks the rest
    if (offset > size || bytes > size - offset || bytes == 0) return Fail(nullptr, "lock outside the vertex buffer");
    // What waits to be sent is sent before the shadow can be written again: bytes a lock writes but does
    // not count as written never reach GL.
    if (b->pendingCount > 0 && !discard) {
        BindArrayBuffer(b->name);
        UploadRead(*b, offset, offset + bytes);
    }
    b->locked = true;
    b->lockDiscard = discard;
    b->lockOffset = offset;
    b->lockBytes = bytes;
    return b->shadow.data() + offset;
}

bool COpenGLDevice::UnlockVertexBuffer(GpuVertexBuffer buffer, uint32_t bytesWritten) {
    GlVertexBuffer* b = buffers_.Get(buffer.id);
    if (!b || !b->locked) return Fail(false, "vertex buffer not locked");
    b->locked = false;
    // A discarding lock leaves the rest of the buffer undefined: what waits for the old store goes with it.
    if (b->lockDiscard) {
        b->orphanPending = true;
        b->pendingCount = 0;
    }
    const uint32_t begin = b->lockOffset, end = begin + std::min(bytesWritten, b->lockBytes);
    if (end == begin) return true;
    if (b->pendingCount == GlVertexBuffer::kMaxPending) {
        // No slot left: what waits is sent now (merged ranges could carry bytes no lock counted).
        BindArrayBuffer(b->name);
        UploadRead(*b, 0, uint32_t(b->shadow.size()));
    }
    b->pending[b->pendingCount++] = {begin, end};
    return true;
}

// Before a draw reads bytes [begin, end) of the bound buffer: a discard's fresh store first, then the
// written ranges the draw reads; the others wait for a draw of their own.
void COpenGLDevice::UploadRead(GlVertexBuffer& b, uint32_t begin, uint32_t end) {
    // A discarding lock gives GL a fresh store, so no draw still reading the old one waits for it.
    if (b.orphanPending) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.shadow.size()), nullptr, GL_DYNAMIC_DRAW);
        b.orphanPending = false;
    }
    int kept = 0;
    for (int i = 0; i < b.pendingCount; ++i) {
        const GlVertexBuffer::Range r = b.pending[i];
        if (r.begin < end && begin < r.end) UploadArrayBuffer(r.begin, r.end - r.begin, b.shadow.data() + r.begin);
        else b.pending[kept++] = r;
    }
    b.pendingCount = kept;
}

// ---- Vertex layouts ----------------------------------------------------------------------------

GpuDeclaration COpenGLDevice::CreateVertexDeclaration(const GpuVertexElement* elements, int count) {
    if (!elements || count < 0 || count > kGpuMaxVertexElements) return Fail(GpuDeclaration{}, "bad declaration");
    GlLayout layout;
    for (int i = 0; i < count; ++i) {
        if (elements[i].type >= kAttributeFormatCount || elements[i].usage > 13)
            return Fail(GpuDeclaration{}, "bad declaration element");
        layout.elements.push_back(elements[i]);
    }
    return GpuDeclaration{declarations_.Add(std::move(layout))};
}

void COpenGLDevice::ReleaseVertexDeclaration(GpuDeclaration declaration) {
    if (declaration_ == declaration) declaration_ = {};
    declarations_.Remove(declaration.id);
}

bool COpenGLDevice::SetFVF(uint32_t fvf) {
    if (Gpu_FvfStride(fvf) == 0) return Fail(false, "unsupported vertex layout");
    // Field order of the fixed layouts: position, normal, colour, texture coordinates.
    fvfLayout_.elements.clear();
    uint16_t offset = 0;
    fvfLayout_.elements.push_back({offset, 2, kUsagePosition, 0});
    offset += 12;
    if (fvf & kGpuFvfNormal) {
        fvfLayout_.elements.push_back({offset, 2, kUsageNormal, 0});
        offset += 12;
    }
    if (fvf & kGpuFvfDiffuse) {
        fvfLayout_.elements.push_back({offset, 4, kUsageColour, 0});
        offset += 4;
    }
    if (fvf & kGpuFvfTex1) fvfLayout_.elements.push_back({offset, 1, kUsageTexCoord, 0});
    fvf_ = fvf;
    declaration_ = {};
    return true;
}

void COpenGLDevice::SetVertexDeclaration(GpuDeclaration declaration) {
    if (!declarations_.Get(declaration.id)) declaration = {};
    declaration_ = declaration;
    if (declaration) fvf_ = 0;
}

bool COpenGLDevice::SetStreamSource(GpuVertexBuffer buffer, uint32_t offset, uint32_t stride) {
    if (buffer && !buffers_.Get(buffer.id)) return Fail(false, "no such vertex buffer");
    stream_ = buffer;
    streamOffset_ = offset;
    streamStride_ = stride;
    return true;
}

// ---- Draws -------------------------------------------------------------------------------------

void COpenGLDevice::SetAttributes(const GlLayout& layout, uint32_t baseOffset, uint32_t stride, bool fixed) {
    struct Binding {
        GLint location;
        uint8_t usage, usageIndex;
    };
    Binding bindings[32];
    int count = 0;
    if (fixed) {
        for (const FixedAttribute& a : kFixedAttributes) bindings[count++] = {a.location, a.usage, 0};
    } else if (GlProgram* p = CurrentProgram()) {
        for (const GlAttribute& a : p->attributes)
            if (count < 32 && a.location < 32) bindings[count++] = {a.location, a.usage, a.usageIndex};
    }
    uint32_t enabled = 0;
    for (int i = 0; i < count; ++i) {
        const Binding& b = bindings[i];
        const GpuVertexElement* e = FindElement(layout, b.usage, b.usageIndex);
        GLuint location = GLuint(b.location);
        if (!e) {
            // Direct3D's stages read a missing colour as opaque white; everything else as zero.
            if (b.usage == kUsageColour) glVertexAttrib4f(location, 1.0f, 1.0f, 1.0f, 1.0f);
            else glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        const AttributeFormat& f = kAttributeFormats[e->type];
        glVertexAttribPointer(location, f.size, f.type, f.normalized, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(baseOffset + e->offset)));
        enabled |= 1u << location;
    }
    uint32_t changed = enabled ^ gl_.enabledAttributes;
    for (GLuint location = 0; changed; ++location, changed >>= 1) {
        if (!(changed & 1)) continue;
        if (enabled & (1u << location)) glEnableVertexAttribArray(location);
        else glDisableVertexAttribArray(location);
    }
    gl_.enabledAttributes = enabled;
}

bool COpenGLDevice::DrawIsOpaque(const GlLayout& layout, const uint8_t* vertices, uint32_t count, uint32_t stride) {
    auto rs = [this](GpuRenderState s) { return renderStates_[uint32_t(s)]; };
    const uint32_t src = rs(GpuRenderState::SrcBlend), dst = rs(GpuRenderState::DestBlend);
    // Source alpha and its inverse (or both from source alpha), added: alpha 1 writes the source.
    if (!((src == 5 && dst == 6) || src == 12) || rs(GpuRenderState::BlendOp) != 1 || rs(GpuRenderState::Lighting))
        return false;
    // Float targets are left out: there a destination of infinity would blend to NaN.
    const GlSurface* target = surfaces_.Get(targets_[0].id);
    if (!target || (target->format->kind != GlFormatKind::Colour && target->format->kind != GlFormatKind::NoAlpha))
        return false;
    // The stage's alpha is a product, a sum or a choice of texture and diffuse alpha: 1 when both are.
    if (const GlTexture* t = textures_.Get(stageTextures_[0].id)) {
        if (!t->opaque || samplerStates_[0][uint32_t(GpuSamplerState::AddressU)] == kAddressBorder ||
            samplerStates_[0][uint32_t(GpuSamplerState::AddressV)] == kAddressBorder)
            return false;
    }
    const GpuVertexElement* colour = FindElement(layout, kUsageColour, 0);
    if (!colour) return true;  // a layout without colours draws in white
    if (colour->type != kDeclColour || !vertices) return false;
    uint8_t all = 0xFF;
    for (uint32_t i = 0; i < count; ++i) all &= vertices[size_t(i) * stride + colour->offset + 3];
    return all == 0xFF;
}

bool COpenGLDevice::PrepareDraw(const GlLayout& layout, uint32_t baseOffset, uint32_t stride, const uint8_t* vertices,
                                uint32_t count) {
    GlProgram* user = CurrentProgram();
    if (!ApplyTargets(user != nullptr)) return false;
    if (GlSurface* d = surfaces_.Get(depth_.id); d && d->pendingClear.bits) {
        const GlPendingClear& pending = d->pendingClear;
        if (renderStates_[uint32_t(GpuRenderState::ZEnable)] || renderStates_[uint32_t(GpuRenderState::StencilEnable)]) {
            FinishPendingClear();
        } else if (drawingToWindow_ && !windowTouched_ && targetDrawn_) {
            // The software rasteriser holds this thread until another target's work is rasterised when
            // a frame starts the window with a draw after it; one pixel of the waiting clear, done first,
            // avoids that. With no such work the pixel is dearer than the draw it goes before.
            ClearBits(pending.bits, 0, pending.z, pending.stencil,
                      {pending.viewport.x, pending.viewport.y, 1, 1, 0.0f, 1.0f});
        }
    }
    windowTouched_ = windowTouched_ || drawingToWindow_;
    windowDrawn_ = windowDrawn_ || drawingToWindow_;
    targetDrawn_ = targetDrawn_ || !drawingToWindow_;
    ApplyViewport();
    const bool guarded = clipScale_[0] != 1.0f || std::abs(clipScale_[1]) != 1.0f;
    SetScissor(guarded, viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    ApplyRenderStates();
    // Blending an opaque draw only costs the rasteriser a read of every pixel underneath.
    const bool blend = renderStates_[uint32_t(GpuRenderState::AlphaBlendEnable)] != 0;
    SetBlend(blend && !(user == nullptr && DrawIsOpaque(layout, vertices, count, stride)));
    if (user) {
        UseProgram(user->name);
        if (user->alphaTestLocation >= 0) {
            int func = renderStates_[uint32_t(GpuRenderState::AlphaTestEnable)]
                           ? int(renderStates_[uint32_t(GpuRenderState::AlphaFunc)]) : 0;
            int ref = int(renderStates_[uint32_t(GpuRenderState::AlphaRef)] & 0xFF);
            if (func != user->alphaTestSent[0] || ref != user->alphaTestSent[1]) {
                glUniform2i(user->alphaTestLocation, func, ref);
                user->alphaTestSent[0] = func;
                user->alphaTestSent[1] = ref;
            }
        }
        if (std::memcmp(user->clipScaleSent, clipScale_, sizeof clipScale_) != 0) {
            glUniform3f(user->clipScaleLocation, clipScale_[0], clipScale_[1], clipScale_[2]);
            std::memcpy(user->clipScaleSent, clipScale_, sizeof clipScale_);
        }
        ApplyTextures(true);
    } else {
        if (!UseFixedProgram(FindElement(layout, kUsageColour, 0) != nullptr)) return false;
        ApplyTextures(false);
    }
    SetAttributes(layout, baseOffset, stride, user == nullptr);
    return true;
}

bool COpenGLDevice::Draw(GpuPrimitive type, uint32_t firstVertex, uint32_t primitiveCount) {
    if (type == GpuPrimitive::QuadList) {
        for (uint32_t done = 0; done < primitiveCount; done += kQuadsPerDraw) {
            const uint32_t quads = std::min(kQuadsPerDraw, primitiveCount - done);
            glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr,
                                     GLint(firstVertex + done * 4));
        }
        return true;
    }
    uint32_t vertices = Gpu_VerticesForPrimitives(type, primitiveCount);
    glDrawArrays(kPrimitiveModes[uint32_t(type)], GLint(firstVertex), GLsizei(vertices));
    return true;
}

bool COpenGLDevice::DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    if (uint32_t(type) < 1 || uint32_t(type) > 7) return Fail(false, "unknown primitive type");
    const GlLayout* layout = declaration_ ? declarations_.Get(declaration_.id) : fvf_ ? &fvfLayout_ : nullptr;
    if (!layout) return Fail(false, "no vertex layout set");
    GlVertexBuffer* b = buffers_.Get(stream_.id);
    if (!b || b->locked || streamStride_ == 0) return Fail(false, "no usable vertex stream");
    uint32_t vertices = Gpu_VerticesForPrimitives(type, primitiveCount);
    if (vertices == 0) return true;
    uint64_t end = uint64_t(streamOffset_) + (uint64_t(startVertex) + vertices) * streamStride_;
    if (end > b->shadow.size()) return Fail(false, "draw reads past the vertex buffer");
    BindArrayBuffer(b->name);
    UploadRead(*b, uint32_t(uint64_t(streamOffset_) + uint64_t(startVertex) * streamStride_), uint32_t(end));
    const uint8_t* first = b->shadow.data() + streamOffset_ + size_t(startVertex) * streamStride_;
    if (!PrepareDraw(*layout, streamOffset_, streamStride_, first, vertices)) return false;
    return Draw(type, startVertex, primitiveCount);
}

bool COpenGLDevice::DrawPrimitiveUP(GpuPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    if (uint32_t(type) < 1 || uint32_t(type) > 7) return Fail(false, "unknown primitive type");
    const GlLayout* layout = declaration_ ? declarations_.Get(declaration_.id) : fvf_ ? &fvfLayout_ : nullptr;
    if (!layout) return Fail(false, "no vertex layout set");
    if (!vertices || stride == 0) return Fail(false, "no vertices");
    uint32_t count = Gpu_VerticesForPrimitives(type, primitiveCount);
    if (count == 0) return true;
    uint64_t bytes64 = uint64_t(count) * stride;
    if (bytes64 > (1u << 30)) return Fail(false, "too many vertices");
    uint32_t bytes = uint32_t(bytes64);
    // One streaming buffer written front to back; a fresh store is taken when it is full.
    BindArrayBuffer(streamBuffer_);
    if (streamCursor_ + bytes > streamCapacity_) {
        if (bytes > streamCapacity_) {
            streamCapacity_ = std::max(streamCapacity_, kStreamMinimum);
            while (streamCapacity_ < bytes) streamCapacity_ *= 2;
        }
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamCapacity_), nullptr, GL_STREAM_DRAW);
        streamCursor_ = 0;
    }
    uint32_t offset = streamCursor_;
    UploadArrayBuffer(offset, bytes, static_cast<const uint8_t*>(vertices));
    streamCursor_ = (offset + bytes + 15) & ~15u;
    if (!PrepareDraw(*layout, offset, stride, static_cast<const uint8_t*>(vertices), count)) return false;
    return Draw(type, 0, primitiveCount);
}
