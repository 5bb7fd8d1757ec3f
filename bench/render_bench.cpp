// bench/render_bench.cpp: the frame and the render-state cache on the OpenGL back end (SDL offscreen):
// an empty frame (begin, clear, end, present without vertical sync), changed states reaching GL, and
// unchanged states stopping at the cache.
#include <benchmark/benchmark.h>

#include "bench/gl_bench_start.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"

namespace {

void BM_EmptyFrame(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        End_Frame(true);
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

// Six changed states per flush: blend factors (four), alpha test and stage 0's filters.
void BM_ChangedStatesFlush(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    bool add = false;
    for (auto _ : state) {
        add = !add;
        GR_SetBlendMode(add ? 1 : 0);
        GR_SetAlphaTest(add);
        GR_SetInterpolationExt(0, add);
        RenderStateManager::Flush();
    }
}
BENCHMARK(BM_ChangedStatesFlush)->Unit(benchmark::kMicrosecond);

void BM_UnchangedStatesFlush(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        GR_SetBlendMode(0);
        GR_SetAlphaTest(false);
        GR_SetInterpolationExt(0, false);
        RenderStateManager::Flush();
    }
}
BENCHMARK(BM_UnchangedStatesFlush);
}  // namespace
