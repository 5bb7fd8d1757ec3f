// tests/resources/sprites/sprite_add_test.cpp: sprites added at run time from image files made here, replaced,
// merged, copied and deleted; game-data frames read back from their page.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "graphics/images/bitmap32.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "host/http/http.h"
#include "library/http_client.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/library/temp_root.h"

namespace {

// A w x h RGBA PNG; pixel (x, y) is red x, green y, blue 0 and the given alpha, except that the
// bottom-left colour is repeated at the top-right.
Bytes StripPng(int w, int h, uint8_t alpha = 255) {
    Bytes rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The repeated colour lets the background test see keying at a pixel other than the
            // corner the key is taken from. In a 4 x 2 picture (3, 0) gets red 0 and green 1, the
            // same as (0, 1).
            const bool likeBottomLeft = x == w - 1 && y == 0;
            rows.insert(rows.end(), {uint8_t(likeBottomLeft ? 0 : x), uint8_t(likeBottomLeft ? h - 1 : y), 0, alpha});
        }
    return Fixture_Png({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}});
}

// Gives each test an empty sprite table and a temporary save directory in which it makes its own
// image files. Sprites are deleted first on the way out, then the textures, and the directory
// last.
class SpriteAdd : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Sprite_ResetTable();
    }
    void TearDown() override {
        Sprite_DeleteAll();
        GR_Texture_FreeAll();
        TempRoot::TearDown();
    }
    void SaveFile(const std::string& name, const Bytes& bytes) const {
        // Made on demand, since opening the stream does not create missing directories.
        std::filesystem::create_directories(Save());
        std::ofstream(Save() + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    }
    // Reads a frame's stored bitmap and not its texture. Rows follow each other without gaps, with
    // alpha in the top byte and red below it. The frame and the position are not checked against
    // their limits.
    static uint32_t Pixel(const CSprite& s, int frame, int x, int y) {
        const CBitmap32& b = *s.bitmaps[frame];
        return b.GetPixels().data[y * b.GetWidth() + x];
    }
};

// The frame width is the strip's width divided by the count, rounded down: 96 / 5 gives 19 and
// leaves one column unused. A count of 0 is taken as 1, so the whole strip becomes one frame.
TEST_F(SpriteAdd, AStripIsCutIntoWholeFrames) {
    SaveFile("strip.png", StripPng(96, 32));
    struct Case { int32_t frames, count, width; };
    for (const Case c : {Case{3, 3, 32}, Case{5, 5, 19}, Case{0, 1, 96}}) {
        SCOPED_TRACE(c.frames);
        const int32_t index = Sprite_Add("strip.png", c.frames, false, false, false, true, 4, 5);
        ASSERT_GE(index, 0);
        const CSprite& s = *Sprite_Get(index);
        EXPECT_EQ(s.frameCount, c.count);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, 32);
        EXPECT_EQ(s.xOrigin, 4);
        // Frame 1 starts where frame 0 ended.
        if (c.count > 1) {
            // Red equals the column in the strip, so the first pixel of frame 1 holds the frame
            // width itself, 32 or 19.
            EXPECT_EQ(Pixel(s, 1, 0, 0) & 0xFF0000, uint32_t(c.width) << 16);
        }
        // The generated name leads back to the same index.
        EXPECT_EQ(Sprite_Find(Sprite_GetName(index)), index);
        EXPECT_GE(s.textures[0], 0);
        ASSERT_NE(s.entries, nullptr);
        // Each added sprite gets page entries of its own that point at the textures just made.
        EXPECT_EQ(s.entries[0]->texture, s.textures[0]);
    }
}

TEST_F(SpriteAdd, JpegAndGifFilesAreRecognisedByTheirFirstBytes) {
    // The extension says nothing about the format here, so only the contents can tell the two
    // files apart.
    SaveFile("photo.dat", Fixture_Jpeg(6, 4, 3, Bytes(6 * 4 * 3, 200)));
    SaveFile("anim.dat", Fixture_Gif());
    const int32_t jpeg = Sprite_Add("photo.dat", 2, false, false, false, true, 0, 0);
    const int32_t gif = Sprite_Add("anim.dat", 1, false, false, false, true, 0, 0);
    ASSERT_GE(jpeg, 0);
    ASSERT_GE(gif, 0);
    // The JPEG is 6 wide and asked for as two frames, so each is 3 wide.
    EXPECT_EQ(Sprite_Get(jpeg)->width, 3);
    EXPECT_EQ(Sprite_Get(gif)->width, 4);
}

TEST_F(SpriteAdd, MissingOrUndecodableFilesLeaveNoSlotOrNameBehind) {
    SaveFile("notes.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    // The index a new sprite would take, from which its generated name is formed.
    const int32_t before = Sprite_Count();
    EXPECT_EQ(Sprite_Add("absent.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_AddAlpha("absent.png", 1, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("notes.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_AddAlpha("notes.png", 1, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), before);
    char name[32];
    std::snprintf(name, sizeof name, "__newsprite%d", before);
    // A failed add must not leave its name behind, or a lookup would return an index with no
    // sprite.
    EXPECT_EQ(Sprite_Find(name), -1);
    EXPECT_FALSE(Sprite_Replace(before, "notes.png", 1, false, false, false, true, 0, 0)) << "outside the table";
}

TEST_F(SpriteAdd, AJsonNameWithItsAtlasMakesASkeletonSpriteAndAnyOtherGoesOnAsAnImage) {
    // Drops the terminating zero, so that the files hold only the text.
    const auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    SaveFile("hero.json", text(kSkeletonFixtureJson));
    SaveFile("hero.atlas", text(kSkeletonFixtureAtlas));
    // Has the 64 x 32 size of the skeleton fixture's page, and is cut into two frames at the end
    // of the test.
    SaveFile("test.png", StripPng(64, 32));
    SaveFile("lonely.json", text(kSkeletonFixtureJson));  // no atlas beside it
    SaveFile("picture.json", StripPng(8, 8));             // an image under a skeleton's extension
    const int32_t hero = Sprite_Add("hero.json", 1, false, false, false, true, 0, 0);
    ASSERT_GE(hero, 0);
    const CSprite& s = *Sprite_Get(hero);
    EXPECT_EQ(s.kind, kSpriteKindSkeleton);
    EXPECT_EQ(s.frameCount, kSkeletonFrameCount);
    ASSERT_NE(s.skeletonData, nullptr);
    EXPECT_TRUE(s.skeletonData->IsValid());
    // Without an atlas the file goes on to the image loader, which cannot decode JSON text, so the
    // add fails.
    EXPECT_EQ(Sprite_Add("lonely.json", 1, false, false, false, true, 0, 0), -1);
    const int32_t picture = Sprite_Add("picture.json", 1, false, false, false, true, 0, 0);
    ASSERT_GE(picture, 0);
    // The extension alone decides nothing: the contents decode as an image, so an ordinary bitmap
    // sprite results.
    EXPECT_EQ(Sprite_Get(picture)->kind, kSpriteKindBitmap);
    EXPECT_EQ(Sprite_Get(picture)->width, 8);
    // A skeleton replacing a picture drops its frames; a picture replacing a skeleton drops the skeleton.
    EXPECT_TRUE(Sprite_Replace(picture, "hero.json", 1, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(picture)->kind, kSpriteKindSkeleton);
    // A sprite holds either bitmaps or skeleton data, so replacing has to release the one when it
    // brings in the other, while the index stays the same.
    EXPECT_EQ(Sprite_Get(picture)->bitmapCount, 0);
    EXPECT_TRUE(Sprite_Replace(hero, "test.png", 2, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(hero)->kind, kSpriteKindBitmap);
    EXPECT_EQ(Sprite_Get(hero)->skeletonData, nullptr);
    EXPECT_EQ(Sprite_Get(hero)->frameCount, 2);
}

TEST_F(SpriteAdd, RemovingTheBackgroundMakesThePictureOpaqueAndKeysOutTheBottomLeftColour) {
    // Half-transparent throughout, so that opaque, keyed and untouched pixels end up with three
    // different alphas.
    SaveFile("keyed.png", StripPng(4, 2, 0x80));
    // Differs from the next call only in the flag that removes the background.
    const int32_t keyed = Sprite_Add("keyed.png", 1, false, true, false, true, 0, 0);
    const int32_t opaque = Sprite_Add("keyed.png", 1, false, false, false, true, 0, 0);
    const int32_t alpha = Sprite_AddAlpha("keyed.png", 1, false, true, 0, 0);
    ASSERT_GE(keyed, 0);
    ASSERT_GE(opaque, 0);
    ASSERT_GE(alpha, 0);
    // (3, 0) has the bottom-left colour; (1, 0) does not.
    EXPECT_EQ(Pixel(*Sprite_Get(keyed), 0, 3, 0) >> 24, 0u);
    // Removal first makes the picture opaque and then clears the matching pixels, so a pixel of
    // another colour rises from 0x80 to 0xFF.
    EXPECT_EQ(Pixel(*Sprite_Get(keyed), 0, 1, 0) >> 24, 0xFFu);
    // Without background removal the ordinary loader keeps the file's alpha too.
    EXPECT_EQ(Pixel(*Sprite_Get(opaque), 0, 3, 0) >> 24, 0x80u);
    EXPECT_EQ(Pixel(*Sprite_Get(alpha), 0, 3, 0) >> 24, 0x80u);
    EXPECT_EQ(Pixel(*Sprite_Get(alpha), 0, 1, 0) >> 24, 0x80u);
}

// Follows two slots through the operations that change a sprite in place. The steps build on each
// other: the frame counts expected after each merge and assignment depend on the ones before.
TEST_F(SpriteAdd, ReplaceMergeAssignAndDelete) {
    SaveFile("three.png", StripPng(12, 4));
    SaveFile("wide.png", StripPng(10, 6));
    const int32_t three = Sprite_Add("three.png", 3, false, false, false, true, 0, 0);
    // Takes a slot with no frames, so the first merge meets a destination without pictures.
    const int32_t empty = Sprite_AddEmpty();
    ASSERT_GE(three, 0);

    // An empty destination takes the source's size and frames, after reporting that it has no pictures.
    Sprite_Get(empty)->Merge(*Sprite_Get(three));
    // The message does not stop the merge: the frames are there afterwards. Taking it also clears
    // it away from the fixture.
    EXPECT_NE(TakeFatal().find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos);
    // Three frames of 12 / 3 = 4 by 4.
    EXPECT_EQ(Sprite_Get(empty)->frameCount, 3);
    EXPECT_EQ(Sprite_Get(empty)->width, 4);
    EXPECT_EQ(Sprite_Get(empty)->height, 4);

    // The slot keeps its index and name while its pictures change to two frames of 10 / 2 = 5 by
    // 6.
    ASSERT_TRUE(Sprite_Replace(three, "wide.png", 2, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(three)->frameCount, 2);
    EXPECT_EQ(Sprite_Get(three)->width, 5);
    EXPECT_EQ(Sprite_Find(Sprite_GetName(three)), three);

    // Merging resizes the appended frames to the destination's size.
    Sprite_Get(empty)->Merge(*Sprite_Get(three));
    // The three frames already there plus the two appended ones; the last was 5 wide and is now 4.
    EXPECT_EQ(Sprite_Get(empty)->frameCount, 5);
    EXPECT_EQ(Sprite_Get(empty)->bitmaps[4]->GetWidth(), 4);

    // Releasing the destination's frames before copying would lose them here, since source and
    // destination are the same sprite.
    ASSERT_TRUE(Sprite_Assign(three, three));
    EXPECT_EQ(Sprite_Get(three)->frameCount, 2) << "assigning a sprite to itself keeps its frames";
    ASSERT_TRUE(Sprite_Assign(empty, three));
    EXPECT_EQ(Sprite_Get(empty)->frameCount, 2);
    // The bitmaps are copied and not shared, so deleting one sprite leaves the other's pictures
    // alone.
    EXPECT_NE(Sprite_Get(empty)->bitmaps[0], Sprite_Get(three)->bitmaps[0]);

    // Kept as a string of its own, because it is needed after the sprite has been deleted.
    const std::string name = Sprite_GetName(three);
    const int32_t count = Sprite_Count();
    ASSERT_TRUE(Sprite_Delete(three));
    EXPECT_FALSE(Sprite_Delete(three));
    EXPECT_EQ(Sprite_Find(name.c_str()), -1);
    // Deleting empties the slot but does not close the gap, so the indices of other sprites stay
    // valid. The empty slot can be neither deleted again nor used as a source.
    EXPECT_EQ(Sprite_Count(), count);
    EXPECT_FALSE(Sprite_Assign(empty, three));
}

// Downloads wait for the HTTP client: the slot is handed out at once and stays empty.
TEST_F(SpriteAdd, ADownloadHandsOutAnEmptySlot) {
    HostHttp_Open("null", nullptr);  // the downloads go nowhere
    const int32_t index = Sprite_Add("https://example.invalid/a.png", 1, false, false, false, true, 0, 0);
    ASSERT_GE(index, 0);
    // The index is valid before any data has arrived, so callers must expect a sprite without
    // frames.
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    // A web address reports false even for an existing slot, as nothing has been replaced by the
    // time the call returns.
    EXPECT_FALSE(Sprite_Replace(index, "http://example.invalid/b.png", 1, false, false, false, true, 0, 0));
    // The requests are stopped and their records cleared while the HTTP host is still open.
    Http_StopAll();
    AsyncRequests_Clear();
    HostHttp_Close();
}

// Works on real textures because the copied frames are read back from the page. Sprites and
// textures are released before the base class takes the graphics down.
class SpriteReadBack : public GraphicsTest {
protected:
    void TearDown() override {
        Sprite_DeleteAll();
        GR_Texture_FreeAll();
        GraphicsTest::TearDown();
    }
};

TEST_F(SpriteReadBack, DuplicatingAGameDataSpriteReadsItsFramesBackAtTheStoredScale) {
    // An 8 x 8 page whose pixel i is 0xFF0000ii; two frames stored at half size (crop 2 x width)
    // and one whose crop is narrower than its stored width (no whole factor).
    std::vector<uint32_t> pixels(64);
    // The low byte is the pixel's index on the page, so a value read back tells where it came
    // from.
    for (uint32_t i = 0; i < 64; ++i) pixels[i] = 0xFF000000u | i;
    const int32_t slot = GR_Texture_CreateFromPixels(8, 8, pixels.data(), pixels.size() * 4);
    // The factor is the crop width over the stored width: 8 / 4 = 2 for the first entry. The
    // second gives 2 / 4, which is below 1 and is taken as 1.
    TexturePageEntry entries[2] = {{0, 0, 4, 4, 0, 0, 8, 8, 8, 8, int16_t(slot)},
                                   {4, 4, 4, 4, 0, 0, 2, 2, 4, 4, int16_t(slot)}};
    Sprite_ResetTable();
    const int32_t game = Sprite_AddEmpty();
    CSprite& source = *Sprite_Get(game);
    source.frameCount = 2;
    source.width = source.height = 8;
    // The array comes from the engine's allocator, but the entries it points to are locals of this
    // test, and the source is not marked as owning them.
    source.entries = static_cast<TexturePageEntry**>(MEM_ALLOC_CLEAR(sizeof(TexturePageEntry*) * 2));
    source.entries[0] = &entries[0];
    source.entries[1] = &entries[1];
    source.entryCount = 2;

    const int32_t copy = Sprite_Duplicate(game);
    ASSERT_GE(copy, 0);
    const CSprite& c = *Sprite_Get(copy);
    ASSERT_EQ(c.bitmapCount, 2);
    EXPECT_EQ(c.bitmaps[0]->GetWidth(), 4);
    // Column 2 of row 1 is pixel 1 * 8 + 2 = 10 on the page, though it sits at 1 * 4 + 2 in the
    // copied frame.
    EXPECT_EQ(c.bitmaps[0]->GetPixels().data[1 * 4 + 2], 0xFF000000u | 10);  // page (2, 1)
    EXPECT_EQ(c.bitmaps[1]->GetWidth(), 4) << "a factor below 1 counts as 1";
    ASSERT_TRUE(c.ownsEntries);
    // The bitmap keeps the stored 4 pixels while the new entry still draws them 8 wide, 4 times
    // the factor 2. For the second frame the factor 1 gives a crop of 4 where the source had 2.
    EXPECT_EQ(c.entries[0]->cropWidth, 8);
    EXPECT_EQ(c.entries[0]->imageWidth, 8);
    EXPECT_EQ(c.entries[1]->cropWidth, 4);
    EXPECT_EQ(source.entries[0], &entries[0]) << "the source keeps its game-data entries";
}

}  // namespace
