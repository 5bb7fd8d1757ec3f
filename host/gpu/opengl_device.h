// host/gpu/opengl_device.h: the OpenGL 3.3 core back end's class and records, shared by its files
// (device and states, textures, targets, programs, draws). Only host/gpu includes it.
//
// Conventions, fixed once for every file of the back end:
// - Render targets are framebuffer objects. The back buffer and its depth-stencil are the window's
//   own framebuffer, so presenting only swaps; they move to framebuffer objects of their own (and
//   presenting copies them out) while their size or samples differ from the window's, and for the
//   rest of a frame that binds them with surfaces the window cannot be drawn with.
// - Images in framebuffer objects are stored top row first: vertex stages negate clip y, so viewports,
//   scissors, texture coordinates and read-back rows map directly. The flip mirrors winding, so
//   Direct3D's clockwise front faces are GL_CW fronts there. The window's rows run bottom first, so
//   drawing to it leaves y as it is (GL_CCW fronts) and mirrors viewport, scissor, copy and read rows;
//   a sub-pixel nudge keeps ties on the same pixels, but interpolated colours and filtered samples
//   come out a rounding step apart. While the back buffer stands in for a target (and GL has clip
//   control), vertex stages negate y there too and the clip origin is turned upper left instead,
//   which gives every pixel a framebuffer object's arithmetic, edge rule and samples.
// - Direct3D clip z runs 0..w and GL's -w..w: vertex stages write z' = 2z - w.
// - Matrices arrive row-major for row vectors and go to GLSL as they are, where they read as the
//   transpose, so `M * v` in GLSL is v × M.
// - Guard band: GL's viewport is four times the device's, around the same centre, and vertex stages
//   scale clip x and y by a quarter, so pixels land where they would; the scissor keeps drawing inside
//   the device's viewport. A triangle reaching past the viewport then lies inside the clip volume,
//   and a software rasteriser need not clip it on the drawing thread, where clipping cost more than
//   the rest of a sprite's submission.
#pragma once

#include <epoxy/gl.h>

#include <deque>
#include <string>
#include <vector>

#include "host/gpu/gpu_device.h"
#include "host/gpu/gpu_handle_table.h"

struct SDL_Window;
typedef void* SDL_GLContext;

enum class GlFormatKind : uint8_t { Colour, NoAlpha, SingleChannel, Depth, DepthStencil };
struct GlFormatInfo {
    GpuFormat format;
    GLenum internalFormat, pixelFormat, pixelType;
    int bytesPerPixel;
    GlFormatKind kind;
};
// Null for a format this back end does not make.
const GlFormatInfo* GlFormat_Find(GpuFormat format);

struct GlTexture {
    GLuint name = 0;
    int width = 0, height = 0, levels = 1;
    const GlFormatInfo* format = nullptr;
    bool renderTarget = false;
    // Every texel reads alpha 1, as uploaded: blended with source alpha it covers what is under it.
    bool opaque = false;
    std::vector<uint32_t> surfaces;  // per level, 0 until asked for
};

// A depth-stencil clear not yet done: it waits for the first draw that tests depth or stencil.
struct GlPendingClear {
    GLbitfield bits = 0;  // 0: none waits
    float z = 1.0f;
    GLint stencil = 0;
    GpuViewport viewport;
};

// A colour or depth image: a texture level, or a renderbuffer of its own.
struct GlSurface {
    GpuSurfaceDesc desc;
    const GlFormatInfo* format = nullptr;
    GLuint texture = 0;  // texture level surfaces
    int level = 0;
    uint32_t ownerTexture = 0;
    GLuint renderbuffer = 0;  // standalone surfaces and the back buffer
    bool standalone = false;
    GlPendingClear pendingClear;  // depth-stencil surfaces only
};

struct GlVertexBuffer {
    GLuint name = 0;
    std::vector<uint8_t> shadow;  // what a lock hands out; GL takes written ranges when a draw reads them
    bool locked = false, lockDiscard = false;
    uint32_t lockOffset = 0, lockBytes = 0;
    // Written since GL last took them, as byte ranges [begin, end); with no slot left they are sent. A pass
    // the memo device leaves out draws nothing, so what it wrote is never sent.
    static constexpr int kMaxPending = 8;
    struct Range {
        uint32_t begin, end;
    } pending[kMaxPending] = {};
    int pendingCount = 0;
    bool orphanPending = false;  // a discarding lock waits to give GL a fresh store
};

struct GlLayout {
    std::vector<GpuVertexElement> elements;
};

// A program attribute and the declaration usage it reads.
struct GlAttribute {
    GLint location;
    uint8_t usage, usageIndex;
};

struct GlProgram {
    GLuint name = 0;
    std::vector<GpuUniformInfo> uniforms;
    std::vector<GLint> locations;
    std::vector<GLenum> types;
    std::vector<GlAttribute> attributes;
    GLint alphaTestLocation = -1;  // alpha test added to sources that write the colour we name
    int alphaTestSent[2] = {-1, -1};
    GLint clipScaleLocation = -1;  // clipScale_ of the device
    float clipScaleSent[3] = {1.0f, 1.0f, 0.0f};
};

// The states that change a fixed-function program's code, normalised so that equal behaviour
// shares a program: stage operations 0..7 (0 and 1 pass the diffuse colour on) and arguments
// texture (1) or diffuse (0), only when textured; alpha test 0 none or the comparison 1..7; fog
// source 0 none, 1 per pixel from depth, 2 per vertex, with its function 1 exp, 2 exp2, 3 linear.
struct GlFixedKey {
    uint8_t flat = 0, textured = 0, lighting = 0;
    uint8_t colourOp = 0, colourArg1 = 0, colourArg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t alphaFunc = 0, fogSource = 0, fogFunc = 0;
    bool operator==(const GlFixedKey&) const = default;
};

// Uniform locations of the fixed-function programs by name order; -1 where a program has none.
enum GlFixedUniform {
    kFxWorldViewProjection, kFxWorld, kFxView, kFxProjection, kFxNormalMatrix, kFxNormalize, kFxAmbient,
    kFxMatDiffuse, kFxMatAmbient, kFxMatEmissive, kFxFromVertex, kFxLightCount, kFxLightType,
    kFxLightDiffuse, kFxLightAmbient, kFxLightPosition, kFxLightDirection, kFxLightAttenuation,
    kFxFogUsesW, kFxRangeFog, kFxFogParams, kFxFogColour, kFxTexture, kFxAlphaRef,
    kFxUniformCount
};
struct GlFixedProgram {
    GlFixedKey key;
    GLuint name = 0;
    GLint locations[kFxUniformCount] = {};
    uint64_t uploadedGeneration = ~uint64_t(0);
    int uploadedHasColour = -1;
};

// What was last set on GL, so unchanged state costs no call.
struct GlShadow {
    GLuint program = 0, arrayBuffer = 0, drawFramebuffer = 0, readFramebuffer = 0;
    GLuint textures[kGpuSamplerStages] = {};
    GLuint samplers[kGpuSamplerStages] = {};
    int activeUnit = 0;
    bool blend = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO, blendEquation = GL_FUNC_ADD;
    uint32_t blendColour = 0xFFFFFFFFu;
    bool depthTest = false, depthMask = true;
    GLenum depthFunc = GL_LESS;
    bool cull = false;
    GLenum cullFace = GL_BACK;
    GLenum frontFace = GL_CW;
    GLenum clipOrigin = GL_LOWER_LEFT;
    bool stencil = false;
    GLenum stencilFunc = GL_ALWAYS, stencilFail = GL_KEEP, stencilZFail = GL_KEEP, stencilPass = GL_KEEP;
    GLint stencilRef = 0;
    GLuint stencilMask = 0xFFFFFFFFu, stencilWriteMask = 0xFFFFFFFFu;
    uint32_t colourMask = 0xF;
    GLenum polygonMode = GL_FILL;
    bool scissor = false;
    GpuViewport viewport{-1, -1, -1, -1, -1.0f, -1.0f};
    GLint scissorRect[4] = {-1, -1, -1, -1};
    uint32_t enabledAttributes = 0;
};

// False for SDL video drivers whose windows no desktop composites (the offscreen driver among them).
bool OpenGl_WindowMayBeComposited(const char* videoDriver);

class COpenGLDevice final : public CGpuDevice {
public:
    ~COpenGLDevice() override;
    // Creates the context, the back buffer and the fixed-function programs; false with the reason.
    bool Start(const GpuDeviceParams& params, std::string* whyNot);
    // A compositing desktop shows the window through wherever blending left alpha below one: before
    // the swap the window's alpha is set to one (its contents are undefined after a present anyway).
    void MakeWindowOpaque();

    const char* Name() const override { return "opengl"; }
    const char* LastError() const override { return lastError_.c_str(); }
    uint32_t LastResult() const override { return lastResult_; }

    GpuCaps GetCaps() override { return caps_; }
    bool GetAdapterInfo(GpuAdapterInfo* out) override;
    bool CheckMultisample(int samples) override;
    uint32_t TestCooperativeLevel() override { return kGpuOk; }
    uint32_t Reset(const GpuPresentParams& params) override;
    GpuPresentParams GetPresentParams() override { return present_; }
    bool BeginScene() override;
    bool EndScene() override;
    bool Present() override;
    void SetBackBufferAsTarget(bool on) override { windowAsTarget_ = on && clipControl_; }
    bool PresentKeepsPixels() override { return swapKeepsPixels_ && backInWindow_; }

    GpuTexture CreateTexture(int width, int height, int levels, bool renderTarget, GpuFormat format) override;
    void ReleaseTexture(GpuTexture texture) override;
    bool UpdateTexture(GpuTexture texture, int level, int x, int y, int width, int height, const void* pixels,
                       int pitch) override;
    GpuSurface GetTextureSurface(GpuTexture texture, int level) override;
    void SetTexture(int stage, GpuTexture texture) override;
    GpuTexture GetTexture(int stage) override;
    void SetSamplerState(int stage, GpuSamplerState state, uint32_t value) override;
    uint32_t GetSamplerState(int stage, GpuSamplerState state) override;
    void SetTextureStageState(int stage, GpuTextureStageState state, uint32_t value) override;
    uint32_t GetTextureStageState(int stage, GpuTextureStageState state) override;

    GpuSurface GetBackBuffer() override { return backBuffer_; }
    GpuSurface GetAutoDepthStencil() override { return autoDepth_; }
    GpuSurface CreateRenderTarget(int width, int height, GpuFormat format, int multisample) override;
    GpuSurface CreateDepthStencil(int width, int height, GpuFormat format, int multisample) override;
    void ReleaseSurface(GpuSurface surface) override;
    bool GetSurfaceDesc(GpuSurface surface, GpuSurfaceDesc* out) override;
    bool SetRenderTarget(int index, GpuSurface surface) override;
    GpuSurface GetRenderTarget(int index) override;
    bool SetDepthStencilSurface(GpuSurface surface) override;
    GpuSurface GetDepthStencilSurface() override { return depth_; }
    bool StretchRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface dest, const GpuRect* destRect,
                     uint32_t filter) override;
    bool ReadSurface(GpuSurface surface, int x, int y, int width, int height, void* out, int pitch) override;

    void SetViewport(const GpuViewport& viewport) override { viewport_ = viewport; }
    GpuViewport GetViewport() override { return viewport_; }
    bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

    void SetRenderState(GpuRenderState state, uint32_t value) override;
    uint32_t GetRenderState(GpuRenderState state) override;
    void SetTransform(GpuTransform which, const float matrix[16]) override;
    void GetTransform(GpuTransform which, float matrix[16]) override;
    void GetStates(GpuStateBlock* out) override;
    GpuHeldStates HeldStates() override { return {renderStates_, samplerStates_}; }
    bool SetLight(int index, const GpuLight& light) override;
    bool LightEnable(int index, bool enable) override;
    void SetMaterial(const GpuMaterial& material) override;

    GpuVertexBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) override;
    void ReleaseVertexBuffer(GpuVertexBuffer buffer) override;
    void* LockVertexBuffer(GpuVertexBuffer buffer, uint32_t offset, uint32_t bytes, bool discard) override;
    bool UnlockVertexBuffer(GpuVertexBuffer buffer, uint32_t bytesWritten) override;
    GpuDeclaration CreateVertexDeclaration(const GpuVertexElement* elements, int count) override;
    void ReleaseVertexDeclaration(GpuDeclaration declaration) override;
    bool SetFVF(uint32_t fvf) override;
    void SetVertexDeclaration(GpuDeclaration declaration) override;
    bool SetStreamSource(GpuVertexBuffer buffer, uint32_t offset, uint32_t stride) override;
    bool DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
    bool DrawPrimitiveUP(GpuPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;

    GpuProgram CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* errorText,
                             int* failedStage) override;
    void ReleaseProgram(GpuProgram program) override;
    void SetProgram(GpuProgram program) override;
    GpuProgram GetProgram() override { return program_; }
    int GetUniformCount(GpuProgram program) override;
    bool GetUniformInfo(GpuProgram program, int index, GpuUniformInfo* out) override;
    bool SetUniformF(int index, const float* registers, int registerCount) override;
    bool SetUniformI(int index, const int32_t* registers, int registerCount) override;
    bool SetUniformB(int index, const int32_t* registers, int registerCount) override;

private:
    template <class T>
    T Fail(T result, const std::string& why, uint32_t code = kGpuErrInvalidCall) {
        lastError_ = why;
        lastResult_ = code;
        return result;
    }

    // opengl_device.cpp: binding with the shadow, render states to GL.
    void UseProgram(GLuint name);
    void BindArrayBuffer(GLuint name);
    void UploadRead(GlVertexBuffer& b, uint32_t begin, uint32_t end);
    void MakeQuadIndices();
    void BindDrawFramebuffer(GLuint name);
    void BindReadFramebuffer(GLuint name);
    void SetScissor(bool on, int x, int y, int width, int height);
    void ApplyViewport();
    void ApplyRenderStates();  // all but blending on or off, which each draw chooses
    void SetColourMask(uint32_t mask);
    void SetBlend(bool on);
    void SetDepthMask(bool on);
    void SetStencilWriteMask(GLuint mask);
    void SetFrontFace(GLenum face);
    void SetClipOrigin(GLenum origin);

    // opengl_device_textures.cpp
    void ApplyTextures(bool allStages);
    void ApplySampler(int stage);
    void ReleaseTextureSurfaces(GlTexture& texture);

    // opengl_device_targets.cpp
    bool MakeBackBuffer();
    // Puts the back buffer in the window when the window can hold it, as each frame starts.
    void ChooseBackBufferHome();
    // Copies the back buffer and its depth-stencil out of the window for the rest of the frame.
    bool MoveBackBufferOffWindow();
    // A back-buffer rectangle in the window's rows, bottom first; top and bottom swap places.
    GpuRect WindowRows(const GpuRect& rect) const;
    void ForgetSurface(uint32_t id);
    // A texture level drawn or copied into may hold any alpha from then on.
    void ForgetOpaque(const GlSurface& surface);
    // Attaches the bound targets to the drawing framebuffer; false when GL finds it incomplete.
    bool ApplyTargets(bool allDrawBuffers);
    void AttachSurface(GLenum framebuffer, GLenum attachment, const GlSurface* surface);
    // Does the bound depth-stencil's waiting clear; the targets must be applied.
    void FinishPendingClear();
    // Clears bits of the bound targets over a viewport; the targets must be applied.
    void ClearBits(GLbitfield bits, uint32_t argb, float z, GLint stencil, const GpuViewport& viewport);
    // Binds a surface as the read framebuffer's colour source, resolving multisampling first;
    // readRect is in the window's rows when the surface is the back buffer there.
    bool BindForRead(const GlSurface& surface, const GpuRect& rect, GpuRect* readRect);
    bool InWindow(const GlSurface& surface) { return backInWindow_ && &surface == surfaces_.Get(backBuffer_.id); }

    // opengl_device_fixed.cpp
    GlFixedKey FixedKey();
    // The cached program for the key, made on first use; null with the compiler's log.
    GlFixedProgram* FixedProgram(const GlFixedKey& key, std::string* log);
    // Puts the program of the current states in use with their uniforms; false when it cannot be made.
    bool UseFixedProgram(bool layoutHasColour);
    void UploadFixedUniforms(GlFixedProgram& program, bool layoutHasColour);

    // opengl_device_shaders.cpp
    GLuint CompileStage(GLenum stage, const std::string& source, std::string* log);
    // Links and then deletes both stages; 0 with the log on failure.
    GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string* log);
    GlProgram* CurrentProgram();
    GlProgram* ValueUniformProgram(int index, const void* registers, int registerCount);

    // opengl_device_draw.cpp
    // vertices: the draw's first vertex in memory, count of them (for the opaque test).
    bool PrepareDraw(const GlLayout& layout, uint32_t baseOffset, uint32_t stride, const uint8_t* vertices,
                     uint32_t count);
    // True when the fixed-function stages give alpha 1 for every pixel of the draw, so that blending
    // with source alpha writes the source as it is.
    bool DrawIsOpaque(const GlLayout& layout, const uint8_t* vertices, uint32_t count, uint32_t stride);
    bool Draw(GpuPrimitive type, uint32_t firstVertex, uint32_t primitiveCount);
    void SetAttributes(const GlLayout& layout, uint32_t baseOffset, uint32_t stride, bool fixed);

    HostWindow* window_ = nullptr;
    bool ownsWindow_ = false;
    SDL_Window* sdlWindow_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GpuPresentParams present_;
    GpuCaps caps_;
    std::string lastError_;
    uint32_t lastResult_ = kGpuOk;
    GlShadow gl_;

    uint32_t renderStates_[kGpuRenderStateCount] = {};
    uint32_t samplerStates_[kGpuSamplerStages][kGpuSamplerStateCount] = {};
    uint32_t stageStates_[kGpuSamplerStages][kGpuTextureStageStateCount] = {};
    bool renderStatesDirty_ = true;
    uint32_t samplersDirty_ = 0xFF;  // bit per stage
    // Bumped by every change the fixed-function programs read from uniforms.
    uint64_t fixedGeneration_ = 0;

    float world_[16], view_[16], projection_[16];
    GpuLight lights_[kGpuMaxLights];
    bool lightEnabled_[kGpuMaxLights] = {};
    GpuMaterial material_;
    GpuViewport viewport_;
    // Vertex stages' last step for the viewport in GL: scales of clip x and y (the guard band's, and
    // the sign of the flip), and a clip y offset per w (the window's tie nudge).
    float clipScale_[3] = {1.0f, 1.0f, 0.0f};
    int maxViewport_[2] = {0, 0};

    CGpuHandleTable<GlTexture> textures_;
    CGpuHandleTable<GlSurface> surfaces_;
    CGpuHandleTable<GlVertexBuffer> buffers_;
    CGpuHandleTable<GlLayout> declarations_;
    CGpuHandleTable<GlProgram> programs_;

    GpuSurface backBuffer_, autoDepth_;
    GpuSurface targets_[4];
    GpuSurface depth_;
    GpuTexture stageTextures_[kGpuSamplerStages];
    GLuint samplers_[kGpuSamplerStages] = {};
    GLuint drawFramebuffer_ = 0, readFramebuffer_ = 0, blitFramebuffer_ = 0;
    GLuint resolveRenderbuffer_ = 0;
    int resolveWidth_ = 0, resolveHeight_ = 0;
    GLenum resolveFormat_ = 0;
    GLuint attached_[5] = {};  // surface ids attached to the drawing framebuffer: 4 colours, depth
    bool targetsDirty_ = true;
    bool windowFits_ = false;      // the window's framebuffer has the back buffer's format
    bool backInWindow_ = false;    // the back buffer is the window's framebuffer this frame
    bool composited_ = true;       // a desktop may show the window: presents make it opaque
    bool swapKeepsPixels_ = false;  // the window's surface holds its pixels across a swap
    bool drawingToWindow_ = false; // the bound targets are the window's
    bool clipControl_ = false;     // the clip origin can be turned upper left (GL 4.5 or the extension)
    bool windowAsTarget_ = false;  // drawing to the window turns the clip origin instead of mirroring y
    bool windowTouched_ = false;   // something was cleared or drawn in the window since the present
    bool windowDrawn_ = false;     // something was drawn (not only cleared) in the window since then
    bool targetDrawn_ = false;     // something was cleared or drawn in another target since then
    GLenum drawBuffersSet_ = 0;  // how many draw buffers were last enabled, as a count

    GLuint vertexArray_ = 0;
    GLuint streamBuffer_ = 0;
    GLuint quadIndexBuffer_ = 0;  // the quad list's indices, made once
    uint32_t streamCapacity_ = 0, streamCursor_ = 0;
    GlLayout fvfLayout_;
    uint32_t fvf_ = 0;
    GpuDeclaration declaration_;
    GpuVertexBuffer stream_;
    uint32_t streamOffset_ = 0, streamStride_ = 0;

    std::deque<GlFixedProgram> fixed_;  // a deque: programs stay where they are as it grows
    GlFixedProgram* currentFixed_ = nullptr;
    uint64_t fixedKeyGeneration_ = ~uint64_t(0);  // fixedGeneration_ when currentFixed_ was chosen
    GpuProgram program_;
    bool inScene_ = false;
};
