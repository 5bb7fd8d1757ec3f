// tests/graphics/vertex_batch_test.cpp: the batcher's flush decisions, read from the recording device.
#include "graphics/vertex_batch.h"

#include "graphics/texture_slots.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

class VertexBatchTest : public GraphicsTest {
protected:
    TexturePage* Page(int side = 4) {
        std::vector<uint32_t> pixels(size_t(side) * side, 0xFFFFFFFFu);
        return GR_Texture_GetPage(GR_Texture_CreateFromPixels(side, side, pixels.data(), pixels.size() * 4));
    }
    void Quad(TexturePage* page) {
        auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(4, page, 24, 6));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 6; ++i) v[i] = {float(i), 0, 0, 0xFFFFFFFFu, 0, 0};
    }
    size_t Draws() { return CallsStartingWith("DrawPrimitive").size(); }
};

TEST_F(VertexBatchTest, OneKeyOneDrawAndEachChangeFlushes) {
    TexturePage* a = Page();
    TexturePage* b = Page();
    Calls().clear();
    Quad(a);
    Quad(a);
    EXPECT_EQ(Draws(), 0u);  // nothing drawn until a flush
    GraphicsFlush();
    ASSERT_EQ(Draws(), 1u);
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ")[0], "DrawPrimitive 4 0 4");

    Calls().clear();
    Quad(a);
    RenderStateManager::SetRenderState(kRsSrcBlend, 2);  // a blend change between two sprites
    Quad(a);
    Quad(b);  // another page
    GraphicsFlush();
    EXPECT_EQ(Draws(), 3u);
}

TEST_F(VertexBatchTest, StripsAndFansAreNeverExtended) {
    Calls().clear();
    for (int i = 0; i < 2; ++i) ASSERT_NE(GR_Batch_AllocVertices(5, nullptr, 16, 4), nullptr);
    GraphicsFlush();
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ").size(), 2u);
}

TEST_F(VertexBatchTest, ReturnedVerticesAreNotDrawn) {
    Calls().clear();
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 16, 9), nullptr);
    GR_Batch_ReturnVertices(3);
    GraphicsFlush();
    ASSERT_EQ(CallsStartingWith("DrawPrimitive ").size(), 1u);
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ")[0], "DrawPrimitive 4 0 2");
}

TEST_F(VertexBatchTest, FlushWithoutBatchStillSendsStates) {
    RenderStateManager::SetRenderState(kRsSrcBlend, 2);
    Calls().clear();
    GraphicsFlush();
    EXPECT_EQ(Draws(), 0u);
    EXPECT_FALSE(CallsStartingWith("SetRenderState").empty());
}

TEST_F(VertexBatchTest, RingGrowsToThePowerOfTwoMultipleThatFits) {
    // 0x48000 bytes hold 12288 type-24 vertices; 30000 need 720000 bytes: 4 x 0x48000.
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 24, 30000), nullptr);
    EXPECT_EQ(VertexBatch.ringBytes, 4u * 0x48000u);
    GraphicsFlush();
}

TEST_F(VertexBatchTest, PoolBufferRestsFourFramesBeforeReuse) {
    GR_Batch_SetMode(kBatchModePool);
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 16, 3), nullptr);
    BatchVertexBuffer* first = VertexBatch.current;
    GraphicsFlush();
    const uint64_t usedIn = VertexBatch.frame;
    GR_Batch_EndFrame();
    while (VertexBatch.frame < usedIn + 5) {
        EXPECT_NE(GR_Batch_FindPoolBuffer(3, kGpuFvfPositionColour), first) << VertexBatch.frame;
        GR_Batch_EndFrame();
    }
    EXPECT_EQ(GR_Batch_FindPoolBuffer(3, kGpuFvfPositionColour), first);
    GR_Batch_SetMode(kBatchModeRing);
}

TEST_F(VertexBatchTest, MemoryModeDrawsFromMemory) {
    GR_Batch_SetMode(kBatchModeMemory);
    Calls().clear();
    Quad(nullptr);
    Quad(nullptr);
    GraphicsFlush();
    ASSERT_EQ(CallsStartingWith("DrawPrimitiveUP").size(), 1u);
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP")[0], "DrawPrimitiveUP 4 4 24");
    GR_Batch_SetMode(kBatchModeRing);
}

TEST_F(VertexBatchTest, QuadListsExtendAndDrawOnePrimitivePerFourVertices) {
    TexturePage* page = Page();
    for (int mode : {kBatchModeRing, kBatchModeMemory}) {
        SCOPED_TRACE(mode);
        GR_Batch_SetMode(mode);
        Calls().clear();
        for (int i = 0; i < 3; ++i) ASSERT_NE(GR_Batch_AllocVertices(kBatchQuadList, page, 24, 4), nullptr);
        GraphicsFlush();
        const char* expected = mode == kBatchModeRing ? "DrawPrimitive 7 0 3" : "DrawPrimitiveUP 7 3 24";
        ASSERT_EQ(CallsStartingWith("DrawPrimitive").size(), 1u);
        EXPECT_EQ(CallsStartingWith("DrawPrimitive")[0], expected);
    }
    GR_Batch_SetMode(kBatchModeRing);
}

TEST(VertexStride, FromLayoutBits) {
    EXPECT_EQ(GR_GetVertexStride(0x42), 16u);
    EXPECT_EQ(GR_GetVertexStride(0x142), 24u);
    EXPECT_EQ(GR_GetVertexStride(0x152), 36u);
    EXPECT_EQ(GR_GetVertexStride(0x4002), 28u);  // XYZ 12 + 16 for both bits
}

}  // namespace
