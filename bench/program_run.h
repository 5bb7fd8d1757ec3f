// bench/program_run.h: what the bytecode benchmarks share: code 0 of a loaded game timed in
// process CPU seconds, and its Lua 5.4 twin run and timed by itself.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <cstdint>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "runner/game_loader.h"
#include "runner/variable_catalogue.h"
#include "tools/packer/formwriter.h"
#include "vm/vm_interpreter.h"

inline double ProgramRun_ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Builds the game into *bytes, which the run keeps, and loads it headless with the interpreter and
// the built-in variables; false when it was refused.
inline bool ProgramRun_Load(FormWriter& game, std::vector<uint8_t>* bytes) {
    Script_ClearTable();
    *bytes = game.Build();
    RunnerHeadless = true;
    CompiledCodeMode = false;
    VM_InstallHooks();
    BuiltinVariable_RegisterAll();
    LoadGameHeader(bytes->data(), uint32_t(bytes->size()));
    return ProcessChunks(bytes->data(), uint32_t(bytes->size())) && Script_Prepare();
}

// Runs code 0 once per iteration, after `before` when given (untimed); Lua's os.clock() reads the
// same clock. False, after skipping, when its result is not `expected`.
inline bool ProgramRun_CodeZero(benchmark::State& state, double expected, void (*before)() = nullptr) {
    CCode code(0, 0);
    for (auto _ : state) {
        if (before) before();
        RValue result;
        RValue_SetUndefined(&result);
        const double start = ProgramRun_ProcessSeconds();
        Code_Execute(nullptr, nullptr, &code, &result, 0);
        state.SetIterationTime(ProgramRun_ProcessSeconds() - start);
        if (result.Kind() != kKindNumber || result.real != expected) {
            char what[96];
            std::snprintf(what, sizeof what, "the program computed %.17g", result.real);
            state.SkipWithError(what);
            RValue_FreeIfNeeded(&result);
            return false;
        }
    }
    return true;
}

// Runs the Lua program once per iteration; it prints its own CPU seconds and its checksum.
// Skipped without lua5.4 or when the checksum is not `expected`.
inline bool ProgramRun_Lua(benchmark::State& state, const char* program, double expected) {
    char path[] = "/tmp/program_run_XXXXXX.lua";
    const int fd = mkstemps(path, 4);
    if (fd < 0 || write(fd, program, std::strlen(program)) < 0) {
        if (fd >= 0) close(fd);
        state.SkipWithError("no temporary file");
        return false;
    }
    close(fd);
    const std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
    bool ok = true;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = -1, result = 0;
        const int read = pipe ? std::fscanf(pipe, "%lf %lf", &seconds, &result) : 0;
        if (read != 2 || result != expected) {
            if (pipe) pclose(pipe);
            char what[96];
            std::snprintf(what, sizeof what, "lua5.4 computed %.17g", result);
            state.SkipWithError(read != 2 ? "lua5.4 is absent or printed no result" : what);
            ok = false;
            break;
        }
        pclose(pipe);
        state.SetIterationTime(seconds);
    }
    unlink(path);
    return ok;
}
