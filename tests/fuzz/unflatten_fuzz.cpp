// tests/fuzz/unflatten_fuzz.cpp: the "a@b" renaming at start-up over file names from arbitrary bytes: nothing may leave its folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/unflatten_files.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// One scratch folder per process; each input gets a fresh "in" folder inside it.
const fs::path& Scratch() {
    static const fs::path path = FuzzScratchFolder("unflattenfuzz");
    return path;
}

size_t CountEntries(const fs::path& folder) {
    size_t n = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path in = Scratch() / "in";
    std::error_code error;
    fs::remove_all(Scratch(), error);
    fs::create_directories(in);
    // One file name per line; a name the file system refuses is skipped.
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0, files = 0;
    while (start <= text.size() && files < 32) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) continue;
        if (std::FILE* f = std::fopen((in / name).c_str(), "wb")) {
            std::fclose(f);
            ++files;
        }
    }
    const size_t before = CountEntries(Scratch());
    Platform_UnflattenFiles(in.string());
    // Everything made or moved stays under the folder: the scratch folder holds only "in".
    for (const fs::directory_entry& entry : fs::directory_iterator(Scratch(), error))
        if (entry.path().filename() != "in") std::abort();
    if (CountEntries(Scratch()) < before) std::abort();  // a file was lost (moved over another)
    return 0;
}
