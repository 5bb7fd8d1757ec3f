// bench/script_objects_bench.cpp: property get and set, method calls, object creation and the collector's pause, beside the same work through Duktape's C interface.
#include <benchmark/benchmark.h>

#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/variable_names.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"

#if ENGINE_HAVE_DUKTAPE
#include <duktape.h>
#endif

namespace {

// A runtime started on its own, as the unit tests start it.
struct Runtime {
    Runtime() {
        ObjectTable_Create();
        Variable_InitNameTables(1, 2);
        Variable_DefineName("[[Slot0]]", kVariableScopeInstance, 0);
        Variable_DefineName("[[Slot1]]", kVariableScopeInstance, 1);
        ScriptObjectsEnabled = true;
        ScriptObjects_InstallHooks();
        GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
        JS_InitPrototypes();
    }
};
Runtime& Start() {
    static Runtime runtime;
    return runtime;
}

void ReturnSeven(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 7); }

void BM_PropertyGet(benchmark::State& state) {
    Start();
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("x", 1, kAttrAll);
    GlobalScriptObject->AddObjectProperty("held", o, kAttrAll);
    for (auto _ : state) {
        RValue out;
        JS_Get(o, &out, "x");
        benchmark::DoNotOptimize(out.real);
    }
}
BENCHMARK(BM_PropertyGet);

void BM_PropertySet(benchmark::State& state) {
    Start();
    VxObjectBase* o = JS_NewPlainObject();
    GlobalScriptObject->AddObjectProperty("held", o, kAttrAll);
    RValue v;
    RValue_SetReal(&v, 0);
    for (auto _ : state) {
        v.real += 1;
        JS_Put(o, &v, "x", false);
    }
}
BENCHMARK(BM_PropertySet);

void BM_MethodCall(benchmark::State& state) {
    Start();
    VxObjectBase* o = JS_NewPlainObject();
    o->AddObjectProperty("m", JS_CreateNativeFunction(ReturnSeven, 0, false), kAttrAll);
    GlobalScriptObject->AddObjectProperty("held", o, kAttrAll);
    for (auto _ : state) {
        RValue method, result;
        JS_Get(o, &method, "m");
        RValue_SetUndefined(&result);
        JS_CallValue(o, &result, &method, 0, nullptr);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_MethodCall);

void BM_ObjectCreation(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        VxObjectBase* o = JS_NewPlainObject();
        benchmark::DoNotOptimize(o);
        // What the collector does for an unreachable object.
        VxObjectBase_Free(o);
    }
}
BENCHMARK(BM_ObjectCreation);

// One collection over a heap of n live objects (each held by a property of one holder) plus n dead ones.
void BM_CollectorPause(benchmark::State& state) {
    Start();
    const int n = int(state.range(0));
    VxObjectBase* holder = JS_NewPlainObject();
    GlobalScriptObject->AddObjectProperty("heap", holder, kAttrAll);
    VxObjectBase* previous = holder;
    // A chain: each object holds the next, so marking walks n links.
    for (int i = 0; i < n; ++i) {
        VxObjectBase* o = JS_NewPlainObject();
        previous->AddObjectProperty("next", o, kAttrAll);
        previous = o;
    }
    for (auto _ : state) {
        GC_Collect();
    }
    state.counters["freed"] = GC_LastFreedCount();
    GlobalScriptObject->AddRealProperty("heap", 0, kAttrAll);
    GC_Collect();
}
BENCHMARK(BM_CollectorPause)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

#if ENGINE_HAVE_DUKTAPE

duk_context* Duk() {
    static duk_context* ctx = duk_create_heap_default();
    return ctx;
}

duk_ret_t DukReturnSeven(duk_context* ctx) {
    duk_push_number(ctx, 7);
    return 1;
}

void BM_Duktape_PropertyGet(benchmark::State& state) {
    duk_context* ctx = Duk();
    duk_push_object(ctx);
    duk_push_number(ctx, 1);
    duk_put_prop_string(ctx, -2, "x");
    for (auto _ : state) {
        duk_get_prop_string(ctx, -1, "x");
        benchmark::DoNotOptimize(duk_get_number(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop(ctx);
}
BENCHMARK(BM_Duktape_PropertyGet);

void BM_Duktape_PropertySet(benchmark::State& state) {
    duk_context* ctx = Duk();
    duk_push_object(ctx);
    double v = 0;
    for (auto _ : state) {
        v += 1;
        duk_push_number(ctx, v);
        duk_put_prop_string(ctx, -2, "x");
    }
    duk_pop(ctx);
}
BENCHMARK(BM_Duktape_PropertySet);

void BM_Duktape_MethodCall(benchmark::State& state) {
    duk_context* ctx = Duk();
    duk_push_object(ctx);
    duk_push_c_function(ctx, DukReturnSeven, 0);
    duk_put_prop_string(ctx, -2, "m");
    for (auto _ : state) {
        duk_push_string(ctx, "m");
        duk_call_prop(ctx, -2, 0);
        benchmark::DoNotOptimize(duk_get_number(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop(ctx);
}
BENCHMARK(BM_Duktape_MethodCall);

void BM_Duktape_ObjectCreation(benchmark::State& state) {
    duk_context* ctx = Duk();
    for (auto _ : state) {
        duk_push_object(ctx);
        duk_pop(ctx);
    }
}
BENCHMARK(BM_Duktape_ObjectCreation);

#endif

}  // namespace
