// tests/resources/background_test.cpp: the BGND reader against the container writer, backgrounds made
// from colours, gradients, pictures and files, copies read back from their page, and the built-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"
#include "graphics/texture_page_entry.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/resource_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/resources/gamedata_fixture.h"

namespace {

using BackgroundChunk = GameDataTest;

// Builds a small container with four background slots and checks what the reader makes of it, then
// checks backgrounds created while the game runs. The major version passed in decides whether the
// tile-set part of an entry is read, so the same content serves as new and as old game data.
// BackgroundPictures covers the run-time half on the shared background and texture tables, which
// it empties after each test. Pixels are chosen so that a value tells where it came from or how it
// was computed.
FormWriter GameWithBackgrounds(int32_t majorVersion) {
    FormWriter game;
    game.header.majorVersion = majorVersion;
    game.texturePages = {FormTexturePage{0, 0, GameDataTest_Png(8, 8)}};
    // The last pair, 8 by 6, is what the background reports as its size, although the page is 8 by
    // 8.
    game.pageEntries = {FormPageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 6, 0}};
    FormBackground tiles;
    tiles.name = "bg_tiles";
    tiles.transparent = true;
    tiles.entry = 0;
    tiles.tileSetVersion = 2;
    tiles.tileWidth = 4;
    tiles.tileHeight = 3;
    tiles.tilesPerRow = 2;
    tiles.framesPerTile = 2;
    tiles.frameLengthMicros = 250000;
    // Six ids make three tiles of two frames each, so the reader has to arrive at a tileCount of
    // 3.
    tiles.tileIds = {0, 1, 2, 3, 1, 0};
    FormBackground bare;
    bare.name = "bg_bare";
    // Slot 1 stays empty, slot 2 has a name but no page entry, and slot 3 repeats the name of slot
    // 0 for the look-up by name.
    game.backgrounds = {tiles, std::nullopt, bare, tiles};
    game.backgrounds[3]->name = "bg_tiles";
    return game;
}

TEST_F(BackgroundChunk, EntriesSlotsAndTileSetsAreReadInPlace) {
    const std::vector<uint8_t> bytes = GameWithBackgrounds(2).Build();
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(Background_Count(), 4);
    const CBackground* tiles = Background_Get(0);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->GetWidth(), 8);
    EXPECT_EQ(tiles->GetHeight(), 6);
    EXPECT_TRUE(tiles->GetTransparent());
    EXPECT_EQ(tiles->tileWidth, 4);
    EXPECT_EQ(tiles->tileCount, 3);
    EXPECT_EQ(tiles->frameLengthMicros, 250000);
    ASSERT_NE(tiles->tileTable, nullptr);
    uint32_t last;
    // The table is addressed as bytes, so the id is copied out instead of being read through a
    // cast pointer. Id 5, the last of six, starts at byte 20.
    std::memcpy(&last, tiles->tileTable + 5 * 4, 4);
    EXPECT_EQ(last, 0u);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_EQ(Background_Get(2)->GetWidth(), 0) << "no page entry";
    EXPECT_EQ(Background_Find("bg_tiles"), 0) << "the lower of two equal names";
    EXPECT_EQ(Background_Find("bg_none"), -1);
}

TEST_F(BackgroundChunk, OlderGameDataHasNoTileSetAndATruncatedTileTableIsRefused) {
    ASSERT_TRUE(Load(GameWithBackgrounds(1).Build()));
    EXPECT_EQ(Background_Get(0)->tileTable, nullptr);

    FormWriter game = GameWithBackgrounds(2);
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    // Tile count (entry offset + 48) far past the container: the reader refuses the chunk.
    const uint32_t entry = Form_Read32(bytes, FormLayout_Find(layout, "BGND")->dataOffset + 4);
    Form_Write32(bytes, entry + 48, 0x10000000);
    Load(bytes);
    // One bad entry empties the whole table; the sound backgrounds in slots 2 and 3 are not kept.
    EXPECT_EQ(Background_Count(), 0);
}

class BackgroundPictures : public GraphicsTest {
protected:
    void TearDown() override {
        // Backgrounds go first because they refer to texture slots, and both go before the base
        // fixture shuts down.
        Background_DeleteAll();
        GR_Texture_FreeAll();
        GraphicsTest::TearDown();
    }
};

TEST_F(BackgroundPictures, ColoursAndGradientsGetTexturesAndOwnedEntries) {
    CBackground solid;
    // Colours have red in the low byte, so 0x0000FF becomes the opaque red pixel 0xFFFF0000. A
    // size of 0 by 0 is kept as the background's size, yet the picture is still one pixel wide.
    solid.CreateColour(0, 0, 0x0000FF, true);
    EXPECT_EQ(solid.GetWidth(), 0);
    EXPECT_EQ(solid.picture->GetWidth(), 1);
    EXPECT_EQ(solid.picture->GetPixels().data[0], 0xFFFF0000u);

    CBackground ramp;
    ramp.CreateGradient(3, 2, 0x000000, 0xFFFFFF, 0, false);  // horizontal: left to right
    ASSERT_NE(ramp.picture, nullptr);
    const uint32_t* p = ramp.picture->GetPixels().data;
    // Steps of width 1/3 from the first colour.
    EXPECT_EQ(p[0], 0xFF000000u);
    // One step is 255 / 3 = 85, or 0x55, so the columns are 0x00, 0x55 and 0xAA and the second
    // colour itself is not reached. With a width of 3, p[4] is the middle pixel of the second row.
    EXPECT_EQ(p[1], 0xFF555555u);
    EXPECT_EQ(p[2], 0xFFAAAAAAu);
    EXPECT_EQ(p[1], p[4]) << "every row alike";
    EXPECT_GE(ramp.textureSlot, 0);
    ASSERT_TRUE(ramp.ownsEntry);
    EXPECT_EQ(ramp.entry->texture, ramp.textureSlot);
    EXPECT_EQ(ramp.entry->cropWidth, 3);
}

TEST_F(BackgroundPictures, OversizedPicturesBecomeRedAtTheLargestSide) {
    Console_SetLogFile(TConsole::kDebugLog, logPath.c_str());
    IBitmap* big = TBitmap::Create();
    big->SetFormat(kBitmapFormat32Bit);
    big->SetWidth(10000);
    big->SetHeight(20);
    big->Unlock(big->Lock(0, nullptr, nullptr));
    for (bool transparent : {false, true}) {
        CBackground b;
        b.CreateFromTBitmap(big, transparent, false, false, false);
        EXPECT_EQ(b.GetWidth(), 8192);
        EXPECT_EQ(b.picture->GetWidth(), 8192);
        // Both pictures are the same red; the transparent one differs in its alpha of 0.
        EXPECT_EQ(b.picture->GetPixels().data[0], transparent ? 0x00FF0000u : 0xFFFF0000u);
    }
    // CreateFromTBitmap leaves the bitmap with the caller, which is why one bitmap can serve both
    // rounds and is deleted here.
    delete big;
    EXPECT_NE(ConsoleText().find("image width or height exceeds maximum texture size of 8192\n"), std::string::npos);
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
}

TEST_F(BackgroundPictures, ACopyOfAGameDataBackgroundReadsItsPictureBack) {
    std::vector<uint32_t> pixels(64);
    // Each pixel holds its own index, so page position (x, y) reads as y * 8 + x.
    for (uint32_t i = 0; i < 64; ++i) pixels[i] = 0xFF000000u | i;
    const int32_t slot = GR_Texture_CreateFromPixels(8, 8, pixels.data(), pixels.size() * 4);
    // Stored at half size (crop 2 x width), two image pixels in from the left.
    TexturePageEntry entry = {2, 2, 4, 4, 2, 0, 8, 8, 10, 8, int16_t(slot)};
    const int32_t game = Background_AddEmpty();
    Background_Get(game)->entry = &entry;
    Background_Get(game)->width = 10;
    // The stored part is 4 wide for a crop of 8, a scale of one half, so the 10 by 8 image gives a
    // 5 by 4 picture. The left offset of 2 shrinks to 1: pixel 0 stays clear and pixel 1 is page
    // pixel (2, 2), value 18.
    const int32_t copy = Background_Duplicate(game);
    ASSERT_GE(copy, 0);
    const CBackground& c = *Background_Get(copy);
    ASSERT_NE(c.picture, nullptr);
    EXPECT_EQ(c.picture->GetWidth(), 5);
    EXPECT_EQ(c.picture->GetHeight(), 4);
    EXPECT_EQ(c.picture->GetPixels().data[0], 0u) << "left of the offset stays clear";
    EXPECT_EQ(c.picture->GetPixels().data[1], 0xFF000000u | (2 * 8 + 2));  // page (2, 2)
    ASSERT_TRUE(c.ownsEntry);
    // The copy's own entry spans the full 10 image pixels although its picture is 5 wide, so it
    // keeps the size of the source.
    EXPECT_EQ(c.entry->cropWidth, 10);
    EXPECT_EQ(Background_Get(game)->entry, &entry);
    // The entry is a local variable, so the table must let go of it before TearDown deletes the
    // backgrounds.
    Background_Get(game)->entry = nullptr;
}

TEST_F(BackgroundPictures, BuiltinsAddOneSlotAndReportMissingBackgrounds) {
    Builtin_FreeAll();
    RegisterResourceFunctions();
    using builtin_test::Call;
    auto real = [](double d) { RValue v; RValue_SetReal(&v, d); return v; };
    // The new index is compared with the count taken beforehand, so the test does not depend on an
    // empty table.
    const int32_t before = Background_Count();
    const RValue made = Call("background_create_gradient", {real(4), real(2), real(0), real(0xFFFFFF), real(1)});
    EXPECT_EQ(Background_Count(), before + 1);
    EXPECT_EQ(made.real, before);
    EXPECT_EQ(Call("background_get_width", {real(before)}).real, 4);
    EXPECT_EQ(Call("background_get_width", {real(99)}).real, -1);
    EXPECT_EQ(Call("background_duplicate", {real(99)}).real, -1);
    EXPECT_EQ(Call("background_add", {real(0), real(0), real(0)}).real, -1) << "no such file";
    Builtin_FreeAll();
}

}  // namespace
