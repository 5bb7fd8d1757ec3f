// tests/fuzz/saved_game_fuzz.cpp: the saved-game reader on arbitrary bytes against a running layered game; an accepted state is replaced by the scene's own again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "library/buffers/buffer_standard.h"
#include "room/game_save.h"
#include "tests/fixtures/saved_game_scene.h"

namespace {

bool Read(std::vector<uint8_t>& bytes) {
    Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
    const char* why = nullptr;
    return Game_ReadState(&buffer, true, &why);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A global count of another game is a fatal error, which then ends the game, not the process.
    LaunchedGameMode = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> baseline = (saved_game_scene::Start(2), saved_game_scene::Snapshot());
    if (size > 1 << 20) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (Read(bytes)) {
        std::vector<uint8_t> again = baseline;
        Read(again);
    }
    // A global count of another game is a fatal error; the next input starts afresh.
    Error_ResetState();
    PendingRoom = kPendingNone;
    return 0;
}
