// bench/level_frame_bench.cpp: a whole frame of the puzzle at its busiest, on the OpenGL back end (SDL
// offscreen): the real game data and code, level 14 with its eighteen food items, the chop counter, the
// level text and a rule message shown over it. Frames run back to back (no wait for the room speed);
// the frame is the main loop's turn: pointers, step, draw, present.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us (every thread, the rasteriser's
// included) and wall_us.
#include <benchmark/benchmark.h>

#include "bench/busiest_level.h"
#include "bench/frame_cost.h"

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

}  // namespace
