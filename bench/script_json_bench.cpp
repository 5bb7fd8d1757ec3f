// bench/script_json_bench.cpp: JSON.parse then JSON.stringify of a 10 MB document, beside the same round trip through Duktape.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/frame_hooks.h"
#include "core/rvalue.h"
#include "scriptobjects/json_objects.h"
#include "tests/fixtures/script_object_runtime.h"

#if ENGINE_HAVE_DUKTAPE
#include <duktape.h>
#endif

namespace {

// About 10 MB: an array of records with numbers, texts (some escaped), a small array and a nested object.
const std::string& Document() {
    static const std::string text = [] {
        std::string t = "[";
        char record[256];
        // The size is tested before each append, so the text ends just past 10,485,760 bytes, by
        // less than one record plus the closing bracket. Record 0 gets no leading comma, which
        // keeps the array valid; record 641 has tag 4, ok true, x 1 and y 161.
        for (int i = 0; t.size() < 10u * 1024 * 1024; ++i) {
            std::snprintf(record, sizeof record,
                          "%s{\"id\": %d, \"name\": \"item %d\", \"score\": %.3f, \"tags\": [\"red\", \"round\", %d], "
                          "\"ok\": %s, \"note\": \"line\\nwith \\\"quotes\\\" and \\/slash\", \"at\": {\"x\": %d, \"y\": %d}}",
                          i ? ", " : "", i, i, i * 0.37, i % 7, i % 2 ? "true" : "false", i % 640, i % 480);
            t += record;
        }
        t += "]";
        return t;
    }();
    return text;
}

void BM_ScriptJsonRoundTrip(benchmark::State& state) {
    static bool started = false;
    // The benchmark library may call this function several times while it settles the iteration
    // count, so the static flag keeps the start to one per process.
    if (!started) ScriptObjectRuntime_Start();
    started = true;
    const std::string& document = Document();
    std::string text;
    for (auto _ : state) {
        RValue value;
        if (!Json_ParseText(document.c_str(), document.size(), &value)) state.SkipWithError("parse failed");
        Json_StringifyValue(&value, &text);
        benchmark::DoNotOptimize(text.data());
        RValue_FreeIfNeeded(&value);
        // The clock stops for the collection: the time covers parsing, stringifying and releasing
        // the value, but not the sweep after it.
        state.PauseTiming();
        GC_Collect();
        state.ResumeTiming();
    }
    // Throughput counts the input once per round trip, not input plus output.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
    state.counters["out_bytes"] = double(text.size());
}
BENCHMARK(BM_ScriptJsonRoundTrip)->Unit(benchmark::kMillisecond);

#if ENGINE_HAVE_DUKTAPE

void BM_Duktape_JsonRoundTrip(benchmark::State& state) {
    duk_context* ctx = duk_create_heap_default();
    const std::string& document = Document();
    size_t outBytes = 0;
    for (auto _ : state) {
        duk_push_lstring(ctx, document.data(), document.size());
        // Decode and encode each replace the top stack slot in place, so the single pop balances
        // the push.
        duk_json_decode(ctx, -1);
        const char* out = duk_json_encode(ctx, -1);
        benchmark::DoNotOptimize(out);
        // The stack slot owns the encoded text, so its length must be taken before the pop.
        outBytes = std::strlen(out);
        duk_pop(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
    state.counters["out_bytes"] = double(outBytes);
    duk_destroy_heap(ctx);
}
BENCHMARK(BM_Duktape_JsonRoundTrip)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
