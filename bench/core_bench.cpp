// bench/core_bench.cpp: value copy and release, and built-in calls by id.
#include <benchmark/benchmark.h>

#include "core/builtin_registry.h"
#include "core/rvalue.h"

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

}  // namespace
