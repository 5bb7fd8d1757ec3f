// tests/resources/embedded_images_test.cpp: the EMBI reader against the container writer: named images
// pointing at their page entries, the particle shapes found among them, and refused lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/texture_page_entry.h"
#include "host/gpu/gpu_device.h"
#include "resources/embedded_images.h"
#include "resources/game_data.h"
#include "room/particles/particle_tables.h"
#include "tests/resources/gamedata_fixture.h"

namespace {

class EmbeddedImages : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        device.reset(GpuDevice_CreateNull({}, nullptr));
        ActiveGpuDevice = device.get();
    }
    void TearDown() override {
        GR_Texture_FreeAll();
        ActiveGpuDevice = nullptr;
        GameDataTest::TearDown();
    }
    std::unique_ptr<CGpuDevice> device;
};

// Two pages and three entries; the images name the last entry, none, and the first.
FormWriter GameWithImages() {
    FormWriter game;
    game.texturePages.push_back({0, 0, GameDataTest_Png(2, 2)});
    game.texturePages.push_back({0, 0, GameDataTest_Png(4, 4)});
    game.pageEntries.push_back({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    game.pageEntries.push_back({0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1});
    game.embeddedImages = {{"my_pt_shape_disk_64", 2}, {std::nullopt, 1}, {"logo", 0}, {"pt_shape_smoke", -1}};
    return game;
}

TEST_F(EmbeddedImages, ImagesPointAtTheirPageEntriesAndTheParticleShapesFindThemByPartOfTheName) {
    const std::vector<uint8_t> bytes = GameWithImages().Build();
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(EMBI_Count(), 4);

    TexturePageEntry* disk = EMBI_Find("pt_shape_disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(GameData_ContainsPointer(disk)) << "used in place inside the game data";
    EXPECT_EQ(disk->width, 4);
    // The entry is one of the page list's, so its texture field holds the slot of page 1 by now.
    EXPECT_EQ(GR_Texture_GetPage(disk->texture), GR_Texture_GetPage(1));
    EXPECT_EQ(EMBI_Find("pt_shape_disk", false), nullptr) << "the exact form wants the whole name";
    EXPECT_EQ(EMBI_Find("my_pt_shape_disk_64", false), disk);
    ASSERT_NE(EMBI_Find("logo", false), nullptr);
    EXPECT_EQ(EMBI_Find("logo", false)->width, 2);
    EXPECT_EQ(EMBI_Find(nullptr, true), nullptr);
    EXPECT_EQ(EMBI_Find("", true), disk) << "every name contains the empty text; the unnamed image is skipped";

    // Shape 1 is the disk, shape 12 the smoke, named with no image.
    for (int shape = 0; shape < kParticleShapeCount; ++shape)
        EXPECT_EQ(Particles.embeddedShapes[shape], shape == 1 ? disk : nullptr) << shape;

    // A container without images leaves none behind from the one before.
    FormWriter plain;
    const std::vector<uint8_t> other = plain.Build();
    ASSERT_TRUE(Load(other));
    EXPECT_EQ(EMBI_Count(), 0);
    EXPECT_EQ(EMBI_Find("pt_shape_disk", true), nullptr);
    EXPECT_EQ(Particles.embeddedShapes[1], nullptr);
}

// Each case changes one word of the chunk (its offset from the chunk's data) or of the container.
TEST_F(EmbeddedImages, AnotherVersionIsIgnoredAndWordsOutsideTheGameDataAreRefused) {
    struct Case {
        const char* what;
        uint32_t at;     // in the chunk's data
        int32_t value;   // -1: ten bytes before the container's end, -2: the container's size
        bool refused;
    };
    const Case cases[] = {
        {"version 2", 0, 2, false},
        {"a count past the chunk", 4, 5, true},
        {"a name past the container", 8, -2, true},
        {"an entry running past the container", 12, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormLayout layout;
        std::vector<uint8_t> bytes = GameWithImages().Build(&layout);
        const FormChunkSpan* chunk = FormLayout_Find(layout, "EMBI");
        ASSERT_NE(chunk, nullptr);
        const uint32_t value = c.value == -1 ? uint32_t(bytes.size() - 10)
                               : c.value == -2 ? uint32_t(bytes.size()) : uint32_t(c.value);
        Form_Write32(bytes, chunk->dataOffset + c.at, value);
        EXPECT_EQ(Load(bytes), !c.refused);
        EXPECT_EQ(EMBI_Count(), 0);
        EXPECT_EQ(Particles.embeddedShapes[1], nullptr);
        const char* why = GameData_RefusalReason();
        if (c.refused) EXPECT_NE(why ? std::strstr(why, "EMBI") : nullptr, nullptr);
        else EXPECT_EQ(why, nullptr);
        GR_Texture_FreeAll();
    }
}

}  // namespace
