// tests/fuzz/debuginfo_fuzz.cpp: the debug-info file beside the game data on arbitrary bytes, then every look-up it serves.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "resources/debug_info.h"

volatile size_t DebugInfoSink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;  // its chunk lines would flood standard output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // The reader takes a memory-manager block of exactly the file's size, as the start-up gives it.
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    DebugInfo_Load(block, uint32_t(size));
    size_t sum = 0;
    for (int32_t index = -1; index < 8; ++index) {
        const uint8_t* words = nullptr;
        uint32_t count = 0;
        if (DebugInfo_LineTable(index, &words, &count))
            for (uint32_t w = 0; w < count; ++w) sum += words[4 * size_t(w)] + words[4 * size_t(w) + 3];
        if (const char* text = DebugInfo_SourceText(index)) sum += std::strlen(text);
    }
    for (int32_t i = 0; i < DebugInfo_InstanceTextCount() && i < 64; ++i)
        if (const char* text = DebugInfo_InstanceText(i)) sum += std::strlen(text);
    DebugInfoSink = sum;
    DebugInfo_Free();
    return 0;
}
