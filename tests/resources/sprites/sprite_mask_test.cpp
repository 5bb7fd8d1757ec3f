// tests/resources/sprites/sprite_mask_test.cpp: sprite bounding boxes, masks from alpha and masks built on request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/texture_page_entry.h"
#include "resources/sprites/sprite.h"
#include "tests/resources/sprites/sprite_fixtures.h"

namespace {

// Compares the raw sides without requiring left <= right, since inverted boxes are valid results
// in these tests. EXPECT rather than ASSERT lets one failure show all the sides that differ.
void ExpectBox(const SpriteRect& box, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right, right);
    EXPECT_EQ(box.bottom, bottom);
}

TEST(SpriteBox, CullRadiusIsTheFarthestCornerRoundedUp) {
    // The distance runs from the origin to the farthest corner: 32 x 32 around (16, 16) gives
    // 22.63, so 23. An origin outside the frame adds to it: x origin -4 with width 4 makes 8
    // across and 3 down, 8.54, so 9. In the last row the exact root exceeds 100000 by only about
    // 0.000005, and that fraction is expected to be lost rather than rounded up.
    const struct {
        int32_t w, h, xo, yo, radius;
    } cases[] = {
        {32, 32, 16, 16, 23}, {10, 10, 0, 0, 15}, {1, 1, 0, 0, 2},    {0, 0, 0, 0, 0},
        {4, 3, 0, 0, 5},      {4, 3, -4, 0, 9},   {100000, 1, 0, 0, 100000},  // squares past 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " origin " << c.xo << "," << c.yo);
        EXPECT_EQ(Sprite_CullRadius(c.w, c.h, c.xo, c.yo), c.radius);
    }
}

TEST(SpriteBox, ModesDecideTheBox) {
    // The visible pixels are (1, 1) in the first frame and (2, 1) in the second, so a box taken
    // from one frame alone would be a single column wide.
    auto s = SpriteFixture_Make({{"....", ".X..", "...."}, {"....", "..X.", "...."}});
    s->ComputeBoundingBox();
    ExpectBox(s->bbox, 1, 1, 2, 1);  // automatic: the visible pixels of every frame

    // Changing the mode recomputes the box by itself; no ComputeBoundingBox call is needed.
    s->SetBoundingBoxMode(kBBoxModeFullImage);
    ExpectBox(s->bbox, 0, 0, 3, 2);

    // Manual: stored exactly as given, even inverted; other modes ignore it.
    s->SetBoundingBox(5, 1, 2, 0);
    ExpectBox(s->bbox, 0, 0, 3, 2);
    s->SetBoundingBoxMode(kBBoxModeManual);
    s->SetBoundingBox(5, 1, 2, 0);
    ExpectBox(s->bbox, 5, 1, 2, 0);
    // A value outside the known modes is ignored and the previous mode stays.
    for (int32_t mode : {-1, 3}) {
        s->SetBoundingBoxMode(mode);
        EXPECT_EQ(s->bboxMode, kBBoxModeManual);
    }
    // The radius follows the 4 x 3 frame with its origin at (0, 0), the root of 16 + 9, and not
    // the inverted manual box.
    EXPECT_EQ(s->cullRadius, 5);

    // An opaque sprite always covers its whole frame.
    s->SetBoundingBoxMode(kBBoxModeAutomatic);
    ExpectBox(s->bbox, 1, 1, 2, 1);
    // Writing the field directly updates nothing, so the box has to be computed again explicitly.
    s->transparent = false;
    s->ComputeBoundingBox();
    ExpectBox(s->bbox, 0, 0, 3, 2);
}

TEST(SpriteBox, FramesWithNothingVisible) {
    auto s = SpriteFixture_Make({{"...", "..."}});
    s->ComputeBoundingBox();
    // An inverted box marks a sprite with no visible pixel: left and top stay at the last column
    // and row, right and bottom at 0, as if a search for the extremes had never found one. Without
    // frames the box is all zeros instead.
    ExpectBox(s->bbox, 2, 1, 0, 0);

    s->frameCount = 0;
    s->ComputeBoundingBox();
    ExpectBox(s->bbox, 0, 0, 0, 0);
}

TEST(SpriteMaskBuild, PreciseMasksComeFromAlpha) {
    // The alpha values 0x01 and 0x80 are included to show that any alpha above zero makes a pixel
    // solid here.
    auto s = SpriteFixture_Make({{"1.X", "8.."}, {"...", "..X"}});
    s->BuildPreciseMasks();
    ASSERT_TRUE(s->masksReady);
    ASSERT_EQ(s->maskCount, 2);
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 0), (SpriteRows{"X.X", "X.."}));
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 1), (SpriteRows{"...", "..X"}));

    // Masks exist only for precise, transparent bitmap frames.
    s->SetPrecise(false);
    // SetPrecise keeps the masks in step: turning it off drops them and turning it on builds them
    // again.
    EXPECT_FALSE(s->masksReady);
    s->SetPrecise(true);
    EXPECT_TRUE(s->masksReady);
    // Set directly, the flag takes effect at the next build, which then withdraws the masks that
    // were ready before.
    s->transparent = false;
    s->BuildPreciseMasks();
    EXPECT_FALSE(s->masksReady);
}

// Masks built on request, by tolerance: the tolerance meets the alpha in the top byte, so every
// tolerance below 0x01000000 lets any alpha of 1 or more count.
TEST(SpriteMaskBuild, ToleranceIsComparedWithTheAlphaInTheTopByte) {
    const SpriteRows frame = {"1..8", ".X..", "...."};
    // The comparison is strict and leaves the colour bits out. Tolerance 0x80000000 drops the
    // pixel with alpha 0x80, although its full value 0x80FFFFFF is larger. When nothing passes,
    // the automatic box is all zeros, unlike the inverted box ComputeBoundingBox leaves.
    const struct {
        uint32_t tolerance;
        SpriteRows mask;
        SpriteRect box;
    } cases[] = {
        {0, {"X..X", ".X..", "...."}, {0, 0, 3, 1}},
        {255, {"X..X", ".X..", "...."}, {0, 0, 3, 1}},
        {0x01000000, {"...X", ".X..", "...."}, {1, 0, 3, 1}},
        {0x80000000, {"....", ".X..", "...."}, {1, 1, 1, 1}},
        {0xFF000000, {"....", "....", "...."}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        auto s = SpriteFixture_Make({frame});
        s->CollisionMask(true, kBBoxModeAutomatic, {}, kMaskKindPrecise, c.tolerance);
        ASSERT_TRUE(s->masksReady);
        EXPECT_EQ(SpriteFixture_MaskRows(*s, 0), c.mask);
        ExpectBox(s->bbox, c.box.left, c.box.top, c.box.right, c.box.bottom);
    }
}

TEST(SpriteMaskBuild, JoinedMasksCarryTheFirstFrame) {
    auto s = SpriteFixture_Make({{"X..", "..."}, {".X.", "..."}, {"...", "..X"}});
    // Passing false joins the masks: each later mask is its own frame plus frame 0. Mask 2 does
    // not gain the pixel of frame 1, so the join does not accumulate from frame to frame.
    s->CollisionMask(false, kBBoxModeFullImage, {}, kMaskKindPrecise, 0);
    ASSERT_EQ(s->maskCount, 3);
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 0), (SpriteRows{"X..", "..."}));
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 1), (SpriteRows{"XX.", "..."}));
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 2), (SpriteRows{"X..", "..X"}));

    // A second request replaces the earlier masks, so the pixel joined from frame 0 disappears
    // from mask 2.
    s->CollisionMask(true, kBBoxModeFullImage, {}, kMaskKindPrecise, 0);
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 2), (SpriteRows{"...", "..X"}));
}

TEST(SpriteMaskBuild, ShapesInsideTheBox) {
    // The frame has no visible pixel, so whatever appears in a mask must come from the shape and
    // the box.
    const SpriteRows empty9(9, ".........");
    // The diamond holds the pixels whose horizontal and vertical distances from the centre (4, 4)
    // add up to at most 4. The manual box {6, -3, 20, 1} is clamped to the frame as {6, 0, 8, 1},
    // which fills 3 columns in 2 rows.
    const struct {
        const char* what;
        int32_t boxKind;
        SpriteRect rect;
        int32_t maskKind;
        SpriteRows mask;
    } cases[] = {
        {"ellipse in the full frame", kBBoxModeFullImage, {}, kMaskKindEllipse,
         {"..XXXXX..", ".XXXXXXX.", "XXXXXXXXX", "XXXXXXXXX", "XXXXXXXXX", "XXXXXXXXX", "XXXXXXXXX", ".XXXXXXX.",
          "..XXXXX.."}},
        {"diamond in the full frame", kBBoxModeFullImage, {}, kMaskKindDiamond,
         {"....X....", "...XXX...", "..XXXXX..", ".XXXXXXX.", "XXXXXXXXX", ".XXXXXXX.", "..XXXXX..", "...XXX...",
          "....X...."}},
        {"rectangle from a clamped manual box", kBBoxModeManual, {6, -3, 20, 1}, kMaskKindRectangle,
         {"......XXX", "......XXX", ".........", ".........", ".........", ".........", ".........", ".........",
          "........."}},
        {"unknown kind clears", kBBoxModeFullImage, {}, 4, empty9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = SpriteFixture_Make({empty9});
        s->CollisionMask(true, c.boxKind, c.rect, c.maskKind, 0);
        EXPECT_EQ(SpriteFixture_MaskRows(*s, 0), c.mask);
    }
}

TEST(SpriteMaskBuild, UnknownBoxKindKeepsTheBox) {
    auto s = SpriteFixture_Make({{"X..", "..."}});
    // The box is set by hand to something neither the pixels nor the rectangle argument would
    // give. The mask then fills columns 1..2, which shows that an unknown kind ignores the
    // argument and shapes are drawn in the existing box.
    s->bbox = {1, 0, 2, 1};
    s->CollisionMask(true, 7, {0, 0, 0, 0}, kMaskKindRectangle, 0);
    ExpectBox(s->bbox, 1, 0, 2, 1);
    EXPECT_EQ(SpriteFixture_MaskRows(*s, 0), (SpriteRows{".XX", ".XX"}));
}

TEST(SpriteMaskBuild, AutomaticBoxCropsOwnedEntriesToTheVisiblePixels) {
    auto s = SpriteFixture_Make({{"....", ".1X.", "...."}, {"....", "....", "...."}});
    // The entries must exist before the mask call, because that call is what crops them.
    s->CreateOwnedEntries();
    s->CollisionMask(true, kBBoxModeAutomatic, {}, kMaskKindPrecise, 0x80000000);
    ExpectBox(s->bbox, 2, 1, 2, 1);

    // The crop takes every pixel with any alpha, whatever the tolerance.
    const TexturePageEntry& e = *s->entries[0];
    // The place on the page and the offset in the image move together by 1, so the trimmed pixels
    // keep their position in the sprite, while the image size still records the full 4 x 3 frame.
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.y, 1);
    EXPECT_EQ(e.xOffset, 1);
    EXPECT_EQ(e.yOffset, 1);
    EXPECT_EQ(e.width, 2);
    EXPECT_EQ(e.cropWidth, 2);
    EXPECT_EQ(e.height, 1);
    EXPECT_EQ(e.cropHeight, 1);
    EXPECT_EQ(e.imageWidth, 4);
    EXPECT_EQ(e.imageHeight, 3);

    // A frame with no visible pixel gets a 1 x 1 crop at offset 0, so the crop is never empty, and
    // its drawn size stays that of the whole frame.
    const TexturePageEntry& empty = *s->entries[1];
    EXPECT_EQ(empty.xOffset, 0);
    EXPECT_EQ(empty.cropWidth, 1);
    EXPECT_EQ(empty.cropHeight, 1);
    EXPECT_EQ(empty.width, 4);
    EXPECT_EQ(empty.height, 3);
}

// The sprite is precise, transparent and has a bitmap, so the entry it does not own is what makes
// both ways of building masks decline.
TEST(SpriteMaskBuild, FramesFromTheGameDataAreLeftAlone) {
    auto s = SpriteFixture_Make({{"X."}});
    TexturePageEntry entry = {};  // stands for an entry inside the game data
    s->entries = static_cast<TexturePageEntry**>(MEM_ALLOC_CLEAR(sizeof(TexturePageEntry*)));
    s->entries[0] = &entry;
    s->entryCount = 1;
    s->CollisionMask(true, kBBoxModeFullImage, {}, kMaskKindPrecise, 0);
    EXPECT_FALSE(s->masksReady);
    s->BuildPreciseMasks();
    EXPECT_FALSE(s->masksReady);
}

TEST(SpriteMaskBuild, FrameBoundingBoxes) {
    auto s = SpriteFixture_Make({{"....", "..X.", ".X.."}});
    // The bitmap box is inclusive: pixels (2, 1) and (1, 2) give {1, 1, 2, 2}. A frame number out
    // of range does not wrap as it does for collisions; it yields a zero box.
    const struct {
        int32_t frame;
        SpriteRect box;
    } fromBitmaps[] = {{0, {1, 1, 2, 2}}, {1, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const auto& c : fromBitmaps) {
        SCOPED_TRACE(c.frame);
        // The result is a fresh allocation that the caller must release with MemoryManager_Free,
        // including the zero box for a bad frame.
        SpriteRect* box = s->GetFrameBoundingBox(c.frame);
        ExpectBox(*box, c.box.left, c.box.top, c.box.right, c.box.bottom);
        MemoryManager_Free(box);
    }
    // With page entries the box is the entry's place in the untrimmed image, right and bottom
    // one past its last pixel.
    s->CreateOwnedEntries();
    // The values are set by hand to tell the two sources apart: right becomes 1 + 2 = 3 and bottom
    // 0 + 3 = 3, while the bitmap route would still give 2 and 2.
    s->entries[0]->xOffset = 1;
    s->entries[0]->width = 2;
    SpriteRect* box = s->GetFrameBoundingBox(0);
    ExpectBox(*box, 1, 0, 3, 3);
    MemoryManager_Free(box);
}

}  // namespace
