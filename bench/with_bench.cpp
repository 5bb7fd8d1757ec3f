// bench/with_bench.cpp: with-statements, id look-ups and the room's sweep while an event makes and destroys instances by the thousand, at 1k, 10k and 100k instances; the figure to read is the time per item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_objects.h"
#include "core/frame_hooks.h"
#include "room/instance_commands.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/with_iterator.h"

namespace {

void Nothing(CInstance*, CInstance*) {}
const CompiledEntry kEntries[] = {{"quill_Object_bench", Nothing, nullptr}};

constexpr int32_t kSpark = 0;  // the particle object; kEmber is its child
constexpr int32_t kEmber = 1;
constexpr int kResidents = 100;  // instances alive through the whole event

struct Scene {
    CRoom room;
    Scene() {
        FormObject spark, ember;
        spark.name = "spark";
        ember.name = "ember";
        ember.parent = kSpark;
        BenchObjects_Load({spark, ember}, kEntries, 1);
        Runner_SetCurrentRoom(&room);
    }
    ~Scene() {
        room.DeleteActiveInstances();
        Runner_SetCurrentRoom(nullptr);
        Object_Free();
    }
};

// A with-statement over the target as compiled code runs it; the body adds each x.
float WithSum(int32_t target) {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    float sum = 0.0f;
    WithIterator it;
    if (WithIterator_Begin(&it, &self, &other, target) > 0) {
        do {
            sum += self->x;
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
    return sum;
}

// The collection that follows a frame, untimed, once every `every` rounds: it deletes the swept
// instances no value names, so their blocks are used again as in a running game, where without it
// each round takes fresh pages. Rounds far smaller than a frame's collection (which marks every live
// instance) collect only now and then.
void CollectAsFramesDo(benchmark::State& state, int64_t round, int64_t every) {
    if (round % every != every - 1) return;
    state.PauseTiming();
    GC_Collect();
    state.ResumeTiming();
}

// One event that makes N instances one at a time, each destroyed at once, with a with-statement over
// the object after each (visiting the residents), then the sweep. Items: the statements.
void BM_WithAmidDestruction(benchmark::State& state) {
    Scene scene;
    const int n = int(state.range(0));
    for (int i = 0; i < kResidents; ++i) Instance_Create(i % 2 ? kEmber : kSpark, float(i), 0.0f);
    float sum = 0.0f;
    int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            Instance_Destroy(Instance_Create(i % 2 ? kEmber : kSpark, float(i), 0.0f));
            sum += WithSum(kSpark);
        }
        scene.room.RemoveDestroyedInstances();
        CollectAsFramesDo(state, round++, 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WithAmidDestruction)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One event that makes N instances, destroys every other one, runs 8 with-statements over the
// object (the survivors each time), then destroys the rest and sweeps. Items: instances made plus
// instances visited.
void BM_BurstThenWith(benchmark::State& state) {
    Scene scene;
    const int n = int(state.range(0));
    std::vector<CInstance*> made(size_t(n), nullptr);
    float sum = 0.0f;
    int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) made[size_t(i)] = Instance_Create(i % 2 ? kEmber : kSpark, float(i), 0.0f);
        for (int i = 0; i < n; i += 2) Instance_Destroy(made[size_t(i)]);
        for (int k = 0; k < 8; ++k) sum += WithSum(kSpark) + WithSum(kEmber);
        for (int i = 1; i < n; i += 2) Instance_Destroy(made[size_t(i)]);
        sum += WithSum(kSpark);
        scene.room.RemoveDestroyedInstances();
        CollectAsFramesDo(state, round++, 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (n + 8 * (n / 2 + n / 2)));
}
BENCHMARK(BM_BurstThenWith)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Look-ups by id with N instances alive and N more destroyed but not yet swept: ids of live,
// destroyed, swept and never-made instances in a random order, each one different from the one
// before (so the memo of recent finds does not answer). Items: look-ups.
void BM_IdLookup(benchmark::State& state) {
    Scene scene;
    const int n = int(state.range(0));
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(Instance_Create(kSpark, 0.0f, 0.0f)->id);
    std::vector<CInstance*> gone;
    for (int i = 0; i < n / 4; ++i) gone.push_back(Instance_Create(kSpark, 0.0f, 0.0f));
    for (CInstance* g : gone) {
        ids.push_back(g->id);
        Instance_Destroy(g);
    }
    scene.room.RemoveDestroyedInstances();  // those are swept
    for (int i = 0; i < n; ++i) {
        CInstance* dead = Instance_Create(kSpark, 0.0f, 0.0f);
        ids.push_back(dead->id);
        Instance_Destroy(dead);  // and these wait for the sweep
    }
    for (int i = 0; i < n / 4; ++i) ids.push_back(LastInstanceId + 1 + i * 7);
    std::mt19937 rng(7);
    std::vector<int32_t> order(1 << 16);
    for (int32_t& id : order) id = ids[rng() % ids.size()];
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t id : order) found += Instance_FindById(id) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
    // What the map holds per instance in it (the destroyed ones wait in it for the sweep).
    state.counters["map bytes/instance"] = double(InstanceIdMap_Bytes()) / double(InstanceIds.count);
}
BENCHMARK(BM_IdLookup)->Arg(1000)->Arg(10000)->Arg(100000);


// The sweep of 1000 instances made and destroyed in one event while N instances sleep deactivated
// in the room. Items: instances swept.
void BM_SweepBesideDeactivated(benchmark::State& state) {
    Scene scene;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        CInstance* sleeper = Instance_Create(kSpark, 0.0f, 0.0f);
        sleeper->SetDeactivated(true);
        Instance_ActivationList.Push(sleeper);
    }
    scene.room.ApplyActivation();
    Instance_ActivationList.Clear();
    constexpr int kSwept = 1000;
    int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSwept; ++i) Instance_Destroy(Instance_Create(kEmber, 0.0f, 0.0f));
        scene.room.RemoveDestroyedInstances();
        CollectAsFramesDo(state, round++, 64);
    }
    state.SetItemsProcessed(state.iterations() * kSwept);
    scene.room.DeleteDeactivatedInstances();
}
BENCHMARK(BM_SweepBesideDeactivated)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The sweep of 1000 instances of the child object made and destroyed in one event while N instances
// of the parent live on before them in the parent's list of all its instances. Items: instances swept.
void BM_SweepBesideResidents(benchmark::State& state) {
    Scene scene;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) Instance_Create(kSpark, 0.0f, 0.0f);
    constexpr int kSwept = 1000;
    int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSwept; ++i) Instance_Destroy(Instance_Create(kEmber, 0.0f, 0.0f));
        scene.room.RemoveDestroyedInstances();
        CollectAsFramesDo(state, round++, 64);
    }
    state.SetItemsProcessed(state.iterations() * kSwept);
}
BENCHMARK(BM_SweepBesideResidents)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
