// tests/fuzz/unzip_fuzz.cpp: the zip extraction on arbitrary archives: nothing may be written outside its target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/runner_settings.h"
#include "room/archive_unzip.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path path = FuzzScratchFolder("unzipfuzz");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code error;
    fs::remove_all(Scratch(), error);
    fs::create_directories(Scratch() / "out");
    const fs::path archive = Scratch() / "archive.zip";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    char names[4 * 128];
    // Small limits: a bomb costs a fuzz run no more than a few entries and a megabyte.
    Archive_UnzipWithin(archive.c_str(), (Scratch() / "out").c_str(), names, 4, 128, ArchiveLimits{64, 1 << 20});
    for (const fs::directory_entry& entry : fs::directory_iterator(Scratch(), error)) {
        const fs::path name = entry.path().filename();
        if (name != "out" && name != "archive.zip") std::abort();  // written outside the target folder
    }
    return 0;
}
