// bench/vm_bench.cpp: the interpreter on bytecode written by the container writer: a numeric loop, recursion, and three programs beside Lua 5.4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "runner/game_loader.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"
#include "world/vm_interpreter.h"

namespace {

// Counts to 1,000,000: eight instructions a round (push, pushi, add, pop, push, push.i, set, bt).
constexpr int kLoopRounds = 1000000;
constexpr int kInstructionsPerRound = 8;
const char* kLoop = R"(
    pushi 0
    pop.v.i local.i
top:
    push.v local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.v local.i
    push.i 1000000
    set.i.v lt
    bt top
)";

// fib(20) with the script below: 13,529 calls.
constexpr int kFibCalls = 13529;
const char* kFibMain = R"(
    pushi 20
    conv.i.v
    call.i fib 1
    popz.v
)";
// fib(n) = 1 below 3, the sum of the two before otherwise.
const char* kFibScript = R"(
    push.v arg.0
    pushi 3
    set.i.v lt
    bf more
    pushi 1
    conv.i.v
    ret.v
more:
    push.v arg.0
    pushi 1
    sub.i.v
    call.i fib 1
    push.v arg.0
    pushi 2
    sub.i.v
    call.i fib 1
    add.v.v
    ret.v
)";

struct Loaded {
    std::vector<uint8_t> bytes;
};

// Loads a game whose code 0 is the program and code 1 the script `scriptName`; the block stays alive.
Loaded* LoadGame(const char* program, const char* script, const char* scriptName = "fib") {
    static Loaded loaded;
    FormWriter game;
    for (const char* text : {program, script}) {
        if (!text) continue;
        FormCode code;
        code.name = text == script ? scriptName : "main";
        std::string why;
        if (!Bytecode_Assemble(text, &code, &game.stringTable, &why)) return nullptr;
        game.codes.push_back(code);
    }
    if (script) game.scripts.push_back(FormScript{scriptName, 1});
    Script_ClearTable();
    loaded.bytes = game.Build();
    RunnerHeadless = true;
    CompiledCodeMode = false;
    VM_InstallHooks();
    LoadGameHeader(loaded.bytes.data(), uint32_t(loaded.bytes.size()));
    if (!ProcessChunks(loaded.bytes.data(), uint32_t(loaded.bytes.size())) || !Script_Prepare()) return nullptr;
    return &loaded;
}

void BM_VMNumericLoop(benchmark::State& state) {
    if (!LoadGame(kLoop, nullptr)) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode program(0, 0);
    for (auto _ : state) Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    state.counters["instructions/s"] =
        benchmark::Counter(double(kLoopRounds) * kInstructionsPerRound, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VMNumericLoop)->Unit(benchmark::kMillisecond);

void BM_VMRecursiveCalls(benchmark::State& state) {
    if (!LoadGame(kFibMain, kFibScript)) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode program(0, 0);
    for (auto _ : state) Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    state.counters["calls/s"] = benchmark::Counter(double(kFibCalls), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VMRecursiveCalls)->Unit(benchmark::kMillisecond);

// ---- Beside Lua 5.4 --------------------------------------------------------------------------------
// The same three programs in bytecode, as a compiler for this format emits them, and in Lua. Lua's
// figure is its own os.clock() around the work, so neither side counts process start-up.

// fib(30) with fib(n) = 1 below 3: 1,664,079 calls.
constexpr double kFib30Calls = 1664079;
const char* kFib30Main = R"(
    pushi 30
    conv.i.v
    call.i fib 1
    ret.v
)";
const char* kFib30Lua = R"(
local function fib(n) if n < 3 then return 1 end return fib(n - 1) + fib(n - 2) end
local t = os.clock()
local r = fib(30)
io.write(os.clock() - t, " ", r, "\n")
)";

// s = 0.0; for i = 1 .. 10^8: s += i.
constexpr double kSumRounds = 1e8;
const char* kSum = R"(
    push.d 0
    pop.v.d local.s
    pushi 1
    pop.v.i local.i
top:
    push.l local.s
    push.l local.i
    add.v.v
    pop.v.v local.s
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 100000000
    set.i.v le
    bt top
    push.l local.s
    ret.v
)";
const char* kSumLua = R"(
local t = os.clock()
local s = 0.0
for i = 1, 100000000 do s = s + i end
io.write(os.clock() - t, " ", string.format("%.0f", s), "\n")
)";

// 10^6 texts "item"..i, joined: into a growing buffer here (the script library has no join), into a
// table and table.concat in Lua. The program returns the joined text's length.
constexpr double kStrings = 1e6;
const char* kStringsMain = R"(
    pushi 1
    conv.i.v
    pushi 1
    conv.i.v
    push.i 1048576
    conv.i.v
    call.i buffer_create 3
    pop.v.v local.b
    pushi 1
    pop.v.i local.i
top:
    push.s "item"
    push.l local.i
    call.i string 1
    add.v.s
    pushi 13
    conv.i.v
    push.l local.b
    call.i buffer_write 3
    popz.v
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v le
    bt top
    pushi 0
    conv.i.v
    pushi 1
    conv.i.v
    push.l local.b
    call.i buffer_write 3
    popz.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    push.l local.b
    call.i buffer_seek 3
    popz.v
    pushi 11
    conv.i.v
    push.l local.b
    call.i buffer_read 2
    call.i string_length 1
    push.l local.b
    call.i buffer_delete 1
    popz.v
    ret.v
)";
const char* kStringsLua = R"(
local t0 = os.clock()
local t = {}
for i = 1, 1000000 do t[i] = "item" .. i end
local s = table.concat(t)
io.write(os.clock() - t0, " ", #s, "\n")
)";

// Runs code 0 once per iteration; false (after skipping) when its result is not `expected`.
void RunProgram(benchmark::State& state, const char* program, const char* script, double expected, double work,
                const char* unit) {
    if (!LoadGame(program, script)) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode code(0, 0);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        Code_Execute(nullptr, nullptr, &code, &result, 0);
        if (result.Kind() != kKindNumber || result.real != expected) {
            state.SkipWithError("the program computed something else");
            RValue_FreeIfNeeded(&result);
            return;
        }
    }
    state.counters[unit] = benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the Lua program once per iteration, timed by itself; skipped without lua5.4.
void RunLua(benchmark::State& state, const char* program, double expected, double work, const char* unit) {
    char path[] = "/tmp/vm_bench_XXXXXX.lua";
    const int fd = mkstemps(path, 4);
    if (fd < 0 || write(fd, program, std::strlen(program)) < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    const std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = -1, result = 0;
        if (!pipe || std::fscanf(pipe, "%lf %lf", &seconds, &result) != 2 || result != expected) {
            if (pipe) pclose(pipe);
            state.SkipWithError("lua5.4 is absent or computed something else");
            break;
        }
        pclose(pipe);
        state.SetIterationTime(seconds);
    }
    unlink(path);
    state.counters[unit] = benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VMFib30(benchmark::State& state) { RunProgram(state, kFib30Main, kFibScript, 832040, kFib30Calls, "per call"); }
BENCHMARK(BM_VMFib30)->Unit(benchmark::kMillisecond);
void BM_LuaFib30(benchmark::State& state) { RunLua(state, kFib30Lua, 832040, kFib30Calls, "per call"); }
BENCHMARK(BM_LuaFib30)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VMSumLoop(benchmark::State& state) { RunProgram(state, kSum, nullptr, 5000000050000000.0, kSumRounds, "per iteration"); }
BENCHMARK(BM_VMSumLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_LuaSumLoop(benchmark::State& state) { RunLua(state, kSumLua, 5000000050000000.0, kSumRounds, "per iteration"); }
BENCHMARK(BM_LuaSumLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_VMStrings(benchmark::State& state) { RunProgram(state, kStringsMain, nullptr, 9888896, kStrings, "per string"); }
BENCHMARK(BM_VMStrings)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_LuaStrings(benchmark::State& state) { RunLua(state, kStringsLua, 9888896, kStrings, "per string"); }
BENCHMARK(BM_LuaStrings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
