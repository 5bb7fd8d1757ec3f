// bench/level_frame_bench.cpp: a whole frame of the puzzle at its busiest, on the OpenGL back end (SDL
// offscreen): the real game data and code, level 14 with its eighteen food items, the chop counter, the
// level text and a rule message shown over it. Frames run back to back (no wait for the room speed);
// the frame is the main loop's turn: pointers, step, draw, present.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us (every thread, the rasteriser's
// included) and wall_us. The profiled run has the profiler on as the debugger turns it on (a node per
// call path of every built-in call, code run and engine phase, and a record per frame); compare its
// main_cpu_us with the plain run's.
#include <benchmark/benchmark.h>

#include "bench/busiest_level.h"
#include "bench/frame_cost.h"
#include "core/profiler.h"

namespace {

void BM_BusiestLevelFrame(benchmark::State& state) {
    static const bool started = Bench_StartBusiestLevel("level_frame_bench");
    if (!started) {
        state.SkipWithError("the game did not reach level 14 with its food and two texts");
        return;
    }
    Bench_MeasureFrames(state, Bench_OneFrame);
}
BENCHMARK(BM_BusiestLevelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BusiestLevelFrameProfiled(benchmark::State& state) {
    static const bool started = Bench_StartBusiestLevel("level_frame_bench");
    if (!started) {
        state.SkipWithError("the game did not reach level 14 with its food and two texts");
        return;
    }
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    int64_t overhead = 0;
    Bench_MeasureFrames(state, [&overhead] {
        Bench_OneFrame();
        overhead += Profiler.overhead;  // the frame's time inside Begin, on the engine's clock
        // The debugger's answers drain the records; without one they are dropped now and then.
        if (Profiler.records.size() > (1u << 22)) Profiler.records.clear();
    });
    int64_t calls = 0;
    for (const ProfileNode& node : Profiler.nodes) calls += node.calls;
    const auto perFrame = benchmark::Counter::kAvgIterations;
    state.counters["profile_nodes"] = double(Profiler.nodes.size());
    state.counters["marks"] = benchmark::Counter(double(calls), perFrame);
    state.counters["begin_us"] = benchmark::Counter(double(overhead), perFrame);
    CProfiler::SetEnabled(false);
}
BENCHMARK(BM_BusiestLevelFrameProfiled)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
