// tests/fuzz/extension_fuzz.cpp: the EXTN reader on arbitrary containers, then binding (no library loads) and look-ups.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/dll/dll.h"
#include "library/dll_functions.h"
#include "platform/extension.h"
#include "platform/extension_class.h"
#include "resources/game_data.h"

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

volatile int32_t Sink;

// The input is a whole container, its chunks walked as the loader frames them. Names from the input
// never reach the system's loader: the null back end answers every load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 0xFFFFFFFFu) return 0;
    HostDll_Open("null", nullptr);
    std::vector<uint8_t> block(data, data + size);
    GameData_SetBlock(block.data(), uint32_t(size));
    for (size_t at = 8; size - at >= 8;) {
        const uint8_t* chunk = block.data() + at;
        const uint32_t chunkSize = U32(chunk + 4);
        if (chunkSize > size - at - 8) break;
        if (std::memcmp(chunk, "EXTN", 4) == 0) Extension_Load(chunk + 8, chunkSize, block.data());
        at += 8 + size_t(chunkSize);
    }
    Extension_Prepare();
    int32_t sum = 0;
    for (int32_t i = 0; i < ExtensionTable.count; ++i) {
        const CExtensionPackage* package = ExtensionTable.packages[i];
        if (!package) continue;
        for (const auto& file : package->files) {
            for (const auto& function : file->functions) sum += Extension_FindFunction(function->name);
        }
    }
    Sink = sum;
    Extension_FreeAll();
    DLL_FreeTable();
    GameData_SetBlock(nullptr, 0);
    GameData_ClearRefusal();
    return 0;
}
