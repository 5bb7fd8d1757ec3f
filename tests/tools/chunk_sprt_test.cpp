// tests/tools/chunk_sprt_test.cpp: the SPRT writer's bytes, read back by hand: field order, packed masks, padding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/packer/formwriter.h"

namespace {

struct Built {
    std::vector<uint8_t> bytes;
    FormLayout layout;

    explicit Built(const FormWriter& game) { bytes = game.Build(&layout); }
    uint32_t U32(uint32_t at) const { return Form_Read32(bytes, at); }
    int32_t S32(uint32_t at) const { return int32_t(U32(at)); }
    uint32_t Sprt() const { return FormLayout_Find(layout, "SPRT")->dataOffset; }
    uint32_t Entry(uint32_t i) const { return U32(Sprt() + 4 + 4 * i); }
    uint32_t PageEntry(uint32_t i) const { return U32(FormLayout_Find(layout, "TPAG")->dataOffset + 4 + 4 * i); }
};

TEST(ChunkSprt, ClassicEntryWithPackedMasks) {
    FormWriter game;
    game.pageEntries.resize(2);
    FormSprite s;
    s.name = "spr_a";
    s.width = 9;
    s.height = 2;
    s.bboxLeft = 1, s.bboxTop = 2, s.bboxRight = 3, s.bboxBottom = 4;
    s.collisionKind = 1;
    s.frames = {1, -1};
    s.masks = {{1, 0, 0, 0, 0, 0, 0, 0, 1,  //
                0, 1, 0, 0, 0, 0, 0, 0, 0}};
    game.sprites = {s, std::nullopt, s};
    const Built c(game);

    const uint32_t e = c.Entry(0);
    EXPECT_EQ(Form_TextAt(c.bytes, c.U32(e)), "spr_a");
    // The box is stored left, right, bottom, top.
    const int32_t fields[] = {9, 2, 1, 3, 4, 2, 1, 0, 1, 0, 1, 0, 0, 2};
    for (uint32_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(c.S32(e + 4 + 4 * i), fields[i]) << "word " << i + 1;
    EXPECT_EQ(c.U32(e + 60), c.PageEntry(1));
    EXPECT_EQ(c.U32(e + 64), 0u);
    EXPECT_EQ(c.U32(e + 68), 1u);
    // Each row starts on a fresh byte, the leftmost pixel in bit 7.
    const uint8_t packed[] = {0x80, 0x80, 0x40, 0x00};
    EXPECT_EQ(std::memcmp(&c.bytes[e + 72], packed, sizeof packed), 0);
    EXPECT_EQ(c.Entry(1), 0u);
    // Padded to 4 bytes: the next entry follows the four mask bytes.
    EXPECT_EQ(c.Entry(2), e + 76);
}

TEST(ChunkSprt, ExtendedEntryInVersion2Data) {
    FormWriter game;
    game.header.majorVersion = 2;
    game.pageEntries.resize(1);
    FormSprite s;
    s.name = "spr_b";
    s.extendedHeader = true;
    s.entryVersion = 3;
    s.playbackSpeed = 15.0f;
    s.playbackSpeedType = 1;
    s.frames = {0};
    game.sprites = {s};
    const Built c(game);

    const uint32_t e = c.Entry(0);
    EXPECT_EQ(c.S32(e + 56), -1);
    EXPECT_EQ(c.U32(e + 60), 3u);
    EXPECT_EQ(c.U32(e + 64), 0u);
    float speed;
    const uint32_t bits = c.U32(e + 68);
    std::memcpy(&speed, &bits, sizeof speed);
    EXPECT_EQ(speed, 15.0f);
    EXPECT_EQ(c.U32(e + 72), 1u);
    EXPECT_EQ(c.U32(e + 76), 1u);  // the frame count, in the kind data
    EXPECT_EQ(c.U32(e + 80), c.PageEntry(0));
    EXPECT_EQ(c.U32(e + 84), 0u);  // no masks
}

}  // namespace
