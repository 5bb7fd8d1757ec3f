// tests/room/sprite_draw_builtins_test.cpp: the sprite, background and texture built-ins: which frame they
// draw, what they refuse and with which message, and the texture coordinates they hand out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/texture_builtins.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_scale.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/fonts/font_table.h"
#include "resources/resource_texture_builtins.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/background_draw_builtins.h"
#include "room/sprite_draw_builtins.h"
#include "tests/core/fatal_capture.h"
#include "tests/graphics/graphics_fixture.h"
#include "world/instance.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Real;

// Makes the message capture usable from a fixture that has another base class. The using lines
// open the two members, which are called as statics without an object.
struct Fatal : FatalCapture {
    using FatalCapture::Reset;
    using FatalCapture::TakeFatal;
    void TestBody() override {}
};

// Builds a pointer value field by field, without going through Texture_SetHandleResult, so the
// texture code has not handed it out.
RValue Pointer(const void* p) {
    RValue v;
    v.ptr = const_cast<void*>(p);
    v.flags = 0;
    v.kind = kKindPtr;
    return v;
}

// Calls the routine with numeric arguments; the result starts as `preset`.
RValue Call(BuiltinRoutine routine, std::vector<double> numbers, CInstance* self = nullptr, double preset = 42) {
    // The arguments are plain numbers and need no release. The result belongs to the caller, who
    // must free it when it can hold an array.
    std::vector<RValue> args;
    for (double d : numbers) args.push_back(Real(d));
    RValue result = Real(preset);
    routine(&result, self, self, int(args.size()), args.data());
    return result;
}

// Reads elements until RValue_ArrayGet refuses an index, then frees the array. The caller's value
// is used up by this and can serve for another call.
std::vector<double> Reals(RValue* array) {
    std::vector<double> out;
    for (int i = 0;; ++i) {
        RValue element;
        // The element starts undefined on each pass, so nothing from the last pass is carried into
        // the read.
        RValue_SetUndefined(&element);
        if (!RValue_ArrayGet(&element, array, i)) break;
        out.push_back(element.real);
        RValue_FreeIfNeeded(&element);
    }
    RValue_FreeIfNeeded(array);
    return out;
}

// An index beyond the one sprite and one background that the fixture creates.
constexpr int32_t kMissing = 9;

// Fixture with one four-frame sprite and one background in otherwise fresh tables. Tests draw
// through a built-in and then ask DrawnFrame which texture page the batch used, so no pixels need
// to be read back.
class SpriteDrawBuiltins : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Fatal::Reset();
        RunnerHeadless = true;
        LaunchedGameMode = true;
        GR_Batch_SetMode(kBatchModeMemory);
        // The view covers the coordinates that the tests draw at, so their quads are not culled.
        // The cull rectangle is invalidated after the region changes, as it would otherwise still
        // belong to the old one.
        GraphicsView.region = {0, 0, 100, 100};
        GR_InvalidateCullRect();
        Sprite_ResetTable();
        Background_ResetTable();
        Font_ResetTable();
        // Four 4 x 4 frames in a strip, each its own colour.
        std::vector<uint32_t> strip(16 * 4);
        // The shift grows by 6 bits a frame: 0x40, 0x1000, 0x40000 and 0x1000000. The last falls
        // inside the alpha bits already set, so frame 3 is plain black, still unlike the others.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) strip[size_t(y * 16 + x)] = 0xFF000000u | (0x40u << (x / 4 * 6));
        sprite = Sprite_Get(Sprite_AddEmpty());
        // A strip 16 pixels wide split into 4 gives frames of 4 x 4, with the origin (2, 2) at
        // their centre.
        sprite->LoadFromPixels(strip.data(), 16, 4, 4, false, false, false, 2, 2, true);
        background = Background_AddEmpty();
        Background_Get(background)->CreateColour(8, 8, 0x00FF00, false);
    }
    void TearDown() override {
        // Pending vertices go out before the batch mode changes and before the textures they use
        // are deleted.
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        // LayerMode is global; resetting it here covers a test that ends before its own reset.
        LayerMode = false;
        Sprite_DeleteAll();
        Background_DeleteAll();
        Font_Free();
        Fatal::Reset();
        LaunchedGameMode = false;
        GraphicsTest::TearDown();
    }
    // The frame the last quad came from; -1 when it came from none of the sprite's.
    int32_t DrawnFrame() const {
        // Compares the page of the batch with the page of each frame. This only tells frames apart
        // while no two share a page, and it reflects the latest draw, so check it before drawing
        // again.
        for (int32_t f = 0; f < sprite->frameCount; ++f)
            if (VertexBatch.page == GR_Texture_GetPage(sprite->textures[f])) return f;
        return -1;
    }
    int32_t SpriteIndex() const { return sprite->index; }

    // Points into the sprite table, which owns the sprite; Sprite_DeleteAll in TearDown ends its
    // life.
    CSprite* sprite = nullptr;
    int32_t background = -1;
};

TEST_F(SpriteDrawBuiltins, NegativeSubimageIsTheCallersFrameExceptForDrawSpritePos) {
    CInstance self(0, 0, 100001, -1);
    // The fraction is dropped, so 2.7 stands for frame 2.
    self.image_index = 2.7f;
    const double s = SpriteIndex();
    Call(F_DrawSprite, {s, -1, 50, 50}, &self);
    EXPECT_EQ(DrawnFrame(), 2);
    // An explicit subimage wins over the caller's frame. It also moves the batch to another page,
    // so the 2 expected next cannot be left over from the first draw.
    Call(F_DrawSpriteExt, {s, 1, 50, 50, 1, 1, 0, 0xFFFFFF, 1}, &self);
    EXPECT_EQ(DrawnFrame(), 1);
    Call(F_DrawSpriteStretched, {s, -1, 10, 10, 20, 20}, &self);
    EXPECT_EQ(DrawnFrame(), 2);
    // draw_sprite_pos takes the subimage as given, and the sprite wraps -1 to the last frame.
    Call(F_DrawSpritePos, {s, -1, 0, 0, 8, 0, 8, 8, 0, 8, 1}, &self);
    // With four frames -1 becomes 3. Had the caller's image_index been used, the answer would be
    // 2.
    EXPECT_EQ(DrawnFrame(), 3);

    RValue texture = Call(F_SpriteGetTexture, {s, -1}, &self);
    ASSERT_EQ(texture.Kind(), kKindPtr);
    // The pointer value carries the texture slot number and not an address, so it is compared as
    // an integer.
    EXPECT_EQ(intptr_t(texture.ptr), sprite->textures[2]);
}

TEST_F(SpriteDrawBuiltins, DrawSelfDrawsTheInstancesFrameAndClearsTheDrawnInstance) {
    CInstance self(50, 50, 100001, -1);
    self.sprite_index = SpriteIndex();
    // 5.9 is cut to 5, and 5 modulo 4 frames is 1.
    self.image_index = 5.9f;  // wraps to frame 1
    GR_Draw_Self(&self);
    EXPECT_EQ(DrawnFrame(), 1);

    // Taken after the successful draw, so an unchanged count shows that the refused one added no
    // vertices.
    const uint32_t before = VertexBatch.storeCount;
    self.sprite_index = kMissing;
    Call(F_DrawSelf, {}, &self);
    EXPECT_EQ(Fatal::TakeFatal(), "Trying to draw non-existing sprite.");
    EXPECT_EQ(VertexBatch.storeCount, before);
}

TEST_F(SpriteDrawBuiltins, RefusalsReportDrawNothingAndLeaveTheResult) {
    const double s = SpriteIndex(), m = kMissing;
    const std::string noSprite = "Trying to draw non-existing sprite.";
    const std::string noBackground = "Trying to draw non-existing background.";
    const std::string noSpriteTexture = "Trying to get texture from non-existing sprite.";
    // One refusal per row. The vector and skeleton rows use the existing sprite with its kind
    // changed, and the others use an index that does not exist.
    struct Case {
        const char* name;
        BuiltinRoutine routine;
        std::vector<double> args;
        int32_t kind;  // given to the existing sprite first
        std::string message;
        double result;  // 42: left as preset
    };
    // Filler that gives the drawing routines enough arguments: with({m, 0}) yields 16 values. Only
    // the leading index or the sprite's kind should cause the refusal.
    const std::vector<double> rest(14, 1.0);
    auto with = [&](std::vector<double> head) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    // Two rows do not leave the preset 42: collision_shape answers 0, and sprite_get_texture
    // answers -1 for a skeleton sprite.
    const Case cases[] = {
        {"draw_sprite", F_DrawSprite, with({m, 0}), 0, noSprite, 42},
        {"draw_sprite_ext", F_DrawSpriteExt, with({m, 0}), 0, noSprite, 42},
        {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, with({m, 0}), 0, noSprite, 42},
        {"draw_sprite_tiled", F_DrawSpriteTiled, with({m, 0}), 0, noSprite, 42},
        {"draw_sprite_pos", F_DrawSpritePos, with({m, 0}), 0, noSprite, 42},
        {"draw_shape", F_DrawShape, with({m}), 0, noSprite, 42},
        {"draw_shape_string", F_DrawShapeString, with({m}), 0, noSprite, 42},
        {"collision_shape", F_CollisionShape, with({m}), 0, noSprite, 0},
        {"draw_background", F_DrawBackground, with({m}), 0, noBackground, 42},
        {"draw_background_general", F_DrawBackgroundGeneral, with({m}), 0, noBackground, 42},
        {"sprite_get_texture", F_SpriteGetTexture, {m, 0}, 0, noSpriteTexture, 42},
        {"sprite_get_uvs", F_SpriteGetUvs, {m, 0}, 0, noSpriteTexture, 42},
        {"background_get_texture", F_BackgroundGetTexture, {m}, 0,
         "Trying to get texture from non-existing background.", 42},
        {"font_get_uvs", F_FontGetUvs, {m, 0}, 0, "trying to get texture from non-existing font", 42},
        {"draw_sprite_part vector", F_DrawSpritePart, with({s, 0}), kSpriteKindVector,
         "draw_sprite_part: not supported for vector sprites", 42},
        {"draw_sprite_part_ext skeleton", F_DrawSpritePartExt, with({s, 0}), kSpriteKindSkeleton,
         "draw_sprite_part_ext: not supported for skeleton based sprites", 42},
        {"draw_sprite_general vector", F_DrawSpriteGeneral, with({s, 0}), kSpriteKindVector,
         "draw_sprite_general: not supported for vector sprites", 42},
        {"draw_sprite_pos skeleton", F_DrawSpritePos, with({s, 0}), kSpriteKindSkeleton,
         "draw_sprite_pos: not supported for skeleton based sprites", 42},
        {"sprite_get_texture skeleton", F_SpriteGetTexture, {s, 0}, kSpriteKindSkeleton,
         "sprite_get_texture: not supported for skeleton based sprites", -1},
        {"sprite_get_uvs skeleton", F_SpriteGetUvs, {s, 0}, kSpriteKindSkeleton,
         "sprite_get_uvs: not supported for vector sprites", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one sprite, so the kind is set for each row, including back to 0.
        sprite->kind = c.kind;
        const uint32_t before = VertexBatch.storeCount;
        RValue result = Call(c.routine, c.args);
        EXPECT_EQ(Fatal::TakeFatal(), c.message);
        EXPECT_EQ(VertexBatch.storeCount, before);
        EXPECT_EQ(result.real, c.result);
        RValue_FreeIfNeeded(&result);
    }
    // The sprite gets its real kind back before the fixture deletes it.
    sprite->kind = kSpriteKindBitmap;
}

TEST_F(SpriteDrawBuiltins, TextureGlobalScaleTakesOnlyPositivePowersOfTwo) {
    // 3 is positive but no power of two; 0 and -2 are not positive. The divisor must stay at 1
    // after each refusal.
    for (double n : {3.0, 0.0, -2.0}) {
        SCOPED_TRACE(n);
        Call(F_TextureGlobalScale, {n});
        EXPECT_EQ(Fatal::TakeFatal(),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        EXPECT_EQ(TextureScaleDivisor, 1);
    }
    Call(F_TextureGlobalScale, {4});
    EXPECT_EQ(Fatal::TakeFatal(), "");
    EXPECT_EQ(TextureScaleDivisor, 4);
    // The divisor is kept in two places, and an accepted call must update both.
    EXPECT_EQ(TexturePages.scaleDivisor, 4);
    // The scale is global and outlives the test, so it is set back to 1.
    Call(F_TextureGlobalScale, {1});
}

TEST_F(SpriteDrawBuiltins, InLayerModeABackgroundIndexDrawsFrameZeroOfThatSprite) {
    LayerMode = true;
    Call(F_DrawBackground, {double(SpriteIndex()), 50, 50});
    EXPECT_EQ(DrawnFrame(), 0);
    EXPECT_EQ(Fatal::TakeFatal(), "");
    // The background table is not consulted.
    Call(F_DrawBackgroundExt, {double(kMissing), 50, 50, 1, 1, 0, 0xFFFFFF, 1});
    // The wording still names a background, although in layer mode the index is looked up among
    // the sprites.
    EXPECT_EQ(Fatal::TakeFatal(), "Trying to draw non-existing background.");
    LayerMode = false;
    Call(F_DrawBackgroundStretched, {double(background), 0, 0, 16, 16});
    // With layer mode off, the same family of calls draws from the background's own texture slot.
    EXPECT_EQ(VertexBatch.page, GR_Texture_GetPage(Background_Get(background)->textureSlot));
}

TEST_F(SpriteDrawBuiltins, TextureCoordinatesOfAnEntryAndOfASlotId) {
    // Width and height differ, so dividing by the wrong side of the texture would change the
    // coordinates.
    const int32_t slot = GR_Texture_Create(64, 32, false, false, 0);
    ASSERT_GE(slot, 0);
    // A page rectangle narrower than the crop tells the two widths apart.
    TexturePageEntry entry{};
    entry.x = 8;
    entry.y = 4;
    entry.width = 8;
    entry.height = 8;
    entry.xOffset = 1;
    entry.yOffset = 2;
    entry.cropWidth = 16;
    entry.cropHeight = 8;
    entry.imageWidth = 32;
    entry.imageHeight = 16;
    entry.texture = int16_t(slot);

    RValue handle = Pointer(&entry);
    RValue uvs;
    RValue_SetUndefined(&uvs);
    // The full texture: left, top, right and bottom, then two offsets and two size ratios.
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    // Not handed out yet: a number like any other, never read through.
    F_TextureGetUvs(&uvs, nullptr, nullptr, 1, &handle);
    EXPECT_EQ(Reals(&uvs), whole);
    RValue given;
    RValue_SetUndefined(&given);
    // Handing the entry out is what makes its address acceptable as a texture handle from here on.
    Texture_SetHandleResult(&given, reinterpret_cast<intptr_t>(&entry));
    F_TextureGetUvs(&uvs, nullptr, nullptr, 1, &given);
    // The right edge uses the crop width, (8 + 16) / 64, and the bottom (4 + 8) / 32. The offsets
    // 1 and 2 follow unchanged. The last two divide the page rectangle by the image: 8 / 32 = 0.25
    // and 8 / 16 = 0.5.
    EXPECT_EQ(Reals(&uvs), (std::vector<double>{8.0 / 64, 4.0 / 32, 24.0 / 64, 12.0 / 32, 1, 2, 0.25, 0.5}));
    // Once forgotten, the same value counts as an ordinary number again. The entry is a local
    // variable, so its handle must not outlive this test.
    Texture_ForgetEntryHandle(&entry);
    F_TextureGetUvs(&uvs, nullptr, nullptr, 1, &given);
    EXPECT_EQ(Reals(&uvs), whole);

    // Neither a slot number nor the invalid -1 has an entry behind it, so both give the whole
    // texture.
    for (double id : {double(slot), -1.0}) {
        SCOPED_TRACE(id);
        RValue r = Call(F_TextureGetUvs, {id});
        EXPECT_EQ(Reals(&r), whole);
    }
    // Run-time frames have slots, not entries.
    RValue spriteUvs = Call(F_SpriteGetUvs, {double(SpriteIndex()), 0});
    EXPECT_EQ(Reals(&spriteUvs), whole);
    RValue backgroundUvs = Call(F_BackgroundGetUvs, {double(background), 0});
    EXPECT_EQ(Reals(&backgroundUvs), whole);

    // A missing texture reports a width of 1 and not 0.
    EXPECT_EQ(Call(F_TextureGetWidth, {-1}).real, 1.0);
    EXPECT_EQ(Call(F_TextureExists, {double(slot)}).real, 1.0);
    EXPECT_EQ(Call(F_TextureExists, {-1}).real, 0.0);
    // The slot was created by this test and is in none of the tables that the fixture empties, so
    // it is freed here.
    GR_Texture_Free(slot);
}

}  // namespace
