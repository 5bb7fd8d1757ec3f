// tests/fuzz/scratch_folder.h: a scratch folder under /tmp for one fuzzing process, removed when the process exits.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Made on the first call; later calls return the same folder. The name lives in a plain buffer
// because the exit handler runs after static strings are destroyed.
inline const char* FuzzScratchFolder(const char* prefix) {
    static char made[64];
    if (made[0] == '\0') {
        std::snprintf(made, sizeof made, "/tmp/%sXXXXXX", prefix);
        if (!mkdtemp(made)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
    }
    return made;
}
