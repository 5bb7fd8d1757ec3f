// tests/resources/sprites/sprite_draw_test.cpp: which sprite frames reach the batch: frame choice, view culling
// and the refusals, read from the batcher's memory store on the recording device.
#include <gtest/gtest.h>

#include "core/game_header.h"
#include "graphics/camera_hooks.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/resources/sprites/sprite_fixtures.h"

namespace {

class SpriteDrawTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_Batch_SetMode(kBatchModeMemory);
        // The view is the room's (0, 0) .. (100, 100); the world matrix is the identity.
        GraphicsView.region = {0, 0, 100, 100};
        GR_InvalidateCullRect();
        const SpriteRows rows = {"XXXX", "XXXX", "XXXX", "XXXX"};
        sprite = SpriteFixture_Make({rows, rows, rows, rows, rows}, 2, 2);
        sprite->InitTextures();
        sprite->CreateOwnedEntries();
        sprite->cullRadius = Sprite_CullRadius(4, 4, 2, 2);  // 3
        sprite->name = "spr_test";
    }
    void TearDown() override {
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        sprite.reset();
        LayerMode = false;
        Camera_Hooks = CameraHooks{};
        GraphicsTest::TearDown();
    }
    uint32_t Drawn() const { return VertexBatch.storeCount; }

    std::unique_ptr<CSprite> sprite;
};

TEST_F(SpriteDrawTest, FramesWrapBothWays) {
    struct Case { int32_t frame, expected; };
    for (const Case c : {Case{-1, 4}, Case{7, 2}, Case{0, 0}, Case{-6, 4}}) {
        SCOPED_TRACE(c.frame);
        sprite->Draw(c.frame, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(VertexBatch.page, GR_Texture_GetPage(sprite->textures[c.expected]));
    }
}

TEST_F(SpriteDrawTest, CullsAgainstTheViewWithTheScaledRadius) {
    struct Case { float x, y, scale; bool drawn; };
    const Case cases[] = {
        {50, 50, 1, true},     // inside
        {102, 50, 1, true},    // past the right edge by less than the radius 3
        {104, 50, 1, false},   // past it by more
        {-4, -4, 1, false},    // beyond the top-left corner on both axes
        {104, 50, 2, true},    // the radius grows with the scale: 6
        {104, 50, -2, true},   // ... whatever its sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " x" << c.scale);
        const uint32_t before = Drawn();
        sprite->Draw(0, c.x, c.y, c.scale, c.scale, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Drawn() > before, c.drawn);
    }
    // The simple form culls with the bare radius.
    uint32_t before = Drawn();
    sprite->DrawSimple(0, 104, 50);
    EXPECT_EQ(Drawn(), before);
    sprite->DrawSimple(0, 102, 50);
    EXPECT_GT(Drawn(), before);
}

TEST_F(SpriteDrawTest, ATiltedCameraOfLayeredDataDrawsWhatTheViewWouldCull) {
    Camera_Hooks.activeIsTilted = [] { return true; };
    uint32_t before = Drawn();
    sprite->Draw(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn(), before) << "older game data culls whatever the camera";
    LayerMode = true;
    sprite->Draw(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_GT(Drawn(), before);
}

TEST_F(SpriteDrawTest, GeneralFormCullsTheDrawnRectangleNotTheOrigin) {
    // Scales -1 turn the rectangle up and to the left of (x, y): at (104, 50) a 4 x 4 part reaches
    // back to x = 100, so it overlaps the view and is drawn; at (110, 50) it does not.
    uint32_t before = Drawn();
    sprite->DrawGeneral(0, 0, 0, 4, 4, 104, 50, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_GT(Drawn(), before);
    before = Drawn();
    sprite->DrawGeneral(0, 0, 0, 4, 4, 110, 50, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn(), before);
}

TEST_F(SpriteDrawTest, EmptyRequestsDrawNothingAndMissingTexturesAreReported) {
    Console_SetLogFile(TConsole::kDebugLog, logPath.c_str());
    const uint32_t before = Drawn();
    sprite->DrawStretched(0, 10, 10, 0, 20, 0xFFFFFF, 1);
    EXPECT_EQ(ConsoleText().find("Error attempting"), std::string::npos) << "a stretch to width 0 is not an error";
    sprite->DrawTiled(0, 10, 10, 0, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn(), before);
    // The tiled emitter refuses a zero scale: that one is reported.
    EXPECT_NE(ConsoleText().find("Error attempting to draw sprite spr_test\n"), std::string::npos);

    GR_Texture_Free(sprite->textures[1]);
    sprite->entries[1]->texture = -1;
    sprite->Draw(1, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn(), before);
    EXPECT_NE(ConsoleText().find("Error attempting to draw sprite spr_test\n"), std::string::npos);
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
}

}  // namespace
