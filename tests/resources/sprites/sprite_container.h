// tests/resources/sprites/sprite_container.h: a container built by the writer whose sprite chunk the tests load; the sprites
// point into its bytes, so it outlives them.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/game_data.h"
#include "resources/sprites/sprite_table.h"
#include "tools/packer/formwriter.h"

struct SpriteContainer {
    std::vector<uint8_t> bytes;
    FormLayout layout;

    explicit SpriteContainer(const FormWriter& game) { bytes = game.Build(&layout); }
    bool Load() {
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const FormChunkSpan* span = FormLayout_Find(layout, "SPRT");
        return Sprite_Load(bytes.data() + span->dataOffset, span->size, bytes.data());
    }
};
