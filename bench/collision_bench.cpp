// bench/collision_bench.cpp: instance bounding boxes and the point and instance collision tests, by the path they take.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/world/sprite_install.h"
#include "world/instance.h"

namespace {

// Sprite 0: a 64 x 64 precise disc around its centre; sprite 1: the same size, solid, not precise.
void InstallShapes() {
    SpriteRows disc;
    for (int y = 0; y < 64; ++y) {
        std::string row;
        for (int x = 0; x < 64; ++x) row += (x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 32 * 32 ? 'X' : '.';
        disc.push_back(row);
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(WorldTest_Masked(disc, 32, 32));
    sprites.push_back(WorldTest_Block(64, 64, 32, 32));
    WorldTest_InstallSprites(std::move(sprites));
}

CInstance* Place(int32_t id, int32_t sprite, float x, float y, float angle) {
    auto* i = new CInstance(x, y, id, -1);
    i->sprite_index = sprite;
    i->image_angle = angle;
    i->bboxDirty = true;
    return i;
}

void BM_BoundingBox(benchmark::State& state) {
    InstallShapes();
    CInstance* i = Place(100001, 0, 100.5f, 200.25f, float(state.range(0)));
    for (auto _ : state) {
        i->Compute_BoundingBox(false);
        benchmark::DoNotOptimize(i->bbox_right);
    }
    delete i;
    Sprite_ResetTable();
}
BENCHMARK(BM_BoundingBox)->Arg(0)->Arg(30);

// Arg 0: the point misses the box; 1: inside the box, box answer; 2: inside, per-pixel answer.
void BM_CollisionPoint(benchmark::State& state) {
    InstallShapes();
    CInstance* i = Place(100001, 0, 100, 100, 30);
    const bool precise = state.range(0) == 2;
    const float px = state.range(0) == 0 ? 400.0f : 110.0f;
    for (auto _ : state) benchmark::DoNotOptimize(i->CollisionPoint(px, 105.0f, precise));
    delete i;
    Sprite_ResetTable();
}
BENCHMARK(BM_CollisionPoint)->Arg(0)->Arg(1)->Arg(2);

// Arg 0: solid sprites, box answer; 1: precise discs turned, rotated boxes then masks.
void BM_CollisionInstance(benchmark::State& state) {
    InstallShapes();
    const int32_t sprite = state.range(0) == 0 ? 1 : 0;
    CInstance* a = Place(100001, sprite, 100, 100, 30);
    CInstance* b = Place(100002, sprite, 150, 120, 60);
    for (auto _ : state) benchmark::DoNotOptimize(a->CollisionInstance(b, true));
    delete a;
    delete b;
    Sprite_ResetTable();
}
BENCHMARK(BM_CollisionInstance)->Arg(0)->Arg(1);

}  // namespace
