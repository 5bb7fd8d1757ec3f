// bench/json_http_bench.cpp: json_decode then json_encode of a 10 MB document beside json-c's own parse and
// print of the same text; 1,000 small GETs to a loopback server through the HTTP client, 8 in flight.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/builtin_caller.h"
#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "library/async_requests.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/file_builtins.h"
#include "library/http_client.h"
#include "tests/fixtures/loopback_http.h"

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    Builtin_FreeAll();
    RegisterDataStructureFunctions();
    FileModule_Register();
    done = true;
}

// About 10 MB: an object of 2,000 records, each a map with numbers, texts, a flag, a list of
// numbers and a nested map holding a list of maps.
const std::string& Document() {
    static const std::string text = [] {
        std::string t = "{";
        for (int i = 0; t.size() < 10'000'000; ++i) {
            const std::string n = std::to_string(i);
            if (i) t += ',';
            t.append("\"record").append(n).append("\":{\"id\":").append(n);
            t.append(",\"score\":").append(std::to_string(i * 0.25));
            t.append(",\"name\":\"player \\\"").append(n).append("\\\"\",\"active\":true,\"values\":[");
            for (int v = 0; v < 40; ++v) {
                if (v) t += ',';
                t.append(std::to_string(v * 1.5 + i));
            }
            t.append("],\"detail\":{\"tags\":[");
            for (int v = 0; v < 10; ++v) {
                if (v) t += ',';
                t.append("{\"k\":\"tag").append(std::to_string(v)).append("\",\"w\":").append(std::to_string(v)).append("}");
            }
            t.append("],\"note\":\"caf\\u00e9 \\/ line\\nbreak\"}}");
        }
        t += '}';
        return t;
    }();
    return text;
}

void BM_JsonDecodeEncode(benchmark::State& state) {
    Setup();
    RValue text;
    RValue_InitString(&text, Document().c_str());
    const BuiltinCaller decode("json_decode"), encode("json_encode"), destroy("ds_map_destroy");
    size_t printed = 0;
    for (auto _ : state) {
        RValue map = decode({&text});
        RValue out = encode({&map});
        printed = RValue_StringText(&out) ? std::strlen(RValue_StringText(&out)) : 0;
        RValue_FreeIfNeeded(&out);
        state.PauseTiming();
        RValue gone = destroy({&map});
        RValue_FreeIfNeeded(&gone);
        state.ResumeTiming();
    }
    RValue_Free(&text);
    state.counters["printed_bytes"] = double(printed);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_JsonDecodeEncode)->Unit(benchmark::kMillisecond);

// The peer: json-c alone, parsing into its own objects and printing them with the same printer.
void BM_JsonCParsePrint(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        json_object* root = json_tokener_parse(text.c_str());
        const char* out = json_object_to_json_string_ext(root, JSON_C_TO_STRING_SPACED);
        benchmark::DoNotOptimize(out);
        json_object_put(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonCParsePrint)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both sides in turn within each iteration, on this thread's CPU clock, so that a change of the
// machine's load between the two benchmarks above does not move the ratio. "ratio" leaves the map's
// destruction out (as json_decode then json_encode leave the map to the game); "ratio_destroyed"
// counts it, as json-c's side counts freeing its tree.
void BM_JsonAgainstJsonC(benchmark::State& state) {
    Setup();
    RValue text;
    RValue_InitString(&text, Document().c_str());
    const BuiltinCaller decode("json_decode"), encode("json_encode"), destroy("ds_map_destroy");
    double ours = 0, destroyed = 0, peer = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        RValue map = decode({&text});
        RValue out = encode({&map});
        RValue_FreeIfNeeded(&out);
        const double encoded = ThreadSeconds();
        RValue gone = destroy({&map});
        RValue_FreeIfNeeded(&gone);
        const double freed = ThreadSeconds();
        json_object* root = json_tokener_parse(Document().c_str());
        benchmark::DoNotOptimize(json_object_to_json_string_ext(root, JSON_C_TO_STRING_SPACED));
        json_object_put(root);
        const double printed = ThreadSeconds();
        ours += encoded - start;
        destroyed += freed - start;
        peer += printed - freed;
    }
    RValue_Free(&text);
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1e3 * ours / n;
    state.counters["ours_destroyed_ms"] = 1e3 * destroyed / n;
    state.counters["json_c_ms"] = 1e3 * peer / n;
    state.counters["ratio"] = ours / peer;
    state.counters["ratio_destroyed"] = destroyed / peer;
}
BENCHMARK(BM_JsonAgainstJsonC)->Unit(benchmark::kMillisecond);

int32_t Finished = 0;
void Count(int32_t number, int32_t map) {
    if (number != 62) return;
    const CDS_Map* m = DsMap_Get(map);
    RValue key;
    RValue_InitString(&key, "status");
    const DsMapEntry* status = m ? m->Find(&key) : nullptr;
    RValue_Free(&key);
    if (status && status->value.real != 1) ++Finished;
}

// 1,000 GETs started 8 at a time (the client runs at most 8 threads), each answered by the server's
// small body; the loop polls as the frame's asynchronous phase does, without a frame's wait.
void BM_HttpLoopbackGets(benchmark::State& state) {
    Setup();
    LoopbackHttp server([](const LoopbackRequest&) { return LoopbackAnswer::Plain(200, "{\"ok\":true}"); });
    RValue url;
    RValue_InitString(&url, server.Url("/small").c_str());
    const BuiltinCaller get("http_get");
    constexpr int kRequests = 1000, kInFlight = 8;
    for (auto _ : state) {
        Finished = 0;
        int started = 0;
        while (Finished < kRequests) {
            while (started < kRequests && started - Finished < kInFlight) {
                RValue id = get({&url});
                RValue_FreeIfNeeded(&id);
                ++started;
            }
            HttpPollThreads();
            AsyncRequests_Perform(Count);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    RValue_Free(&url);
    state.counters["requests_per_second"] =
        benchmark::Counter(double(kRequests) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HttpLoopbackGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
