// bench/game_save_bench.cpp: game_save and game_load of a layered room holding 10,000 instances with variables: the state written into a buffer, and read back whole and applied.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "library/buffers/buffer_standard.h"
#include "room/game_save.h"
#include "tests/fixtures/saved_game_scene.h"

namespace {

constexpr int32_t kInstances = 10000;

const std::vector<uint8_t>& Scene() {
    static const std::vector<uint8_t> state = (saved_game_scene::Start(kInstances), saved_game_scene::Snapshot());
    return state;
}

void BM_GameSave(benchmark::State& state) {
    Scene();
    for (auto _ : state) {
        Buffer_Standard buffer(131072, buffer_grow, 1);
        Game_WriteState(&buffer);
        benchmark::DoNotOptimize(buffer.position);
    }
    state.counters["bytes"] = double(Scene().size());
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State& state) {
    std::vector<uint8_t> bytes = Scene();
    for (auto _ : state) {
        Buffer_Standard buffer(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
        if (!Game_ReadState(&buffer, true, nullptr)) state.SkipWithError("the scene's state was refused");
    }
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

}  // namespace
