// bench/growth_bench.cpp: the cost per unit of work at sizes a hundredfold apart, for work whose cost must grow only with it:
// attaching nested structures, an A*-like open set in a priority queue, map look-ups, and string search, replace and case.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/builtin_caller.h"
#include "core/memory_manager.h"
#include "library/ds/ds_builtins.h"
#include "library/string_routines.h"
#include "library/utf8.h"

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    Builtin_FreeAll();
    RegisterDataStructureFunctions();
    done = true;
}

// A save tree built bottom-up as a script builds one: n records, each a map holding a nested map,
// marked into a list, the list added to a map, and that map to two more levels above it. Per record.
void BM_AttachNestedTree(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const BuiltinCaller mapCreate("ds_map_create"), listCreate("ds_list_create"), mapAdd("ds_map_add"),
        addMap("ds_map_add_map"), addList("ds_map_add_list"), listAdd("ds_list_add"), markMap("ds_list_mark_as_map"),
        destroy("ds_map_destroy");
    RValue x = Text("x"), pos = Text("pos"), items = Text("items"), child = Text("child");
    // Kept across iterations: freeing it in the timed part would have malloc merge every block the
    // paused destroy freed.
    std::vector<RValue> records;
    for (auto _ : state) {
        state.PauseTiming();
        RValue list = listCreate({});
        records.clear();
        for (int i = 0; i < n; ++i) {
            RValue record = mapCreate({}), inner = mapCreate({}), v = Real(i);
            mapAdd({&inner, &x, &v});
            addMap({&record, &pos, &inner});
            records.push_back(record);
        }
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            listAdd({&list, &records[size_t(i)]});
            RValue at = Real(i);
            markMap({&list, &at});
        }
        RValue level = mapCreate({});
        addList({&level, &items, &list});
        for (int depth = 0; depth < 2; ++depth) {
            RValue above = mapCreate({});
            addMap({&above, &child, &level});
            level = above;
        }
        state.PauseTiming();
        destroy({&level});
        state.ResumeTiming();
    }
    for (RValue* t : {&x, &pos, &items, &child}) RValue_Free(t);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
// The same list added to a map that is itself inside another: the check may not walk all the list
// holds. A fixed count of runs: the attach is timed alone, and the paused building of the records
// would make the count that fills the usual time take hours.
void BM_AttachIntoNestedMap(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const BuiltinCaller mapCreate("ds_map_create"), listCreate("ds_list_create"), mapAdd("ds_map_add"),
        addMap("ds_map_add_map"), addList("ds_map_add_list"), listAdd("ds_list_add"), markMap("ds_list_mark_as_map"),
        destroy("ds_map_destroy");
    RValue x = Text("x"), pos = Text("pos"), items = Text("items"), save = Text("save");
    for (auto _ : state) {
        state.PauseTiming();
        RValue root = mapCreate({}), level = mapCreate({}), list = listCreate({});
        addMap({&root, &save, &level});
        for (int i = 0; i < n; ++i) {
            RValue record = mapCreate({}), inner = mapCreate({}), v = Real(i);
            mapAdd({&inner, &x, &v});
            addMap({&record, &pos, &inner});
            listAdd({&list, &record});
            RValue at = Real(i);
            markMap({&list, &at});
        }
        state.ResumeTiming();
        addList({&level, &items, &list});
        state.PauseTiming();
        destroy({&root});
        state.ResumeTiming();
    }
    for (RValue* t : {&x, &pos, &items, &save}) RValue_Free(t);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_AttachIntoNestedMap)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(50)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

BENCHMARK(BM_AttachNestedTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// An open set of n nodes kept at its size: each step takes the lowest f and adds a neighbour at f
// plus a straight or diagonal step, as a grid search does (near-equal sums of the two step costs
// tie within the precision). Per step (one delete_min, one find_min, one add).
void BM_PriorityOpenSet(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const BuiltinCaller create("ds_priority_create"), add("ds_priority_add"), deleteMin("ds_priority_delete_min"),
        findMin("ds_priority_find_min"), destroy("ds_priority_destroy");
    RValue q = create({});
    uint32_t seed = 1;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const double steps[] = {1.0, std::sqrt(2.0), 1.0, 2.0};
    for (int i = 0; i < n; ++i) {
        RValue v = Real(i), p = Real(double(next() % 64) + steps[next() % 4]);
        add({&q, &v, &p});
    }
    double node = n;
    constexpr int kSteps = 2000;
    for (auto _ : state) {
        for (int s = 0; s < kSteps; ++s) {
            RValue top = findMin({&q});
            RValue popped = deleteMin({&q});
            benchmark::DoNotOptimize(top.real + popped.real);
            // The popped node's f is gone with it: the neighbour's comes from a fresh draw near the front.
            RValue v = Real(node++), p = Real(double(s / 8 % 64) + steps[next() % 4] + steps[next() % 4]);
            add({&q, &v, &p});
        }
    }
    destroy({&q});
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_PriorityOpenSet)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime();

// ds_map_exists of keys held by the map and of keys it does not hold, over maps of n string keys,
// asked in a scattered order. Per look-up.
void BM_MapExists(benchmark::State& state) {
    Setup();
    const int n = int(state.range(0));
    const bool hits = state.range(1) != 0;
    const BuiltinCaller create("ds_map_create"), add("ds_map_add"), exists("ds_map_exists"), destroy("ds_map_destroy");
    RValue map = create({});
    std::vector<RValue> held, absent;
    for (int i = 0; i < n; ++i) {
        held.push_back(Text(("key" + std::to_string(i)).c_str()));
        absent.push_back(Text(("none" + std::to_string(i)).c_str()));
        RValue v = Real(i);
        add({&map, &held.back(), &v});
    }
    std::vector<RValue>& asked = hits ? held : absent;
    for (RValue& k : absent) exists({&map, &k});  // each key's record hashed once, as a script's keys are
    size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            at = (at + 7919) % size_t(n);
            benchmark::DoNotOptimize(exists({&map, &asked[at]}).real);
        }
    }
    destroy({&map});
    for (RValue& k : held) RValue_Free(&k);
    for (RValue& k : absent) RValue_Free(&k);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_MapExists)->ArgsProduct({{1000, 10000, 100000}, {1, 0}})->MeasureProcessCPUTime();

// A text of `bytes` bytes: words of ASCII with an accented letter now and then, and "needle" once
// near the end.
std::string Text(size_t bytes) {
    std::string t;
    static const char* const kWords[] = {"alpha ", "beta ", "caf\xC3\xA9 ", "gamma ", "delta ", "\xE2\x82\xAC\x35 "};
    for (size_t i = 0; t.size() + 16 < bytes; ++i) t += kWords[(i * 7) % 6];
    t += "needle";
    return t;
}

// Per byte of text: the four routines in turn over it.
void BM_StringPos(benchmark::State& state) {
    const std::string t = Text(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(UTF8_IndexOf("needle", t.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_StringPos)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime();

void BM_StringCount(benchmark::State& state) {
    const std::string t = Text(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(String_Count("caf\xC3\xA9", t.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_StringCount)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime();

void BM_StringReplaceAll(benchmark::State& state) {
    const std::string t = Text(size_t(state.range(0)));
    for (auto _ : state) {
        char* out = nullptr;
        String_Replace(&out, t.c_str(), "beta", "BETA!", true);
        benchmark::DoNotOptimize(out);
        MemoryManager_Free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_StringReplaceAll)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime();

void BM_StringUpper(benchmark::State& state) {
    const std::string t = Text(size_t(state.range(0)));
    for (auto _ : state) {
        char* out = String_Upper(t.c_str());
        benchmark::DoNotOptimize(out);
        MemoryManager_Free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_StringUpper)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime();

}  // namespace
