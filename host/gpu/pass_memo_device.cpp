// host/gpu/pass_memo_device.cpp: the device that leaves out a render-target pass which would draw
// the same pixels as the target already holds: the same calls, from the same states, over the
// same textures, starting with a clear of the whole target. On a software rasteriser such a pass
// costs a whole scene of every worker each frame for pixels that come out the same (a still menu
// drawn into the application surface). Every other call goes straight through.
//
// A pass starts when target 0 leaves the back buffer and ends when it comes back. When the last
// pass on the same target was recorded and no texture or target has changed since, the next one
// is held back: its state calls go through at once (so getters and later draws see them), its
// clears and draws wait. At its end, if it matched the last, they are dropped; otherwise the
// states at its start are put back and the whole pass runs as it came. Anything the pass does that
// this device does not follow (another target, a read-back, a texture upload, lights, a program)
// runs the waiting part first and takes the pass out of the comparison.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/gpu/gpu_device.h"

namespace {

// A pass that writes more vertex bytes than this, or locks its stream more often, is not compared:
// keeping and comparing it would cost more each frame than a large pass that stays still buys.
constexpr size_t kMostPassBytes = size_t(1) << 20;
constexpr size_t kMostPassWrites = 256;

constexpr GpuTransform kTransforms[] = {GpuTransform::View, GpuTransform::Projection, GpuTransform::World};

// What a pass's pixels depend on besides its own calls.
struct PassState : GpuStateBlock {
    void Take(CGpuDevice* d) { d->GetStates(this); }
    // Sets what differs from the device's states; targets first, as target 0 resets the viewport.
    void Apply(CGpuDevice* d) const {
        for (int i = 0; i < 4; ++i)
            if (d->GetRenderTarget(i) != targets[i]) d->SetRenderTarget(i, targets[i]);
        if (d->GetDepthStencilSurface() != depth) d->SetDepthStencilSurface(depth);
        d->SetViewport(viewport);
        for (uint32_t s = 0; s < kGpuRenderStateCount; ++s)
            if (d->GetRenderState(GpuRenderState(s)) != render[s]) d->SetRenderState(GpuRenderState(s), render[s]);
        for (int t = 0; t < kGpuSamplerStages; ++t) {
            for (uint32_t s = 0; s < kGpuSamplerStateCount; ++s)
                if (d->GetSamplerState(t, GpuSamplerState(s)) != sampler[t][s])
                    d->SetSamplerState(t, GpuSamplerState(s), sampler[t][s]);
            for (uint32_t s = 0; s < kGpuTextureStageStateCount; ++s)
                if (d->GetTextureStageState(t, GpuTextureStageState(s)) != stage[t][s])
                    d->SetTextureStageState(t, GpuTextureStageState(s), stage[t][s]);
            if (d->GetTexture(t) != textures[t]) d->SetTexture(t, textures[t]);
        }
        for (int i = 0; i < 3; ++i) d->SetTransform(kTransforms[i], transforms[i]);
        if (d->GetProgram() != program) d->SetProgram(program);
    }
    bool operator==(const PassState& o) const {
        return std::memcmp(targets, o.targets, sizeof targets) == 0 && depth == o.depth &&
               std::memcmp(&viewport, &o.viewport, sizeof viewport) == 0 &&
               std::memcmp(render, o.render, sizeof render) == 0 && std::memcmp(sampler, o.sampler, sizeof sampler) == 0 &&
               std::memcmp(stage, o.stage, sizeof stage) == 0 && std::memcmp(textures, o.textures, sizeof textures) == 0 &&
               std::memcmp(transforms, o.transforms, sizeof transforms) == 0 && program == o.program;
    }
};

enum class OpKind : uint8_t {
    RenderState, SamplerState, StageState, Texture, Transform, Viewport, Clear, Fvf, Declaration, Stream, Draw, DrawUp,
    Target, Depth, Program,
};

// One call of a held-back pass, to run later as it came.
struct Op {
    explicit Op(OpKind k, int32_t a0 = 0, int32_t b0 = 0, uint32_t c0 = 0, uint32_t d0 = 0)
        : kind(k), a(a0), b(b0), c(c0), d(d0) {}
    OpKind kind;
    int32_t a = 0, b = 0;
    uint32_t c = 0, d = 0;
    float z = 0;
    uint32_t bytesAt = 0;  // DrawUp: its vertices in the pass's byte store
    float m[16] = {};
    GpuViewport viewport;
};

// Vertices a pass wrote into a buffer, kept to compare what its draws read.
struct Written {
    uint32_t buffer, offset, size, at;
};

class CPassMemoDevice final : public CGpuDevice {
public:
    explicit CPassMemoDevice(CGpuDevice* inner) : inner_(inner) {
        backBuffer_ = inner_->GetBackBuffer();
        target0_ = inner_->GetRenderTarget(0);
    }

    const char* Name() const override { return inner_->Name(); }
    const char* LastError() const override { return inner_->LastError(); }
    uint32_t LastResult() const override { return inner_->LastResult(); }
    GpuCaps GetCaps() override { return inner_->GetCaps(); }
    bool GetAdapterInfo(GpuAdapterInfo* out) override { return inner_->GetAdapterInfo(out); }
    bool CheckMultisample(int samples) override { return inner_->CheckMultisample(samples); }
    uint32_t TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
    uint32_t Reset(const GpuPresentParams& p) override {
        Untracked();
        Changed();
        const uint32_t result = inner_->Reset(p);
        backBuffer_ = inner_->GetBackBuffer();
        target0_ = inner_->GetRenderTarget(0);
        return result;
    }
    GpuPresentParams GetPresentParams() override { return inner_->GetPresentParams(); }
    bool BeginScene() override { Untracked(); return inner_->BeginScene(); }
    bool EndScene() override { Untracked(); return inner_->EndScene(); }
    bool Present() override { Untracked(); return inner_->Present(); }
    void SetBackBufferAsTarget(bool on) override { Untracked(); inner_->SetBackBufferAsTarget(on); }

    GpuTexture CreateTexture(int w, int h, int levels, bool rt, GpuFormat format) override {
        Changed();
        return inner_->CreateTexture(w, h, levels, rt, format);
    }
    void ReleaseTexture(GpuTexture t) override {
        Changed();
        owners_.erase(std::remove_if(owners_.begin(), owners_.end(), [t](const auto& o) { return o.second == t; }),
                      owners_.end());
        inner_->ReleaseTexture(t);
    }
    bool UpdateTexture(GpuTexture t, int level, int x, int y, int w, int h, const void* pixels, int pitch) override {
        Changed();
        return inner_->UpdateTexture(t, level, x, y, w, h, pixels, pitch);
    }
    GpuSurface GetTextureSurface(GpuTexture t, int level) override {
        const GpuSurface s = inner_->GetTextureSurface(t, level);
        if (s && level == 0 && !OwnerOf(s)) owners_.push_back({s, t});
        return s;
    }
    void SetTexture(int stage, GpuTexture t) override {
        if (InPass()) Note(Op{OpKind::Texture, stage, 0, t.id});
        inner_->SetTexture(stage, t);
    }
    GpuTexture GetTexture(int stage) override { return inner_->GetTexture(stage); }
    void SetSamplerState(int stage, GpuSamplerState s, uint32_t v) override {
        if (InPass()) Note(Op{OpKind::SamplerState, stage, int32_t(s), v});
        inner_->SetSamplerState(stage, s, v);
    }
    uint32_t GetSamplerState(int stage, GpuSamplerState s) override { return inner_->GetSamplerState(stage, s); }
    void SetTextureStageState(int stage, GpuTextureStageState s, uint32_t v) override {
        if (InPass()) Note(Op{OpKind::StageState, stage, int32_t(s), v});
        inner_->SetTextureStageState(stage, s, v);
    }
    uint32_t GetTextureStageState(int stage, GpuTextureStageState s) override {
        return inner_->GetTextureStageState(stage, s);
    }

    GpuSurface GetBackBuffer() override { return inner_->GetBackBuffer(); }
    GpuSurface GetAutoDepthStencil() override { return inner_->GetAutoDepthStencil(); }
    GpuSurface CreateRenderTarget(int w, int h, GpuFormat format, int ms) override {
        Changed();
        return inner_->CreateRenderTarget(w, h, format, ms);
    }
    GpuSurface CreateDepthStencil(int w, int h, GpuFormat format, int ms) override {
        Changed();
        return inner_->CreateDepthStencil(w, h, format, ms);
    }
    void ReleaseSurface(GpuSurface s) override { Changed(); inner_->ReleaseSurface(s); }
    bool GetSurfaceDesc(GpuSurface s, GpuSurfaceDesc* out) override { return inner_->GetSurfaceDesc(s, out); }
    bool SetRenderTarget(int index, GpuSurface s) override {
        if (index == 0 && mode_ != Mode::Outside && s == backBuffer_) {
            EndPass();
        } else if (InPass() && index > 0 && !s) {
            Note(Op{OpKind::Target, index});
        } else if (mode_ != Mode::Outside) {
            Untracked();  // a second target inside the pass
            Changed();
        }
        const bool ok = inner_->SetRenderTarget(index, s);
        if (ok && index == 0) target0_ = s;
        if (ok && index > 0) extraTargets_ = inner_->GetRenderTarget(1) || inner_->GetRenderTarget(2) || inner_->GetRenderTarget(3);
        if (ok && index == 0 && s != backBuffer_ && mode_ == Mode::Outside) BeginPass(s);
        return ok;
    }
    GpuSurface GetRenderTarget(int index) override { return inner_->GetRenderTarget(index); }
    bool SetDepthStencilSurface(GpuSurface s) override {
        if (InPass() && s) Untracked();
        if (InPass()) Note(Op{OpKind::Depth});
        return inner_->SetDepthStencilSurface(s);
    }
    GpuSurface GetDepthStencilSurface() override { return inner_->GetDepthStencilSurface(); }
    bool StretchRect(GpuSurface src, const GpuRect* sr, GpuSurface dst, const GpuRect* dr, uint32_t filter) override {
        Untracked();
        Changed();
        return inner_->StretchRect(src, sr, dst, dr, filter);
    }
    bool ReadSurface(GpuSurface s, int x, int y, int w, int h, void* out, int pitch) override {
        Untracked();
        return inner_->ReadSurface(s, x, y, w, h, out, pitch);
    }

    void SetViewport(const GpuViewport& v) override {
        if (InPass()) {
            Op op{OpKind::Viewport};
            op.viewport = v;
            Note(op);
        }
        inner_->SetViewport(v);
    }
    GpuViewport GetViewport() override { return inner_->GetViewport(); }
    bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
        if (InPass() && (!(flags & (kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil)) || !Followed())) Untracked();
        if (InPass() && !pixelsSeen_) {
            // Only a pass that first clears all of its target draws the same whatever it held.
            pixelsSeen_ = true;
            GpuSurfaceDesc desc;
            const GpuViewport v = inner_->GetViewport();
            clearedFirst_ = (flags & kGpuClearTarget) && inner_->GetSurfaceDesc(passTarget_, &desc) && v.x == 0 &&
                            v.y == 0 && v.width == desc.width && v.height == desc.height;
            if (!clearedFirst_) Untracked();
        }
        if (!InPass()) {
            Drawn();
            return inner_->Clear(flags, argb, z, stencil);
        }
        Op op{OpKind::Clear, int32_t(stencil), 0, flags, argb};
        op.z = z;
        Note(op);
        return mode_ == Mode::Holding || inner_->Clear(flags, argb, z, stencil);
    }

    void SetRenderState(GpuRenderState s, uint32_t v) override {
        if (InPass()) Note(Op{OpKind::RenderState, int32_t(s), 0, v});
        inner_->SetRenderState(s, v);
    }
    uint32_t GetRenderState(GpuRenderState s) override { return inner_->GetRenderState(s); }
    void SetTransform(GpuTransform which, const float m[16]) override {
        if (InPass()) {
            Op op{OpKind::Transform, int32_t(which)};
            std::memcpy(op.m, m, sizeof op.m);
            Note(op);
        }
        inner_->SetTransform(which, m);
    }
    void GetTransform(GpuTransform which, float m[16]) override { inner_->GetTransform(which, m); }
    void GetStates(GpuStateBlock* out) override { inner_->GetStates(out); }
    GpuHeldStates HeldStates() override { return inner_->HeldStates(); }
    bool SetLight(int index, const GpuLight& l) override { Untracked(); return inner_->SetLight(index, l); }
    bool LightEnable(int index, bool enable) override { Untracked(); return inner_->LightEnable(index, enable); }
    void SetMaterial(const GpuMaterial& m) override { Untracked(); inner_->SetMaterial(m); }

    GpuVertexBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) override {
        return inner_->CreateVertexBuffer(bytes, dynamic);
    }
    void ReleaseVertexBuffer(GpuVertexBuffer b) override {
        Untracked();
        inner_->ReleaseVertexBuffer(b);
    }
    void* LockVertexBuffer(GpuVertexBuffer b, uint32_t offset, uint32_t bytes, bool discard) override {
        // A held draw reads the buffer when it runs: what it reads is drawn before it is replaced
        // (a stream starting over), and the pass is still compared.
        if (mode_ == Mode::Holding && (discard || Overlaps(b.id, offset, bytes))) RunHeld();
        void* p = inner_->LockVertexBuffer(b, offset, bytes, discard);
        locked_ = {b.id, offset, bytes, 0};
        lockedAt_ = static_cast<const uint8_t*>(p);
        return p;
    }
    bool UnlockVertexBuffer(GpuVertexBuffer b, uint32_t bytesWritten) override {
        if (InPass() && lockedAt_ && locked_.buffer == b.id) {
            const uint32_t n = std::min(bytesWritten, locked_.size);
            if (Full(n)) {
                Untracked();
            } else {
                written_.push_back({b.id, locked_.offset, n, uint32_t(bytes_.size())});
                bytes_.insert(bytes_.end(), lockedAt_, lockedAt_ + n);
            }
        }
        lockedAt_ = nullptr;
        return inner_->UnlockVertexBuffer(b, bytesWritten);
    }
    GpuDeclaration CreateVertexDeclaration(const GpuVertexElement* e, int count) override {
        Changed();
        return inner_->CreateVertexDeclaration(e, count);
    }
    void ReleaseVertexDeclaration(GpuDeclaration d) override {
        Changed();
        inner_->ReleaseVertexDeclaration(d);
    }
    bool SetFVF(uint32_t fvf) override {
        if (InPass()) Layout(Op{OpKind::Fvf, 0, 0, fvf});
        return inner_->SetFVF(fvf);
    }
    void SetVertexDeclaration(GpuDeclaration d) override {
        if (InPass()) Layout(Op{OpKind::Declaration, 0, 0, d.id});
        inner_->SetVertexDeclaration(d);
    }
    bool SetStreamSource(GpuVertexBuffer b, uint32_t offset, uint32_t stride) override {
        if (InPass()) Layout(Op{OpKind::Stream, int32_t(offset), int32_t(stride), b.id});
        stream_ = {b.id, offset, stride};
        return inner_->SetStreamSource(b, offset, stride);
    }
    bool DrawPrimitive(GpuPrimitive type, uint32_t start, uint32_t count) override {
        if (InPass()) DrawNoted(type, start, count);
        if (InPass() && mode_ == Mode::Holding) return true;
        if (!InPass()) Drawn();
        return inner_->DrawPrimitive(type, start, count);
    }
    bool DrawPrimitiveUP(GpuPrimitive type, uint32_t count, const void* vertices, uint32_t stride) override {
        if (InPass()) {
            const uint32_t n = Gpu_VerticesForPrimitives(type, count);
            if (!vertices || !stride || !n || !Followed() || !Drawable() || Full(2 * size_t(n) * stride)) {
                Untracked();
            } else {
                Op op{OpKind::DrawUp, int32_t(type), int32_t(stride), 0, count};
                op.bytesAt = uint32_t(bytes_.size());
                const auto* v = static_cast<const uint8_t*>(vertices);
                bytes_.insert(bytes_.end(), v, v + size_t(n) * stride);
                Note(op, v, size_t(n) * stride);
            }
        }
        if (InPass() && mode_ == Mode::Holding) return true;
        if (!InPass()) Drawn();
        return inner_->DrawPrimitiveUP(type, count, vertices, stride);
    }

    GpuProgram CreateProgram(const char* vs, const char* fs, std::string* errorText, int* failedStage) override {
        Changed();
        return inner_->CreateProgram(vs, fs, errorText, failedStage);
    }
    void ReleaseProgram(GpuProgram p) override { Changed(); inner_->ReleaseProgram(p); }
    void SetProgram(GpuProgram p) override {
        if (InPass() && p) Untracked();
        if (InPass()) Note(Op{OpKind::Program});
        inner_->SetProgram(p);
    }
    GpuProgram GetProgram() override { return inner_->GetProgram(); }
    int GetUniformCount(GpuProgram p) override { return inner_->GetUniformCount(p); }
    bool GetUniformInfo(GpuProgram p, int index, GpuUniformInfo* out) override { return inner_->GetUniformInfo(p, index, out); }
    bool SetUniformF(int index, const float* r, int count) override { Untracked(); return inner_->SetUniformF(index, r, count); }
    bool SetUniformI(int index, const int32_t* r, int count) override { Untracked(); return inner_->SetUniformI(index, r, count); }
    bool SetUniformB(int index, const int32_t* r, int count) override { Untracked(); return inner_->SetUniformB(index, r, count); }

private:
    // Outside: no pass. Recording: every call goes through and the pass is written down.
    // Holding: state calls go through, clears and draws wait for the end of the pass.
    enum class Mode : uint8_t { Outside, Recording, Holding };

    struct Reference {
        bool valid = false;
        GpuSurface target;
        uint64_t changes = 0;
        PassState start;
        std::vector<uint8_t> log;
    };

    bool InPass() const { return mode_ != Mode::Outside && tracked_; }

    GpuTexture OwnerOf(GpuSurface s) const {
        for (const auto& o : owners_)
            if (o.first == s) return o.second;
        return {};
    }

    // Some texture or target may hold other pixels now.
    void Changed() {
        Untracked();  // a pass that changes what it may sample is not compared
        ++changes_;
    }
    // A clear or draw outside a pass changes a texture unless it goes to the back buffer alone.
    void Drawn() {
        if (target0_ != backBuffer_ || extraTargets_) Changed();
    }

    void BeginPass(GpuSurface target) {
        passTarget_ = target;
        tracked_ = true;
        pixelsSeen_ = clearedFirst_ = layoutSet_ = streamSet_ = false;
        log_.clear();
        ops_.clear();
        bytes_.clear();
        written_.clear();
        start_.Take(inner_.get());
        const bool same = reference_.valid && reference_.target == target &&
                          reference_.changes == changes_ && reference_.start == start_;
        mode_ = same ? Mode::Holding : Mode::Recording;
    }

    void EndPass() {
        const bool matched = mode_ == Mode::Holding && tracked_ && clearedFirst_ && log_ == reference_.log;
        if (mode_ == Mode::Holding && !matched) RunHeld();
        if (!matched) {
            reference_.valid = tracked_ && clearedFirst_;
            if (reference_.valid) {
                reference_.target = passTarget_;
                reference_.start = start_;
                reference_.log.swap(log_);
            }
        }
        // The target's pixels are this pass's, whether drawn now or last time.
        reference_.changes = changes_;
        mode_ = Mode::Outside;
        tracked_ = false;
    }

    // The pass from here on is neither compared nor held; what it held runs now.
    void Untracked() {
        if (mode_ == Mode::Holding) RunHeld();
        if (mode_ != Mode::Outside) {
            mode_ = Mode::Recording;
            tracked_ = false;
        }
    }

    // Puts back the states at the pass's start and runs its calls in order, clears and draws too.
    void RunHeld() {
        mode_ = Mode::Recording;
        CGpuDevice* d = inner_.get();
        start_.Apply(d);
        for (const Op& op : ops_) {
            switch (op.kind) {
            case OpKind::RenderState: d->SetRenderState(GpuRenderState(op.a), op.c); break;
            case OpKind::SamplerState: d->SetSamplerState(op.a, GpuSamplerState(op.b), op.c); break;
            case OpKind::StageState: d->SetTextureStageState(op.a, GpuTextureStageState(op.b), op.c); break;
            case OpKind::Texture: d->SetTexture(op.a, GpuTexture{op.c}); break;
            case OpKind::Transform: d->SetTransform(GpuTransform(op.a), op.m); break;
            case OpKind::Viewport: d->SetViewport(op.viewport); break;
            case OpKind::Clear: d->Clear(op.c, op.d, op.z, uint32_t(op.a)); break;
            case OpKind::Fvf: d->SetFVF(op.c); break;
            case OpKind::Declaration: d->SetVertexDeclaration(GpuDeclaration{op.c}); break;
            case OpKind::Stream: d->SetStreamSource(GpuVertexBuffer{op.c}, uint32_t(op.a), uint32_t(op.b)); break;
            case OpKind::Draw: d->DrawPrimitive(GpuPrimitive(op.a), op.c, op.d); break;
            case OpKind::Target: d->SetRenderTarget(op.a, {}); break;
            case OpKind::Depth: d->SetDepthStencilSurface({}); break;
            case OpKind::Program: d->SetProgram({}); break;
            case OpKind::DrawUp: d->DrawPrimitiveUP(GpuPrimitive(op.a), op.d, bytes_.data() + op.bytesAt, uint32_t(op.b)); break;
            }
        }
        ops_.clear();
    }

    // Writes a call down for the comparison and, while holding, for the run at the end.
    // Where the stream and the byte store put vertices is not what a draw drew: the comparison
    // leaves out a stream's offset and a draw's start, and takes the vertices themselves.
    // The record is put together first and the log grows once: a held pass notes every call each
    // frame, and an insert for each field cost more than the copy.
    void Note(const Op& op, const uint8_t* extra = nullptr, size_t extraBytes = 0) {
        const int32_t a = op.kind == OpKind::Stream ? 0 : op.a;
        const uint32_t c = op.kind == OpKind::Draw ? 0 : op.c;
        uint8_t record[kMostRecordBytes];
        size_t n = 0;
        Put(record, &n, uint8_t(op.kind));
        Put(record, &n, a);
        Put(record, &n, op.b);
        Put(record, &n, c);
        Put(record, &n, op.d);
        Put(record, &n, op.z);
        if (op.kind == OpKind::Transform) Put(record, &n, op.m);
        if (op.kind == OpKind::Viewport) Put(record, &n, op.viewport);
        const size_t at = log_.size();
        log_.resize(at + n + (extra ? extraBytes : 0));
        std::memcpy(log_.data() + at, record, n);
        if (extra && extraBytes) std::memcpy(log_.data() + at + n, extra, extraBytes);
        if (mode_ == Mode::Holding) ops_.push_back(op);
    }
    // A record's fields, then the larger of a transform and a viewport.
    static constexpr size_t kMostRecordBytes = sizeof(uint8_t) + sizeof(Op::a) + sizeof(Op::b) + sizeof(Op::c) +
                                               sizeof(Op::d) + sizeof(Op::z) + std::max(sizeof(Op::m), sizeof(Op::viewport));
    template <class T>
    static void Put(uint8_t* record, size_t* n, const T& value) {
        std::memcpy(record + *n, &value, sizeof value);
        *n += sizeof value;
    }

    void Layout(const Op& op) {
        if (op.kind == OpKind::Stream) streamSet_ = true;
        else layoutSet_ = true;
        Note(op);
    }

    // What a held run can give back: the layout and stream set in the pass, no lights, no program
    // (so the stage's one texture is all it samples), and not the target itself.
    bool Drawable() {
        const GpuTexture own = OwnerOf(passTarget_);
        return layoutSet_ && streamSet_ && !lockedAt_ && !inner_->GetRenderState(GpuRenderState::Lighting) &&
               !inner_->GetProgram() && !(own && inner_->GetTexture(0) == own);
    }
    // Past the bounds with `more` bytes kept.
    bool Full(size_t more) const {
        return bytes_.size() + log_.size() + more > kMostPassBytes || written_.size() >= kMostPassWrites;
    }
    // Pixels of the pass's target alone.
    bool Followed() { return !inner_->GetDepthStencilSurface() && !extraTargets_; }

    void DrawNoted(GpuPrimitive type, uint32_t start, uint32_t count) {
        const uint64_t n = Gpu_VerticesForPrimitives(type, count);
        const uint64_t from = uint64_t(stream_.offset) + uint64_t(start) * stream_.stride;
        const uint64_t size = n * stream_.stride;
        // What the draw reads must have been written by this pass: its bytes are compared.
        const Written* source = nullptr;
        for (const Written& w : written_)
            if (w.buffer == stream_.buffer && from >= w.offset && from + size <= uint64_t(w.offset) + w.size) source = &w;
        if (!Followed() || !Drawable() || !source || size == 0 || Full(size_t(size))) {
            Untracked();
            return;
        }
        Note(Op{OpKind::Draw, int32_t(type), 0, start, count}, bytes_.data() + source->at + (from - source->offset),
             size_t(size));
    }

    bool Overlaps(uint32_t buffer, uint32_t offset, uint32_t bytes) const {
        for (const Written& w : written_)
            if (w.buffer == buffer && offset < w.offset + w.size && w.offset < uint64_t(offset) + bytes) return true;
        return false;
    }

    std::unique_ptr<CGpuDevice> inner_;
    Mode mode_ = Mode::Outside;
    bool tracked_ = false, pixelsSeen_ = false, clearedFirst_ = false;
    bool layoutSet_ = false, streamSet_ = false;
    GpuSurface backBuffer_, target0_, passTarget_;
    bool extraTargets_ = false;
    uint64_t changes_ = 0;
    std::vector<std::pair<GpuSurface, GpuTexture>> owners_;
    PassState start_;
    Reference reference_;
    std::vector<uint8_t> log_, bytes_;
    std::vector<Op> ops_;
    std::vector<Written> written_;
    Written locked_{};
    const uint8_t* lockedAt_ = nullptr;
    struct {
        uint32_t buffer = 0, offset = 0, stride = 0;
    } stream_;
};

}  // namespace

CGpuDevice* GpuDevice_CreatePassMemo(CGpuDevice* inner) { return inner ? new CPassMemoDevice(inner) : nullptr; }
