// bench/library_bench.cpp: map-key hashing, value comparison, the random generator and save-area resolution.
#include <benchmark/benchmark.h>

#include <string>

#include "library/crc32.h"
#include "library/random.h"
#include "library/save_area.h"
#include "library/value_compare.h"

namespace {

// Times small library calls one at a time. Inputs that need building are made before the loop to
// keep their cost out of the result, and DoNotOptimize stops the compiler from dropping a call
// whose result is unused.
void BM_HashStringKey(benchmark::State& state) {
    RValue key;
    RValue_InitString(&key, "player_score_high");
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Hash(&key));
    RValue_Free(&key);
}
BENCHMARK(BM_HashStringKey);

void BM_HashRealKey(benchmark::State& state) {
    RValue key;
    RValue_SetReal(&key, 12345.0);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Hash(&key));
}
BENCHMARK(BM_HashRealKey);

void BM_Crc32Bytes(benchmark::State& state) {
    const std::string bytes(size_t(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(Crc32_Bytes(bytes.data(), int32_t(bytes.size())));
    // Lets the report give bytes per second as well as time per call.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Bytes)->Arg(1500);

void BM_CompareReals(benchmark::State& state) {
    RValue a, b;
    // In doubles this sum differs from 0.3 by about 5.6e-17, far inside the 1e-10 tolerance, so
    // the operands are unequal in bits but close enough to match.
    RValue_SetReal(&a, 0.1 + 0.2);
    RValue_SetReal(&b, 0.3);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Compare(&a, &b, 1e-10));
}
BENCHMARK(BM_CompareReals);

void BM_RandomNext32(benchmark::State& state) {
    // A fixed seed makes each run start from the same generator state.
    Random_SetSeed(1);
    for (auto _ : state) benchmark::DoNotOptimize(Random_Next32());
}
BENCHMARK(BM_RandomNext32);

// Every file a script names pays this before it is opened.
void BM_SaveAreaPath(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SaveAreaPath("saves/slot1.sav"));
}
BENCHMARK(BM_SaveAreaPath);

}  // namespace
