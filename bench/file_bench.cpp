// bench/file_bench.cpp: a 100 MB binary file through the buffer built-ins and file_bin_*, and a 10 MB CSV file through load_csv, beside cp of the same file.
// Every file lives in a save area under /tmp; all runs read from the page cache, cp included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/builtin_caller.h"
#include "core/builtin_registry.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "library/buffers/buffer_builtins.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_tables.h"
#include "library/file_builtins.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kBinaryBytes = 100 << 20;
constexpr int64_t kCsvBytes = 10 << 20;

struct Place {
    std::string root, save;
};

// A save area holding "big.bin" (100 MB) and "big.csv" (10 MB), made once.
const Place& Setup() {
    static const Place place = [] {
        char pattern[] = "/tmp/filebenchXXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        Place p{pattern, std::string(pattern) + "/data/game/"};
        static std::string made;  // the 300 MB of samples go when the program ends
        made = p.root;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        fs::create_directories(p.save);
        fs::create_directories(p.root + "/work");
        fs::current_path(p.root + "/work");
        setenv("XDG_DATA_HOME", (p.root + "/data").c_str(), 1);
        PlatformPaths_SetGameName("game");
        RunnerHeadless = true;
        Builtin_FreeAll();
        RegisterDataStructureFunctions();
        FileModule_Register();
        Buffer_RegisterBuiltins();

        std::vector<char> block(1 << 20);
        uint32_t x = 12345;
        for (char& c : block) c = char((x = x * 1103515245u + 12345u) >> 24);
        std::ofstream bin(p.save + "big.bin", std::ios::binary);
        for (int64_t n = 0; n < kBinaryBytes; n += int64_t(block.size())) bin.write(block.data(), std::streamsize(block.size()));
        std::ofstream csv(p.save + "big.csv", std::ios::binary);
        int64_t written = 0;
        for (int row = 0; written < kCsvBytes; ++row) {
            const std::string line = std::to_string(row) + ",name " + std::to_string(row * 7) +
                                     ",\"quoted, with comma\",12.5,,\"say \"\"hi\"\"\"\r\n";
            csv << line;
            written += int64_t(line.size());
        }
        return p;
    }();
    return place;
}

void Cp(benchmark::State& state, const char* name, int64_t bytes) {
    const Place& p = Setup();
    const std::string command = "cp " + p.save + name + " " + p.save + "copy.out";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CpBinary(benchmark::State& state) { Cp(state, "big.bin", kBinaryBytes); }
void BM_CpCsv(benchmark::State& state) { Cp(state, "big.csv", kCsvBytes); }

// buffer_load then buffer_save of the whole file: it is read and written once each.
void BM_BufferLoadSave(benchmark::State& state) {
    Setup();
    const BuiltinCaller load("buffer_load"), save("buffer_save"), del("buffer_delete");
    for (auto _ : state) {
        const double id = load.Num({Text("big.bin")});
        save.Num({Real(id), Text("out.bin")});
        del.Num({Real(id)});
    }
    state.SetBytesProcessed(state.iterations() * kBinaryBytes);
}

// Opening a binary file reads it whole and closing it writes it back: a copy through file_bin_*.
void BM_FileBinOpenClose(benchmark::State& state) {
    Setup();
    const BuiltinCaller open("file_bin_open"), close("file_bin_close"), write("file_bin_write_byte");
    for (auto _ : state) {
        // Read-write mode keeps the contents and writes them back at the close.
        const double slot = open.Num({Text("big.bin"), Real(2)});
        write.Num({Real(slot), Real(7)});
        close.Num({Real(slot)});
    }
    state.SetBytesProcessed(state.iterations() * kBinaryBytes);
}

// What a script reading byte by byte pays: one file_bin_read_byte per byte.
void BM_FileBinReadEveryByte(benchmark::State& state) {
    Setup();
    const BuiltinCaller open("file_bin_open"), close("file_bin_close"), read("file_bin_read_byte");
    const int id = read.id;
    for (auto _ : state) {
        const double slot = open.Num({Text("big.bin"), Real(0)});
        RValue arg = Real(slot), result;
        RValue* argv[] = {&arg};
        RValue_SetUndefined(&result);
        double sum = 0;
        for (int64_t i = 0; i < kBinaryBytes; ++i) {
            Builtin_CallByIndex(nullptr, nullptr, &result, 1, id, argv);
            sum += result.real;
        }
        benchmark::DoNotOptimize(sum);
        close.Num({Real(slot)});
    }
    state.SetBytesProcessed(state.iterations() * kBinaryBytes);
}

void BM_FileBinWriteEveryByte(benchmark::State& state) {
    Setup();
    const BuiltinCaller open("file_bin_open"), close("file_bin_close"), write("file_bin_write_byte");
    const int id = write.id;
    for (auto _ : state) {
        const double slot = open.Num({Text("out.bin"), Real(1)});
        RValue args[2] = {Real(slot), Real(0)}, result;
        RValue* argv[] = {&args[0], &args[1]};
        RValue_SetUndefined(&result);
        for (int64_t i = 0; i < kBinaryBytes; ++i) {
            args[1].real = double(i & 255);
            Builtin_CallByIndex(nullptr, nullptr, &result, 2, id, argv);
        }
        close.Num({Real(slot)});
    }
    state.SetBytesProcessed(state.iterations() * kBinaryBytes);
}

// load_csv of 10 MB into a grid of strings; the grid is freed outside the timing.
void BM_LoadCsv(benchmark::State& state) {
    Setup();
    const BuiltinCaller load("load_csv"), destroy("ds_grid_destroy");
    for (auto _ : state) {
        const double grid = load.Num({Text("big.csv")});
        state.PauseTiming();
        destroy.Num({Real(grid)});
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kCsvBytes);
}

BENCHMARK(BM_CpBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BufferLoadSave)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FileBinOpenClose)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FileBinReadEveryByte)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FileBinWriteEveryByte)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CpCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
