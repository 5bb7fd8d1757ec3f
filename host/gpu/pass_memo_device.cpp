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
//
// Where a present leaves the frame's pixels in the back buffer (a pbuffer's), the window's frame
// from one present to the next is followed the same way: one that clears all of the window first
// and draws what the last one drew, over textures unchanged since, is left out whole, and the
// present shows what the back buffer kept.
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
    bool backAsTarget = false;
    void Take(CGpuDevice* d, bool asTarget) {
        d->GetStates(this);
        backAsTarget = asTarget;
    }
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
        d->SetBackBufferAsTarget(backAsTarget);
    }
    bool operator==(const PassState& o) const {
        return std::memcmp(targets, o.targets, sizeof targets) == 0 && depth == o.depth &&
               std::memcmp(&viewport, &o.viewport, sizeof viewport) == 0 &&
               std::memcmp(render, o.render, sizeof render) == 0 && std::memcmp(sampler, o.sampler, sizeof sampler) == 0 &&
               std::memcmp(stage, o.stage, sizeof stage) == 0 && std::memcmp(textures, o.textures, sizeof textures) == 0 &&
               std::memcmp(transforms, o.transforms, sizeof transforms) == 0 && program == o.program &&
               backAsTarget == o.backAsTarget;
    }
};

enum class OpKind : uint8_t {
    RenderState, SamplerState, StageState, Texture, Transform, Viewport, Clear, Fvf, Declaration, Stream, Draw, DrawUp,
    Target, Depth, Program, Resume, BackAsTarget,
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

// Outside: no pass. Recording: every call goes through and the pass is written down.
// Holding: state calls go through, clears and draws wait for the end of the pass.
enum class Mode : uint8_t { Outside, Recording, Holding };

// A pass as it last reached the device.
struct Reference {
    bool valid = false;
    bool repeated = false;  // the window's: the frame before drew the same
    GpuSurface target;
    uint64_t changes = 0;
    PassState start;
    std::vector<PassState> resumes;
    std::vector<uint8_t> log;
};

// One pass followed: into a render target, or the window's from one present to the next.
struct Track {
    Mode mode = Mode::Outside;
    bool tracked = false, pixelsSeen = false, clearedFirst = false, depthCleared = false;
    bool layoutSet = false, streamSet = false;
    GpuSurface target;
    uint64_t changesAtClear = 0;
    PassState start;
    std::vector<PassState> resumes;  // the window's states where it goes on after a target's pass
    std::vector<uint8_t> log, bytes;
    std::vector<Op> ops;
    std::vector<Written> written;
    Reference reference;
};

// The window goes on after at most this many passes into targets in one frame and is still compared.
constexpr size_t kMostResumes = 64;

class CPassMemoDevice final : public CGpuDevice {
public:
    explicit CPassMemoDevice(CGpuDevice* inner) : inner_(inner) {
        backBuffer_ = inner_->GetBackBuffer();
        autoDepth_ = inner_->GetAutoDepthStencil();
        target0_ = inner_->GetRenderTarget(0);
        BeginWindow();
    }

    const char* Name() const override { return inner_->Name(); }
    const char* LastError() const override { return inner_->LastError(); }
    uint32_t LastResult() const override { return inner_->LastResult(); }
    GpuCaps GetCaps() override { return inner_->GetCaps(); }
    bool GetAdapterInfo(GpuAdapterInfo* out) override { return inner_->GetAdapterInfo(out); }
    bool CheckMultisample(int samples) override { return inner_->CheckMultisample(samples); }
    uint32_t TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
    uint32_t Reset(const GpuPresentParams& p) override {
        UntrackedAll();
        Changed();
        const uint32_t result = inner_->Reset(p);
        backBuffer_ = inner_->GetBackBuffer();
        autoDepth_ = inner_->GetAutoDepthStencil();
        target0_ = inner_->GetRenderTarget(0);
        window_.reference.valid = false;
        BeginWindow();
        return result;
    }
    GpuPresentParams GetPresentParams() override { return inner_->GetPresentParams(); }
    bool BeginScene() override {
        if (pass_.mode != Mode::Outside) Untracked();
        return inner_->BeginScene();
    }
    bool EndScene() override {
        if (pass_.mode != Mode::Outside) Untracked();
        return inner_->EndScene();
    }
    bool Present() override {
        if (pass_.mode != Mode::Outside) Untracked();
        EndWindow();
        const bool ok = inner_->Present();
        BeginWindow();
        return ok;
    }
    bool PresentKeepsPixels() override { return inner_->PresentKeepsPixels(); }
    void SetBackBufferAsTarget(bool on) override {
        if (pass_.mode != Mode::Outside) Untracked();
        else if (InPass()) Note(window_, Op{OpKind::BackAsTarget, 0, 0, on ? 1u : 0u});
        backAsTarget_ = on;
        inner_->SetBackBufferAsTarget(on);
    }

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
        if (InPass()) Note(Cur(), Op{OpKind::Texture, stage, 0, t.id});
        inner_->SetTexture(stage, t);
    }
    GpuTexture GetTexture(int stage) override { return inner_->GetTexture(stage); }
    void SetSamplerState(int stage, GpuSamplerState s, uint32_t v) override {
        if (InPass()) Note(Cur(), Op{OpKind::SamplerState, stage, int32_t(s), v});
        inner_->SetSamplerState(stage, s, v);
    }
    uint32_t GetSamplerState(int stage, GpuSamplerState s) override { return inner_->GetSamplerState(stage, s); }
    void SetTextureStageState(int stage, GpuTextureStageState s, uint32_t v) override {
        if (InPass()) Note(Cur(), Op{OpKind::StageState, stage, int32_t(s), v});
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
        const bool inTargetPass = pass_.mode != Mode::Outside;
        if (index == 0 && inTargetPass && s == backBuffer_) {
            EndPass();
        } else if (InPass() && index > 0 && !s) {
            Note(Cur(), Op{OpKind::Target, index});
        } else if (inTargetPass) {
            Untracked();  // a second target inside the pass
            Changed();
        } else if (index > 0 && s) {
            Untracked();  // a second target beside the window
        } else if (index == 0 && s != backBuffer_ && window_.mode == Mode::Holding && HoldsDraws(window_)) {
            RunHeld(window_);  // what it drew may sample what the pass draws
        }
        const bool ok = inner_->SetRenderTarget(index, s);
        if (ok && index == 0) target0_ = s;
        if (ok && index > 0) extraTargets_ = inner_->GetRenderTarget(1) || inner_->GetRenderTarget(2) || inner_->GetRenderTarget(3);
        if (ok && index == 0 && s != backBuffer_ && pass_.mode == Mode::Outside) BeginPass(s);
        else if (ok && index == 0 && s == backBuffer_ && inTargetPass) ResumeWindow();
        return ok;
    }
    GpuSurface GetRenderTarget(int index) override { return inner_->GetRenderTarget(index); }
    bool SetDepthStencilSurface(GpuSurface s) override {
        const bool windowsOwn = pass_.mode == Mode::Outside && s == autoDepth_;
        if (InPass() && s && !windowsOwn) Untracked();
        if (InPass()) Note(Cur(), Op{OpKind::Depth, 0, 0, s.id});
        return inner_->SetDepthStencilSurface(s);
    }
    GpuSurface GetDepthStencilSurface() override { return inner_->GetDepthStencilSurface(); }
    bool StretchRect(GpuSurface src, const GpuRect* sr, GpuSurface dst, const GpuRect* dr, uint32_t filter) override {
        UntrackedAll();
        Changed();
        return inner_->StretchRect(src, sr, dst, dr, filter);
    }
    bool ReadSurface(GpuSurface s, int x, int y, int w, int h, void* out, int pitch) override {
        UntrackedAll();
        return inner_->ReadSurface(s, x, y, w, h, out, pitch);
    }

    void SetViewport(const GpuViewport& v) override {
        if (InPass()) {
            Op op{OpKind::Viewport};
            op.viewport = v;
            Note(Cur(), op);
        }
        inner_->SetViewport(v);
    }
    GpuViewport GetViewport() override { return inner_->GetViewport(); }
    bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
        Track& t = Cur();
        if (InPass() && !t.pixelsSeen) {
            // Only a pass that first clears all of its target draws the same whatever it held.
            t.pixelsSeen = true;
            t.changesAtClear = changes_;
            GpuSurfaceDesc desc;
            const GpuViewport v = inner_->GetViewport();
            const bool whole = inner_->GetSurfaceDesc(t.target, &desc) && v.x == 0 && v.y == 0 &&
                               v.width == desc.width && v.height == desc.height;
            t.clearedFirst = whole && (flags & kGpuClearTarget);
            t.depthCleared = whole && (flags & kGpuClearZBuffer) && (flags & kGpuClearStencil);
            if (!t.clearedFirst) Untracked();
        }
        if (InPass() && (!(flags & (kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil)) || !Followed())) Untracked();
        if (!InPass()) {
            Drawn();
            return inner_->Clear(flags, argb, z, stencil);
        }
        Op op{OpKind::Clear, int32_t(stencil), 0, flags, argb};
        op.z = z;
        Note(t, op);
        return t.mode == Mode::Holding || inner_->Clear(flags, argb, z, stencil);
    }

    void SetRenderState(GpuRenderState s, uint32_t v) override {
        if (InPass()) Note(Cur(), Op{OpKind::RenderState, int32_t(s), 0, v});
        inner_->SetRenderState(s, v);
    }
    uint32_t GetRenderState(GpuRenderState s) override { return inner_->GetRenderState(s); }
    void SetTransform(GpuTransform which, const float m[16]) override {
        if (InPass()) {
            Op op{OpKind::Transform, int32_t(which)};
            std::memcpy(op.m, m, sizeof op.m);
            Note(Cur(), op);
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
        Track& t = Cur();
        if (t.mode == Mode::Holding && (discard || Overlaps(t, b.id, offset, bytes))) RunHeld(t);
        void* p = inner_->LockVertexBuffer(b, offset, bytes, discard);
        locked_ = {b.id, offset, bytes, 0};
        lockedAt_ = static_cast<const uint8_t*>(p);
        return p;
    }
    bool UnlockVertexBuffer(GpuVertexBuffer b, uint32_t bytesWritten) override {
        if (InPass() && lockedAt_ && locked_.buffer == b.id) {
            Track& t = Cur();
            const uint32_t n = std::min(bytesWritten, locked_.size);
            if (Full(t, n)) {
                Untracked();
            } else {
                t.written.push_back({b.id, locked_.offset, n, uint32_t(t.bytes.size())});
                t.bytes.insert(t.bytes.end(), lockedAt_, lockedAt_ + n);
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
        if (InPass() && Cur().mode == Mode::Holding) return true;
        if (!InPass()) Drawn();
        return inner_->DrawPrimitive(type, start, count);
    }
    bool DrawPrimitiveUP(GpuPrimitive type, uint32_t count, const void* vertices, uint32_t stride) override {
        if (InPass()) {
            Track& t = Cur();
            const uint32_t n = Gpu_VerticesForPrimitives(type, count);
            if (!vertices || !stride || !n || !Followed() || !Drawable() || Full(t, 2 * size_t(n) * stride)) {
                Untracked();
            } else {
                Op op{OpKind::DrawUp, int32_t(type), int32_t(stride), 0, count};
                op.bytesAt = uint32_t(t.bytes.size());
                const auto* v = static_cast<const uint8_t*>(vertices);
                t.bytes.insert(t.bytes.end(), v, v + size_t(n) * stride);
                Note(t, op, v, size_t(n) * stride);
            }
        }
        if (InPass() && Cur().mode == Mode::Holding) return true;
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
        if (InPass()) Note(Cur(), Op{OpKind::Program});
        inner_->SetProgram(p);
    }
    GpuProgram GetProgram() override { return inner_->GetProgram(); }
    int GetUniformCount(GpuProgram p) override { return inner_->GetUniformCount(p); }
    bool GetUniformInfo(GpuProgram p, int index, GpuUniformInfo* out) override { return inner_->GetUniformInfo(p, index, out); }
    bool SetUniformF(int index, const float* r, int count) override { Untracked(); return inner_->SetUniformF(index, r, count); }
    bool SetUniformI(int index, const int32_t* r, int count) override { Untracked(); return inner_->SetUniformI(index, r, count); }
    bool SetUniformB(int index, const int32_t* r, int count) override { Untracked(); return inner_->SetUniformB(index, r, count); }

private:
    // The pass the calls go to now: a target's while one is open, else the window's.
    Track& Cur() { return pass_.mode != Mode::Outside ? pass_ : window_; }
    bool InPass() {
        const Track& t = Cur();
        return t.mode != Mode::Outside && t.tracked;
    }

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

    void Start(Track& t, GpuSurface target) {
        t.target = target;
        t.tracked = true;
        t.pixelsSeen = t.clearedFirst = t.depthCleared = t.layoutSet = t.streamSet = false;
        t.log.clear();
        t.ops.clear();
        t.bytes.clear();
        t.written.clear();
        t.resumes.clear();
        t.start.Take(inner_.get(), backAsTarget_);
    }

    void BeginPass(GpuSurface target) {
        Start(pass_, target);
        const Reference& r = pass_.reference;
        const bool same = r.valid && r.target == target && r.changes == changes_ && r.start == pass_.start;
        pass_.mode = same ? Mode::Holding : Mode::Recording;
    }

    void EndPass() {
        Track& p = pass_;
        const bool matched = p.mode == Mode::Holding && p.tracked && p.clearedFirst && p.log == p.reference.log;
        if (p.mode == Mode::Holding && !matched) RunHeld(p);
        if (!matched) {
            ++changes_;  // the target holds this pass's pixels now, which the window may sample
            p.reference.valid = p.tracked && p.clearedFirst;
            if (p.reference.valid) {
                p.reference.target = p.target;
                p.reference.start = p.start;
                p.reference.log.swap(p.log);
            }
        }
        // The target's pixels are this pass's, whether drawn now or last time.
        p.reference.changes = changes_;
        p.mode = Mode::Outside;
        p.tracked = false;
    }

    // The window's frame is followed only where a present leaves its pixels in the back buffer: a
    // frame that would draw what the last one drew is then left out whole, present and all kept.
    // It is held only after two frames in a row were alike, so a changing scene is never delayed.
    void BeginWindow() {
        Track& w = window_;
        w.mode = Mode::Outside;
        w.tracked = false;
        if (!inner_->PresentKeepsPixels() || target0_ != backBuffer_ || extraTargets_) {
            w.reference.valid = false;
            return;
        }
        Start(w, backBuffer_);
        const Reference& r = w.reference;
        w.mode = r.valid && r.repeated && r.start == w.start ? Mode::Holding : Mode::Recording;
    }

    void EndWindow() {
        Track& w = window_;
        if (w.mode == Mode::Outside) return;
        Reference& r = w.reference;
        // Alike: the same calls from the same states over textures unchanged since the last frame's
        // first clear.
        const bool alike = w.tracked && w.clearedFirst && r.valid && r.changes == changes_ && r.start == w.start &&
                           r.resumes == w.resumes && r.log == w.log;
        if (w.mode == Mode::Holding && !(alike && inner_->PresentKeepsPixels())) RunHeld(w);
        w.ops.clear();
        if (!alike) {
            r.valid = w.tracked && w.clearedFirst;
            if (r.valid) {
                r.changes = w.changesAtClear;
                r.start = w.start;
                r.resumes.swap(w.resumes);
                r.log.swap(w.log);
            }
        }
        r.repeated = alike;
        w.mode = Mode::Outside;
        w.tracked = false;
    }

    // Back in the window after a target's pass: its states from here are written down with it.
    void ResumeWindow() {
        Track& w = window_;
        if (w.mode == Mode::Outside || !w.tracked) return;
        if (w.resumes.size() >= kMostResumes) {
            Untrack(w);
            return;
        }
        w.resumes.emplace_back();
        w.resumes.back().Take(inner_.get(), backAsTarget_);
        w.layoutSet = w.streamSet = false;
        Note(w, Op{OpKind::Resume, int32_t(w.resumes.size() - 1)});
    }

    // The pass from here on is neither compared nor held; what it held runs now.
    void Untrack(Track& t) {
        if (t.mode == Mode::Holding) RunHeld(t);
        if (t.mode != Mode::Outside) {
            t.mode = Mode::Recording;
            t.tracked = false;
        }
    }
    void Untracked() { Untrack(Cur()); }
    void UntrackedAll() {
        Untrack(pass_);
        Untrack(window_);
    }

    bool HoldsDraws(const Track& t) const {
        return std::any_of(t.ops.begin(), t.ops.end(),
                           [](const Op& op) { return op.kind == OpKind::Draw || op.kind == OpKind::DrawUp; });
    }

    // Puts back the states at the pass's start and runs its calls in order, clears and draws too;
    // a pass that is not the current one leaves the states as it found them.
    void RunHeld(Track& t) {
        CGpuDevice* d = inner_.get();
        const bool current = &t == &Cur();
        PassState now;
        if (!current) now.Take(d, backAsTarget_);
        t.mode = Mode::Recording;
        t.start.Apply(d);
        for (const Op& op : t.ops) {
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
            case OpKind::Depth: d->SetDepthStencilSurface(GpuSurface{op.c}); break;
            case OpKind::Program: d->SetProgram({}); break;
            case OpKind::DrawUp: d->DrawPrimitiveUP(GpuPrimitive(op.a), op.d, t.bytes.data() + op.bytesAt, uint32_t(op.b)); break;
            case OpKind::Resume: t.resumes[size_t(op.a)].Apply(d); break;
            case OpKind::BackAsTarget: d->SetBackBufferAsTarget(op.c != 0); break;
            }
        }
        t.ops.clear();
        if (!current) now.Apply(d);
    }

    // Writes a call down for the comparison and, while holding, for the run at the end.
    // Where the stream and the byte store put vertices is not what a draw drew: the comparison
    // leaves out a stream's offset and a draw's start, and takes the vertices themselves.
    // The record is put together first and the log grows once: a held pass notes every call each
    // frame, and an insert for each field cost more than the copy.
    void Note(Track& t, const Op& op, const uint8_t* extra = nullptr, size_t extraBytes = 0) {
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
        const size_t at = t.log.size();
        t.log.resize(at + n + (extra ? extraBytes : 0));
        std::memcpy(t.log.data() + at, record, n);
        if (extra && extraBytes) std::memcpy(t.log.data() + at + n, extra, extraBytes);
        if (t.mode == Mode::Holding) t.ops.push_back(op);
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
        Track& t = Cur();
        if (op.kind == OpKind::Stream) t.streamSet = true;
        else t.layoutSet = true;
        Note(t, op);
    }

    // What a held run can give back: the layout and stream set in the pass, no lights, no program
    // (so the stage's one texture is all it samples), and not the target itself.
    bool Drawable() {
        const Track& t = Cur();
        const GpuTexture own = OwnerOf(t.target);
        return t.layoutSet && t.streamSet && !lockedAt_ && !inner_->GetRenderState(GpuRenderState::Lighting) &&
               !inner_->GetProgram() && !(own && inner_->GetTexture(0) == own);
    }
    // Past the bounds with `more` bytes kept.
    static bool Full(const Track& t, size_t more) {
        return t.bytes.size() + t.log.size() + more > kMostPassBytes || t.written.size() >= kMostPassWrites;
    }
    // Pixels of the pass's target alone; the window's own depth-stencil counts once the frame has
    // cleared all of it.
    bool Followed() {
        if (extraTargets_) return false;
        const GpuSurface depth = inner_->GetDepthStencilSurface();
        if (!depth) return true;
        const Track& t = Cur();
        return &t == &window_ && depth == autoDepth_ && t.depthCleared;
    }

    void DrawNoted(GpuPrimitive type, uint32_t start, uint32_t count) {
        Track& t = Cur();
        const uint64_t n = Gpu_VerticesForPrimitives(type, count);
        const uint64_t from = uint64_t(stream_.offset) + uint64_t(start) * stream_.stride;
        const uint64_t size = n * stream_.stride;
        // What the draw reads must have been written by this pass: its bytes are compared.
        const Written* source = nullptr;
        for (const Written& w : t.written)
            if (w.buffer == stream_.buffer && from >= w.offset && from + size <= uint64_t(w.offset) + w.size) source = &w;
        if (!Followed() || !Drawable() || !source || size == 0 || Full(t, size_t(size))) {
            Untracked();
            return;
        }
        Note(t, Op{OpKind::Draw, int32_t(type), 0, start, count}, t.bytes.data() + source->at + (from - source->offset),
             size_t(size));
    }

    static bool Overlaps(const Track& t, uint32_t buffer, uint32_t offset, uint32_t bytes) {
        for (const Written& w : t.written)
            if (w.buffer == buffer && offset < w.offset + w.size && w.offset < uint64_t(offset) + bytes) return true;
        return false;
    }

    std::unique_ptr<CGpuDevice> inner_;
    Track pass_, window_;
    GpuSurface backBuffer_, autoDepth_, target0_;
    bool extraTargets_ = false, backAsTarget_ = false;
    uint64_t changes_ = 0;
    std::vector<std::pair<GpuSurface, GpuTexture>> owners_;
    Written locked_{};
    const uint8_t* lockedAt_ = nullptr;
    struct {
        uint32_t buffer = 0, offset = 0, stride = 0;
    } stream_;
};

}  // namespace

CGpuDevice* GpuDevice_CreatePassMemo(CGpuDevice* inner) { return inner ? new CPassMemoDevice(inner) : nullptr; }
