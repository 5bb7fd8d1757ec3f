// host/gpu/opengl_device.cpp: the OpenGL back end's start, presentation, render states, transforms
// and lights; the shadow of GL state that lets unchanged state cost no call.
#include "host/gpu/opengl_device.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#define EGL_NO_X11
#include <epoxy/egl.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/window/window.h"
#include "host/window/window_sdl.h"

namespace {
// Direct3D blend factors 1..17; 12 and 13 (both-alpha) are rewritten to a factor pair before this.
constexpr GLenum kBlendFactors[18] = {
    GL_ZERO,  // 0: not a factor
    GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,  // both-alpha pairs, see ApplyRenderStates
    GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR,
    GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,  // second source colour: the stages write one colour
};
constexpr GLenum kBlendOps[6] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum kStencilOps[9] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum kPolygonModes[4] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};

GLenum BlendFactor(uint32_t v) { return v < 18 ? kBlendFactors[v] : GL_ONE; }
// Direct3D comparisons 1..8 are GL's in the same order.
GLenum CompareFunc(uint32_t v) { return (v >= 1 && v <= 8) ? GLenum(GL_NEVER + v - 1) : GL_ALWAYS; }
GLenum StencilOp(uint32_t v) { return v < 9 ? kStencilOps[v] : GL_KEEP; }

// A power of two, so the scale and its undoing are exact.
constexpr int kGuardBand = 4;
// Sub-pixel precision of the rasteriser's vertex positions.
constexpr float kSubPixelSteps = 256.0f;

void SetCapability(GLenum cap, bool on, bool* shadow) {
    if (*shadow == on) return;
    *shadow = on;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Keeps every module loaded with the GL driver mapped for the rest of the process: a device made
// after another then does not load the driver again, and the leak checker can still name the
// driver's own allocations at exit. The dispatch and window-system libraries count too: one that
// is unloaded leaves its thread-local block behind, and the leak checker crashes reading it.
void PinDriverModules() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && *name) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Whether the current window surface keeps its pixels across a swap: a pbuffer, whose swap does
// nothing (only a pbuffer answers the largest-pbuffer query), or a surface that preserves them.
// Asked only of a context made through EGL, which the window layer has then loaded; a GLX swap
// promises nothing.
bool SwapKeepsPixels() {
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!egl) return false;
    dlclose(egl);
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = display == EGL_NO_DISPLAY ? EGL_NO_SURFACE : eglGetCurrentSurface(EGL_DRAW);
    if (surface == EGL_NO_SURFACE) return false;
    EGLint largest = -1, behaviour = 0;
    if (eglQuerySurface(display, surface, EGL_LARGEST_PBUFFER, &largest) && largest != -1) return true;
    return eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED;
}

// Whether the bound window framebuffer holds what the back buffer and its depth-stencil hold:
// 8-bit colour and alpha, 24-bit depth, 8-bit stencil, one sample.
bool WindowFitsBackBuffer() {
    struct Want {
        GLenum attachment, parameter;
        GLint bits;
    };
    constexpr Want kWants[] = {
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, 8},   {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, 8},
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, 8},  {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, 8},
        {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, 24},    {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, 8},
    };
    for (const Want& w : kWants) {
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, w.attachment, w.parameter, &bits);
        if (bits != w.bits) return false;
    }
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    bool fits = samples == 0;
    while (glGetError() != GL_NO_ERROR) fits = false;
    return fits;
}

void SetIdentity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// States the fixed-function programs read; the rest map to GL state.
bool IsGlState(uint32_t s) {
    switch (GpuRenderState(s)) {
        case GpuRenderState::ZEnable: case GpuRenderState::FillMode: case GpuRenderState::ZWriteEnable:
        case GpuRenderState::SrcBlend: case GpuRenderState::DestBlend: case GpuRenderState::CullMode:
        case GpuRenderState::ZFunc: case GpuRenderState::AlphaBlendEnable: case GpuRenderState::StencilEnable:
        case GpuRenderState::StencilFail: case GpuRenderState::StencilZFail: case GpuRenderState::StencilPass:
        case GpuRenderState::StencilFunc: case GpuRenderState::StencilRef: case GpuRenderState::StencilMask:
        case GpuRenderState::StencilWriteMask: case GpuRenderState::ColorWriteEnable: case GpuRenderState::BlendOp:
        case GpuRenderState::BlendFactor: return true;
        default: return false;
    }
}
}  // namespace

COpenGLDevice::~COpenGLDevice() {
    if (context_) {
        SDL_GL_MakeCurrent(sdlWindow_, context_);
        textures_.ForEach([](uint32_t, GlTexture& t) { glDeleteTextures(1, &t.name); });
        surfaces_.ForEach([](uint32_t, GlSurface& s) {
            if (s.renderbuffer) glDeleteRenderbuffers(1, &s.renderbuffer);
        });
        buffers_.ForEach([](uint32_t, GlVertexBuffer& b) { glDeleteBuffers(1, &b.name); });
        programs_.ForEach([](uint32_t, GlProgram& p) { glDeleteProgram(p.name); });
        for (GlFixedProgram& p : fixed_) glDeleteProgram(p.name);
        glDeleteSamplers(kGpuSamplerStages, samplers_);
        GLuint framebuffers[3] = {drawFramebuffer_, readFramebuffer_, blitFramebuffer_};
        glDeleteFramebuffers(3, framebuffers);
        glDeleteRenderbuffers(1, &resolveRenderbuffer_);
        glDeleteBuffers(1, &streamBuffer_);
        glDeleteBuffers(1, &quadIndexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        SDL_GL_MakeCurrent(sdlWindow_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (ownsWindow_) HostWindow_Destroy(window_);
}

bool COpenGLDevice::Start(const GpuDeviceParams& params, std::string* whyNot) {
    present_ = params.present;
    if (present_.width <= 0 || present_.height <= 0) {
        *whyNot = "bad back-buffer size";
        return false;
    }
    window_ = params.window;
    if (!window_) {
        window_ = HostWindow_Create("", present_.width, present_.height, false, whyNot);
        if (!window_) return false;
        ownsWindow_ = true;
    }
    sdlWindow_ = HostWindow_GetSdlWindow(window_);
    composited_ = OpenGl_WindowMayBeComposited(SDL_GetCurrentVideoDriver());
    context_ = SDL_GL_CreateContext(sdlWindow_);
    if (!context_) {
        *whyNot = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    PinDriverModules();
    if (epoxy_gl_version() < 33) {
        *whyNot = "OpenGL 3.3 is not available";
        return false;
    }
    SDL_GL_SetSwapInterval(present_.vsync ? 1 : 0);
    swapKeepsPixels_ = SwapKeepsPixels();

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    caps_.maxTextureWidth = caps_.maxTextureHeight = value;
    GLint drawBuffers = 0, attachments = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    caps_.numSimultaneousRTs = std::min({int(drawBuffers), int(attachments), 4});
    caps_.compressedTextures = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    GLint viewportDims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportDims);
    maxViewport_[0] = viewportDims[0];
    maxViewport_[1] = viewportDims[1];
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    caps_.multisampleLevels = 0;
    for (int samples = 2; samples <= 16; samples *= 2)
        if (samples <= value) caps_.multisampleLevels |= 1u << samples;

    for (uint32_t s = 0; s < kGpuRenderStateCount; ++s) renderStates_[s] = Gpu_DefaultRenderState(s);
    for (int stage = 0; stage < kGpuSamplerStages; ++stage) {
        for (uint32_t s = 0; s < kGpuSamplerStateCount; ++s) samplerStates_[stage][s] = Gpu_DefaultSamplerState(s);
        for (uint32_t s = 0; s < kGpuTextureStageStateCount; ++s)
            stageStates_[stage][s] = Gpu_DefaultTextureStageState(stage, s);
    }
    for (float* m : {world_, view_, projection_}) SetIdentity(m);

    // The state GL starts with, as the shadow expects it.
    glFrontFace(GL_CW);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex's colour
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDepthFunc(GL_LESS);
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &streamBuffer_);
    MakeQuadIndices();
    glGenSamplers(kGpuSamplerStages, samplers_);
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    glGenFramebuffers(1, &blitFramebuffer_);
    glGenRenderbuffers(1, &resolveRenderbuffer_);
    for (int stage = 0; stage < kGpuSamplerStages; ++stage) glBindSampler(GLuint(stage), samplers_[stage]);
    for (int stage = 0; stage < kGpuSamplerStages; ++stage) gl_.samplers[stage] = samplers_[stage];

    if (!MakeBackBuffer()) {
        *whyNot = "cannot make the back buffer: " + lastError_;
        return false;
    }
    windowFits_ = WindowFitsBackBuffer();
    ChooseBackBufferHome();
    targets_[0] = backBuffer_;
    depth_ = autoDepth_;
    viewport_ = {0, 0, present_.width, present_.height, 0.0f, 1.0f};
    if (glGetError() != GL_NO_ERROR) {
        *whyNot = "OpenGL reported an error while starting";
        return false;
    }
    return true;
}

bool COpenGLDevice::GetAdapterInfo(GpuAdapterInfo* out) {
    *out = GpuAdapterInfo{};
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::snprintf(out->description, sizeof out->description, "%s", renderer ? renderer : "");
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(sdlWindow_);
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        out->desktopWidth = mode.w;
        out->desktopHeight = mode.h;
        out->refreshRate = mode.refresh_rate;
        out->bitsPerPixel = int(SDL_BITSPERPIXEL(mode.format));
        if (out->bitsPerPixel == 24) out->bitsPerPixel = 32;  // 8-bit channels padded to 32 bits
    }
    return true;
}

bool COpenGLDevice::CheckMultisample(int samples) {
    return samples == 0 || (samples > 1 && samples <= 16 && (caps_.multisampleLevels & (1u << samples)));
}

uint32_t COpenGLDevice::Reset(const GpuPresentParams& params) {
    if (params.width <= 0 || params.height <= 0) return Fail(kGpuErrInvalidCall, "bad back-buffer size");
    if (!CheckMultisample(params.multisample)) return Fail(kGpuErrInvalidCall, "unsupported sample count");
    GpuPresentParams old = present_;
    present_ = params;
    if (!MakeBackBuffer()) {
        present_ = old;
        MakeBackBuffer();
        return Fail(kGpuErrOutOfVideoMemory, "cannot make the back buffer", kGpuErrOutOfVideoMemory);
    }
    SDL_GL_SetSwapInterval(present_.vsync ? 1 : 0);
    ChooseBackBufferHome();
    targets_[0] = backBuffer_;
    for (int i = 1; i < 4; ++i) targets_[i] = {};
    depth_ = autoDepth_;
    targetsDirty_ = true;
    viewport_ = {0, 0, present_.width, present_.height, 0.0f, 1.0f};
    return kGpuOk;
}

bool COpenGLDevice::BeginScene() {
    if (inScene_) return Fail(false, "already inside a scene");
    inScene_ = true;
    return true;
}

bool COpenGLDevice::EndScene() {
    if (!inScene_) return Fail(false, "not inside a scene");
    inScene_ = false;
    return true;
}

bool OpenGl_WindowMayBeComposited(const char* videoDriver) {
    // Drivers whose windows reach no desktop; any other may be shown by a compositor.
    constexpr const char* kUncomposited[] = {"offscreen", "dummy", "evdev", "KMSDRM"};
    if (!videoDriver) return true;
    for (const char* name : kUncomposited) {
        if (std::strcmp(videoDriver, name) == 0) return false;
    }
    return true;
}

void COpenGLDevice::MakeWindowOpaque() {
    BindDrawFramebuffer(0);
    SetScissor(false, 0, 0, 0, 0);
    SetColourMask(8);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool COpenGLDevice::Present() {
    (void)glGetError();
    if (!backInWindow_) {
        GlSurface* back = surfaces_.Get(backBuffer_.id);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(sdlWindow_, &width, &height);
        GpuRect readRect;
        if (!back || !BindForRead(*back, {0, 0, back->desc.width, back->desc.height}, &readRect)) return false;
        BindDrawFramebuffer(0);
        SetScissor(false, 0, 0, 0, 0);
        // Rows are stored top first and the window's are bottom first: the image flips here.
        GLenum filter = (width == back->desc.width && height == back->desc.height) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(readRect.left, readRect.top, readRect.right, readRect.bottom, 0, height, width, 0,
                          GL_COLOR_BUFFER_BIT, filter);
    }
    if (composited_) MakeWindowOpaque();
    // A swap of a window no display shows may rasterise nothing; a frame that drew into the
    // window is finished here as a shown window's swap finishes it, so the software rasteriser's
    // queued draws cannot pile up from frame to frame when no other target's draw flushes them.
    // A frame of clears alone queues nothing.
    if (windowDrawn_) glFlush();
    SDL_GL_SwapWindow(sdlWindow_);
    windowTouched_ = windowDrawn_ = targetDrawn_ = false;
    bool ok = glGetError() == GL_NO_ERROR;
    ChooseBackBufferHome();  // the window may have been resized
    return ok || Fail(false, "present failed");
}

// ---- Shadowed binds ----------------------------------------------------------------------------

void COpenGLDevice::UseProgram(GLuint name) {
    if (gl_.program == name) return;
    gl_.program = name;
    glUseProgram(name);
}

void COpenGLDevice::BindArrayBuffer(GLuint name) {
    if (gl_.arrayBuffer == name) return;
    gl_.arrayBuffer = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
}

void COpenGLDevice::BindDrawFramebuffer(GLuint name) {
    if (gl_.drawFramebuffer == name) return;
    gl_.drawFramebuffer = name;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
}

void COpenGLDevice::BindReadFramebuffer(GLuint name) {
    if (gl_.readFramebuffer == name) return;
    gl_.readFramebuffer = name;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
}

void COpenGLDevice::SetScissor(bool on, int x, int y, int width, int height) {
    SetCapability(GL_SCISSOR_TEST, on, &gl_.scissor);
    if (!on) return;
    if (drawingToWindow_) y = present_.height - y - height;
    GLint rect[4] = {x, y, width, height};
    if (std::memcmp(rect, gl_.scissorRect, sizeof rect) == 0) return;
    std::memcpy(gl_.scissorRect, rect, sizeof rect);
    glScissor(x, y, width, height);
}

void COpenGLDevice::ApplyViewport() {
    // The guard band needs an even size (so the larger viewport starts on a whole pixel) and room
    // within GL's largest viewport; an axis without either keeps its own size.
    const GpuViewport& d = viewport_;
    int factor[2];
    const int size[2] = {d.width, d.height};
    for (int axis = 0; axis < 2; ++axis)
        factor[axis] = size[axis] % 2 == 0 && int64_t(size[axis]) * kGuardBand <= maxViewport_[axis] ? kGuardBand : 1;
    GpuViewport v = d;
    v.x -= (factor[0] - 1) * d.width / 2;
    v.y -= (factor[1] - 1) * d.height / 2;
    v.width *= factor[0];
    v.height *= factor[1];
    float scale[3] = {1.0f / float(factor[0]), 1.0f / float(factor[1]), 0.0f};
    if (drawingToWindow_) v.y = present_.height - v.y - v.height;
    if (drawingToWindow_ && !windowAsTarget_) {
        // The window's rows run bottom first: y is not flipped there, so the negation is undone.
        scale[1] = -scale[1];
        // The rasteriser breaks ties on pixel edges and centres by GL's up; one sub-pixel step
        // upwards breaks them as they break in the flipped targets, so both give the same pixels.
        scale[2] = 2.0f / (kSubPixelSteps * float(v.height));
    }
    if (std::memcmp(scale, clipScale_, sizeof scale) != 0) {
        std::memcpy(clipScale_, scale, sizeof scale);
        ++fixedGeneration_;
    }
    GpuViewport& s = gl_.viewport;
    if (v.x != s.x || v.y != s.y || v.width != s.width || v.height != s.height)
        glViewport(v.x, v.y, v.width, v.height);
    if (v.minZ != s.minZ || v.maxZ != s.maxZ) glDepthRange(v.minZ, v.maxZ);
    s = v;
}

void COpenGLDevice::SetColourMask(uint32_t mask) {
    if (gl_.colourMask == mask) return;
    gl_.colourMask = mask;
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

void COpenGLDevice::SetDepthMask(bool on) {
    if (gl_.depthMask == on) return;
    gl_.depthMask = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void COpenGLDevice::SetFrontFace(GLenum face) {
    if (gl_.frontFace == face) return;
    gl_.frontFace = face;
    glFrontFace(face);
}

void COpenGLDevice::SetClipOrigin(GLenum origin) {
    if (gl_.clipOrigin == origin) return;
    gl_.clipOrigin = origin;
    glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
}

void COpenGLDevice::SetStencilWriteMask(GLuint mask) {
    if (gl_.stencilWriteMask == mask) return;
    gl_.stencilWriteMask = mask;
    glStencilMask(mask);
}

// ---- Render states -----------------------------------------------------------------------------

void COpenGLDevice::SetRenderState(GpuRenderState state, uint32_t value) {
    uint32_t s = uint32_t(state);
    if (s >= kGpuRenderStateCount || renderStates_[s] == value) return;
    renderStates_[s] = value;
    if (IsGlState(s)) renderStatesDirty_ = true;
    else ++fixedGeneration_;
}

uint32_t COpenGLDevice::GetRenderState(GpuRenderState state) {
    return uint32_t(state) < kGpuRenderStateCount ? renderStates_[uint32_t(state)] : 0;
}

void COpenGLDevice::SetBlend(bool on) { SetCapability(GL_BLEND, on, &gl_.blend); }

void COpenGLDevice::ApplyRenderStates() {
    if (!renderStatesDirty_) return;
    renderStatesDirty_ = false;
    auto rs = [this](GpuRenderState s) { return renderStates_[uint32_t(s)]; };

    uint32_t src = rs(GpuRenderState::SrcBlend), dst = rs(GpuRenderState::DestBlend);
    GLenum glSrc = BlendFactor(src), glDst = BlendFactor(dst);
    if (src == 12) glDst = GL_ONE_MINUS_SRC_ALPHA;  // both source alpha: the destination factor follows
    if (src == 13) glSrc = GL_ONE_MINUS_SRC_ALPHA, glDst = GL_SRC_ALPHA;
    if (glSrc != gl_.blendSrc || glDst != gl_.blendDst) {
        gl_.blendSrc = glSrc;
        gl_.blendDst = glDst;
        glBlendFunc(glSrc, glDst);
    }
    uint32_t op = rs(GpuRenderState::BlendOp);
    GLenum equation = op < 6 ? kBlendOps[op] : GL_FUNC_ADD;
    if (equation != gl_.blendEquation) {
        gl_.blendEquation = equation;
        glBlendEquation(equation);
    }
    uint32_t factor = rs(GpuRenderState::BlendFactor);
    if (factor != gl_.blendColour) {
        gl_.blendColour = factor;
        glBlendColor(((factor >> 16) & 255) / 255.0f, ((factor >> 8) & 255) / 255.0f, (factor & 255) / 255.0f,
                     (factor >> 24) / 255.0f);
    }

    // Without a depth test GL writes no depth either, as Direct3D does with z disabled.
    SetCapability(GL_DEPTH_TEST, rs(GpuRenderState::ZEnable) != 0, &gl_.depthTest);
    SetDepthMask(rs(GpuRenderState::ZWriteEnable) != 0);
    GLenum depthFunc = CompareFunc(rs(GpuRenderState::ZFunc));
    if (depthFunc != gl_.depthFunc) {
        gl_.depthFunc = depthFunc;
        glDepthFunc(depthFunc);
    }

    uint32_t cull = rs(GpuRenderState::CullMode);
    SetCapability(GL_CULL_FACE, cull == 2 || cull == 3, &gl_.cull);
    GLenum face = cull == 3 ? GL_FRONT : GL_BACK;
    if ((cull == 2 || cull == 3) && face != gl_.cullFace) {
        gl_.cullFace = face;
        glCullFace(face);
    }

    SetCapability(GL_STENCIL_TEST, rs(GpuRenderState::StencilEnable) != 0, &gl_.stencil);
    GLenum stencilFunc = CompareFunc(rs(GpuRenderState::StencilFunc));
    GLint stencilRef = GLint(rs(GpuRenderState::StencilRef));
    GLuint stencilMask = rs(GpuRenderState::StencilMask);
    if (stencilFunc != gl_.stencilFunc || stencilRef != gl_.stencilRef || stencilMask != gl_.stencilMask) {
        gl_.stencilFunc = stencilFunc;
        gl_.stencilRef = stencilRef;
        gl_.stencilMask = stencilMask;
        glStencilFunc(stencilFunc, stencilRef, stencilMask);
    }
    GLenum fail = StencilOp(rs(GpuRenderState::StencilFail)), zFail = StencilOp(rs(GpuRenderState::StencilZFail)),
           pass = StencilOp(rs(GpuRenderState::StencilPass));
    if (fail != gl_.stencilFail || zFail != gl_.stencilZFail || pass != gl_.stencilPass) {
        gl_.stencilFail = fail;
        gl_.stencilZFail = zFail;
        gl_.stencilPass = pass;
        glStencilOp(fail, zFail, pass);
    }
    SetStencilWriteMask(rs(GpuRenderState::StencilWriteMask));
    SetColourMask(rs(GpuRenderState::ColorWriteEnable) & 0xF);

    uint32_t fill = rs(GpuRenderState::FillMode);
    GLenum polygonMode = fill < 4 ? kPolygonModes[fill] : GL_FILL;
    if (polygonMode != gl_.polygonMode) {
        gl_.polygonMode = polygonMode;
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    }
}

// ---- Transforms, lights, material --------------------------------------------------------------

void COpenGLDevice::SetTransform(GpuTransform which, const float matrix[16]) {
    float* m = which == GpuTransform::World ? world_ : which == GpuTransform::View ? view_
             : which == GpuTransform::Projection ? projection_ : nullptr;
    if (!m) return;
    std::memcpy(m, matrix, 64);
    ++fixedGeneration_;
}

void COpenGLDevice::GetTransform(GpuTransform which, float matrix[16]) {
    const float* m = which == GpuTransform::World ? world_ : which == GpuTransform::View ? view_
                   : which == GpuTransform::Projection ? projection_ : nullptr;
    if (m) std::memcpy(matrix, m, 64);
    else SetIdentity(matrix);
}

// A pass start reads every state; copied from the tables in place of some 440 getter calls.
void COpenGLDevice::GetStates(GpuStateBlock* out) {
    std::memcpy(out->targets, targets_, sizeof targets_);
    out->depth = depth_;
    out->viewport = viewport_;
    std::memcpy(out->render, renderStates_, sizeof renderStates_);
    std::memcpy(out->sampler, samplerStates_, sizeof samplerStates_);
    std::memcpy(out->stage, stageStates_, sizeof stageStates_);
    std::memcpy(out->textures, stageTextures_, sizeof stageTextures_);
    std::memcpy(out->transforms[0], view_, 64);
    std::memcpy(out->transforms[1], projection_, 64);
    std::memcpy(out->transforms[2], world_, 64);
    out->program = program_;
}

bool COpenGLDevice::SetLight(int index, const GpuLight& light) {
    if (index < 0 || index >= kGpuMaxLights) return Fail(false, "light index out of range");
    if (light.type < 1 || light.type > 3) return Fail(false, "bad light type");
    lights_[index] = light;
    ++fixedGeneration_;
    return true;
}

bool COpenGLDevice::LightEnable(int index, bool enable) {
    if (index < 0 || index >= kGpuMaxLights) return Fail(false, "light index out of range");
    lightEnabled_[index] = enable;
    ++fixedGeneration_;
    return true;
}

void COpenGLDevice::SetMaterial(const GpuMaterial& material) {
    material_ = material;
    ++fixedGeneration_;
}

CGpuDevice* GpuDevice_CreateOpenGL(const GpuDeviceParams& params, std::string* whyNot) {
    auto* device = new COpenGLDevice();
    std::string reason;
    if (!device->Start(params, &reason)) {
        delete device;
        if (whyNot) *whyNot = reason;
        return nullptr;
    }
    return device;
}
