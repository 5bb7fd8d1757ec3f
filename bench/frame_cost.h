// bench/frame_cost.h: what a whole frame costs: main-thread CPU, process CPU (every thread) and wall time.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>

inline int64_t Bench_ClockMicroseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Times `frame` once per iteration (manual time: the wall time) and reports each cost per frame as
// the counters main_cpu_us, process_cpu_us and wall_us.
template <class Frame>
void Bench_MeasureFrames(benchmark::State& state, Frame frame) {
    int64_t mainCpu = 0, processCpu = 0, wall = 0;
    for (auto _ : state) {
        const int64_t m0 = Bench_ClockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        const int64_t p0 = Bench_ClockMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        const int64_t w0 = Bench_ClockMicroseconds(CLOCK_MONOTONIC);
        frame();
        const int64_t w1 = Bench_ClockMicroseconds(CLOCK_MONOTONIC);
        mainCpu += Bench_ClockMicroseconds(CLOCK_THREAD_CPUTIME_ID) - m0;
        processCpu += Bench_ClockMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        wall += w1 - w0;
        state.SetIterationTime(double(w1 - w0) / 1e6);
    }
    const auto perFrame = benchmark::Counter::kAvgIterations;
    state.counters["main_cpu_us"] = benchmark::Counter(double(mainCpu), perFrame);
    state.counters["process_cpu_us"] = benchmark::Counter(double(processCpu), perFrame);
    state.counters["wall_us"] = benchmark::Counter(double(wall), perFrame);
}
