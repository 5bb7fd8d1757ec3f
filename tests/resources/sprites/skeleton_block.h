// tests/resources/sprites/skeleton_block.h: the fixture skeleton as a sprite's chunk block (scrambled texts and its page
// picture) and a game whose one sprite carries it.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "resources/game_data.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/resources/sprites/sprite_container.h"
#include "tools/packer/formwriter.h"

namespace skeleton_test {

// The writer's side of the unscrambling: byte + k, then k = k (k + 1).
inline std::vector<uint8_t> Scrambled(const char* text) {
    std::vector<uint8_t> out(text, text + std::strlen(text));
    uint8_t k = SkeletonTextSeed;
    for (uint8_t& b : out) {
        b = uint8_t(b + k);
        k = uint8_t(k * (k + 1));
    }
    return out;
}

// The 64 x 32 page: the body region red, the hat region blue.
inline Bytes PagePng() {
    Bytes rows;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool body = x < 32;
            rows.insert(rows.end(), {uint8_t(body ? 255 : 0), 0, uint8_t(body ? 0 : 255), 255});
        }
    return Fixture_Png({64, 32, 6, 8, false, rows, {}, {}});
}

inline std::vector<uint8_t> SkeletonBlock() {
    const std::vector<uint8_t> json = Scrambled(kSkeletonFixtureJson), atlas = Scrambled(kSkeletonFixtureAtlas);
    const Bytes png = PagePng();
    std::vector<uint8_t> block;
    for (uint32_t w : {0u, uint32_t(json.size()), uint32_t(atlas.size()), uint32_t(png.size()), 64u, 32u})
        for (int i = 0; i < 4; ++i) block.push_back(uint8_t(w >> (8 * i)));
    block.insert(block.end(), json.begin(), json.end());
    block.insert(block.end(), atlas.begin(), atlas.end());
    block.insert(block.end(), png.begin(), png.end());
    return block;
}

inline FormWriter GameWithSkeleton(std::vector<uint8_t> block) {
    FormWriter game;
    FormSprite s;
    s.name = "spr_skeleton";
    s.extendedHeader = true;
    s.kind = kSpriteKindSkeleton;
    s.kindBlock = std::move(block);
    game.sprites = {s};
    return game;
}

}  // namespace skeleton_test
