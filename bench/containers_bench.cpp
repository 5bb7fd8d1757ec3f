// bench/containers_bench.cpp: the integer- and text-keyed open hash maps against std::unordered_map on the same keys.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/hash_map.h"

namespace {

// The insert loops build and drop multi-megabyte maps every iteration; left to itself glibc hands
// such blocks back to the system each time, and the figure would count page faults, not the map.
// Fixed thresholds keep them in the process for both contenders alike.
const bool kAllocatorPinned = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Up to 256 MiB of free memory at the top of the heap stays with the process instead of being
    // trimmed on free.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The result only gives the constant something to hold; initialising it is what runs the calls
    // before main starts the benchmarks.
    return true;
}();

// Distinct random keys for hits and a disjoint set for misses, the same for every map.
struct IntKeys {
    // The find benchmarks insert only hit; miss is looked up but never stored.
    std::vector<int32_t> hit, miss;
};
const IntKeys& MakeIntKeys(size_t n) {
    // Kept for the whole run, one set per size, so both maps get the very same keys. References
    // into an unordered_map survive rehashing, so a set handed out earlier stays valid when
    // another size is added.
    static std::unordered_map<size_t, IntKeys> made;
    IntKeys& keys = made[n];
    if (keys.hit.empty()) {
        // Seeding with n makes the keys repeat from run to run.
        std::mt19937 random{uint32_t(n)};
        std::unordered_set<int32_t> seen;
        while (seen.size() < 2 * n) {
            const auto k = int32_t(random());
            // A repeated number is skipped and drawn again. The first n distinct numbers go to hit
            // and the next n to miss, so the two cannot share a key: for n = 1024 the 1025th is
            // the first miss.
            if (!seen.insert(k).second) continue;
            (keys.hit.size() < n ? keys.hit : keys.miss).push_back(k);
        }
    }
    return keys;
}

// Names like the ones the engine keys: variable and resource names of a few to a few dozen bytes.
struct TextKeys {
    std::vector<std::string> hit, miss;
};
const TextKeys& MakeTextKeys(size_t n) {
    // This cache also owns the characters that the text maps point into, so the strings must not
    // be changed or freed while a map is in use.
    static std::unordered_map<size_t, TextKeys> made;
    TextKeys& keys = made[n];
    if (keys.hit.empty()) {
        static const char* const kStems[] = {"spr_", "obj_", "snd_", "global.", "", "room_", "path_"};
        std::mt19937 random{uint32_t(n) * 7u};
        for (size_t i = 0; i < 2 * n; ++i) {
            std::string name = kStems[random() % std::size(kStems)];
            // The index makes every name distinct whatever the stem and padding: i = 6 with stem
            // "obj_" and three x's gives "obj_name_6xxx". The padding of 0 to 11 letters varies
            // the length.
            name += "name_" + std::to_string(i) + std::string(random() % 12, 'x');
            (i % 2 == 0 ? keys.hit : keys.miss).push_back(std::move(name));
        }
    }
    return keys;
}

// Reports nanoseconds per key operation besides the time per iteration.
void PerOp(benchmark::State& state, size_t opsPerIteration) {
    // The rate flag multiplies by the iteration count and divides by the time, and kInvert turns
    // that into time per operation: 1024 operations in an iteration of 10.24 microseconds show as
    // 10 ns.
    state.counters["per_op"] =
        benchmark::Counter(double(opsPerIteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- integer keys ---------------------------------------------------------------------------------

void BM_IntInsert_OpenHashMap(benchmark::State& state) {
    const IntKeys& keys = MakeIntKeys(size_t(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so the figure covers set-up, growth and
        // release as well as the inserts.
        OpenHashMap_Int<int32_t> map;
        map.Init(8);
        for (int32_t k : keys.hit) map.Insert(k, k);
        benchmark::DoNotOptimize(map.entries);
    }
    PerOp(state, keys.hit.size());
}

void BM_IntInsert_StdUnorderedMap(benchmark::State& state) {
    const IntKeys& keys = MakeIntKeys(size_t(state.range(0)));
    for (auto _ : state) {
        // Starts empty with no reserve, so its rehashes while growing are part of the time.
        std::unordered_map<int32_t, int32_t> map;
        for (int32_t k : keys.hit) map[k] = k;
        benchmark::DoNotOptimize(map);
    }
    PerOp(state, keys.hit.size());
}

// kHit chooses the probe set; the map holds the hit keys in both cases, so hits and misses are
// measured on equal contents.
template <bool kHit>
void BM_IntFind_OpenHashMap(benchmark::State& state) {
    const IntKeys& keys = MakeIntKeys(size_t(state.range(0)));
    OpenHashMap_Int<int32_t> map;
    map.Init(8);
    for (int32_t k : keys.hit) map.Insert(k, k);
    const std::vector<int32_t>& probes = kHit ? keys.hit : keys.miss;
    for (auto _ : state) {
        // 64 bits hold the worst case: 2^17 values of magnitude up to 2^31 sum to at most 2^48.
        // Using the found values keeps the lookups from being optimised away.
        int64_t sum = 0;
        for (int32_t k : probes) {
            if (int32_t* v = map.Find(k)) sum += *v;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, probes.size());
}

template <bool kHit>
void BM_IntFind_StdUnorderedMap(benchmark::State& state) {
    const IntKeys& keys = MakeIntKeys(size_t(state.range(0)));
    std::unordered_map<int32_t, int32_t> map;
    for (int32_t k : keys.hit) map[k] = k;
    const std::vector<int32_t>& probes = kHit ? keys.hit : keys.miss;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : probes) {
            // Uses find because operator[] would insert each missing key and change the map being
            // measured.
            auto it = map.find(k);
            if (it != map.end()) sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, probes.size());
}

// ---- text keys ------------------------------------------------------------------------------------
// Both maps key the caller's texts without copying them: OpenHashMap stores the pointer,
// std::unordered_map a string_view.

void BM_TextInsert_OpenHashMap(benchmark::State& state) {
    const TextKeys& keys = MakeTextKeys(size_t(state.range(0)));
    for (auto _ : state) {
        OpenHashMap_String<int32_t> map;
        map.Init(8);
        int32_t i = 0;
        // The stored pointers stay good because the strings belong to the static cache in
        // MakeTextKeys. The value is the key's position in hit.
        for (const std::string& k : keys.hit) map.Insert(k.c_str(), i++);
        benchmark::DoNotOptimize(map.entries);
    }
    PerOp(state, keys.hit.size());
}

void BM_TextInsert_StdUnorderedMap(benchmark::State& state) {
    const TextKeys& keys = MakeTextKeys(size_t(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string_view, int32_t> map;
        int32_t i = 0;
        // Building the view from c_str() makes it count the length again, although the std::string
        // already knows it, so that both maps start from a bare NUL-terminated text.
        for (const std::string& k : keys.hit) map[std::string_view(k.c_str())] = i++;
        benchmark::DoNotOptimize(map);
    }
    PerOp(state, keys.hit.size());
}

template <bool kHit>
void BM_TextFind_OpenHashMap(benchmark::State& state) {
    const TextKeys& keys = MakeTextKeys(size_t(state.range(0)));
    OpenHashMap_String<int32_t> map;
    map.Init(8);
    int32_t i = 0;
    for (const std::string& k : keys.hit) map.Insert(k.c_str(), i++);
    // Hit probes are the same string objects that were inserted, so they pass the same pointers as
    // well as equal text.
    const std::vector<std::string>& probes = kHit ? keys.hit : keys.miss;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& k : probes) {
            if (int32_t* v = map.Find(k.c_str())) sum += *v;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, probes.size());
}

// Lookups measure the text's length like the open map does: the callers hold NUL-terminated texts.
template <bool kHit>
void BM_TextFind_StdUnorderedMap(benchmark::State& state) {
    const TextKeys& keys = MakeTextKeys(size_t(state.range(0)));
    std::unordered_map<std::string_view, int32_t> map;
    int32_t i = 0;
    for (const std::string& k : keys.hit) map[std::string_view(k.c_str())] = i++;
    const std::vector<std::string>& probes = kHit ? keys.hit : keys.miss;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& k : probes) {
            // The view is rebuilt for each probe, which puts the length count inside the measured
            // lookup.
            auto it = map.find(std::string_view(k.c_str()));
            if (it != map.end()) sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerOp(state, probes.size());
}

constexpr int64_t kSmall = 1 << 10;
// 131072 keys against 1024 for the small size; the key makers create twice that many, half of them
// for misses.
constexpr int64_t kLarge = 1 << 17;

BENCHMARK(BM_IntInsert_OpenHashMap)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_IntInsert_StdUnorderedMap)->Arg(kSmall)->Arg(kLarge);
// Name replaces the template spelling in the report, so the hit and miss runs of each map are
// listed under separate plain names.
BENCHMARK_TEMPLATE(BM_IntFind_OpenHashMap, true)->Name("BM_IntFindHit_OpenHashMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_IntFind_StdUnorderedMap, true)->Name("BM_IntFindHit_StdUnorderedMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_IntFind_OpenHashMap, false)->Name("BM_IntFindMiss_OpenHashMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_IntFind_StdUnorderedMap, false)->Name("BM_IntFindMiss_StdUnorderedMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_TextInsert_OpenHashMap)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_TextInsert_StdUnorderedMap)->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_TextFind_OpenHashMap, true)->Name("BM_TextFindHit_OpenHashMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_TextFind_StdUnorderedMap, true)->Name("BM_TextFindHit_StdUnorderedMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_TextFind_OpenHashMap, false)->Name("BM_TextFindMiss_OpenHashMap")->Arg(kSmall)->Arg(kLarge);
BENCHMARK_TEMPLATE(BM_TextFind_StdUnorderedMap, false)->Name("BM_TextFindMiss_StdUnorderedMap")->Arg(kSmall)->Arg(kLarge);

}  // namespace
