// tests/fuzz/buffer_load_fuzz.cpp: buffer_load of an outside file, then what scripts do with it: typed reads, texts, inflation, digests.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/memory_manager.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_standard.h"
#include "library/save_area.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    setenv("XDG_DATA_HOME", FuzzScratchFolder("bufferloadfuzz"), 1);
    PlatformPaths_SetGameName("fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    if (!LoadSave_WriteFile("fuzz.bin", data, size)) return 0;
    Buffer_Standard buffer;
    if (!buffer.Load("fuzz.bin", 0, -1, 0)) return 0;
    // The file's own bytes choose the value types read, as a script reading a format would.
    RValue value;
    RValue_SetUndefined(&value);
    for (int32_t i = 0; i < 64 && buffer.position < buffer.size; ++i) {
        const int32_t type = i < buffer.size ? 1 + buffer.data[i] % 13 : buffer_u8;
        if (buffer.Read(type, &value) != 0) break;
    }
    RValue_FreeIfNeeded(&value);
    MemoryManager_Free(buffer.ReadString());
    int32_t length = 0;
    MemoryManager_Free(buffer.Decompress(&length));
    RValue digest;
    RValue_SetUndefined(&digest);
    buffer.MD5(&digest, 0, -1);
    buffer.Base64Encode(&digest, 0, -1);
    RValue_FreeIfNeeded(&digest);
    // A partial load past the end of the file and into the middle of the buffer.
    buffer.Load("fuzz.bin", int32_t(size / 2), int32_t(size), int32_t(size / 3));
    return 0;
}
