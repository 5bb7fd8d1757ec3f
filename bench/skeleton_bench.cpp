// bench/skeleton_bench.cpp: 100 skeleton states of a 30-bone skeleton with two animations mixing: CPU per frame for posing
// and for drawing into the batcher (OpenGL on SDL's offscreen driver).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_bench_start.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "host/skeleton/skeleton.h"
#include "resources/sprites/skeleton_sprite.h"

namespace {

constexpr int kBones = 30;
constexpr int kInstances = 100;

// A chain of 30 bones, a region on each, and two animations that turn every bone.
std::string ChainJson() {
    std::string bones = "{\"name\": \"b0\"}", slots, skin, swing, sway;
    for (int i = 1; i < kBones; ++i) {
        // Each bone names the one before it as parent and sits 8 units along it, so a turn of b0
        // moves all 30. Parents are listed before their children.
        bones += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) +
                 "\", \"x\": 8, \"length\": 8}";
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"r\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"r\": {\"width\": 8, \"height\": 8}}";
        swing += std::string(i ? ", " : "") + "\"b" + n +
                 "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 10}, {\"time\": 1, \"angle\": 0}]}";
        sway += std::string(i ? ", " : "") + "\"b" + n +
                "\": {\"rotate\": [{\"time\": 0, \"angle\": -5}, {\"time\": 1, \"angle\": 5}], \"translate\": [{\"time\": 0, "
                "\"x\": 0}, {\"time\": 2, \"x\": 2}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin +
           "}}, \"animations\": {\"swing\": {\"bones\": {" + swing + "}}, \"sway\": {\"bones\": {" + sway + "}}}}";
}

// The region r is the one that every slot's attachment names. It covers the top left 8 x 8 of a 16
// x 16 page.
const char* const kAtlas = "page.png\nsize: 16,16\nr\n  xy: 0, 0\n  size: 8, 8\n";

struct Scene {
    // Members are destroyed in reverse order, so the states, which were given a pointer to this
    // data, go first.
    CSkeletonSpriteData data;
    std::vector<std::unique_ptr<CSkeletonSprite>> states;

    Scene() {
        std::string error;
        SkAtlasPageHooks hooks;
        // The hook ignores the path and makes a white texture in memory, so no page.png is needed.
        // It creates a texture, so the benchmarks start OpenGL before they build a Scene.
        hooks.create = [](SkAtlasPage* page, const char*) {
            const std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
            page->textureSlot = GR_Texture_CreateFromPixels(16, 16, white.data(), white.size() * 4);
        };
        data.atlas = SkAtlas_Read(kAtlas, std::strlen(kAtlas), "", hooks, &error);
        const std::string json = ChainJson();
        // The atlas has to be read first, since it is passed in here.
        data.skeletonData = SkSkeletonData_ReadJson(json.data(), json.size(), data.atlas, &error);
        for (int i = 0; i < kInstances; ++i) {
            auto s = std::make_unique<CSkeletonSprite>(&data);
            s->SetMix("swing", "sway", 0.5f);
            s->SetMix("sway", "swing", 0.5f);
            states.push_back(std::move(s));
        }
    }
    // Every 20 frames each state switches animation, so a mix is always running somewhere.
    void Pose(int frame) {
        for (int i = 0; i < kInstances; ++i) {
            CSkeletonSprite& s = *states[size_t(i)];
            // Five of the 100 states switch on any one frame, and each alternates: state 0 takes
            // sway at frame 20 and swing at frame 40. Frames start at 1, so by frame 20 every
            // state has been given its first animation.
            if ((frame + i) % 20 == 0) s.SetAnimationTrack0((frame / 20 + i) % 2 ? "sway" : "swing");
            // The states stand in a grid of ten columns: state 37 is at x = 20 + 7 * 60 = 440, y =
            // 20 + 3 * 45 = 155.
            s.Pose(frame, float(20 + (i % 10) * 60), float(20 + (i / 10) * 45), 1, 1, 0, nullptr);
        }
    }
};

void BM_SkeletonPose(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SkYDown = true;
    Scene scene;
    int frame = 0;
    for (auto _ : state) scene.Pose(++frame);
    state.SetLabel("100 states x 30 bones, per frame");
}
BENCHMARK(BM_SkeletonPose)->Unit(benchmark::kMicrosecond);

void BM_SkeletonDraw(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SkYDown = true;
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Pose(++frame);
        Start_Frame();
        state.ResumeTiming();
        for (auto& s : scene.states) s->DrawSlots(0xFFFFFF, 1.0f);
        // Flushing before the clock stops counts the submission of the batched vertices; otherwise
        // that work could slip into the untimed End_Frame.
        GraphicsFlush();
        state.PauseTiming();
        End_Frame(false);
        state.ResumeTiming();
    }
    state.SetLabel("100 states x 30 regions, per frame");
}
BENCHMARK(BM_SkeletonDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
