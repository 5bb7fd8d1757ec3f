// bench/core_bench.cpp: value copy and release, small arrays made and dropped, built-in calls by id, and the idle frame wait.
#include <benchmark/benchmark.h>
#include <time.h>

#include "core/builtin_registry.h"
#include "core/clock.h"
#include "core/frame_timer.h"
#include "core/rvalue.h"
#include "core/shared_array.h"

namespace {

void BM_StringValueCopyRelease(benchmark::State& state) {
    RValue source;
    RValue_InitString(&source, "a shared string value");
    source.flags = 0;
    for (auto _ : state) {
        RValue copy;
        copy.CopyFrom(source);
        benchmark::DoNotOptimize(copy);
        RValue_FreeIfNeeded(&copy);
    }
    RValue_Free(&source);
}
BENCHMARK(BM_StringValueCopyRelease);

void BM_StringValueAssign(benchmark::State& state) {
    RValue a, b;
    RValue_InitString(&a, "first");
    RValue_InitString(&b, "second");
    a.flags = b.flags = 0;
    RValue slot{};
    RValue_SetReal(&slot, 0);
    bool flip = false;
    for (auto _ : state) {
        slot.Assign(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(slot);
    }
    RValue_Free(&slot);
    RValue_Free(&a);
    RValue_Free(&b);
}
BENCHMARK(BM_StringValueAssign);

// An array of n numbers made and dropped, written back to front as a literal is or appended front
// to back, where the row outgrows what its first write asked for; a script's short-lived pairs and
// small records cost this.
void SmallArrayMakeDrop(benchmark::State& state, bool backToFront) {
    const int32_t n = int32_t(state.range(0));
    RValue element;
    RValue_SetReal(&element, 1.0);
    for (auto _ : state) {
        RValue a;
        RValue_SetUndefined(&a);
        for (int32_t k = 0; k < n; ++k) RValue_SetIndexed(&a, &element, backToFront ? n - 1 - k : k);
        benchmark::DoNotOptimize(a);
        RValue_FreeIfNeeded(&a);
    }
}
void BM_SmallArrayMakeDrop(benchmark::State& state) { SmallArrayMakeDrop(state, true); }
BENCHMARK(BM_SmallArrayMakeDrop)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Iterations(200000);
void BM_SmallArrayAppendDrop(benchmark::State& state) { SmallArrayMakeDrop(state, false); }
BENCHMARK(BM_SmallArrayAppendDrop)->Arg(2)->Arg(8)->Arg(16)->Iterations(200000);

void F_Empty(RValue*, CInstance*, CInstance*, int, RValue*) {}

void BM_BuiltinCallById(benchmark::State& state) {
    Builtin_FreeAll();
    const int id = Builtin_Register("empty", F_Empty, -1, 0) - 1;
    RValue arg{};
    RValue_SetReal(&arg, 1);
    RValue* argv[] = {&arg, &arg};
    RValue result{};
    RValue_SetReal(&result, 0);
    const int argc = int(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Builtin_CallByIndex(nullptr, nullptr, &result, argc, id, argv));
    }
    Builtin_FreeAll();
}
BENCHMARK(BM_BuiltinCallById)->Arg(0)->Arg(2);

int64_t ProcessCpuMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The wait of an idle game at 60 frames per second with the default sleep margin: cpu_percent is
// the share of one core it keeps busy, late_us and worst_us how far past the frame's end it returns.
void BM_FrameWaitIdle(benchmark::State& state) {
    MicrosecondClock_Init();
    const int64_t frame = FrameTimer_FrameWait(60, 0);
    int64_t late = 0, worst = 0;
    const int64_t cpu0 = ProcessCpuMicroseconds(), wall0 = MicrosecondClock();
    for (auto _ : state) {
        const int64_t start = MicrosecondClock();
        FrameWait(frame);
        const int64_t l = MicrosecondClock() - (start + frame);
        late += l;
        if (l > worst) worst = l;
    }
    const int64_t cpu = ProcessCpuMicroseconds() - cpu0, wall = MicrosecondClock() - wall0;
    state.counters["cpu_percent"] = 100.0 * double(cpu) / double(wall);
    state.counters["worst_us"] = double(worst);
    state.counters["late_us"] = benchmark::Counter(double(late), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWaitIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

}  // namespace
