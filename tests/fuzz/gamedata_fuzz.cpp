// tests/fuzz/gamedata_fuzz.cpp: both passes of the game data loader over arbitrary bytes, then the release of what they made.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "runner/game_loader.h"
#include "tests/fixtures/game_data_release.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;  // the loader's and the decoders' lines would flood standard output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // An exact-size writable copy: readers rewrite page entries in place, and a read one byte past
    // the block is caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    LoadGameHeader(block.get(), uint32_t(size));
    ProcessChunks(block.get(), uint32_t(size));

    // Everything the passes made, released as the shutdown would.
    Game_End();
    Room_Free();
    Test_ReleaseGameData();
    // The header pass registered the built-ins: without this each input adds to the table.
    Builtin_FreeAll();
    ExternalCallsOff = false;
    return 0;
}
