// host/gpu/null_device.cpp: the device that draws nothing: every call succeeds, objects exist as
// records only, read-backs are zero-filled. Headless runs and tests use it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gpu/gpu_device.h"
#include "host/gpu/gpu_handle_table.h"

namespace {
// A texture is this record alone: its pixel data is never kept. The surfaces entries are ids into
// the device's surface table, one per level, and the texture owns them, so they must be dropped
// together with it.
struct NullTexture {
    int width = 0, height = 0, levels = 1;
    GpuFormat format = GpuFormat::Unknown;
    bool renderTarget = false;
    std::vector<uint32_t> surfaces;  // per level, 0 until asked for
};

// The flag decides whether ReleaseSurface acts. Texture levels, the back buffer and the automatic
// depth surface carry false, so a caller's release of one of them is ignored and its handle stays
// valid.
struct NullSurface {
    GpuSurfaceDesc desc;
    bool standalone = false;  // owned by the caller (ReleaseSurface), not by a texture or the device
};

// Unlike textures, a vertex buffer has real storage, because a lock must hand the caller writable
// memory. The vector keeps its creation size, so a locked pointer stays good until the buffer is
// released.
struct NullVertexBuffer {
    std::vector<uint8_t> bytes;
    bool locked = false;
};

bool IsDepthFormat(GpuFormat format) {
    return format == GpuFormat::D16 || format == GpuFormat::D24S8 || format == GpuFormat::D32;
}

// Keeps the state a caller can read back, such as bindings, viewport, state tables and transforms,
// and checks arguments without drawing anything. Textures, surfaces, buffers, declarations and
// programs live in handle tables; a lookup that finds nothing gives null, which is how dead
// handles are noticed. Releasing an object also clears the bindings that name it. Most rejected
// calls go through Fail, which records the reason for LastError and LastResult; a few simply
// return false or do nothing.
class CNullGpuDevice final : public CGpuDevice {
public:
    // Expects a positive size in params, since nothing here checks it; GpuDevice_CreateNull fills
    // in the defaults beforehand.
    explicit CNullGpuDevice(const GpuPresentParams& params) : present_(params) {
        for (uint32_t s = 0; s < kGpuRenderStateCount; ++s) renderStates_[s] = Gpu_DefaultRenderState(s);
        for (int stage = 0; stage < kGpuSamplerStages; ++stage) {
            for (uint32_t s = 0; s < kGpuSamplerStateCount; ++s) samplerStates_[stage][s] = Gpu_DefaultSamplerState(s);
            for (uint32_t s = 0; s < kGpuTextureStageStateCount; ++s)
                stageStates_[stage][s] = Gpu_DefaultTextureStageState(stage, s);
        }
        for (float* m : {world_, view_, projection_}) SetIdentity(m);
        // Must come before the next two lines, which copy the handles it creates into the
        // bindings.
        MakeBackBuffer();
        targets_[0] = backBuffer_;
        depth_ = autoDepth_;
        viewport_ = {0, 0, present_.width, present_.height, 0.0f, 1.0f};
    }

    const char* Name() const override { return "null"; }
    const char* LastError() const override { return lastError_; }
    // Holds the code of the latest recorded failure. A later successful call does not set it back
    // to kGpuOk, so judge a call by its own return value.
    uint32_t LastResult() const override { return lastResult_; }

    GpuCaps GetCaps() override {
        GpuCaps caps;
        // Bit n stands for n samples: bits 2 and 4 give 4 + 16 = 20. Keep this in step with
        // CheckMultisample, which accepts the same counts plus 0 for no multisampling.
        caps.multisampleLevels = (1u << 2) | (1u << 4);
        caps.texturesReadable = false;
        caps.compressedTextures = true;
        return caps;
    }
    bool GetAdapterInfo(GpuAdapterInfo* out) override {
        *out = GpuAdapterInfo{};
        std::strcpy(out->description, "null device");
        return true;
    }
    bool CheckMultisample(int samples) override { return samples == 0 || samples == 2 || samples == 4; }
    uint32_t TestCooperativeLevel() override { return kGpuOk; }
    // Checks the size before touching anything, so a refused reset leaves the device as it was. A
    // successful one restores the default targets, depth surface and viewport, but keeps textures,
    // buffers, render states and transforms.
    uint32_t Reset(const GpuPresentParams& params) override {
        if (params.width <= 0 || params.height <= 0) return Fail(kGpuErrInvalidCall, "bad back-buffer size");
        present_ = params;
        // The descriptions are rewritten in place, so handles to the back buffer and depth surface
        // obtained earlier still work and now report the new size. The lookups need no null check
        // because neither surface is standalone and so neither can be released.
        surfaces_.Get(backBuffer_.id)->desc = {params.width, params.height, GpuFormat::A8R8G8B8, params.multisample, false};
        surfaces_.Get(autoDepth_.id)->desc = {params.width, params.height, GpuFormat::D24S8, params.multisample, true};
        targets_[0] = backBuffer_;
        for (int i = 1; i < 4; ++i) targets_[i] = {};
        depth_ = autoDepth_;
        viewport_ = {0, 0, params.width, params.height, 0.0f, 1.0f};
        return kGpuOk;
    }
    GpuPresentParams GetPresentParams() override { return present_; }
    bool BeginScene() override { return true; }
    bool EndScene() override { return true; }
    bool Present() override { return true; }
    void SetBackBufferAsTarget(bool) override {}

    GpuTexture CreateTexture(int width, int height, int levels, bool renderTarget, GpuFormat format) override {
        if (width <= 0 || height <= 0 || levels < 1 || levels > 16) return Fail(GpuTexture{}, "bad texture size");
        // The surface list gets one zero per level here, which lets GetTextureSurface index it
        // directly after its range check.
        NullTexture texture{width, height, levels, format, renderTarget, std::vector<uint32_t>(size_t(levels), 0)};
        return GpuTexture{textures_.Add(std::move(texture))};
    }
    void ReleaseTexture(GpuTexture texture) override {
        NullTexture* t = textures_.Get(texture.id);
        if (!t) return;
        // Goes first, while the record and its id list still exist. A level may be bound as a
        // render target or depth surface, and ForgetSurface unbinds it as well as removing it.
        for (uint32_t surface : t->surfaces) ForgetSurface(surface);
        for (GpuTexture& bound : stageTextures_)
            if (bound == texture) bound = {};
        textures_.Remove(texture.id);
    }
    // Checks the handle, level and pixel pointer, then discards the data. The rectangle and pitch
    // are ignored, and a refusal returns false without recording an error.
    bool UpdateTexture(GpuTexture texture, int level, int, int, int, int, const void* pixels, int) override {
        NullTexture* t = textures_.Get(texture.id);
        return t && level >= 0 && level < t->levels && pixels;
    }
    // Makes the level's surface on first request and remembers its id, so asking again for the
    // same level returns the same handle.
    GpuSurface GetTextureSurface(GpuTexture texture, int level) override {
        NullTexture* t = textures_.Get(texture.id);
        if (!t || level < 0 || level >= t->levels) return Fail(GpuSurface{}, "no such texture level");
        if (!t->surfaces[size_t(level)]) {
            // Each level halves the size, never going below 1. For a 256 by 64 texture, level 7
            // gives 256 >> 7 = 2 and 64 >> 7 = 0, raised to 1, so the surface is 2 by 1.
            GpuSurfaceDesc desc{std::max(1, t->width >> level), std::max(1, t->height >> level), t->format, 0,
                                IsDepthFormat(t->format)};
            uint32_t id = surfaces_.Add(NullSurface{desc, false});
            textures_.Get(texture.id)->surfaces[size_t(level)] = id;
        }
        return GpuSurface{textures_.Get(texture.id)->surfaces[size_t(level)]};
    }
    void SetTexture(int stage, GpuTexture texture) override {
        // Stores the handle without looking it up; an out-of-range stage is silently ignored.
        if (stage >= 0 && stage < kGpuSamplerStages) stageTextures_[stage] = texture;
    }
    GpuTexture GetTexture(int stage) override {
        return stage >= 0 && stage < kGpuSamplerStages ? stageTextures_[stage] : GpuTexture{};
    }
    void SetSamplerState(int stage, GpuSamplerState state, uint32_t value) override {
        // The cast to unsigned lets one comparison cover the whole state range, as a negative enum
        // value would turn into a huge number.
        if (stage >= 0 && stage < kGpuSamplerStages && uint32_t(state) < kGpuSamplerStateCount)
            samplerStates_[stage][uint32_t(state)] = value;
    }
    uint32_t GetSamplerState(int stage, GpuSamplerState state) override {
        if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuSamplerStateCount) return 0;
        return samplerStates_[stage][uint32_t(state)];
    }
    void SetTextureStageState(int stage, GpuTextureStageState state, uint32_t value) override {
        if (stage >= 0 && stage < kGpuSamplerStages && uint32_t(state) < kGpuTextureStageStateCount)
            stageStates_[stage][uint32_t(state)] = value;
    }
    uint32_t GetTextureStageState(int stage, GpuTextureStageState state) override {
        if (stage < 0 || stage >= kGpuSamplerStages || uint32_t(state) >= kGpuTextureStageStateCount) return 0;
        return stageStates_[stage][uint32_t(state)];
    }

    GpuSurface GetBackBuffer() override { return backBuffer_; }
    GpuSurface GetAutoDepthStencil() override { return autoDepth_; }
    GpuSurface CreateRenderTarget(int width, int height, GpuFormat format, int multisample) override {
        if (width <= 0 || height <= 0 || IsDepthFormat(format)) return Fail(GpuSurface{}, "bad render target");
        // The last true marks the surface as standalone, which is what lets ReleaseSurface remove
        // it later.
        return GpuSurface{surfaces_.Add(NullSurface{{width, height, format, multisample, false}, true})};
    }
    GpuSurface CreateDepthStencil(int width, int height, GpuFormat format, int multisample) override {
        if (width <= 0 || height <= 0 || !IsDepthFormat(format)) return Fail(GpuSurface{}, "bad depth-stencil");
        return GpuSurface{surfaces_.Add(NullSurface{{width, height, format, multisample, true}, true})};
    }
    void ReleaseSurface(GpuSurface surface) override {
        NullSurface* s = surfaces_.Get(surface.id);
        if (s && s->standalone) ForgetSurface(surface.id);
    }
    bool GetSurfaceDesc(GpuSurface surface, GpuSurfaceDesc* out) override {
        NullSurface* s = surfaces_.Get(surface.id);
        if (!s) return false;
        *out = s->desc;
        return true;
    }
    bool SetRenderTarget(int index, GpuSurface surface) override {
        if (index < 0 || index > 3) return Fail(false, "render target index out of range");
        NullSurface* s = surfaces_.Get(surface.id);
        // An empty handle passes this test, because it means unbinding. A handle that names no
        // live surface, or names a depth surface, is refused before any binding changes.
        if (surface && (!s || s->desc.isDepth)) return Fail(false, "not a colour surface");
        // Slots 1 to 3 may be emptied, slot 0 may not. This check also guarantees that s is not
        // null when the viewport line below reads its size.
        if (index == 0 && !s) return Fail(false, "render target 0 cannot be none");
        targets_[index] = surface;
        // Binding target 0 resets the viewport to the full surface, so a caller that wants a
        // smaller one must call SetViewport afterwards. The other slots leave it alone.
        if (index == 0) viewport_ = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
        return true;
    }
    GpuSurface GetRenderTarget(int index) override { return index >= 0 && index < 4 ? targets_[index] : GpuSurface{}; }
    bool SetDepthStencilSurface(GpuSurface surface) override {
        NullSurface* s = surfaces_.Get(surface.id);
        // Mirrors the colour check: an empty handle unbinds depth, and a live surface must be a
        // depth one. Its size is not compared with the render target's.
        if (surface && (!s || !s->desc.isDepth)) return Fail(false, "not a depth-stencil surface");
        depth_ = surface;
        return true;
    }
    GpuSurface GetDepthStencilSurface() override { return depth_; }
    // Succeeds for two live colour surfaces and copies nothing. Both rectangles and the last
    // argument are ignored.
    bool StretchRect(GpuSurface source, const GpuRect*, GpuSurface dest, const GpuRect*, uint32_t) override {
        NullSurface* s = surfaces_.Get(source.id);
        NullSurface* d = surfaces_.Get(dest.id);
        if (!s || !d || s->desc.isDepth || d->desc.isDepth) return Fail(false, "not colour surfaces");
        return true;
    }
    bool ReadSurface(GpuSurface surface, int x, int y, int width, int height, void* out, int pitch) override {
        NullSurface* s = surfaces_.Get(surface.id);
        if (!s || s->desc.isDepth || !out || width <= 0 || height <= 0 || x < 0 || y < 0 ||
            x + width > s->desc.width || y + height > s->desc.height || pitch < width * 4)
            return Fail(false, "bad read-back");
        // Clears 4 bytes per pixel whatever the surface's format, one row at a time so that
        // padding between rows is left untouched. With width 10 and pitch 64, each row clears 40
        // bytes and skips 24.
        for (int row = 0; row < height; ++row) std::memset(static_cast<uint8_t*>(out) + size_t(row) * pitch, 0, size_t(width) * 4);
        return true;
    }

    void SetViewport(const GpuViewport& viewport) override { viewport_ = viewport; }
    GpuViewport GetViewport() override { return viewport_; }
    bool Clear(uint32_t, uint32_t, float, uint32_t) override { return true; }

    void SetRenderState(GpuRenderState state, uint32_t value) override {
        if (uint32_t(state) < kGpuRenderStateCount) renderStates_[uint32_t(state)] = value;
    }
    uint32_t GetRenderState(GpuRenderState state) override {
        return uint32_t(state) < kGpuRenderStateCount ? renderStates_[uint32_t(state)] : 0;
    }
    void SetTransform(GpuTransform which, const float matrix[16]) override {
        // 64 bytes is 16 floats of 4 bytes. A selector that Transform does not know is ignored
        // here, while GetTransform answers it with the identity matrix, so its output is always
        // filled.
        if (float* m = Transform(which)) std::memcpy(m, matrix, 64);
    }
    void GetTransform(GpuTransform which, float matrix[16]) override {
        if (float* m = Transform(which)) std::memcpy(matrix, m, 64);
        else SetIdentity(matrix);
    }
    GpuHeldStates HeldStates() override { return {renderStates_, samplerStates_}; }
    // Only the index is checked; the light itself is neither examined nor stored.
    bool SetLight(int index, const GpuLight&) override { return index >= 0 && index < kGpuMaxLights; }
    bool LightEnable(int index, bool) override { return index >= 0 && index < kGpuMaxLights; }
    void SetMaterial(const GpuMaterial&) override {}

    GpuVertexBuffer CreateVertexBuffer(uint32_t bytes, bool) override {
        if (bytes == 0) return Fail(GpuVertexBuffer{}, "empty vertex buffer");
        return GpuVertexBuffer{buffers_.Add(NullVertexBuffer{std::vector<uint8_t>(bytes), false})};
    }
    void ReleaseVertexBuffer(GpuVertexBuffer buffer) override {
        // Clears the stream binding if it names this buffer, so no stale handle stays bound.
        if (stream_ == buffer) stream_ = {};
        buffers_.Remove(buffer.id);
    }
    void* LockVertexBuffer(GpuVertexBuffer buffer, uint32_t offset, uint32_t bytes, bool) override {
        NullVertexBuffer* b = buffers_.Get(buffer.id);
        // The offset is tested first so that the subtraction cannot wrap below zero, and
        // subtracting avoids the overflow that offset + bytes could have. In a 100-byte buffer,
        // offset 60 allows 40 bytes but not 41. A second lock before the unlock is refused.
        if (!b || b->locked || offset > b->bytes.size() || bytes > b->bytes.size() - offset)
            return Fail(nullptr, "bad vertex-buffer lock");
        b->locked = true;
        return b->bytes.data() + offset;
    }
    bool UnlockVertexBuffer(GpuVertexBuffer buffer, uint32_t) override {
        NullVertexBuffer* b = buffers_.Get(buffer.id);
        if (!b || !b->locked) return Fail(false, "vertex buffer not locked");
        b->locked = false;
        return true;
    }
    GpuDeclaration CreateVertexDeclaration(const GpuVertexElement* elements, int count) override {
        if (!elements || count < 0 || count > kGpuMaxVertexElements) return Fail(GpuDeclaration{}, "bad declaration");
        // Only the handle matters: the elements are not kept, and this class never reads the
        // stored number back.
        return GpuDeclaration{declarations_.Add(count + 1)};
    }
    void ReleaseVertexDeclaration(GpuDeclaration declaration) override { declarations_.Remove(declaration.id); }
    // A stride of 0 from Gpu_FvfStride means the layout is not supported. Fail runs only in that
    // case and returns false, which becomes the result. The layout itself is not remembered.
    bool SetFVF(uint32_t fvf) override { return Gpu_FvfStride(fvf) != 0 || Fail(false, "unsupported vertex layout"); }
    void SetVertexDeclaration(GpuDeclaration) override {}
    bool SetStreamSource(GpuVertexBuffer buffer, uint32_t, uint32_t) override {
        if (buffer && !buffers_.Get(buffer.id)) return Fail(false, "no such vertex buffer");
        stream_ = buffer;
        return true;
    }
    bool DrawPrimitive(GpuPrimitive, uint32_t, uint32_t) override { return true; }
    bool DrawPrimitiveUP(GpuPrimitive, uint32_t, const void* vertices, uint32_t) override { return vertices != nullptr; }

    // Compiles nothing: any two non-empty sources give a program. errorText and failedStage may be
    // null and are written only on failure.
    GpuProgram CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* errorText,
                             int* failedStage) override {
        if (!vertexSource || !*vertexSource || !fragmentSource || !*fragmentSource) {
            if (errorText) *errorText = "empty shader source";
            // 0 names the vertex stage and 1 the fragment stage; when both sources are empty, the
            // vertex stage is reported.
            if (failedStage) *failedStage = (!vertexSource || !*vertexSource) ? 0 : 1;
            return Fail(GpuProgram{}, "empty shader source");
        }
        return GpuProgram{programs_.Add(1)};
    }
    void ReleaseProgram(GpuProgram program) override {
        if (program_ == program) program_ = {};
        programs_.Remove(program.id);
    }
    // A handle with no live program unbinds the current one instead of reporting an error, so
    // GetProgram then returns an empty handle.
    void SetProgram(GpuProgram program) override { program_ = programs_.Get(program.id) ? program : GpuProgram{}; }
    GpuProgram GetProgram() override { return program_; }
    // Programs report no uniforms, and in keeping with that the info query and the setters below
    // return false without recording an error.
    int GetUniformCount(GpuProgram) override { return 0; }
    bool GetUniformInfo(GpuProgram, int, GpuUniformInfo*) override { return false; }
    bool SetUniformF(int, const float*, int) override { return false; }
    bool SetUniformI(int, const int32_t*, int) override { return false; }
    bool SetUniformB(int, const int32_t*, int) override { return false; }

private:
    template <class T>
    T Fail(T result, const char* why, uint32_t code = kGpuErrInvalidCall) {
        lastError_ = why;
        lastResult_ = code;
        return result;
    }
    // For methods that return a result code, so that the returned code is also the recorded one.
    // The two-argument form of the template would record kGpuErrInvalidCall whatever the code.
    // Passing three arguments selects the template, so this does not call itself.
    uint32_t Fail(uint32_t code, const char* why) { return Fail(code, why, code); }

    static void SetIdentity(float* m) {
        // Multiples of 5 are the diagonal of a 4 by 4 matrix: 0, 5, 10 and 15.
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    float* Transform(GpuTransform which) {
        switch (which) {
            case GpuTransform::World: return world_;
            case GpuTransform::View: return view_;
            case GpuTransform::Projection: return projection_;
        }
        return nullptr;
    }
    void MakeBackBuffer() {
        backBuffer_ = GpuSurface{surfaces_.Add(NullSurface{
            {present_.width, present_.height, GpuFormat::A8R8G8B8, present_.multisample, false}, false})};
        autoDepth_ = GpuSurface{surfaces_.Add(NullSurface{
            {present_.width, present_.height, GpuFormat::D24S8, present_.multisample, true}, false})};
    }
    // Unbinds a surface that goes away; target 0 falls back to the back buffer.
    void ForgetSurface(uint32_t id) {
        // Texture levels whose surface was never asked for hold 0, so ReleaseTexture passes such
        // ids routinely.
        if (!id) return;
        for (GpuSurface& target : targets_)
            if (target.id == id) target = {};
        if (!targets_[0]) targets_[0] = backBuffer_;
        // Depth has no fallback: it becomes none, and the automatic depth surface must be bound
        // again by the caller or by Reset.
        if (depth_.id == id) depth_ = {};
        surfaces_.Remove(id);
    }

    GpuPresentParams present_;
    const char* lastError_ = "";
    uint32_t lastResult_ = kGpuOk;
    uint32_t renderStates_[kGpuRenderStateCount] = {};
    uint32_t samplerStates_[kGpuSamplerStages][kGpuSamplerStateCount] = {};
    uint32_t stageStates_[kGpuSamplerStages][kGpuTextureStageStateCount] = {};
    float world_[16], view_[16], projection_[16];
    GpuViewport viewport_;
    CGpuHandleTable<NullTexture> textures_;
    CGpuHandleTable<NullSurface> surfaces_;
    CGpuHandleTable<NullVertexBuffer> buffers_;
    CGpuHandleTable<int> declarations_;
    CGpuHandleTable<int> programs_;
    GpuSurface backBuffer_, autoDepth_;
    GpuSurface targets_[4];
    GpuSurface depth_;
    GpuTexture stageTextures_[kGpuSamplerStages];
    GpuVertexBuffer stream_;
    GpuProgram program_;
};
}  // namespace

// The caller owns the returned device. Width and height are defaulted separately, so 0 by 600
// becomes 640 by 600, whereas Reset refuses such a size. The error string is left unwritten.
CGpuDevice* GpuDevice_CreateNull(const GpuDeviceParams& params, std::string*) {
    GpuPresentParams present = params.present;
    if (present.width <= 0) present.width = 640;
    if (present.height <= 0) present.height = 480;
    return new CNullGpuDevice(present);
}
