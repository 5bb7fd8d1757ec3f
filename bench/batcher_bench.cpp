// bench/batcher_bench.cpp: N textured 64 x 64 quads from one texture page through the batcher on the
// OpenGL back end (SDL offscreen). BM_BatchAndSubmit: main-thread CPU time to batch and submit a frame
// (the GL driver's own threads are not counted); BM_FrameFinished: wall time until the frame has been
// drawn (a one-pixel read-back waits for it). The counter "sprites_per_ms" is per millisecond of the
// measured time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gl_bench_start.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/textured_quads.h"
#include "graphics/vertex_batch.h"

namespace {

TexturePageEntry Entry;

bool StartGraphics() {
    static const bool started = [] {
        if (!Bench_StartOpenGl()) return false;
        std::vector<uint32_t> pixels(256 * 256, 0xFF80C0FFu);
        const int32_t slot = GR_Texture_CreateFromPixels(256, 256, pixels.data(), pixels.size() * 4);
        Entry = {64, 64, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(slot)};
        return true;
    }();
    return started;
}

// Leaves the last batch open.
void DrawSpritesUnflushed(int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const float x = float((i * 37) % 576), y = float((i * 53) % 416);
        GR_TPE_DrawExt(&Entry, 32, 32, x + 32, y + 32, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    }
}

void DrawSprites(int64_t n) {
    DrawSpritesUnflushed(n);
    GraphicsFlush();
}

// Presents the frame and waits until it has been drawn (a one-pixel read-back).
void FinishFrame() {
    End_Frame(false);
    uint32_t pixel;
    ActiveGpuDevice->ReadSurface(ActiveGpuDevice->GetBackBuffer(), 0, 0, 1, 1, &pixel, 4);
}

void SetRate(benchmark::State& state) {
    state.counters["sprites_per_ms"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_BatchAndSubmit(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        // Opening and presenting the frame and the GPU's work are not the batching being measured.
        state.PauseTiming();
        Start_Frame();
        state.ResumeTiming();
        DrawSprites(state.range(0));
        state.PauseTiming();
        FinishFrame();
        state.ResumeTiming();
    }
    SetRate(state);
}
BENCHMARK(BM_BatchAndSubmit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// As BM_BatchAndSubmit without the frame's last flush: the engine's batching, with no more of the
// driver than the flushes a full ring makes on the way.
void BM_BatchOnly(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Start_Frame();
        state.ResumeTiming();
        DrawSpritesUnflushed(state.range(0));
        state.PauseTiming();
        GraphicsFlush();
        FinishFrame();
        state.ResumeTiming();
    }
    SetRate(state);
}
BENCHMARK(BM_BatchOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameFinished(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        DrawSprites(state.range(0));
        FinishFrame();
    }
    SetRate(state);
}
BENCHMARK(BM_FrameFinished)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
