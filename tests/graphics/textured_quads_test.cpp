// tests/graphics/textured_quads_test.cpp: corners, texture coordinates and colours of the quad emitters,
// read from the batcher's memory store.
#include "graphics/textured_quads.h"

#include <cmath>

#include "graphics/draw_colour.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "room/camera_manager.h"
#include "runner/runner_hooks.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Each test draws through a quad emitter and then reads the vertices back from the batcher's
// memory store. SetUp makes a white 64 x 64 texture and a trimmed entry on it, so page offset,
// trim offset and image size all differ and a mix-up shows in the numbers. The flush in TearDown
// comes before the switch back to ring mode, so no vertices are pending when the mode changes.
class TexturedQuadsTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_Batch_SetMode(kBatchModeMemory);
        std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
        slot = GR_Texture_CreateFromPixels(64, 64, pixels.data(), pixels.size() * 4);
        // A 10 x 8 image stored trimmed as 6 x 4 at (16, 32) on the page, offset (2, 3) in the image.
        entry = {16, 32, 6, 4, 2, 3, 6, 4, 10, 8, int16_t(slot)};
    }
    void TearDown() override {
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        // One test turns corner ids on, and the draw colour is global.
        DrawColour = DrawColourData{};
        GraphicsTest::TearDown();
    }
    // The last n vertices written.
    const Vertex24* Last(int n) {
        // Counts back from the end of the store, taking every vertex as 24 bytes. Call it again
        // after each draw, and with n no larger than the vertices written.
        return reinterpret_cast<const Vertex24*>(VertexBatch.store) + (VertexBatch.storeCount - uint32_t(n));
    }
    int32_t slot = -1;
    TexturePageEntry entry{};
};

TEST_F(TexturedQuadsTest, ExtendedDrawPlacesCropWithOriginScaleAndAngle) {
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 5, 4, 100, 50, 2, 1, 0.0005f, 0x0000FF, 1.0f));
    const Vertex24* v = Last(4);
    // lx = -(5 - 2) x 2 = -6, ty = -(4 - 3) = -1; axis-aligned below 0.001 rad.
    EXPECT_FLOAT_EQ(v[0].x, 94);
    EXPECT_FLOAT_EQ(v[0].y, 49);
    // The stored part is 6 x 4; scales of 2 and 1 make it 12 wide and 4 high.
    EXPECT_FLOAT_EQ(v[2].x, 94 + 12);
    EXPECT_FLOAT_EQ(v[2].y, 49 + 4);
    // Texture coordinates are page positions over the page size: the left edge is 16, the bottom
    // edge 32 + 4 = 36.
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[2].v, 36.0f / 64);
    // Red and blue change places, and an alpha of 1 fills the top byte.
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(v[3].x, v[0].x);  // clockwise: the fourth corner is the bottom-left
    EXPECT_FLOAT_EQ(v[3].y, v[2].y);

    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 5, 4, 100, 50, 2, 1, float(M_PI / 2), 0xFFFFFF, 1.0f));
    v = Last(4);
    // At a quarter turn the top-left corner (lx, ty) lands at (x + ty, y - lx).
    EXPECT_NEAR(v[0].x, 100 - 1, 1e-4);
    // With lx = -6 and ty = -1 the corner is (99, 56); the tolerance covers sine and cosine
    // rounding.
    EXPECT_NEAR(v[0].y, 50 + 6, 1e-4);
}

TEST_F(TexturedQuadsTest, BadIdsAndEntriesDrawNothing) {
    const uint32_t before = VertexBatch.storeCount;
    EXPECT_FALSE(GR_Texture_Draw(-1, 0, 0));
    // The length is the first id past the last slot.
    EXPECT_FALSE(GR_Texture_Draw(TextureSlots.length, 0, 0));
    EXPECT_FALSE(GR_TPE_DrawExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    TexturePageEntry stale = entry;
    // Only the copy gets the bad slot; the fixture's entry stays usable.
    stale.texture = 999;
    EXPECT_FALSE(GR_TPE_DrawSimple(&stale, 0, 0));
    EXPECT_EQ(VertexBatch.storeCount, before);
}

TEST_F(TexturedQuadsTest, PartLeftOfTheStoredAreaDrawsNothingButSucceeds) {
    // Closes any open batch, so that the primitive still reading -1 proves none was started.
    GraphicsFlush();
    // The part covers image columns 0 and 1, while the stored pixels begin at column 2.
    EXPECT_TRUE(GR_TPE_DrawPart(&entry, 0, 0, 2, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(VertexBatch.primitive, -1);
    // The oversized part is cut to what is stored, and it is written as six vertices instead of
    // four.
    ASSERT_TRUE(GR_TPE_DrawPart(&entry, 3, 3, 100, 100, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex24* v = Last(6);
    // du = 1: one column into the stored part, which is 6 wide: 5 columns left.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 5);
    EXPECT_FLOAT_EQ(v[0].u, 17.0f / 64);
}

TEST_F(TexturedQuadsTest, EmptySlotIsDrawnEightByEight) {
    const int32_t empty = GR_Texture_FindFreeSlot();
    // The slot is in use but has no page to take a size from.
    TextureSlots.slots[empty] = TextureSlot{nullptr, 0, 0, 1, 1, 1};
    ASSERT_TRUE(GR_Texture_DrawExt(empty, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex24* v = Last(4);
    EXPECT_FLOAT_EQ(v[2].x, 8);
    EXPECT_FLOAT_EQ(v[2].u, 1);
}

TEST_F(TexturedQuadsTest, CornerIdsRunClockwise) {
    DrawColour.cornerIds = true;
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex24* v = Last(4);
    // Keeps the lowest bit of two colour channels. White has both set, so a 0 here shows that the
    // emitter cleared it.
    const uint32_t ids[4] = {v[0].colour & 0x010001u, v[1].colour & 0x010001u, v[2].colour & 0x010001u,
                             v[3].colour & 0x010001u};
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0x000001u);
    EXPECT_EQ(ids[2], 0x010000u);
    EXPECT_EQ(ids[3], 0x010001u);
}

TEST_F(TexturedQuadsTest, UntiledTiledDrawIsOneExtendedQuad) {
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 5, 4, 100, 50, 1, 1, false, false, 0xFFFFFF, 1));
    // The origin 5 less the trim offset 2 moves the quad 3 to the left.
    EXPECT_FLOAT_EQ(Last(4)[0].x, 100 - 3);  // origin applied
    GraphicsView.region = {0, 0, 40, 16};
    // The flush empties the store, so the count below is that of the tiled draw alone.
    GraphicsFlush();
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1));
    // Columns trunc((40 + 9) / 10 + 2) = 6, rows trunc((16 + 7) / 8 + 2) = 4.
    EXPECT_EQ(VertexBatch.storeCount, 6u * 4u * 4u);
}

TEST_F(TexturedQuadsTest, TiledDrawUnderAPerspectiveCameraInLayerModeIsOneQuad) {
    Runner_InstallHooks();  // the cameras answer through the room layer's hook
    CCamera* camera = CameraManager.CreateCamera();
    camera->viewWidth = 40;
    camera->viewHeight = 16;
    camera->BuildPerspective(20, 8);
    CameraManager.SetActiveCamera(camera->GetId());
    GraphicsView.region = {0, 0, 40, 16};
    // The same call is made twice: without layer mode it fills the region with 6 x 4 tiles, with
    // it one quad is written.
    for (bool layerMode : {false, true}) {
        SCOPED_TRACE(layerMode);
        LayerMode = layerMode;
        GraphicsFlush();
        const uint32_t before = VertexBatch.storeCount;
        ASSERT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1));
        EXPECT_EQ(VertexBatch.storeCount - before, layerMode ? 4u : 6u * 4u * 4u);
    }
    // Layer mode and the active camera are global and would change how later tests draw.
    LayerMode = false;
    CameraManager.Reset();
}

}  // namespace
