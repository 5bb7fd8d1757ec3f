// bench/runner_program_bench.cpp: the programs of bench/program_set.h and the interpreter bench's micro-programs, each built into a game whose room's one instance runs it from its Create event and shows the checksum, played by the runner program (`-game FILE -headless`) as a child process beside `lua5.4` running its twin (and `luajit -joff`, the next mark), in rounds that run both sides, each net of an empty game's or script's CPU time; the figure is the median of the rounds' ratios, and the whole programs' geometric mean follows; then the library-bound programs (a save tree, a path search, a text builder) and theirs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program_set.h"

namespace {

constexpr int kRounds = 9;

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

// Lua 5.4, or LuaJIT's interpreter (`luajit -joff`), the next mark.
Side LuaSide(const program_set::BenchProgram& program, bool jit = false) {
    const std::string path = Folder() + "/" + program.name + ".lua";
    WriteAll(path, program.lua.data(), program.lua.size());
    if (jit) return {{"luajit", "-joff", path}, Folder() + "/" + program.name + ".jit.out", true};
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The whole programs' ratios of this run, for the geometric mean reported after them, and the
// library programs' for theirs.
std::vector<double> wholeProgramRatios;
std::vector<double> libraryProgramRatios;
bool IsLibraryProgram(const program_set::BenchProgram* program) {
    const auto& set = program_set::LibraryPrograms();
    return program >= set.data() && program < set.data() + set.size();
}

// One round per iteration: both sides, each right after an empty game or script whose time it is
// net of, in an order that changes every round. The machine's speed drifts (a shared host's by tens
// of percent within minutes), and a round's two sides meet the same speed; the figure is the median
// of the rounds' ratios, ours over Lua's. The time reported is ours.
void RunPair(benchmark::State& state, const program_set::BenchProgram* program) {
    const Side sides[3] = {OurSide(*program), LuaSide(*program), LuaSide(*program, true)};
    const Side empties[3] = {OurSide(Empty()), LuaSide(Empty()), LuaSide(Empty(), true)};
    if (sides[0].command.empty() || empties[0].command.empty()) {
        state.SkipWithError("the game did not build");
        return;
    }
    // LuaJIT's side is left out where it is absent or cannot run the twin.
    bool jit = true;
    std::vector<double> net[3], start[3], ratios, jitRatios;
    for (auto _ : state) {
        double seconds[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int side = (k + int(ratios.size())) % 3;
            if (side == 2 && !jit) continue;
            std::string error;
            const double empty = RunOnce(empties[side], 0, &error);
            const double run = empty < 0 ? -1 : RunOnce(sides[side], program->expected, &error);
            if (run < 0 && side == 2) {
                jit = false;
                continue;
            }
            if (run < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            // A run shorter than its empty one is within the noise: counted as a microsecond.
            seconds[side] = std::max(1e-6, run - empty);
            start[side].push_back(empty);
        }
        net[0].push_back(seconds[0]);
        net[1].push_back(seconds[1]);
        ratios.push_back(seconds[0] / seconds[1]);
        if (jit) jitRatios.push_back(seconds[0] / seconds[2]);
        state.SetIterationTime(seconds[0]);
    }
    const double ratio = Median(ratios);
    state.counters["lua_ms"] = 1e3 * Median(net[1]);
    state.counters["ratio"] = ratio;
    if (jit) state.counters["luajit_joff_ratio"] = Median(jitRatios);
    state.counters["start_ms"] = 1e3 * Median(start[0]);
    state.counters["lua_start_ms"] = 1e3 * Median(start[1]);
    if (IsLibraryProgram(program)) {
        libraryProgramRatios.push_back(ratio);
    } else if (program->interpreter) {
        wholeProgramRatios.push_back(ratio);
    }
}

// The geometric mean of the ratios of one set's programs run before it (the micro-programs aside).
void Geomean(benchmark::State& state, const std::vector<double>* ratios) {
    for (auto _ : state) {
    }
    if (ratios->empty()) {
        state.SkipWithError("no whole program ran");
        return;
    }
    double logs = 0;
    for (double r : *ratios) logs += std::log(r);
    state.counters["ratio"] = std::exp(logs / double(ratios->size()));
    state.counters["programs"] = double(ratios->size());
}

const bool registered = [] {
    for (const program_set::BenchProgram& p : program_set::All()) {
        benchmark::RegisterBenchmark(("BM_Runner" + p.name).c_str(), RunPair, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
    }
    benchmark::RegisterBenchmark("BM_RunnerGeomean", Geomean, &wholeProgramRatios)->Iterations(1);
    for (const program_set::BenchProgram& p : program_set::LibraryPrograms()) {
        benchmark::RegisterBenchmark(("BM_Runner" + p.name).c_str(), RunPair, &p)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);
    }
    benchmark::RegisterBenchmark("BM_RunnerLibraryGeomean", Geomean, &libraryProgramRatios)->Iterations(1);
    return true;
}();

}  // namespace
