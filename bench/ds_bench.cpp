// bench/ds_bench.cpp: the data structures through their built-ins: map inserts and look-ups of string keys, ds_map_exists on a large map, list add/get/sort, grid region sums; and the queue, stack and list classes' stores and moves called directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/builtin_caller.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"
#include "library/random.h"

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    Builtin_FreeAll();
    RegisterDataStructureFunctions();
    done = true;
}

// 10^6 inserts of "key" + i into one map, then a look-up of every key; the keys are made outside
// the timing, and so is the map's destruction (the peers' figures leave freeing to a collector).
void BM_MapInsertThenFind(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) RValue_InitString(&keys[size_t(i)], ("key" + std::to_string(i)).c_str());
    const BuiltinCaller create("ds_map_create"), add("ds_map_add"), find("ds_map_find_value"), destroy("ds_map_destroy");
    for (auto _ : state) {
        RValue map = create({});
        for (int i = 0; i < n; ++i) {
            RValue value = Real(i);
            RValue r = add({&map, &keys[size_t(i)], &value});
            benchmark::DoNotOptimize(r.real);
        }
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            RValue r = find({&map, &keys[size_t(i)]});
            sum += r.real;
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        destroy({&map});
        state.ResumeTiming();
    }
    for (RValue& k : keys) RValue_Free(&k);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_MapInsertThenFind)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with each key made where it is used ("key" + i as a new string value), as a script does.
void BM_MapInsertThenFindMakingKeys(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const BuiltinCaller create("ds_map_create"), add("ds_map_add"), find("ds_map_find_value"), destroy("ds_map_destroy");
    char text[32];
    for (auto _ : state) {
        RValue map = create({});
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "key%d", i);
            RValue key, value = Real(i);
            RValue_InitString(&key, text);
            add({&map, &key, &value});
            RValue_Free(&key);
        }
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "key%d", i);
            RValue key;
            RValue_InitString(&key, text);
            sum += find({&map, &key}).real;
            RValue_Free(&key);
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        destroy({&map});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_MapInsertThenFindMakingKeys)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The two halves apart, for comparison with the figures of other tables.
void BM_MapInsert(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) RValue_InitString(&keys[size_t(i)], ("key" + std::to_string(i)).c_str());
    const BuiltinCaller create("ds_map_create"), add("ds_map_add"), destroy("ds_map_destroy");
    for (auto _ : state) {
        RValue map = create({});
        for (int i = 0; i < n; ++i) {
            RValue value = Real(i);
            add({&map, &keys[size_t(i)], &value});
        }
        state.PauseTiming();
        destroy({&map});
        state.ResumeTiming();
    }
    for (RValue& k : keys) RValue_Free(&k);
}
BENCHMARK(BM_MapInsert)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A map of n entries "key" + i, built once per size and kept, and its probe keys in a random order:
// each a text record of its own (as a key a script builds is), not the entry's, its hash already
// kept (asked once before the timing). A hit probe has an entry's text, a miss probe none.
struct ExistsFixture {
    RValue map;
    std::vector<RValue> hits, misses;
};
const ExistsFixture& MakeExistsFixture(int n) {
    static std::vector<std::pair<int, ExistsFixture*>> made;
    for (const auto& [size, fixture] : made)
        if (size == n) return *fixture;
    auto* f = new ExistsFixture;
    const BuiltinCaller create("ds_map_create"), add("ds_map_add"), exists("ds_map_exists");
    f->map = create({});
    char text[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "key%d", i);
        RValue key = Text(text), value = Real(i);
        add({&f->map, &key, &value});
        RValue_Free(&key);
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    Random_SetSeed(7);
    for (int i = n - 1; i > 0; --i) std::swap(order[size_t(i)], order[size_t(Random_Int(i + 1))]);
    for (int i : order) {
        std::snprintf(text, sizeof text, "key%d", i);
        f->hits.push_back(Text(text));
        std::snprintf(text, sizeof text, "key%d", n + i);
        f->misses.push_back(Text(text));
    }
    for (std::vector<RValue>* keys : {&f->hits, &f->misses})
        for (RValue& k : *keys) benchmark::DoNotOptimize(exists({&f->map, &k}).real);
    made.emplace_back(n, f);
    return *f;
}

// ds_map_exists on such probes: its routine, or its quick form with the routine where that declines
// (as the virtual machine calls it).
template <bool hit, bool quick>
void BM_MapExists(benchmark::State& state) {
    Setup();
    const ExistsFixture& f = MakeExistsFixture(int(state.range(0)));
    const std::vector<RValue>& keys = hit ? f.hits : f.misses;
    const BuiltinCaller exists("ds_map_exists");
    const BuiltinQuickRoutine quickForm = Builtin_QuickFor(exists.id, 2);
    RValue args[2] = {f.map, keys[0]};
    RValue* argv[2] = {&args[0], &args[1]};
    size_t next = 0;
    double found = 0;
    for (auto _ : state) {
        args[1] = keys[next];
        if (++next == keys.size()) next = 0;
        RValue result = Real(0);
        if (!quick || !quickForm(&result, args)) Builtin_CallByIndex(nullptr, nullptr, &result, 2, exists.id, argv);
        found += result.real;
    }
    benchmark::DoNotOptimize(found);
    if (found != (hit ? double(state.iterations()) : 0.0)) state.SkipWithError("a probe gave the wrong answer");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK_TEMPLATE(BM_MapExists, true, false)->Name("BM_MapExistsHit")->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_MapExists, false, false)->Name("BM_MapExistsMiss")->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_MapExists, true, true)->Name("BM_MapExistsHitQuick")->Arg(100000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_MapExists, false, true)->Name("BM_MapExistsMissQuick")->Arg(100000)->Arg(1000000);

// ds_list_add of 10^6 random numbers, ds_list_find_value over every position, then ds_list_sort.
void BM_ListAddGetSort(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const BuiltinCaller create("ds_list_create"), add("ds_list_add"), get("ds_list_find_value"), sort("ds_list_sort"),
        destroy("ds_list_destroy");
    for (auto _ : state) {
        RValue list = create({});
        Random_SetSeed(1);
        for (int i = 0; i < n; ++i) {
            RValue value = Real(Random_Real(double(n)));
            add({&list, &value});
        }
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            RValue pos = Real(i);
            sum += get({&list, &pos}).real;
        }
        benchmark::DoNotOptimize(sum);
        RValue ascending = Real(1);
        sort({&list, &ascending});
        destroy({&list});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ListAddGetSort)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ds_grid_get_sum and ds_grid_get_disk_sum over a 1000 x 1000 grid of numbers.
void BM_GridRegionSums(benchmark::State& state) {
    Setup();
    const BuiltinCaller create("ds_grid_create"), setRegion("ds_grid_set_region"), sum("ds_grid_get_sum"),
        diskSum("ds_grid_get_disk_sum"), destroy("ds_grid_destroy");
    RValue w = Real(1000), h = Real(1000);
    RValue grid = create({&w, &h});
    RValue zero = Real(0), last = Real(999), one = Real(1.5);
    setRegion({&grid, &zero, &zero, &last, &last, &one});
    RValue centre = Real(500), radius = Real(400);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum({&grid, &zero, &zero, &last, &last}).real);
        benchmark::DoNotOptimize(diskSum({&grid, &centre, &centre, &radius}).real);
    }
    destroy({&grid});
    state.SetItemsProcessed(int64_t(state.iterations()) * (1000000 + 502655));
}
BENCHMARK(BM_GridRegionSums)->Unit(benchmark::kMillisecond);

// 10^6 values put then as many taken, reals and every sixteenth a text: the growth by sixteen
// slots, the store through a temporary and, for the queue, the compaction.
template <typename Container, void (Container::*put)(const RValue*), RValue* (Container::*take)()>
void PutThenTake(benchmark::State& state) {
    const int n = int(state.range(0));
    RValue text = Text("item");
    for (auto _ : state) {
        Container c;
        for (int i = 0; i < n; ++i) {
            RValue v = Real(i);
            (c.*put)(i % 16 ? &v : &text);
        }
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize((c.*take)());
    }
    RValue_Free(&text);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
void BM_QueueEnqueueDequeue(benchmark::State& state) { PutThenTake<CDS_Queue, &CDS_Queue::Enqueue, &CDS_Queue::Dequeue>(state); }
BENCHMARK(BM_QueueEnqueueDequeue)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_StackPushPop(benchmark::State& state) { PutThenTake<CDS_Stack, &CDS_Stack::Push, &CDS_Stack::Pop>(state); }
BENCHMARK(BM_StackPushPop)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list of 2 * 10^4 items built by inserts at its middle, every slot then replaced and set, then
// emptied by deletes at the front: the shifts and the stores through a temporary.
void BM_ListInsertReplaceDelete(benchmark::State& state) {
    const int n = int(state.range(0));
    RValue text = Text("item");
    for (auto _ : state) {
        CDS_List l;
        for (int i = 0; i < n; ++i) {
            RValue v = Real(i);
            l.Insert(l.count / 2, i % 16 ? &v : &text);
        }
        for (int i = 0; i < n; ++i) {
            RValue v = Real(-i);
            l.Replace(i, &v);
            l.Set(i, i % 16 ? &v : &text, nullptr);
        }
        while (l.count > 0) l.Delete(0);
    }
    RValue_Free(&text);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ListInsertReplaceDelete)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
