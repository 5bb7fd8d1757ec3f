// host/gpu/opengl_device_targets.cpp: surfaces and render targets: the back buffer in the window or
// off it, standalone colour and depth surfaces, binding, clears, copies between surfaces, read-back.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gpu/opengl_device.h"

namespace {
// Takes a format that was found; the callers test for null first. Code that needs stencil checks
// for DepthStencil itself.
bool IsDepthKind(const GlFormatInfo* format) {
    return format->kind == GlFormatKind::Depth || format->kind == GlFormatKind::DepthStencil;
}

bool RectInside(const GpuRect& r, const GpuSurfaceDesc& desc) {
    // Right and bottom are exclusive, so {0, 0, 64, 64} fits a 64 by 64 surface. Empty and
    // reversed rectangles fail.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= desc.width &&
           r.bottom <= desc.height;
}

GLuint MakeRenderbuffer(const GlFormatInfo* format, int width, int height, int samples) {
    GLuint name = 0;
    (void)glGetError();
    // The glGetError before this discards an earlier error, so that the check at the end speaks
    // for this storage. A sample count of 0 gives plain single-sampled storage.
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format->internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        // The name exists even when its storage failed, so it has to be given back; callers take 0
        // as the failure.
        glDeleteRenderbuffers(1, &name);
        return 0;
    }
    return name;
}
}  // namespace

bool COpenGLDevice::MakeBackBuffer() {
    const GlFormatInfo* colour = GlFormat_Find(GpuFormat::A8R8G8B8);
    const GlFormatInfo* depth = GlFormat_Find(GpuFormat::D24S8);
    int w = present_.width, h = present_.height, samples = present_.multisample;
    // The new pair is made before the old one is touched, so a failure leaves the existing
    // surfaces as they were.
    GLuint colourName = MakeRenderbuffer(colour, w, h, samples);
    GLuint depthName = MakeRenderbuffer(depth, w, h, samples);
    if (!colourName || !depthName) {
        // GL ignores the name 0, so both can be deleted without asking which one failed.
        glDeleteRenderbuffers(1, &colourName);
        glDeleteRenderbuffers(1, &depthName);
        return Fail(false, "back-buffer storage failed", kGpuErrOutOfVideoMemory);
    }
    GlSurface back, autoDepth;
    back.desc = {w, h, GpuFormat::A8R8G8B8, samples, false};
    back.format = colour;
    back.renderbuffer = colourName;
    autoDepth.desc = {w, h, GpuFormat::D24S8, samples, true};
    autoDepth.format = depth;
    autoDepth.renderbuffer = depthName;
    // The handles stay the same across a reset; only the storage behind them is new.
    if (GlSurface* old = surfaces_.Get(backBuffer_.id)) {
        // The old storage is freed just before its record is overwritten, since the record holds
        // the sole copy of the name here.
        glDeleteRenderbuffers(1, &old->renderbuffer);
        *old = back;
    } else {
        backBuffer_ = GpuSurface{surfaces_.Add(back)};
    }
    if (GlSurface* old = surfaces_.Get(autoDepth_.id)) {
        glDeleteRenderbuffers(1, &old->renderbuffer);
        *old = autoDepth;
    } else {
        autoDepth_ = GpuSurface{surfaces_.Add(autoDepth)};
    }
    // Because the handles do not change, comparing ids in ApplyTargets would find nothing new.
    // Zeroing the list and setting the dirty flag make it attach the new storage.
    std::fill(std::begin(attached_), std::end(attached_), 0u);
    targetsDirty_ = true;
    return true;
}

void COpenGLDevice::ChooseBackBufferHome() {
    int width = 0, height = 0;
    // This is the size in pixels, which on a high-density display can differ from the window size
    // in SDL's units.
    SDL_GL_GetDrawableSize(sdlWindow_, &width, &height);
    // The window stands in for the back buffer only when it matches pixel for pixel and needs no
    // multisampling: an 800 by 600 back buffer with a 1600 by 1200 drawable lives in its own
    // storage.
    backInWindow_ = windowFits_ && present_.multisample <= 1 && width == present_.width && height == present_.height;
}

bool COpenGLDevice::MoveBackBufferOffWindow() {
    // From here on the renderbuffers hold the back buffer. They already exist, as MakeBackBuffer
    // makes them even when the window is used, and both handles must be valid by now.
    backInWindow_ = false;
    GlSurface* back = surfaces_.Get(backBuffer_.id);
    GlSurface* depth = surfaces_.Get(autoDepth_.id);
    int w = back->desc.width, h = back->desc.height;
    (void)glGetError();
    // Framebuffer 0 is the window. Depth and stencil are copied along with the colour so that
    // drawing can carry on in the middle of a frame.
    BindReadFramebuffer(0);
    BindDrawFramebuffer(blitFramebuffer_);
    AttachSurface(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, back);
    AttachSurface(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depth);
    SetScissor(false, 0, 0, 0, 0);
    // The destination's y runs from h down to 0, which turns the picture over: the window's top
    // row, h - 1 in GL's count, lands in row 0. GL permits only nearest filtering when depth or
    // stencil is copied.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                      GL_NEAREST);
    // This framebuffer is shared with StretchRect and BindForRead, which attach colour alone. A
    // depth buffer left behind with another sample count would make it incomplete.
    AttachSurface(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr);
    return glGetError() == GL_NO_ERROR || Fail(false, "cannot copy the back buffer out of the window");
}

GpuRect COpenGLDevice::WindowRows(const GpuRect& rect) const {
    // In a window 600 high, top 10 and bottom 110 become 590 and 490. Top stays the larger number
    // on purpose: blits turn the rows over because of it, and ReadSurface recognises window rows
    // by it.
    return {rect.left, present_.height - rect.top, rect.right, present_.height - rect.bottom};
}

GpuSurface COpenGLDevice::CreateRenderTarget(int width, int height, GpuFormat format, int multisample) {
    const GlFormatInfo* info = GlFormat_Find(format);
    if (!info || IsDepthKind(info)) return Fail(GpuSurface{}, "not a colour format");
    // The renderbuffer is held to the device's texture limits, and zero or negative sizes are
    // refused before GL sees them.
    if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight)
        return Fail(GpuSurface{}, "bad render-target size");
    if (!CheckMultisample(multisample)) return Fail(GpuSurface{}, "unsupported sample count");
    GlSurface surface;
    surface.desc = {width, height, format, multisample, false};
    surface.format = info;
    surface.renderbuffer = MakeRenderbuffer(info, width, height, multisample);
    // Marks the surface as one that ReleaseSurface may delete. The back buffer and its depth
    // surface are made without this mark.
    surface.standalone = true;
    if (!surface.renderbuffer) return Fail(GpuSurface{}, "render-target storage failed", kGpuErrOutOfVideoMemory);
    return GpuSurface{surfaces_.Add(surface)};
}

GpuSurface COpenGLDevice::CreateDepthStencil(int width, int height, GpuFormat format, int multisample) {
    const GlFormatInfo* info = GlFormat_Find(format);
    // The mirror of CreateRenderTarget's test: each method refuses the other's formats, so isDepth
    // in the description agrees with the format.
    if (!info || !IsDepthKind(info)) return Fail(GpuSurface{}, "not a depth format");
    if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight)
        return Fail(GpuSurface{}, "bad depth-stencil size");
    if (!CheckMultisample(multisample)) return Fail(GpuSurface{}, "unsupported sample count");
    GlSurface surface;
    // The last field is isDepth, which SetRenderTarget, StretchRect and ReadSurface test to turn
    // depth surfaces away.
    surface.desc = {width, height, format, multisample, true};
    surface.format = info;
    surface.renderbuffer = MakeRenderbuffer(info, width, height, multisample);
    surface.standalone = true;
    if (!surface.renderbuffer) return Fail(GpuSurface{}, "depth-stencil storage failed", kGpuErrOutOfVideoMemory);
    return GpuSurface{surfaces_.Add(surface)};
}

void COpenGLDevice::ForgetOpaque(const GlSurface& surface) {
    // Finds nothing for a surface that belongs to no texture. For a colour texture the flag falls
    // as soon as a level is bound or copied into, without waiting to see which alpha values are
    // written; other format kinds keep it.
    GlTexture* t = textures_.Get(surface.ownerTexture);
    if (t && t->format->kind == GlFormatKind::Colour) t->opaque = false;
}

void COpenGLDevice::ForgetSurface(uint32_t id) {
    GlSurface* s = surfaces_.Get(id);
    if (!s) return;
    // A surface can sit in several slots, so each is checked before the record goes.
    for (GpuSurface& target : targets_)
        if (target.id == id) target = {};
    // Slot 0 may not be empty, as SetRenderTarget also insists, so it falls back to the back
    // buffer with a viewport covering it. The back buffer must exist at this point.
    if (!targets_[0]) {
        targets_[0] = backBuffer_;
        GlSurface* back = surfaces_.Get(backBuffer_.id);
        viewport_ = {0, 0, back->desc.width, back->desc.height, 0.0f, 1.0f};
    }
    if (depth_.id == id) depth_ = {};
    // A surface that is a texture level has no renderbuffer, and the texture's storage is not
    // freed here.
    if (s->renderbuffer) glDeleteRenderbuffers(1, &s->renderbuffer);
    surfaces_.Remove(id);
}

void COpenGLDevice::ReleaseSurface(GpuSurface surface) {
    GlSurface* s = surfaces_.Get(surface.id);
    // Handles to the back buffer, its depth surface or unknown surfaces are ignored without an
    // error.
    if (s && s->standalone) ForgetSurface(surface.id);
}

bool COpenGLDevice::GetSurfaceDesc(GpuSurface surface, GpuSurfaceDesc* out) {
    GlSurface* s = surfaces_.Get(surface.id);
    if (!s) return Fail(false, "no such surface");
    *out = s->desc;
    return true;
}

bool COpenGLDevice::SetRenderTarget(int index, GpuSurface surface) {
    if (index < 0 || index >= caps_.numSimultaneousRTs) return Fail(false, "render target index out of range");
    GlSurface* s = surfaces_.Get(surface.id);
    // An empty handle is a valid way to clear slots above 0, while a handle that names no surface
    // is an error.
    if (surface && (!s || s->desc.isDepth)) return Fail(false, "not a colour surface");
    if (index == 0 && !s) return Fail(false, "render target 0 cannot be none");
    // Only the choice is recorded; the GL attachments follow in ApplyTargets.
    targets_[index] = surface;
    if (s) ForgetOpaque(*s);
    // Binding target 0 resets the viewport to the whole surface, so a caller's own viewport has to
    // be set after this call. s cannot be null here because of the check above.
    if (index == 0) viewport_ = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    return true;
}

GpuSurface COpenGLDevice::GetRenderTarget(int index) {
    // An index outside the four slots gives an empty handle rather than an error.
    return index >= 0 && index < 4 ? targets_[index] : GpuSurface{};
}

bool COpenGLDevice::SetDepthStencilSurface(GpuSurface surface) {
    GlSurface* s = surfaces_.Get(surface.id);
    if (surface && (!s || !s->desc.isDepth)) return Fail(false, "not a depth-stencil surface");
    // An empty handle means no depth buffer. A clear still waiting stays in the old surface's own
    // record, to be carried out when that surface is current again.
    depth_ = surface;
    return true;
}

// Acts on whatever framebuffer is bound at the given binding point, so bind first. A renderbuffer
// takes precedence over a texture level, and a null surface detaches whatever was there.
void COpenGLDevice::AttachSurface(GLenum framebuffer, GLenum attachment, const GlSurface* surface) {
    if (surface && surface->renderbuffer) {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, surface->renderbuffer);
    } else if (surface) {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, surface->texture, surface->level);
    } else {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, 0);
    }
}

bool COpenGLDevice::ApplyTargets(bool allDrawBuffers) {
    if (backInWindow_) {
        // The window comes with its own depth buffer and takes no other attachments, so it can be
        // drawn to only with exactly this pairing.
        const bool windowOnly = targets_[0] == backBuffer_ && depth_ == autoDepth_ && !targets_[1] && !targets_[2] &&
                                !targets_[3];
        // If just one of the pair is used with something else, the contents must move to storage
        // that can be attached. If neither is used, the back buffer stays in the window and its
        // pixels remain there.
        if (!windowOnly && (targets_[0] == backBuffer_ || depth_ == autoDepth_) && !MoveBackBufferOffWindow())
            return false;
        // backInWindow_ is read again because the move above may just have cleared it.
        drawingToWindow_ = backInWindow_ && windowOnly;
    } else {
        drawingToWindow_ = false;
    }
    const bool turned = drawingToWindow_ && windowAsTarget_;
    if (clipControl_) SetClipOrigin(turned ? GL_UPPER_LEFT : GL_LOWER_LEFT);
    // Turning the picture over reverses the winding of triangles, so the front face has to change
    // together with the orientation.
    SetFrontFace(drawingToWindow_ && !turned ? GL_CCW : GL_CW);
    if (drawingToWindow_) {
        BindDrawFramebuffer(0);
        return true;
    }
    BindDrawFramebuffer(drawFramebuffer_);
    // Slots 0 to 3 are the colour targets and slot 4 is depth, in the same order as attached_, so
    // the two arrays can be compared as bytes.
    uint32_t wanted[5] = {targets_[0].id, targets_[1].id, targets_[2].id, targets_[3].id, depth_.id};
    if (targetsDirty_ || std::memcmp(wanted, attached_, sizeof wanted) != 0) {
        for (int i = 0; i < 4; ++i)
            if (targetsDirty_ || wanted[i] != attached_[i])
                AttachSurface(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), surfaces_.Get(wanted[i]));
        if (targetsDirty_ || wanted[4] != attached_[4]) {
            GlSurface* d = surfaces_.Get(wanted[4]);
            // Detaches depth and stencil together first. Going from a depth-stencil surface to a
            // depth-only one would otherwise leave the old stencil attached.
            AttachSurface(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr);
            if (d)
                AttachSurface(GL_DRAW_FRAMEBUFFER,
                              d->format->kind == GlFormatKind::DepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                           : GL_DEPTH_ATTACHMENT,
                              d);
        }
        std::memcpy(attached_, wanted, sizeof wanted);
        targetsDirty_ = false;
        // No mask of four bits equals ~0u, so the draw buffers and the completeness check below
        // run again for the new attachments.
        drawBuffersSet_ = ~0u;
    }
    // The fixed-function stages write target 0 only; the other targets keep their pixels.
    GLenum buffers[4];
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        // With targets 0 and 2 bound the mask is 5 when all draw buffers are wanted, and 1
        // otherwise.
        bool on = wanted[i] && (i == 0 || allDrawBuffers);
        buffers[i] = on ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
        if (on) mask |= 1u << i;
    }
    // The completeness check runs only when the mask or the attachments changed, which spares
    // unchanged draws the query.
    if (mask != drawBuffersSet_) {
        drawBuffersSet_ = mask;
        glDrawBuffers(4, buffers);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            drawBuffersSet_ = ~0u;  // check again next time
            return Fail(false, "the bound targets cannot be drawn together");
        }
    }
    return true;
}

bool COpenGLDevice::BindForRead(const GlSurface& surface, const GpuRect& rect, GpuRect* readRect) {
    if (InWindow(surface)) {
        // The window is read directly, with the rectangle's rows turned to GL's bottom-up count.
        BindReadFramebuffer(0);
        *readRect = WindowRows(rect);
        return true;
    }
    BindReadFramebuffer(readFramebuffer_);
    AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, &surface);
    *readRect = rect;
    if (surface.desc.multisample <= 1) return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // Multisampled pixels resolve into a plain renderbuffer of the same format first.
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The resolve buffer is kept between calls and remade when the size or format differs, so
    // repeated reads of the same area reuse it.
    if (w != resolveWidth_ || h != resolveHeight_ || surface.format->internalFormat != resolveFormat_) {
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRenderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, surface.format->internalFormat, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        resolveWidth_ = w;
        resolveHeight_ = h;
        resolveFormat_ = surface.format->internalFormat;
    }
    // The draw framebuffer is changed here, so a caller must bind its own destination after
    // BindForRead, never before.
    BindDrawFramebuffer(blitFramebuffer_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRenderbuffer_);
    SetScissor(false, 0, 0, 0, 0);
    // A resolve cannot scale, so the area is copied at its own size: {10, 20, 110, 70} becomes {0,
    // 0, 100, 50}.
    glBlitFramebuffer(rect.left, rect.top, rect.right, rect.bottom, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Reads must now come from the resolved copy, so it takes the place of the multisampled
    // surface in the read framebuffer.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRenderbuffer_);
    *readRect = {0, 0, w, h};
    return glGetError() == GL_NO_ERROR;
}

bool COpenGLDevice::StretchRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface dest, const GpuRect* destRect,
                                uint32_t filter) {
    GlSurface* s = surfaces_.Get(source.id);
    GlSurface* d = surfaces_.Get(dest.id);
    if (!s || !d || s->desc.isDepth || d->desc.isDepth) return Fail(false, "copies need two colour surfaces");
    // A multisampled source is fine, since BindForRead resolves it first.
    if (d->desc.multisample > 1) return Fail(false, "cannot copy into a multisampled surface");
    // A null rectangle means the whole surface. Defaults go through the same bounds check as given
    // ones.
    GpuRect sr = sourceRect ? *sourceRect : GpuRect{0, 0, s->desc.width, s->desc.height};
    GpuRect dr = destRect ? *destRect : GpuRect{0, 0, d->desc.width, d->desc.height};
    if (!RectInside(sr, s->desc) || !RectInside(dr, d->desc)) return Fail(false, "copy rectangle outside its surface");
    (void)glGetError();
    GpuRect readRect;
    // Comes before the destination is bound, because resolving uses blitFramebuffer_ for drawing
    // as well.
    if (!BindForRead(*s, sr, &readRect)) return Fail(false, "cannot read the source surface");
    if (InWindow(*d)) {
        BindDrawFramebuffer(0);
        // If one side alone is the window, just that rectangle has reversed rows, and the blit
        // turns the picture over as needed.
        dr = WindowRows(dr);
    } else {
        BindDrawFramebuffer(blitFramebuffer_);
        AttachSurface(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, d);
        targetDrawn_ = true;
    }
    // Copied pixels can bring any alpha with them, so a destination texture loses its opaque mark.
    ForgetOpaque(*d);
    SetScissor(false, 0, 0, 0, 0);  // blits obey the scissor, copies do not
    GLenum glFilter = filter >= kGpuTexFilterLinear ? GL_LINEAR : GL_NEAREST;
    glBlitFramebuffer(readRect.left, readRect.top, readRect.right, readRect.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, glFilter);
    return glGetError() == GL_NO_ERROR || Fail(false, "copy failed");
}

bool COpenGLDevice::ReadSurface(GpuSurface surface, int x, int y, int width, int height, void* out, int pitch) {
    GlSurface* s = surfaces_.Get(surface.id);
    if (!s || s->desc.isDepth) return Fail(false, "read-back needs a colour surface");
    GpuRect rect{x, y, x + width, y + height};
    // Output is four bytes per pixel whatever the surface format, hence the least pitch of width *
    // 4.
    if (!out || width <= 0 || height <= 0 || !RectInside(rect, s->desc) || pitch < width * 4)
        return Fail(false, "read rectangle outside the surface");
    (void)glGetError();
    GpuRect readRect;
    if (!BindForRead(*s, rect, &readRect)) return Fail(false, "cannot read the surface");
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // Rows stored top first are already in the caller's order; the window's come bottom first.
    const bool bottomFirst = readRect.top > readRect.bottom;
    std::vector<uint8_t> packed;
    // GL counts the row length in pixels, so a pitch can be used directly when it is a multiple of
    // 4: a pitch of 1032 is 258 pixels. Otherwise rows go through a tight buffer.
    bool direct = pitch % 4 == 0 && !bottomFirst;
    if (!direct) packed.resize(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, direct ? pitch / 4 : 0);
    // The software rasteriser's workers can still be writing a target drawn through another
    // framebuffer; without waiting for them two reads of an unchanged surface differed.
    glFinish();
    // glReadPixels wants the lower edge, and in a window rectangle that is bottom: for rows 590 to
    // 490 it starts at 490.
    glReadPixels(readRect.left, std::min(readRect.top, readRect.bottom), width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                 direct ? out : packed.data());
    // Put back to 0 so that later reads by other code get tightly packed rows.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (!direct)
        for (int row = 0; row < height; ++row)
            std::memcpy(bytes + size_t(row) * pitch, packed.data() + size_t(bottomFirst ? height - 1 - row : row) * width * 4,
                        size_t(width) * 4);
    // Channels the format lacks read as 1, as they do when sampled.
    GlFormatKind kind = s->format->kind;
    if (kind == GlFormatKind::SingleChannel || kind == GlFormatKind::NoAlpha) {
        for (int row = 0; row < height; ++row) {
            uint8_t* p = bytes + size_t(row) * pitch;
            for (int col = 0; col < width; ++col, p += 4) {
                // Bytes are in blue, green, red, alpha order, so a single-channel format keeps its
                // value in red and gets 255 in the other three.
                if (kind == GlFormatKind::SingleChannel) p[0] = p[1] = 255;
                p[3] = 255;
            }
        }
    }
    return glGetError() == GL_NO_ERROR || Fail(false, "read-back failed");
}

bool COpenGLDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if (!(flags & (kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil))) return Fail(false, "nothing to clear");
    // Asks for every draw buffer, so a colour clear reaches each bound target, unlike
    // fixed-function draws.
    if (!ApplyTargets(true)) return false;
    ApplyViewport();
    GlSurface* d = surfaces_.Get(depth_.id);
    GLbitfield depthBits = 0;
    // A depth or stencil flag without a matching surface is dropped quietly; the call still
    // succeeds.
    if ((flags & kGpuClearZBuffer) && d) depthBits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & kGpuClearStencil) && d && d->format->kind == GlFormatKind::DepthStencil) depthBits |= GL_STENCIL_BUFFER_BIT;
    // Depth and stencil wait for a draw that reads them: 2D frames clear them every frame and never do.
    if (depthBits) {
        GlPendingClear& pending = d->pendingClear;
        const GpuViewport& v = pending.viewport;
        // An older waiting clear can be replaced if the new one has the same viewport and renews
        // all its bits. With depth and stencil waiting and only depth cleared now, stencil
        // remains, so the old clear is carried out first.
        const bool covered = v.x == viewport_.x && v.y == viewport_.y && v.width == viewport_.width &&
                             v.height == viewport_.height && (pending.bits & ~depthBits) == 0;
        if (pending.bits && !covered) FinishPendingClear();
        // Depth is limited to 0..1 and stencil to its low 8 bits, and the viewport is saved
        // because it may change before the clear happens.
        pending = {depthBits, std::clamp(z, 0.0f, 1.0f), GLint(stencil & 0xFF), viewport_};
    }
    // Colour is cleared at once; z and stencil are not used, as their bits are not set.
    if (flags & kGpuClearTarget) ClearBits(GL_COLOR_BUFFER_BIT, argb, z, 0, viewport_);
    return true;
}

// Works on the current depth surface through the bound draw framebuffer, so the targets must have
// been applied before it is called.
void COpenGLDevice::FinishPendingClear() {
    GlSurface* d = surfaces_.Get(depth_.id);
    if (!d || !d->pendingClear.bits) return;
    // The values are copied and the bits zeroed before clearing, so the same clear is not carried
    // out twice.
    const GlPendingClear pending = d->pendingClear;
    d->pendingClear.bits = 0;
    ClearBits(pending.bits, 0, pending.z, pending.stencil, pending.viewport);
}

void COpenGLDevice::ClearBits(GLbitfield bits, uint32_t argb, float z, GLint stencil, const GpuViewport& viewport) {
    // Direct3D clears the viewport whatever the masks and scissor; GL obeys both, so both are set here
    // and the render states put them back before the next draw.
    SetScissor(true, viewport.x, viewport.y, viewport.width, viewport.height);
    if (bits & GL_COLOR_BUFFER_BIT) {
        SetColourMask(0xF);
        // 0xFF804020 unpacks to red 128, green 64, blue 32 and alpha 255, each divided by 255.
        glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                     (argb >> 24) / 255.0f);
    }
    if (bits & GL_DEPTH_BUFFER_BIT) {
        SetDepthMask(true);
        glClearDepth(z);
    }
    if (bits & GL_STENCIL_BUFFER_BIT) {
        SetStencilWriteMask(0xFFFFFFFFu);
        glClearStencil(stencil);
    }
    glClear(bits);
    // Records which side was written, the window or an offscreen target; flags set earlier are
    // kept.
    windowTouched_ = windowTouched_ || drawingToWindow_;
    targetDrawn_ = targetDrawn_ || !drawingToWindow_;
    renderStatesDirty_ = true;
}
