// bench/runner_program_bench.cpp: the programs of bench/program_set.h and the interpreter bench's micro-programs, each built into a game whose room's one instance runs it from its Create event and shows the checksum, played by the runner program (`-game FILE -headless`) as a child process; its CPU time less an empty game's, beside `lua5.4` run the same way (less an empty script's).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program_set.h"

namespace {

constexpr int kRuns = 5;

// The games, scripts and logs of this run, removed at exit.
char folder[] = "/tmp/runner_program_XXXXXX";

std::string Folder() {
    static const bool made = [] {
        if (!mkdtemp(folder)) return false;
        std::atexit([] { std::system((std::string("rm -rf '") + folder + "'").c_str()); });
        return true;
    }();
    return made ? folder : "/tmp";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const void* bytes, size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(size));
}

// Runs the command with its standard output in `out`; the child's user and system seconds, or -1
// when it did not end with status 0.
double ChildSeconds(const std::vector<std::string>& command, const std::string& out) {
    const pid_t child = fork();
    if (child == 0) {
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int quiet = open("/dev/null", O_WRONLY);
        if (output >= 0) dup2(output, 1);
        if (quiet >= 0) dup2(quiet, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", Folder().c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// How one side runs a program: the command and where the checksum is printed.
struct Side {
    std::vector<std::string> command;
    std::string log;  // the file the checksum is read from
    bool luaLine = false;  // "SECONDS CHECKSUM" (Lua) rather than the checksum alone on a line
};

Side OurSide(const program_set::BenchProgram& program) {
    FormWriter game;
    std::string why;
    if (!program_set::BuildGame(program, true, &game, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return {};
    }
    const std::vector<uint8_t> bytes = game.Build();
    const std::string path = Folder() + "/" + program.name + ".win";
    WriteAll(path, bytes.data(), bytes.size());
    // Headless runs show their messages only in the debug log.
    const std::string log = Folder() + "/" + program.name + ".log";
    return {{RUNNER_PATH, "-game", path, "-headless", "-debugoutput", log}, log, false};
}

Side LuaSide(const program_set::BenchProgram& program) {
    const std::string path = Folder() + "/" + program.name + ".lua";
    WriteAll(path, program.lua.data(), program.lua.size());
    return {{"lua5.4", path}, Folder() + "/" + program.name + ".out", true};
}

// The last line that is a number alone (ours: the log holds the runner's own start-up lines too),
// or the second number of Lua's line.
bool Checksum(const Side& side, double* value) {
    std::istringstream in(ReadAll(side.log));
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        double seconds = 0;
        if (side.luaLine) {
            if (std::sscanf(line.c_str(), "%lf %lf", &seconds, value) == 2) return true;
            continue;
        }
        char* end = nullptr;
        const double number = std::strtod(line.c_str(), &end);
        if (!line.empty() && end == line.c_str() + line.size()) {
            *value = number;
            found = true;
        }
    }
    return found;
}

// One run's CPU seconds; -1 when it failed or printed another checksum than `expected`.
double RunOnce(const Side& side, double expected, std::string* error) {
    std::remove(side.log.c_str());
    const std::string out = side.luaLine ? side.log : Folder() + "/stdout";
    const double seconds = ChildSeconds(side.command, out);
    double value = 0;
    if (seconds < 0) {
        *error = side.command[0] + " failed";
        return -1;
    }
    if (!Checksum(side, &value) || value != expected) {
        char what[128];
        std::snprintf(what, sizeof what, "%s printed %.17g", side.command[0].c_str(), value);
        *error = what;
        return -1;
    }
    return seconds;
}

const program_set::BenchProgram& Empty() {
    static const program_set::BenchProgram empty = {
        "Empty", {{"main", "pushi 0\nconv.i.v\nret.v\n"}}, "io.write(0, \" \", 0, \"\\n\")\n", 0};
    return empty;
}

// The median CPU seconds of an empty game or script: start-up and shutdown, taken off every run.
double Baseline(bool lua) {
    static double seconds[2] = {-1, -1};
    if (seconds[lua] < 0) {
        const Side side = lua ? LuaSide(Empty()) : OurSide(Empty());
        std::vector<double> runs;
        std::string error;
        for (int i = 0; i < 2 * kRuns + 1; ++i) runs.push_back(RunOnce(side, 0, &error));
        std::sort(runs.begin(), runs.end());
        seconds[lua] = runs[kRuns];
    }
    return seconds[lua];
}

void RunSide(benchmark::State& state, const program_set::BenchProgram* program, bool lua) {
    const double baseline = Baseline(lua);
    if (baseline < 0) {
        state.SkipWithError(lua ? "lua5.4 did not run an empty script" : "the runner did not run an empty game");
        return;
    }
    const Side side = lua ? LuaSide(*program) : OurSide(*program);
    if (side.command.empty()) {
        state.SkipWithError("the game did not build");
        return;
    }
    for (auto _ : state) {
        std::string error;
        const double seconds = RunOnce(side, program->expected, &error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(std::max(0.0, seconds - baseline));
    }
    state.counters["start_ms"] = 1e3 * baseline;
}

void RunOurs(benchmark::State& state, const program_set::BenchProgram* program) { RunSide(state, program, false); }
void RunLua(benchmark::State& state, const program_set::BenchProgram* program) { RunSide(state, program, true); }

const bool registered = [] {
    for (const program_set::BenchProgram& p : program_set::All()) {
        benchmark::RegisterBenchmark(("BM_Runner" + p.name).c_str(), RunOurs, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);
        benchmark::RegisterBenchmark(("BM_RunnerLua" + p.name).c_str(), RunLua, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);
    }
    return true;
}();

}  // namespace
