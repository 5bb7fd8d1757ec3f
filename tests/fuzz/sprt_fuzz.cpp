// tests/fuzz/sprt_fuzz.cpp: the SPRT reader on arbitrary containers, then what reads the loaded sprites' packed data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "resources/game_data.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr uint32_t kHeaderMajorVersion = 44;

}  // namespace

volatile int32_t Sink;

// The input is a whole container; its chunks are walked as the loader frames them, and the header's
// major version chooses the version-2 layout, so the seeds made by the writer load whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> block(data, data + size);  // page entries are used in place: the block is the reader's
    GameData_SetBlock(block.data(), uint32_t(size));
    LayerMode = false;
    for (size_t at = 8; size - at >= 8;) {
        const uint8_t* chunk = block.data() + at;
        const uint32_t chunkSize = U32(chunk + 4);
        if (chunkSize > size - at - 8) break;
        if (std::memcmp(chunk, "GEN8", 4) == 0 && chunkSize >= kHeaderMajorVersion + 4) {
            LayerMode = int32_t(U32(chunk + 8 + kHeaderMajorVersion)) >= 2;
        }
        if (std::memcmp(chunk, "SPRT", 4) == 0) Sprite_Load(chunk + 8, chunkSize, block.data());
        at += 8 + size_t(chunkSize);
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Get(i);
        if (!s) continue;
        s->UnpackMasks();
        const SpriteRect box = {0, 0, 3, 3};
        sum += s->CollisionRectangle(-1, box, 1, 1, 1, 1, 0, box);
        sum += s->GetTexture(1).IsNone();
        SpriteRect* frameBox = s->GetFrameBoundingBox(0);
        sum += frameBox->right;
        MemoryManager_Free(frameBox);
    }
    Sink = sum;
    Sprite_ResetTable();
    GameData_SetBlock(nullptr, 0);
    return 0;
}
