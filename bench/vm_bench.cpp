// bench/vm_bench.cpp: the interpreter loop on bytecode written by the container writer: instructions per second of a numeric loop, calls per second of recursion.
#include <benchmark/benchmark.h>

#include <cstdint>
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

// fib(20) makes 21,891 calls of the script.
constexpr int kFibCalls = 21891;
const char* kFibMain = R"(
    pushi 20
    conv.i.v
    call.i fib 1
    popz.v
)";
const char* kFib = R"(
    push.v arg.0
    pushi 2
    set.i.v lt
    bf more
    push.v arg.0
    ret.v
more:
    push.v arg.0
    pushi 2
    sub.i.v
    call.i fib 1
    push.v arg.0
    pushi 1
    sub.i.v
    call.i fib 1
    add.v.v
    ret.v
)";

struct Loaded {
    std::vector<uint8_t> bytes;
};

// Loads a game whose code 0 is the program and code 1 the script "fib"; the block stays alive.
Loaded* LoadGame(const char* program, const char* script) {
    static Loaded loaded;
    FormWriter game;
    for (const char* text : {program, script}) {
        if (!text) continue;
        FormCode code;
        code.name = text == script ? "fib" : "main";
        std::string why;
        if (!Bytecode_Assemble(text, &code, &game.stringTable, &why)) return nullptr;
        game.codes.push_back(code);
    }
    if (script) game.scripts.push_back(FormScript{"fib", 1});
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
    if (!LoadGame(kFibMain, kFib)) {
        state.SkipWithError("the game did not load");
        return;
    }
    CCode program(0, 0);
    for (auto _ : state) Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    state.counters["calls/s"] = benchmark::Counter(double(kFibCalls), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VMRecursiveCalls)->Unit(benchmark::kMillisecond);

}  // namespace
