// graphics/gr_d3d_frame.cpp: the frame: begin scene with the lost-device test, end scene, pacing to
// the vertical blank, present, and the clear of the bound render targets.
#include <algorithm>

#include "core/clock.h"
#include "core/frame_timer.h"
#include "core/profiler.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "graphics/window_state.h"
#include "host/window/window.h"

// Brackets each frame on the device. Start_Frame opens the scene, tests for a lost device and
// raises GraphicsFrame.depth to 1; End_Frame flushes what is batched, lowers depth to 0, waits for
// the pacing and then presents. That depth is the gate between them: a second begin, an unmatched
// end and a clear outside a frame all return without effect. The pacing carries its time stamps
// and running error in GraphicsFrame.pacing from one frame to the next, all in microseconds.
GraphicsFrameData GraphicsFrame;

namespace {
// Profiler node kind and ids of the graphics markers.
constexpr int kProfileGraphics = 6;
constexpr int kMarkerStartFrame = 25, kMarkerEndFrame = 26;

// Microseconds for 60 Hz, used when no adapter is listed or its refresh rate is not positive.
constexpr double kDefaultRefreshPeriod = 16666.666;
// Caps a single wait at one second.
constexpr int64_t kMaxPacingWait = 1000000;
// The pacing sleeps through all but this part of a refresh period.
constexpr float kPacingSleepShare = 0.9f;

constexpr int kTriangleStrip = 5;
constexpr int kVertexPositionColour = 16;
struct ClearVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
};
static_assert(sizeof(ClearVertex) == kVertexPositionColour, "the batcher's position-colour vertex");

void BeginScene() {
    if (GraphicsFrame.depth != 0) return;
    CGpuDevice* device = ActiveGpuDevice;
    const uint32_t level = device->TestCooperativeLevel();
    // A device that reports not reset is reset in both modes. A lost one is reset at once only
    // when legacyDirect3D is off; with it on, the test simply runs again at the next frame.
    if (level == kGpuErrDeviceNotReset || (level == kGpuErrDeviceLost && !GraphicsDevice.legacyDirect3D))
        GR_D3D_ResetDevice();
    device->BeginScene();
    Textures_PopAllTargets();
    if (Window_State.window)
        HostWindow_GetDrawableSize(Window_State.window, &GraphicsDevice.clientWidth, &GraphicsDevice.clientHeight);
    DebugOverlay_BeginFrame();
    GraphicsFrame.depth = 1;
}

void EndScene() {
    if (GraphicsFrame.depth != 1) return;
    // What the frame batched goes out before the overlay draws, so the overlay ends up on top.
    GraphicsFlush();
    DebugOverlay_EndFrame();
    // From here GR_D3D_Clear returns early, since it demands a depth of 1.
    GraphicsFrame.depth = 0;
    GraphicsFlush();
    // One frame is the balanced case; anything else was left by unbalanced target switches.
    if (Textures_GetTargetDepth() != 1) Textures_DiscardTargets();
    else Textures_PopTarget();
    GraphicsFlush();
    GR_Batch_EndFrame();
    ActiveGpuDevice->EndScene();
    Textures_PopAllTargets();
}

void PaceToVerticalBlank() {
    const GraphicsDeviceData& d = GraphicsDevice;
    // A room speed of 0 has no frame time to pace to.
    if (!d.alternateSync || !d.vsync || d.resetPending == 1 || GraphicsFrame.targetFrameRate <= 0) return;
    double period = kDefaultRefreshPeriod;
    if (d.adapterCount > 0) period = VBlankPacing_Period(d.adapters[0].desktop.refreshRate, d.adapters[0].desktop.interlaced);
    const int64_t frameTime = 1000000 / GraphicsFrame.targetFrameRate;
    // The clock is read again after the sleep, so the stamp End stores includes the time slept.
    FrameWait(VBlankPacing_Begin(&GraphicsFrame.pacing, MicrosecondClock(), frameTime, period));
    // The device has no raster status to poll: the presentation's own sync takes the last part.
    VBlankPacing_End(&GraphicsFrame.pacing, MicrosecondClock(), frameTime, period);
}

// Quads at the clear depth instead of a device clear; states, matrices and shader come back as they were.
void ManualClear(uint32_t argb, float depth, uint32_t flags) {
    CGpuDevice* device = ActiveGpuDevice;
    GpuSurface targets[4];
    int count = 0;
    // Bound targets are packed to the front, so an index into targets need not be the device's
    // slot number.
    for (int i = 0; i < GraphicsDevice.maxRenderTargets && i < 4; ++i)
        if (GpuSurface target = device->GetRenderTarget(i)) targets[count++] = target;
    const GpuSurface depthSurface = device->GetDepthStencilSurface();

    GraphicsViewData& view = GraphicsView;
    const Matrix4x4 savedWorld = view.matrices[kMatrixWorld], savedView = view.matrices[kMatrixView];
    // Two projections are saved because the stored one may carry the half-pixel shift while the
    // device holds the plain one.
    const Matrix4x4 savedProjection = view.matrices[kMatrixProjection], savedDevice = view.deviceProjection;
    RenderStateManager::PushStates();
    ShaderRecord* shader = Shader_GetCurrent();
    Shader_SetPendingRecord(nullptr);
    // Direct3D writes depth only while the depth test is on, so it stays on with a function that
    // passes every pixel.
    RenderStateManager::SetRenderState(kRsZTestEnable, 1);
    RenderStateManager::SetRenderState(kRsZFunc, 8);  // always
    RenderStateManager::SetRenderState(kRsBlendEnable, 0);
    RenderStateManager::SetRenderState(kRsAlphaTestEnable, 0);
    RenderStateManager::SetRenderState(kRsLighting, 0);
    RenderStateManager::SetRenderState(kRsCullMode, 0);
    // Flag 1 opens all four colour channels and flag 2 depth writes; without its flag that part of
    // the target is left as it was.
    RenderStateManager::SetRenderState(kRsColourWriteEnable, (flags & 1) ? 15 : 0);
    RenderStateManager::SetRenderState(kRsZWriteEnable, (flags & 2) ? 1 : 0);
    // With the shift on, GR_D3D_SetMatrix would move the identity projection and the quad would
    // miss the target's edges.
    view.halfPixel = false;
    for (int index : {kMatrixWorld, kMatrixView, kMatrixProjection}) {
        GR_D3D_SetMatrix(index, &kMatrixIdentity);
        GR_InvalidateCullRect();
    }
    if (count >= 2) {
        Textures_PushTargets();
        // Each target is drawn alone through slot 0, so the other slots are emptied first.
        for (int i = 1; i < count; ++i) device->SetRenderTarget(i, GpuSurface{});
    }
    for (int j = 0; j < count; ++j) {
        if (count >= 2) {
            device->SetRenderTarget(0, targets[j]);
            // Depth is attached for the first target only, so it is written once.
            device->SetDepthStencilSurface(j == 0 ? depthSurface : GpuSurface{});
        }
        auto* quad = static_cast<ClearVertex*>(GR_Batch_AllocVertices(kTriangleStrip, nullptr, kVertexPositionColour, 4));
        if (quad) {
            quad[0] = {-1, -1, depth, argb};
            quad[1] = {-1, 1, depth, argb};
            quad[2] = {1, -1, depth, argb};
            quad[3] = {1, 1, depth, argb};
        }
        // The quad must be drawn before the next pass binds another target.
        GraphicsFlush();
    }
    if (count >= 2) Textures_PopTarget();
    RenderStateManager::PopStates();
    // GR_D3D_StoreMatrix takes the stored and the device copy separately, which the projection
    // needs to come back exactly.
    GR_D3D_StoreMatrix(kMatrixWorld, &savedWorld, &savedWorld);
    GR_InvalidateCullRect();
    GR_D3D_StoreMatrix(kMatrixView, &savedView, &savedView);
    GR_InvalidateCullRect();
    GR_D3D_StoreMatrix(kMatrixProjection, &savedProjection, &savedDevice);
    GR_InvalidateCullRect();
    Shader_SetPendingRecord(shader);
    view.halfPixel = true;
}
}  // namespace

// Returns microseconds. 60 Hz gives 16666.67; an interlaced 30 Hz mode gives 33333.33 halved, the
// same value.
double VBlankPacing_Period(int refreshRate, bool interlaced) {
    if (refreshRate <= 0) return kDefaultRefreshPeriod;
    const double period = 1000000.0 / refreshRate;
    return interlaced ? period / 2 : period;
}

int64_t VBlankPacing_Begin(VBlankPacing* pacing, int64_t now, int64_t frameTime, double period) {
    // Kept before lastStamp is filled in, so End still sees -1 on the first frame and leaves the
    // error alone.
    pacing->previousStamp = pacing->lastStamp;
    if (pacing->lastStamp == -1) pacing->lastStamp = now;
    const int64_t elapsed = now - pacing->lastStamp;
    if (elapsed - pacing->error >= frameTime) return 0;
    // At 30 frames a second on 60 Hz, with 5000 elapsed and no error: 33333 - 15000 - 5000 waits
    // 13333. A negative result becomes 0.
    const double wait = double(frameTime) - double(kPacingSleepShare) * period - double(elapsed) + double(pacing->error);
    return std::clamp(int64_t(wait), int64_t(0), kMaxPacingWait);
}

void VBlankPacing_End(VBlankPacing* pacing, int64_t now, int64_t frameTime, double period) {
    pacing->lastStamp = now;
    if (pacing->previousStamp == -1) return;
    // Positive when frames came faster than the frame time; bounded so one stall is not paid back for long.
    const int64_t limit = int64_t(period);
    // A frame of 30000 against 33333 adds 3333 to the next wait. A stall of 100000 would give
    // -66667 but is held at -16666 on a 60 Hz display.
    pacing->error = std::clamp(pacing->error + pacing->previousStamp - pacing->lastStamp + frameTime, -limit, limit);
}

bool Start_Frame() {
    if (!ActiveGpuDevice) return false;
    if (ProfilerEnabled) CProfiler::Begin(kProfileGraphics, kMarkerStartFrame);
    BeginScene();
    if (ProfilerEnabled) CProfiler::End();
    return true;
}

bool End_Frame(bool present) {
    if (!ActiveGpuDevice) return false;
    if (ProfilerEnabled) CProfiler::Begin(kProfileGraphics, kMarkerEndFrame);
    EndScene();
    // Taken after EndScene, so presentMicroseconds covers the pacing sleep and the present but not
    // the last drawing.
    const int64_t start = MicrosecondClock();
    PaceToVerticalBlank();
    // With present false nothing is shown and the result is true.
    const bool presented = !present || GR_D3D_Present();
    GraphicsFrame.presentMicroseconds = MicrosecondClock() - start;
    if (ProfilerEnabled) CProfiler::End();
    return presented;
}

int64_t PresentedFrameCount = 0;

bool GR_D3D_Present() {
    if (!ActiveGpuDevice) return false;
    GR_D3D_ShowWindowFirstTime();
    // Counts attempts: a Present that fails is counted too.
    ++PresentedFrameCount;
    return ActiveGpuDevice->Present();
}

bool GR_D3D_PresentKeepsPixels() { return ActiveGpuDevice && ActiveGpuDevice->PresentKeepsPixels(); }

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    if (!ActiveGpuDevice || flags == 0 || GraphicsFrame.depth != 1) return;
    // Draws batched before the clear must reach the target first, or they would appear on top of
    // it.
    GraphicsFlush();
    // Engine 0xAABBGGRR to device 0xAARRGGBB.
    const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
    if (GraphicsDevice.manualClears) {
        ManualClear(argb, depth, flags);
        return;
    }
    const uint32_t mask = ((flags & 1) ? kGpuClearTarget : 0) | ((flags & 2) ? kGpuClearZBuffer : 0) |
                          ((flags & 4) ? kGpuClearStencil : 0);
    ActiveGpuDevice->Clear(mask, argb, depth, stencil);
}
