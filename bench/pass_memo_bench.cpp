// bench/pass_memo_bench.cpp: the per-step fixed costs of the device the runner draws through (the
// pass memo over OpenGL, SDL offscreen): the step's push of every render state, and an empty pass
// into a render target, whose start reads every device state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "host/gpu/gpu_device.h"

namespace {

bool StartMemoOverOpenGl() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RunnerHeadless = true;
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreatePassMemo(GpuDevice_CreateOpenGL(params, &whyNot));
        };
        return GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return started;
}

// The device holds every state already: nothing it is given changes it.
void BM_ForceFlushAll(benchmark::State& state) {
    if (!StartMemoOverOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) RenderStateManager::ForceFlushAll();
}
BENCHMARK(BM_ForceFlushAll);

void BM_EmptyTargetPass(benchmark::State& state) {
    if (!StartMemoOverOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    CGpuDevice* device = ActiveGpuDevice;
    const GpuTexture texture = device->CreateTexture(64, 64, 1, true, GpuFormat::A8R8G8B8);
    const GpuSurface target = device->GetTextureSurface(texture, 0);
    const GpuSurface back = device->GetRenderTarget(0);
    for (auto _ : state) {
        device->SetRenderTarget(0, target);
        device->SetRenderTarget(0, back);
    }
    device->ReleaseTexture(texture);
}
BENCHMARK(BM_EmptyTargetPass);
}  // namespace
