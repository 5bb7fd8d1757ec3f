// host/gpu/recording_device.cpp: the device that writes down every call as a line of text and passes
// it on to another device, so tests can check what reached the device and in which order.
#include "host/gpu/recording_device.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "host/gpu/gpu_device.h"

namespace {
// Turns a handle into short text: an empty handle gives "none", otherwise "#" and the low 20 bits
// of the id in decimal. An id of 0x300005 prints as "#5", so two ids that differ only above those
// bits look the same in the log. The largest result, "#1048575", fits the 16-byte buffer.
template <class Tag>
std::string H(GpuHandle<Tag> handle) {
    if (!handle) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "#%u", unsigned(handle.id & 0xFFFFF));
    return text;
}

// A null rectangle is spelled "all", so the log keeps it apart from an explicit rectangle that
// happens to cover the whole surface. Four ints of up to 11 characters, three commas and the
// terminator need 48 bytes of the 64.
std::string RectText(const GpuRect* r) {
    if (!r) return "all";
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r->left, r->top, r->right, r->bottom);
    return text;
}

// Decorator around another device. State-changing, drawing and resource calls add a line to the
// log and are then forwarded with their arguments unchanged; plain queries are forwarded without a
// line, so a caller may ask for state freely without disturbing an expected sequence. Return
// values of the inner device are handed back as they are, and a bool result is not logged, so a
// line shows that a call was made, not that it succeeded.
class CRecordingGpuDevice final : public CGpuDevice {
public:
    // Takes ownership of inner, which is destroyed together with this object. It must not be null,
    // because the methods use it unchecked; GpuDevice_CreateRecording sees to that.
    explicit CRecordingGpuDevice(CGpuDevice* inner) : inner_(inner) {}

    // One entry per logged call, oldest first. Nothing in this class empties it, so it grows until
    // whoever reads it clears it.
    std::vector<std::string> calls;
    CGpuDevice* Inner() { return inner_.get(); }

    const char* Name() const override { return "recording"; }
    // Errors come straight from the inner device, since the recorder has no failures of its own to
    // report.
    const char* LastError() const override { return inner_->LastError(); }
    uint32_t LastResult() const override { return inner_->LastResult(); }

    GpuCaps GetCaps() override { return inner_->GetCaps(); }
    bool GetAdapterInfo(GpuAdapterInfo* out) override { return inner_->GetAdapterInfo(out); }
    bool CheckMultisample(int samples) override { return inner_->CheckMultisample(samples); }
    uint32_t TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
    // The line holds just these four fields, with vsync as 0 or 1: 800 by 600 with vsync and 4
    // samples gives "Reset 800 600 1 4". The inner device still gets the whole structure.
    uint32_t Reset(const GpuPresentParams& p) override {
        Log("Reset %d %d %d %d", p.width, p.height, int(p.vsync), p.multisample);
        return inner_->Reset(p);
    }
    GpuPresentParams GetPresentParams() override { return inner_->GetPresentParams(); }
    bool BeginScene() override { Log("BeginScene"); return inner_->BeginScene(); }
    bool EndScene() override { Log("EndScene"); return inner_->EndScene(); }
    bool Present() override { Log("Present"); return inner_->Present(); }
    bool PresentKeepsPixels() override { return inner_->PresentKeepsPixels(); }
    void SetBackBufferAsTarget(bool on) override {
        Log("SetBackBufferAsTarget %d", int(on));
        inner_->SetBackBufferAsTarget(on);
    }

    // Creation calls run the inner device first, because the line ends with the handle it
    // returned. A test can match "-> #5" here with a later "SetTexture 0 #5". An empty handle is
    // logged as "-> none".
    GpuTexture CreateTexture(int w, int h, int levels, bool rt, GpuFormat format) override {
        GpuTexture t = inner_->CreateTexture(w, h, levels, rt, format);
        Log("CreateTexture %d %d %d %d %u -> %s", w, h, levels, int(rt), uint32_t(format), H(t).c_str());
        return t;
    }
    void ReleaseTexture(GpuTexture t) override { Log("ReleaseTexture %s", H(t).c_str()); inner_->ReleaseTexture(t); }
    // The pixel data and pitch are left out of the line, so two uploads to the same area with
    // different contents log identically.
    bool UpdateTexture(GpuTexture t, int level, int x, int y, int w, int h, const void* pixels, int pitch) override {
        Log("UpdateTexture %s %d %d %d %d %d", H(t).c_str(), level, x, y, w, h);
        return inner_->UpdateTexture(t, level, x, y, w, h, pixels, pitch);
    }
    // Not logged, so a surface obtained here can first show up in the log in a call that uses it,
    // such as SetRenderTarget, with no creation line before it.
    GpuSurface GetTextureSurface(GpuTexture t, int level) override { return inner_->GetTextureSurface(t, level); }
    void SetTexture(int stage, GpuTexture t) override { Log("SetTexture %d %s", stage, H(t).c_str()); inner_->SetTexture(stage, t); }
    GpuTexture GetTexture(int stage) override { return inner_->GetTexture(stage); }
    void SetSamplerState(int stage, GpuSamplerState s, uint32_t v) override {
        Log("SetSamplerState %d %u %u", stage, uint32_t(s), v);
        inner_->SetSamplerState(stage, s, v);
    }
    uint32_t GetSamplerState(int stage, GpuSamplerState s) override { return inner_->GetSamplerState(stage, s); }
    void SetTextureStageState(int stage, GpuTextureStageState s, uint32_t v) override {
        Log("SetTextureStageState %d %u %u", stage, uint32_t(s), v);
        inner_->SetTextureStageState(stage, s, v);
    }
    uint32_t GetTextureStageState(int stage, GpuTextureStageState s) override { return inner_->GetTextureStageState(stage, s); }

    GpuSurface GetBackBuffer() override { return inner_->GetBackBuffer(); }
    GpuSurface GetAutoDepthStencil() override { return inner_->GetAutoDepthStencil(); }
    GpuSurface CreateRenderTarget(int w, int h, GpuFormat format, int ms) override {
        GpuSurface s = inner_->CreateRenderTarget(w, h, format, ms);
        Log("CreateRenderTarget %d %d %u %d -> %s", w, h, uint32_t(format), ms, H(s).c_str());
        return s;
    }
    GpuSurface CreateDepthStencil(int w, int h, GpuFormat format, int ms) override {
        GpuSurface s = inner_->CreateDepthStencil(w, h, format, ms);
        Log("CreateDepthStencil %d %d %u %d -> %s", w, h, uint32_t(format), ms, H(s).c_str());
        return s;
    }
    void ReleaseSurface(GpuSurface s) override { Log("ReleaseSurface %s", H(s).c_str()); inner_->ReleaseSurface(s); }
    bool GetSurfaceDesc(GpuSurface s, GpuSurfaceDesc* out) override { return inner_->GetSurfaceDesc(s, out); }
    bool SetRenderTarget(int index, GpuSurface s) override {
        Log("SetRenderTarget %d %s", index, H(s).c_str());
        return inner_->SetRenderTarget(index, s);
    }
    GpuSurface GetRenderTarget(int index) override { return inner_->GetRenderTarget(index); }
    bool SetDepthStencilSurface(GpuSurface s) override {
        Log("SetDepthStencilSurface %s", H(s).c_str());
        return inner_->SetDepthStencilSurface(s);
    }
    GpuSurface GetDepthStencilSurface() override { return inner_->GetDepthStencilSurface(); }
    bool StretchRect(GpuSurface src, const GpuRect* sr, GpuSurface dst, const GpuRect* dr, uint32_t filter) override {
        Log("StretchRect %s %s %s %s %u", H(src).c_str(), RectText(sr).c_str(), H(dst).c_str(), RectText(dr).c_str(), filter);
        return inner_->StretchRect(src, sr, dst, dr, filter);
    }
    // Logged although it only reads, unlike the Get methods. The line is written before the copy
    // and says nothing about the result.
    bool ReadSurface(GpuSurface s, int x, int y, int w, int h, void* out, int pitch) override {
        Log("ReadSurface %s %d %d %d %d", H(s).c_str(), x, y, w, h);
        return inner_->ReadSurface(s, x, y, w, h, out, pitch);
    }

    // Depths go through %g, which keeps six significant digits and drops trailing zeros: 0.0 and
    // 1.0 print as "0 1". Smaller differences do not show in the log.
    void SetViewport(const GpuViewport& v) override {
        Log("SetViewport %d %d %d %d %g %g", v.x, v.y, v.width, v.height, double(v.minZ), double(v.maxZ));
        inner_->SetViewport(v);
    }
    GpuViewport GetViewport() override { return inner_->GetViewport(); }
    // The colour is padded to eight hex digits while the other integers are decimal: flags 1,
    // colour 0xFF102030, depth 1.0 and stencil 0 give "Clear 1 ff102030 1 0".
    bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
        Log("Clear %u %08x %g %u", flags, argb, double(z), stencil);
        return inner_->Clear(flags, argb, z, stencil);
    }

    void SetRenderState(GpuRenderState s, uint32_t v) override {
        Log("SetRenderState %u %u", uint32_t(s), v);
        inner_->SetRenderState(s, v);
    }
    uint32_t GetRenderState(GpuRenderState s) override { return inner_->GetRenderState(s); }
    // Builds its line in a loop rather than through Log, appending the 16 values in array order,
    // each after a space. The array is read here before it is forwarded, so m must point to 16
    // floats.
    void SetTransform(GpuTransform which, const float m[16]) override {
        std::string line = "SetTransform " + std::to_string(uint32_t(which));
        char number[32];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(number, sizeof number, " %g", double(m[i]));
            line += number;
        }
        calls.push_back(line);
        inner_->SetTransform(which, m);
    }
    void GetTransform(GpuTransform which, float m[16]) override { inner_->GetTransform(which, m); }
    void GetStates(GpuStateBlock* out) override { inner_->GetStates(out); }
    GpuHeldStates HeldStates() override { return inner_->HeldStates(); }
    // Records the type and the red, green and blue of the diffuse colour. A change to another
    // field of the light reaches the inner device but leaves the line the same.
    bool SetLight(int index, const GpuLight& l) override {
        Log("SetLight %d %d %g %g %g", index, l.type, double(l.diffuse.r), double(l.diffuse.g), double(l.diffuse.b));
        return inner_->SetLight(index, l);
    }
    bool LightEnable(int index, bool enable) override {
        Log("LightEnable %d %d", index, int(enable));
        return inner_->LightEnable(index, enable);
    }
    void SetMaterial(const GpuMaterial& m) override {
        Log("SetMaterial %g %g %g %g", double(m.diffuse.r), double(m.diffuse.g), double(m.diffuse.b), double(m.diffuse.a));
        inner_->SetMaterial(m);
    }

    GpuVertexBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) override {
        GpuVertexBuffer b = inner_->CreateVertexBuffer(bytes, dynamic);
        Log("CreateVertexBuffer %u %d -> %s", bytes, int(dynamic), H(b).c_str());
        return b;
    }
    void ReleaseVertexBuffer(GpuVertexBuffer b) override { Log("ReleaseVertexBuffer %s", H(b).c_str()); inner_->ReleaseVertexBuffer(b); }
    // The caller gets the inner device's own pointer and writes through it directly, so vertex
    // contents never pass through the recorder. Only the requested range and the discard flag are
    // logged.
    void* LockVertexBuffer(GpuVertexBuffer b, uint32_t offset, uint32_t bytes, bool discard) override {
        Log("LockVertexBuffer %s %u %u %d", H(b).c_str(), offset, bytes, int(discard));
        return inner_->LockVertexBuffer(b, offset, bytes, discard);
    }
    // bytesWritten is forwarded but not logged.
    bool UnlockVertexBuffer(GpuVertexBuffer b, uint32_t bytesWritten) override {
        Log("UnlockVertexBuffer %s", H(b).c_str());
        return inner_->UnlockVertexBuffer(b, bytesWritten);
    }
    // The element list has no fixed length, so the line is built as a string and is not bound by
    // the buffer size in Log. An element with offset 12, type 2, usage 3 and index 0 adds "
    // 12:2:3:0".
    GpuDeclaration CreateVertexDeclaration(const GpuVertexElement* e, int count) override {
        GpuDeclaration d = inner_->CreateVertexDeclaration(e, count);
        std::string line = "CreateVertexDeclaration";
        char element[48];
        // With a null e the loop is skipped and the line holds just the name and the resulting
        // handle.
        for (int i = 0; e && i < count; ++i) {
            std::snprintf(element, sizeof element, " %u:%u:%u:%u", e[i].offset, e[i].type, e[i].usage, e[i].usageIndex);
            line += element;
        }
        calls.push_back(line + " -> " + H(d));
        return d;
    }
    void ReleaseVertexDeclaration(GpuDeclaration d) override {
        Log("ReleaseVertexDeclaration %s", H(d).c_str());
        inner_->ReleaseVertexDeclaration(d);
    }
    // The value is written in hex without a prefix, so 0x112 appears as "SetFVF 112".
    bool SetFVF(uint32_t fvf) override { Log("SetFVF %x", fvf); return inner_->SetFVF(fvf); }
    void SetVertexDeclaration(GpuDeclaration d) override {
        Log("SetVertexDeclaration %s", H(d).c_str());
        inner_->SetVertexDeclaration(d);
    }
    bool SetStreamSource(GpuVertexBuffer b, uint32_t offset, uint32_t stride) override {
        Log("SetStreamSource %s %u %u", H(b).c_str(), offset, stride);
        return inner_->SetStreamSource(b, offset, stride);
    }
    bool DrawPrimitive(GpuPrimitive type, uint32_t start, uint32_t count) override {
        Log("DrawPrimitive %u %u %u", uint32_t(type), start, count);
        return inner_->DrawPrimitive(type, start, count);
    }
    bool DrawPrimitiveUP(GpuPrimitive type, uint32_t count, const void* vertices, uint32_t stride) override {
        Log("DrawPrimitiveUP %u %u %u", uint32_t(type), count, stride);
        return inner_->DrawPrimitiveUP(type, count, vertices, stride);
    }

    // The shader sources are not logged, nor are the error text and failed stage, which the inner
    // device receives pointers to directly.
    GpuProgram CreateProgram(const char* vs, const char* fs, std::string* errorText, int* failedStage) override {
        GpuProgram p = inner_->CreateProgram(vs, fs, errorText, failedStage);
        Log("CreateProgram -> %s", H(p).c_str());
        return p;
    }
    void ReleaseProgram(GpuProgram p) override { Log("ReleaseProgram %s", H(p).c_str()); inner_->ReleaseProgram(p); }
    void SetProgram(GpuProgram p) override { Log("SetProgram %s", H(p).c_str()); inner_->SetProgram(p); }
    GpuProgram GetProgram() override { return inner_->GetProgram(); }
    int GetUniformCount(GpuProgram p) override { return inner_->GetUniformCount(p); }
    bool GetUniformInfo(GpuProgram p, int index, GpuUniformInfo* out) override { return inner_->GetUniformInfo(p, index, out); }
    // For the three uniform setters the line gives index and count but not the values, so a test
    // that cares about values has to get them from the inner device.
    bool SetUniformF(int index, const float* r, int count) override {
        Log("SetUniformF %d %d", index, count);
        return inner_->SetUniformF(index, r, count);
    }
    bool SetUniformI(int index, const int32_t* r, int count) override {
        Log("SetUniformI %d %d", index, count);
        return inner_->SetUniformI(index, r, count);
    }
    bool SetUniformB(int index, const int32_t* r, int count) override {
        Log("SetUniformB %d %d", index, count);
        return inner_->SetUniformB(index, r, count);
    }

private:
    // Formats one line and appends it to calls. Text beyond 255 characters is cut off, which is
    // why calls with open-ended length build their own string. The attribute lets the compiler
    // check arguments against the format; it counts from 2 because the hidden this pointer is
    // argument 1. Temporaries such as H(t).c_str() stay alive until the call returns, and the text
    // is copied into calls before that.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        calls.emplace_back(line);
    }

    std::unique_ptr<CGpuDevice> inner_;
};
}  // namespace

// A null inner is replaced by a null device, so the recorder always has something to forward to.
// Ownership of inner passes to the recorder, so the caller must delete only the returned device.
CGpuDevice* GpuDevice_CreateRecording(CGpuDevice* inner) {
    if (!inner) inner = GpuDevice_CreateNull(GpuDeviceParams{}, nullptr);
    return new CRecordingGpuDevice(inner);
}

// Gives direct, writable access to the log, so a test can clear it between steps. The result is
// null if device is null or is not itself a recorder; a recorder wrapped inside another device is
// not searched for. The pointer is valid only as long as the device lives.
std::vector<std::string>* GpuRecording_Calls(CGpuDevice* device) {
    auto* recording = dynamic_cast<CRecordingGpuDevice*>(device);
    return recording ? &recording->calls : nullptr;
}

// Returns the wrapped device without giving up ownership, so the caller must not delete it. Calls
// made on it directly bypass the log. A null device or one of another class gives null.
CGpuDevice* GpuRecording_Inner(CGpuDevice* device) {
    auto* recording = dynamic_cast<CRecordingGpuDevice*>(device);
    return recording ? recording->Inner() : nullptr;
}
