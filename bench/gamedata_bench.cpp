// bench/gamedata_bench.cpp: loading a container with 50 MB of texture pages, against copying the same block.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/runner_settings.h"
#include "graphics/texture_slots.h"
#include "runner/game_loader.h"
#include "tests/fixtures/image_fixtures.h"
#include "tools/packer/formwriter.h"

namespace {

// Three 2048 x 2048 pages of noise: PNG cannot shrink noise, so the pages hold about 50 MB.
constexpr int kPageSide = 2048;
constexpr int kPages = 3;

Bytes NoisePng(uint32_t seed) {
    Bytes rows(size_t(kPageSide) * kPageSide * 4);
    uint32_t x = seed;
    for (uint8_t& b : rows) {
        x = x * 1664525u + 1013904223u;  // a fixed LCG: the same container on every run
        b = uint8_t(x >> 24);
    }
    return Fixture_Png({kPageSide, kPageSide, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}});
}

// Page entries cut from every page, as sprites would use them.
std::vector<uint8_t> BuildContainer(bool decodablePages) {
    FormWriter game;
    for (int p = 0; p < kPages; ++p) {
        Bytes image = NoisePng(uint32_t(p + 1));
        // The same bytes without the PNG signature: the chunk pass alone, decoding refused at once.
        if (!decodablePages) image[0] = 0;
        game.texturePages.push_back({0, 0, std::move(image)});
        for (uint16_t i = 0; i < 64; ++i) {
            game.pageEntries.push_back({uint16_t(i * 32), 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(p)});
        }
    }
    return game.Build();
}

const std::vector<uint8_t>& Container(bool decodablePages) {
    static const std::vector<uint8_t> withPng = BuildContainer(true);
    static const std::vector<uint8_t> withFiller = BuildContainer(false);
    return decodablePages ? withPng : withFiller;
}

void LoadContainer(benchmark::State& state, bool decodablePages) {
    RunnerHeadless = true;
    std::vector<uint8_t> block = Container(decodablePages);  // page entries are rewritten in place
    for (auto _ : state) {
        LoadGameHeader(block.data(), uint32_t(block.size()));
        benchmark::DoNotOptimize(ProcessChunks(block.data(), uint32_t(block.size())));
        state.PauseTiming();
        GR_Texture_FreeAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
    state.counters["MB"] = double(block.size()) / 1e6;
}

void BM_GameData_LoadWithTextureDecode(benchmark::State& state) { LoadContainer(state, true); }
void BM_GameData_ChunkPassOnly(benchmark::State& state) { LoadContainer(state, false); }

void BM_GameData_MemcpyBlock(benchmark::State& state) {
    const std::vector<uint8_t>& block = Container(true);
    std::vector<uint8_t> copy(block.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), block.data(), block.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}

BENCHMARK(BM_GameData_MemcpyBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameData_ChunkPassOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameData_LoadWithTextureDecode)->Unit(benchmark::kMillisecond);

}  // namespace
