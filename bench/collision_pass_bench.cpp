// bench/collision_pass_bench.cpp: the collision-event pass over 10,000 randomly moving instances beside Box2D's dynamic tree finding the same pairs, and grid paths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_objects.h"
#include "core/compiled_code.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "resources/game_data.h"
#include "resources/path.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/world/sprite_install.h"
#include "tools/packer/formwriter.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/object_table.h"

#ifdef HAVE_BOX2D
#include <box2d/b2_dynamic_tree.h>
#endif

namespace {

// Times the collision-event pass over moving instances, the same kind of moves through Box2D's
// tree where HAVE_BOX2D is defined, and path searches on a grid. The first two draw places and
// steps from a Mover with one fixed seed, split the bodies evenly into two kinds and move them
// with the timer paused, so the events/frame and pairs/frame counters can be set side by side. In
// the instance pass a hit travels from HandleCollision through the loaded object's event to
// CountHit, which adds to the shared Hits. LoadScene must run before instances are made, and the
// teardown at the end undoes its global state.
constexpr int kInstances = 10000;
constexpr float kRoomSize = 4096.0f;
constexpr int kBlock = 16;
constexpr float kStep = 3.0f;  // at most this far per frame on each axis

int Hits = 0;
void CountHit(CInstance*, CInstance*) { ++Hits; }
// Entry 0 is what the event's code index 0 in LoadScene runs. The table sits at namespace scope
// because the descriptor keeps a pointer to it.
const CompiledEntry kEntries[] = {{"quill_Object_bench", CountHit, nullptr}};

// Objects 0 and 1 with a Collision event of 0 for 1; sprite 0 a 16 x 16 block.
void LoadScene() {
    GameOptions.bits = kOptionCollisionTree;
    std::vector<std::unique_ptr<CSprite>> sprites;
    sprites.push_back(WorldTest_Block(kBlock, kBlock));
    WorldTest_InstallSprites(std::move(sprites));
    FormObject a, b;
    a.name = std::string(1, 'a');
    b.name = std::string(1, 'b');
    a.sprite = b.sprite = 0;
    // Only object 0 holds the event, and it names object 1, so two touching instances of the same
    // object raise nothing.
    a.events = {{kEventCollision, 1, 0}};
    BenchObjects_Load({a, b}, kEntries, 1);
}

struct Mover {
    std::mt19937 rng{12345};
    // The upper end is 4096 - 16 = 4080, which keeps a whole block inside the room.
    std::uniform_real_distribution<float> place{0.0f, kRoomSize - kBlock};
    std::uniform_real_distribution<float> step{-kStep, kStep};
    // A step past an edge stops there: 4079 + 3 = 4082 becomes 4080.
    float Clamp(float v) { return std::clamp(v, 0.0f, kRoomSize - kBlock); }
};

void BM_CollisionPass(benchmark::State& state) {
    LoadScene();
    // The room lives on the stack, so the current-room pointer has to be cleared before this
    // function returns.
    CRoom room;
    Runner_SetCurrentRoom(&room);
    CollisionTree_Reset();
    Mover mover;
    std::vector<CInstance*> all;
    for (int i = 0; i < kInstances; ++i)
        all.push_back(room.CreateInstanceAtDepth(mover.place(mover.rng), mover.place(mover.rng), 0, i % 2));
    // An untimed first pass takes the work of meeting all the instances for the first time; its
    // hits are dropped by the reset below.
    HandleCollision();
    Hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (CInstance* i : all) i->SetPosition(mover.Clamp(i->x + mover.step(mover.rng)), mover.Clamp(i->y + mover.step(mover.rng)));
        state.ResumeTiming();
        HandleCollision();
    }
    state.counters["events/frame"] = double(Hits) / double(state.iterations());
    // The instances go first, while their room is still current; then the tree is reset and the
    // room detached.
    room.DeleteActiveInstances();
    CollisionTree_Reset();
    Runner_SetCurrentRoom(nullptr);
    Object_Free();
    Sprite_ResetTable();
    GameOptions.bits = 0;
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMillisecond);

#ifdef HAVE_BOX2D
// The same moves through Box2D's dynamic tree: each moved proxy queries its fat box and keeps the
// pairs of the two kinds whose boxes overlap, as its broad phase does.
void BM_Box2DTreePairs(benchmark::State& state) {
    struct Body {
        float x, y;
        int32_t proxy;
        int kind;
    };
    b2DynamicTree tree;
    Mover mover;
    // Sized once and never grown: each proxy's user data points at an element, and a reallocation
    // would leave those pointers dangling.
    std::vector<Body> bodies(kInstances);
    // Whole-pixel boxes, truncated as the instances' boxes are with the tree on.
    auto box = [](const Body& b) {
        b2AABB r;
        r.lowerBound.Set(std::floor(b.x), std::floor(b.y));
        // The upper corner is inclusive, hence the - 1: x = 10.7 gives a box from 10 to 25.
        r.upperBound.Set(std::floor(b.x) + kBlock - 1, std::floor(b.y) + kBlock - 1);
        return r;
    };
    for (int i = 0; i < kInstances; ++i) {
        bodies[size_t(i)] = {mover.place(mover.rng), mover.place(mover.rng), 0, i % 2};
        bodies[size_t(i)].proxy = tree.CreateProxy(box(bodies[size_t(i)]), &bodies[size_t(i)]);
    }
    std::vector<std::pair<const Body*, const Body*>> pairs;
    std::vector<float> dx(kInstances), dy(kInstances);
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kInstances; ++i) {
            Body& b = bodies[size_t(i)];
            const float nx = mover.Clamp(b.x + mover.step(mover.rng)), ny = mover.Clamp(b.y + mover.step(mover.rng));
            // Taken after clamping, so a body held at an edge reports the distance it really
            // moved; MoveProxy uses it to stretch the fat box ahead of the motion.
            dx[size_t(i)] = nx - b.x;
            dy[size_t(i)] = ny - b.y;
            b.x = nx;
            b.y = ny;
        }
        state.ResumeTiming();
        pairs.clear();
        for (int i = 0; i < kInstances; ++i) {
            Body& b = bodies[size_t(i)];
            // Every proxy is moved before the first query, so no query sees a mix of old and new
            // places.
            tree.MoveProxy(b.proxy, box(b), b2Vec2(dx[size_t(i)], dy[size_t(i)]));
        }
        for (const Body& q : bodies) {
            struct Query {
                const Body* q;
                const b2DynamicTree* tree;
                std::vector<std::pair<const Body*, const Body*>>* pairs;
                // The tree calls this for each proxy whose fat box overlaps the queried one;
                // returning false would end the query early.
                bool QueryCallback(int32_t proxy) {
                    const auto* f = static_cast<const Body*>(tree->GetUserData(proxy));
                    // Each unordered pair once: from the body of kind 0.
                    if (q->kind != 0 || f->kind != 1) return true;
                    const float qx = std::floor(q->x), qy = std::floor(q->y), fx = std::floor(f->x), fy = std::floor(f->y);
                    // Fat boxes are larger than the bodies, so the exact boxes decide: with q at
                    // 10, covering 10 to 25, a body at 25 touches and one at 26 does not.
                    if (qx <= fx + kBlock - 1 && fx <= qx + kBlock - 1 && qy <= fy + kBlock - 1 && fy <= qy + kBlock - 1)
                        pairs->push_back({q, f});
                    return true;
                }
            } query{&q, &tree, &pairs};
            // Bodies of kind 1 query too and have their finds turned down in the callback, so the
            // time covers one query per body.
            tree.Query(&query, tree.GetFatAABB(q.proxy));
        }
        found += pairs.size();
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs/frame"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_Box2DTreePairs)->Unit(benchmark::kMillisecond);
#endif

// A 256 x 256 grid with 30 % of its cells forbidden; paths between random free cells.
void BM_GridPath(benchmark::State& state) {
    const bool diagonal = state.range(0) != 0;
    constexpr int kSide = 256, kCell = 8;
    CGrid grid(0, 0, kSide, kSide, kCell, kCell);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> chance(0, 1);
    for (int h = 0; h < kSide; ++h) {
        for (int v = 0; v < kSide; ++v) {
            if (chance(rng) < 0.3f) grid.AddCell(h, v);
        }
    }
    std::uniform_int_distribution<int> cell(0, kSide - 1);
    // Draws cells until one is free and returns the cell's centre: cell 3 gives 3 * 8 + 4 = 28.
    auto freePoint = [&] {
        for (;;) {
            const int h = cell(rng), v = cell(rng);
            if (grid.GetCell(h, v) == 0) return std::pair{h * kCell + 4, v * kCell + 4};
        }
    };
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> trips;
    // Both ends are free cells, but forbidden cells may still cut them off from each other; the
    // found counter gives the share of searches that succeeded.
    for (int i = 0; i < 64; ++i) trips.push_back({freePoint(), freePoint()});
    CPath path;
    size_t n = 0, reached = 0;
    for (auto _ : state) {
        // The 64 trips are used in turn, so iteration 65 repeats the first.
        const auto& [s, g] = trips[n++ % trips.size()];
        reached += grid.FindPath(&path, s.first, s.second, g.first, g.second, diagonal) ? 1 : 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["found"] = double(reached) / double(state.iterations());
}
BENCHMARK(BM_GridPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
