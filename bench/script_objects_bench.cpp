// bench/script_objects_bench.cpp: property get and set, method calls, object creation, the collector's pause, Array
// push and sort, String split and join and a RegExp replace, beside the same work through Duktape's C interface.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/variable_names.h"
#include "runner/variable_catalogue.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "scriptobjects/regexp_objects.h"
#include "scriptobjects/string_objects.h"
#include "world/instance.h"

#if ENGINE_HAVE_DUKTAPE
#include <duktape.h>
#endif

namespace {

// A runtime started on its own, as the unit tests start it.
struct Runtime {
    Runtime() {
        // GlobalScriptObject is assigned before JS_InitPrototypes runs, and MethodOf later finds
        // constructors such as Array by starting from that object.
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
    // The function-local static is built on the first call only, so the benchmarks share one heap
    // and one global object. A property left on the global object by one benchmark is still there
    // for the next.
    static Runtime runtime;
    return runtime;
}

void ReturnSeven(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 7); }

void BM_PropertyGet(benchmark::State& state) {
    Start();
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("x", 1, kAttrAll);
    // Hanging the object on the global object keeps it reachable if a collection runs while the
    // loop is using it.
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
        // The object starts without x, so the first put creates the property and later ones
        // overwrite it with 2, 3 and so on. Creation is a one-off cost in the average.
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
        // The method is looked up by name on each pass, so the figure is one property get plus one
        // native call, as duk_call_prop does on the Duktape side.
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
        // Linking each object as soon as it is made keeps the whole chain reachable from the
        // global object. With n = 3 the path is heap, holder, then three objects joined by next.
        previous->AddObjectProperty("next", o, kAttrAll);
        previous = o;
    }
    for (auto _ : state) {
        GC_Collect();
    }
    // This is read once after the loop, so it describes the last collection and is not a sum over
    // the passes.
    state.counters["freed"] = GC_LastFreedCount();
    // Overwriting heap with a number cuts the link from the global object to the chain, so the
    // collection below can reclaim it before another benchmark runs on the shared heap.
    GlobalScriptObject->AddRealProperty("heap", 0, kAttrAll);
    GC_Collect();
}
// A fixed iteration count spares the library its calibration reruns, each of which would build the
// million-object chain again.
BENCHMARK(BM_CollectorPause)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A step of a game with script objects off that destroys one of its live instances: the retired
// instance waits for the step's collection, which marks the live ones and deletes it.
void BM_CollectAfterDestroy(benchmark::State& state) {
    Start();
    // The flag is global and Start sets it only once, so it must be put back at the end or later
    // benchmarks would run with script objects off.
    ScriptObjectsEnabled = false;
    std::vector<CInstance*> live;
    for (int64_t i = 0; i < state.range(0); ++i) {
        // With the argument 1000 the ids run from 100001 to 101000, clear of the bullets, which
        // count up from 200001.
        live.push_back(new CInstance(0.0f, 0.0f, int32_t(100001 + i), -1));
        live.back()->AddRealProperty("hp", double(i), kAttrAll);
    }
    int32_t id = 200001;
    for (auto _ : state) {
        auto* bullet = new CInstance(0.0f, 0.0f, id++, -1);
        bullet->AddRealProperty("hp", 1.0, kAttrAll);
        Instance_Free(bullet);
        GC_Collect();
    }
    // The live instances are deleted directly rather than retired through Instance_Free, so they
    // need no further collection. The flag is still off at this point, as it was when they were
    // made.
    for (CInstance* instance : live) delete instance;
    ScriptObjectsEnabled = true;
}
BENCHMARK(BM_CollectAfterDestroy)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A step of a game with script objects on that makes and destroys n instances of the engine's
// built-in variable catalogue, then collects: each instance carries an accessor property per
// instance built-in variable.
void BM_InstanceMakeDestroyCollect(benchmark::State& state) {
    Start();
    BuiltinVariable_RegisterAll();
    // The vector is allocated once, outside the timing. After each collection its pointers are
    // stale, and the next pass overwrites them before anything reads them.
    std::vector<CInstance*> made(size_t(state.range(0)));
    int32_t id = 300001;
    for (auto _ : state) {
        for (CInstance*& instance : made) instance = new CInstance(0.0f, 0.0f, id++, -1);
        for (CInstance* instance : made) Instance_Free(instance);
        GC_Collect();
    }
    // kIsRate divides the total by the measured time: 1000 iterations of 100 instances in half a
    // second would show as 200000 per second.
    state.counters["instances"] = benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
    state.counters["freed"] = GC_LastFreedCount();
    BuiltinVariable_FreeAll();
}
BENCHMARK(BM_InstanceMakeDestroyCollect)->Arg(100)->Unit(benchmark::kMicrosecond);

// One collection with n live instances of the whole variable catalogue, as every step of a game
// with script objects on runs it.
void BM_CollectLiveInstances(benchmark::State& state) {
    Start();
    BuiltinVariable_RegisterAll();
    std::vector<CInstance*> live;
    for (int64_t i = 0; i < state.range(0); ++i) live.push_back(new CInstance(0.0f, 0.0f, int32_t(400001 + i), -1));
    for (auto _ : state) GC_Collect();
    // The instances go before the catalogue is freed, so none of them outlives the variables that
    // its accessors were made from.
    for (CInstance* instance : live) delete instance;
    BuiltinVariable_FreeAll();
}
BENCHMARK(BM_CollectLiveInstances)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---- Array, String and RegExp work, the same inputs on both sides -------------------------------------

constexpr int kSortCount = 1000000;

// 10^6 numbers from a fixed linear congruential sequence.
std::vector<double> SortInput() {
    std::vector<double> numbers(kSortCount);
    uint32_t x = 12345;
    for (double& d : numbers) {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on each run. The shift
        // drops the low 8 bits, whose pattern repeats quickly in such a generator, and leaves
        // values below 2^24. The first x is 87628868, which gives 342300. Two different x can give
        // the same number, so the sort may meet equal values.
        x = x * 1664525u + 1013904223u;
        d = double(x >> 8);
    }
    return numbers;
}

// 10^5 words separated by spaces (about 1 MB).
std::string WordsText() {
    std::string text;
    // 7919 shares no factor with 100000, so each number from 0 to 99999 appears once, in scattered
    // order: i = 13 gives 102947 and so word2947. The largest product, 791892081, still fits an
    // int. The trailing space makes split return one extra, empty piece at the end.
    for (int i = 0; i < 100000; ++i) text += "word" + std::to_string(i * 7919 % 100000) + " ";
    return text;
}

// 10 MB of prose with numbers in it.
std::string ProseText() {
    const std::string line = "lorem ipsum 12345 dolor sit amet 678 consectetur adipiscing elit 9 ";
    std::string text;
    // The loop stops at the first size of 10 MiB or more, so it can overshoot by less than one
    // line; reserving that extra line avoids a reallocation. The line has 67 characters, so 156504
    // copies make 10485768 bytes.
    text.reserve(10 * 1024 * 1024 + line.size());
    while (text.size() < 10 * 1024 * 1024) text += line;
    return text;
}

// A negative result sorts the first argument earlier: 3 and 10 give -7. The arguments are read as
// reals without checking their count or kind, so this suits arrays of numbers only.
void NumericOrder(RValue* result, CInstance*, CInstance*, int, RValue* args) { RValue_AssignReal(result, args[0].real - args[1].real); }

RValue MethodOf(const char* path) {
    RValue v;
    JS_SetObject(&v, GlobalScriptObject);
    std::string rest = path;
    for (size_t start = 0; start <= rest.size();) {
        // Each turn takes the name up to the next dot. For Array.prototype.push, start moves from
        // 0 to 6 to 16, and the last name ends the loop because no dot follows. Every name but the
        // last must lead to an object, since v.obj is used unchecked on the next turn.
        const size_t dot = rest.find('.', start);
        const std::string name = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        RValue next;
        JS_SetUnset(&next);
        if (name == "prototype") {
            // The prototype is read straight from the object's internal slot, while other names go
            // through the ordinary property get.
            next = *v.obj->GetSlot(kSlotPrototypeOrGetter);
        } else {
            JS_Get(v.obj, &next, name.c_str());
        }
        v = next;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return v;
}

void BM_ArrayPushSort(benchmark::State& state) {
    Start();
    const std::vector<double> numbers = SortInput();
    // Both methods are fetched before the timing starts, so a push in the loop pays for the call
    // and not for a lookup.
    const RValue push = MethodOf("Array.prototype.push");
    const RValue sort = MethodOf("Array.prototype.sort");
    RValue comparator;
    JS_SetObject(&comparator, JS_CreateNativeFunction(NumericOrder, 2, false));
    // The comparator is used again after the collection that ends each pass, so it must stay
    // reachable from the global object.
    GlobalScriptObject->AddValueProperty("comparator", &comparator, kAttrAll);
    for (auto _ : state) {
        RValue array, result;
        JS_CreateArrayObject(&array, 0);
        GlobalScriptObject->AddValueProperty("held", &array, kAttrAll);
        for (double d : numbers) {
            RValue v;
            RValue_SetReal(&v, d);
            RValue_SetUndefined(&result);
            JS_CallValue(array.obj, &result, &push, 1, &v);
        }
        RValue_SetUndefined(&result);
        JS_CallValue(array.obj, &result, &sort, 1, &comparator);
        benchmark::DoNotOptimize(result.obj);
        state.PauseTiming();
        // Dropping the array and collecting it happen with the clock stopped, so the figure covers
        // pushes and sort only, and each pass starts without the previous million-element array.
        GlobalScriptObject->AddRealProperty("held", 0, kAttrAll);
        GC_Collect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArrayPushSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StringSplitJoin(benchmark::State& state) {
    Start();
    const std::string words = WordsText();
    RValue text, space, comma;
    RValue_InitString(&text, words.c_str());
    RValue_InitString(&space, " ");
    RValue_InitString(&comma, ",");
    VxObjectBase* object = JS_NewStringObject(&text);
    GlobalScriptObject->AddObjectProperty("text", object, kAttrAll);
    const RValue split = MethodOf("String.prototype.split");
    const RValue join = MethodOf("Array.prototype.join");
    for (auto _ : state) {
        RValue pieces, joined;
        RValue_SetUndefined(&pieces);
        JS_CallValue(object, &pieces, &split, 1, &space);
        RValue_SetUndefined(&joined);
        JS_CallValue(pieces.obj, &joined, &join, 1, &comma);
        benchmark::DoNotOptimize(joined.str);
        // The joined string is released by hand, inside the timing. The array of pieces is an
        // object, so it is left to the collection below, which is not timed.
        RValue_FreeIfNeeded(&joined);
        state.PauseTiming();
        GC_Collect();
        state.ResumeTiming();
    }
    RValue_FreeIfNeeded(&text);
    RValue_FreeIfNeeded(&space);
    RValue_FreeIfNeeded(&comma);
}
BENCHMARK(BM_StringSplitJoin)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RegExpReplace(benchmark::State& state) {
    Start();
    const std::string prose = ProseText();
    RValue text, args[2], regexp, hash;
    RValue_InitString(&text, prose.c_str());
    VxObjectBase* object = JS_NewStringObject(&text);
    GlobalScriptObject->AddObjectProperty("text", object, kAttrAll);
    RValue_InitString(&args[0], "[0-9]+");
    // The g flag makes replace change every number; without it only the first match would change.
    // The expression is built once, so its construction is not timed.
    RValue_InitString(&args[1], "g");
    JS_RegExpConstruct(&regexp, 2, args);
    GlobalScriptObject->AddValueProperty("regexp", &regexp, kAttrAll);
    RValue_InitString(&hash, "#");
    RValue call[2] = {regexp, hash};
    const RValue replace = MethodOf("String.prototype.replace");
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        // Each line of the prose holds three numbers, so one call makes 469512 replacements and
        // returns 9546744 characters.
        JS_CallValue(object, &result, &replace, 2, call);
        benchmark::DoNotOptimize(result.str);
        RValue_FreeIfNeeded(&result);
    }
    for (RValue* v : {&text, &args[0], &args[1], &hash}) RValue_FreeIfNeeded(v);
}
BENCHMARK(BM_RegExpReplace)->Unit(benchmark::kMillisecond)->Iterations(5);

#if ENGINE_HAVE_DUKTAPE

duk_context* Duk() {
    // The Duktape benchmarks share this one context, so each must leave the value stack as it
    // found it; the pops after their loops do that.
    static duk_context* ctx = duk_create_heap_default();
    return ctx;
}

duk_ret_t DukReturnSeven(duk_context* ctx) {
    duk_push_number(ctx, 7);
    // Returning 1 tells Duktape that the value on top of the stack is the result; 0 would mean
    // undefined.
    return 1;
}

void BM_Duktape_PropertyGet(benchmark::State& state) {
    duk_context* ctx = Duk();
    duk_push_object(ctx);
    duk_push_number(ctx, 1);
    duk_put_prop_string(ctx, -2, "x");
    for (auto _ : state) {
        // The get pushes the value above the object, and the pop below brings the object back to
        // index -1 for the next pass.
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
        // With the key on top, the object is at -2. The call replaces the key with the result, so
        // a single pop restores the stack.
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
        // Popping drops the last reference, and Duktape's default reference counting then frees
        // the object at once, so creation and release are both timed.
        duk_pop(ctx);
    }
}
BENCHMARK(BM_Duktape_ObjectCreation);

duk_ret_t DukNumericOrder(duk_context* ctx) {
    duk_push_number(ctx, duk_get_number(ctx, 0) - duk_get_number(ctx, 1));
    return 1;
}

// Pushes a method of a global constructor's prototype ("Array", "push").
void DukPushMethod(duk_context* ctx, const char* constructor, const char* name) {
    duk_get_global_string(ctx, constructor);
    duk_get_prop_string(ctx, -1, "prototype");
    duk_get_prop_string(ctx, -1, name);
    // The stack holds constructor, prototype and method here. Removing index -2 twice takes out
    // the prototype and then the constructor, for a net push of one value.
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

void BM_Duktape_ArrayPushSort(benchmark::State& state) {
    duk_context* ctx = Duk();
    const std::vector<double> numbers = SortInput();
    for (auto _ : state) {
        duk_push_array(ctx);
        for (double d : numbers) {
            DukPushMethod(ctx, "Array", "push");
            // A method call wants function, this, then arguments, so the array below the function
            // is copied as this. The call leaves the new length, which is popped. Here the lookup
            // of push is repeated for each number and is timed.
            duk_dup(ctx, -2);
            duk_push_number(ctx, d);
            duk_call_method(ctx, 1);
            duk_pop(ctx);
        }
        DukPushMethod(ctx, "Array", "sort");
        duk_dup(ctx, -2);
        duk_push_c_function(ctx, DukNumericOrder, 2);
        duk_call_method(ctx, 1);
        // The two values are the array and the result of sort, which is that same array, so both
        // must go before it can be freed.
        duk_pop_2(ctx);
        state.PauseTiming();
        duk_gc(ctx, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Duktape_ArrayPushSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Duktape_StringSplitJoin(benchmark::State& state) {
    duk_context* ctx = Duk();
    const std::string words = WordsText();
    duk_push_lstring(ctx, words.data(), words.size());
    for (auto _ : state) {
        DukPushMethod(ctx, "String", "split");
        duk_dup(ctx, -2);
        duk_push_string(ctx, " ");
        duk_call_method(ctx, 1);
        DukPushMethod(ctx, "Array", "join");
        // The swap turns pieces, join into join, pieces, so the array serves as this and is
        // consumed by the call. The text above was copied instead, because the next pass needs it.
        duk_swap_top(ctx, -2);
        duk_push_string(ctx, ",");
        duk_call_method(ctx, 1);
        benchmark::DoNotOptimize(duk_get_string(ctx, -1));
        duk_pop(ctx);
        state.PauseTiming();
        duk_gc(ctx, 0);
        state.ResumeTiming();
    }
    duk_pop(ctx);
}
BENCHMARK(BM_Duktape_StringSplitJoin)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Duktape_RegExpReplace(benchmark::State& state) {
    duk_context* ctx = Duk();
    const std::string prose = ProseText();
    duk_push_lstring(ctx, prose.data(), prose.size());
    duk_eval_string(ctx, "/[0-9]+/g");
    for (auto _ : state) {
        DukPushMethod(ctx, "String", "replace");
        duk_dup(ctx, -3);
        // Both copies use -3 but pick different values: the first takes the prose, and since that
        // push moved everything down by one, the second takes the regular expression.
        duk_dup(ctx, -3);
        duk_push_string(ctx, "#");
        duk_call_method(ctx, 2);
        benchmark::DoNotOptimize(duk_get_string(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop_2(ctx);
}
BENCHMARK(BM_Duktape_RegExpReplace)->Unit(benchmark::kMillisecond)->Iterations(5);

#endif

}  // namespace
