// bench/program_bench.cpp: the whole programs of bench/program_set.h run in process by the interpreter, each beside its Lua 5.4 twin: text scanning, a word count in a map (its keys read back from an array, and made again from numbers), calls of four arguments, a sieve, a recursive quicksort, mandelbrot, spectral norm, fib through argument0, binary trees of arrays, fannkuch, a game of life over two ds_grids, method-like calls on an instance, n-body in instance fields and in arrays of self, and a task scheduler through script_execute.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "bench/program_set.h"
#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "room/room_switch.h"
#include "runner/game_loader.h"
#include "runner/variable_catalogue.h"
#include "vm/vm_interpreter.h"

namespace {

// Each program is written the way a compiler emits it: arguments converted to values before a
// call, a loop's test re-evaluated each round. Both sides compute the same checksum; both are timed
// in process CPU seconds around the work (Lua by os.clock()), so start-up is not counted and other
// work on a shared machine counts less than in wall time.

std::vector<uint8_t> gameBytes;

// A headless run ends once its first room is built; here the room must go on.
void StartRoom() {
    RunnerHeadless = false;
    Game_Restart();
    RunnerHeadless = true;
}

// Loads the program's game; a program that makes instances gets its (empty) room started first.
bool LoadGame(const program_set::BenchProgram& program) {
    FormWriter game;
    std::string why;
    if (!program_set::BuildGame(program, false, &game, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    if (!ProgramRun_Load(game, &gameBytes)) return false;
    if (program.instances) StartRoom();
    return true;
}

void RunProgram(benchmark::State& state, const program_set::BenchProgram* program) {
    if (!LoadGame(*program)) {
        state.SkipWithError("the game did not load");
        return;
    }
    // Each round of a program that makes instances starts from an empty room: the instances one
    // round leaves (those alive, those destroyed and not yet swept) are not the next round's.
    ProgramRun_CodeZero(state, program->expected, program->instances ? StartRoom : nullptr);
    if (program->instances) Game_End();
}

void RunLua(benchmark::State& state, const program_set::BenchProgram* program) {
    ProgramRun_Lua(state, program->lua.c_str(), program->expected);
}

const bool registered = [] {
    for (const program_set::BenchProgram& p : program_set::All()) {
        if (!p.interpreter) continue;
        benchmark::RegisterBenchmark(("BM_VM" + p.name).c_str(), RunProgram, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
        benchmark::RegisterBenchmark(("BM_Lua" + p.name).c_str(), RunLua, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    }
    return true;
}();

}  // namespace
