// bench/vm_bench.cpp: the interpreter on bytecode written by the container writer: a numeric loop, recursion, and eight programs beside Lua 5.4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "bench/program_set.h"
#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "runner/game_loader.h"
#include "runner/variable_catalogue.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"
#include "vm/vm_interpreter.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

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

constexpr uint16_t kProgramLocals = 32;

struct Loaded {
    std::vector<uint8_t> bytes;
};

// Loads a game whose code 0 is the program and code 1 the script `scriptName`; the block stays alive.
Loaded* LoadGame(const char* program, const char* script, const char* scriptName = "fib", uint16_t scriptLocals = 0) {
    static Loaded loaded;
    FormWriter game;
    for (const char* text : {program, script}) {
        if (!text) continue;
        FormCode code;
        code.name = text == script ? scriptName : "main";
        // Slots for the locals, as a compiler gives each code (local numbers are the game's).
        code.localCount = text == script ? scriptLocals : kProgramLocals;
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
// The same programs in bytecode, as a compiler for this format emits them, and in Lua. Both sides
// are timed in process CPU seconds around the work (Lua by its own os.clock()), so neither counts
// process start-up, and other work on a shared machine counts less than in wall time.

// fib(30) with fib(n) = 1 below 3: 1,664,079 calls.
constexpr double kFib30Calls = 1664079;

// s = 0.0; for i = 1 .. 10^8: s += i.
constexpr double kSumRounds = 1e8;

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

// Ten rounds of a fresh 10^6-element array written and read back; the program returns the sum.
constexpr double kArrayWork = 1e7;
const char* kArrayMain = R"(
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.r
round:
    pushi 0
    pop.v.i local.a
    pushi 0
    pop.v.i local.i
fill:
    push.l local.i
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt fill
    pushi 0
    pop.v.i local.i
read:
    push.l local.s
    push.l local.i
    conv.v.i
    push.v local.a[]
    add.v.v
    pop.v.v local.s
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt read
    push.l local.r
    pushi 1
    add.i.v
    pop.v.v local.r
    push.l local.r
    pushi 10
    set.i.v lt
    bt round
    push.l local.s
    ret.v
)";
const char* kArrayLua = R"(
local t0 = os.clock()
local s = 0.0
for r = 1, 10 do
  local a = {}
  for i = 0, 999999 do a[i + 1] = i end
  for i = 0, 999999 do s = s + a[i + 1] end
end
io.write(os.clock() - t0, " ", string.format("%.0f", s), "\n")
)";

// 10^6 texts "item" + string(i) kept in an array, then joined pairwise (neighbours, level by level)
// down to one text; the program returns its length.
const char* kJoinMain = R"(
    pushi 0
    pop.v.i local.i
fill:
    push.s "item"
    push.l local.i
    pushi 1
    add.i.v
    call.i string 1
    add.v.s
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt fill
    push.i 1000000
    pop.v.i local.n
level:
    pushi 0
    pop.v.i local.i
pair:
    push.l local.i
    pushi 2
    mul.i.v
    pushi 1
    add.i.v
    push.l local.n
    set.v.v lt
    bf single
    push.l local.i
    pushi 2
    mul.i.v
    conv.v.i
    push.v local.a[]
    push.l local.i
    pushi 2
    mul.i.v
    pushi 1
    add.i.v
    conv.v.i
    push.v local.a[]
    add.v.v
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    b next
single:
    push.l local.i
    pushi 2
    mul.i.v
    conv.v.i
    push.v local.a[]
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
next:
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    pushi 2
    mul.i.v
    push.l local.n
    set.v.v lt
    bt pair
    push.l local.i
    pop.v.v local.n
    push.l local.n
    pushi 1
    set.i.v gt
    bt level
    pushi 0
    push.v local.a[]
    call.i string_length 1
    ret.v
)";
const char* kJoinLua = R"(
local t0 = os.clock()
local a = {}
for i = 1, 1000000 do a[i] = "item" .. i end
local n = 1000000
while n > 1 do
  local m = 0
  for i = 1, n, 2 do
    m = m + 1
    if i + 1 <= n then a[m] = a[i] .. a[i + 1] else a[m] = a[i] end
  end
  n = m
end
io.write(os.clock() - t0, " ", #a[1], "\n")
)";

// 10^6 calls of a script with 16 locals, each written once.
constexpr double kLocalsCalls = 1e6;

// A list of 10^6 numbers filled and read back; the program returns the sum.
constexpr double kListWork = 2e6;

// 10^6 calls of a four-argument script that reads and writes two fields of the instance whose id
// is argument 0, as a compiler emits it: the id converted to the scope on the stack. The instance
// is only in the id map, which is all an access by id reaches; a room's lists are not on the way.
constexpr double kFieldCalls = 1e6;
constexpr int32_t kFieldInstanceId = 100001;
const char* kFieldsMain = R"(
    pushi 0
    conv.i.v
    push.i 100001
    pop.v.v stack.hp
    pushi 0
    conv.i.v
    push.i 100001
    pop.v.v stack.mp
    pushi 0
    pop.v.i local.i
top:
    pushi 2
    conv.i.v
    pushi 1
    conv.i.v
    push.l local.i
    push.i 100001
    conv.i.v
    call.i fields 4
    pop.v.v local.r
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt top
    push.l local.r
    ret.v
)";
// fields(inst, a, b, c): inst.hp += a; inst.mp += b * c; the new hp.
const char* kFieldsScript = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.hp
    push.v arg.1
    add.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.hp
    push.b builtin.%argument0
    conv.v.i
    push.v stack.mp
    push.v arg.2
    push.v arg.3
    mul.v.v
    add.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.mp
    push.b builtin.%argument0
    conv.v.i
    push.v stack.hp
    ret.v
)";
const char* kFieldsLua = R"(
local function fields(o, a, b, c)
  o.hp = o.hp + a
  o.mp = o.mp + b * c
  return o.hp
end
local o = {hp = 0, mp = 0}
local t0 = os.clock()
local r
for i = 0, 999999 do r = fields(o, i, 1, 2) end
io.write(os.clock() - t0, " ", string.format("%.0f", r), "\n")
)";

// Runs code 0 once per iteration; the counter gives the time per unit of work.
void RunProgram(benchmark::State& state, const char* program, const char* script, double expected, double work,
                const char* unit, const char* scriptName = "fib", uint16_t scriptLocals = 0) {
    if (!LoadGame(program, script, scriptName, scriptLocals)) {
        state.SkipWithError("the game did not load");
        return;
    }
    if (!ProgramRun_CodeZero(state, expected)) return;
    state.counters[unit] = benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the Lua program once per iteration, timed by itself; skipped without lua5.4.
void RunLua(benchmark::State& state, const char* program, double expected, double work, const char* unit) {
    if (!ProgramRun_Lua(state, program, expected)) return;
    state.counters[unit] = benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VMFib30(benchmark::State& state) { RunProgram(state, program_set::kFibMain, kFibScript, 832040, kFib30Calls, "per call"); }
BENCHMARK(BM_VMFib30)->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_LuaFib30(benchmark::State& state) { RunLua(state, program_set::kFibLua, 832040, kFib30Calls, "per call"); }
BENCHMARK(BM_LuaFib30)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VMSumLoop(benchmark::State& state) { RunProgram(state, program_set::kSum, nullptr, 5000000050000000.0, kSumRounds, "per iteration"); }
BENCHMARK(BM_VMSumLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_LuaSumLoop(benchmark::State& state) { RunLua(state, program_set::kSumLua, 5000000050000000.0, kSumRounds, "per iteration"); }
BENCHMARK(BM_LuaSumLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_VMStrings(benchmark::State& state) { RunProgram(state, kStringsMain, nullptr, 9888896, kStrings, "per string"); }
BENCHMARK(BM_VMStrings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
void BM_LuaStrings(benchmark::State& state) { RunLua(state, kStringsLua, 9888896, kStrings, "per string"); }
BENCHMARK(BM_LuaStrings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);


void BM_VMArrays(benchmark::State& state) { RunProgram(state, kArrayMain, nullptr, 4999995000000.0, kArrayWork, "per element"); }
BENCHMARK(BM_VMArrays)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_LuaArrays(benchmark::State& state) { RunLua(state, kArrayLua, 4999995000000.0, kArrayWork, "per element"); }
BENCHMARK(BM_LuaArrays)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_VMArrayJoin(benchmark::State& state) { RunProgram(state, kJoinMain, nullptr, 9888896, kStrings, "per string"); }
BENCHMARK(BM_VMArrayJoin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_LuaArrayJoin(benchmark::State& state) { RunLua(state, kJoinLua, 9888896, kStrings, "per string"); }
BENCHMARK(BM_LuaArrayJoin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_VMLocalsCalls(benchmark::State& state) {
    // The game numbers its locals across codes: main's x and y come first, so the script's 16 are
    // slots 2..17 and its slot array covers 18.
    RunProgram(state, program_set::kLocalsMain, program_set::kLocalsScript, 999999, kLocalsCalls, "per call", "many", 18);
}
BENCHMARK(BM_VMLocalsCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
void BM_LuaLocalsCalls(benchmark::State& state) { RunLua(state, program_set::kLocalsLua, 999999, kLocalsCalls, "per call"); }
BENCHMARK(BM_LuaLocalsCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_VMListFillRead(benchmark::State& state) { RunProgram(state, program_set::kListMain, nullptr, 499999500000.0, kListWork, "per operation"); }
BENCHMARK(BM_VMListFillRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
void BM_LuaListFillRead(benchmark::State& state) { RunLua(state, program_set::kListLua, 499999500000.0, kListWork, "per operation"); }
BENCHMARK(BM_LuaListFillRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_VMInstanceFields(benchmark::State& state) {
    // The script reads argument0 as the built-in variable.
    BuiltinVariable_RegisterAll();
    if (!LoadGame(kFieldsMain, kFieldsScript, "fields")) {
        state.SkipWithError("the game did not load");
        return;
    }
    // Made after the load, so that it has a slot for each of the game's instance variables.
    auto* instance = new CInstance(0.0f, 0.0f, kFieldInstanceId, 0, false);
    InstanceIdMap_Insert(instance);
    if (ProgramRun_CodeZero(state, 499999500000.0)) {
        state.counters["per call"] =
            benchmark::Counter(kFieldCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    InstanceIdMap_Delete(kFieldInstanceId);
    delete instance;
}
BENCHMARK(BM_VMInstanceFields)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
void BM_LuaInstanceFields(benchmark::State& state) { RunLua(state, kFieldsLua, 499999500000.0, kFieldCalls, "per call"); }
BENCHMARK(BM_LuaInstanceFields)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
