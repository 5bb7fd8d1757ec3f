// tests/graphics/vertex_batch_test.cpp: the batcher's flush decisions, read from the recording device.
#include "graphics/vertex_batch.h"

#include <algorithm>

#include "graphics/texture_slots.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Vertices are requested from the batcher, and the device log then shows how many draws they
// became. Requests with the same page, layout and states join into one draw; a change of any of
// these, or a flush, ends it. Since requesting draws nothing, the tests clear the log first,
// request, flush and only then count. Tests that switch the batch mode set it back to ring at
// their end.
class VertexBatchTest : public GraphicsTest {
protected:
    // Each call creates a new opaque white texture, so two results count as different pages to the
    // batcher.
    TexturePage* Page(int side = 4) {
        std::vector<uint32_t> pixels(size_t(side) * side, 0xFFFFFFFFu);
        return GR_Texture_GetPage(GR_Texture_CreateFromPixels(side, side, pixels.data(), pixels.size() * 4));
    }
    // Writes two triangles as a plain list of six vertices; what they look like does not matter,
    // only that they are batched.
    void Quad(TexturePage* page) {
        auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(4, page, 24, 6));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 6; ++i) v[i] = {float(i), 0, 0, 0xFFFFFFFFu, 0, 0};
    }
    // Without a space after the name the prefix also matches DrawPrimitiveUP, so draws from memory
    // are counted too.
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
    // The numbers are primitive type, first vertex and primitive count: 12 vertices make 4
    // triangles.
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ")[0], "DrawPrimitive 4 0 4");

    Calls().clear();
    Quad(a);
    RenderStateManager::SetRenderState(kRsSrcBlend, 2);  // a blend change between two sprites
    Quad(a);
    Quad(b);  // another page
    GraphicsFlush();
    // The blend change splits the two quads of page a, and page b needs a third draw.
    EXPECT_EQ(Draws(), 3u);
}

TEST_F(VertexBatchTest, StripsAndFansAreNeverExtended) {
    Calls().clear();
    // Joining two strips would add triangles between them, so equal requests still give two draws.
    for (int i = 0; i < 2; ++i) ASSERT_NE(GR_Batch_AllocVertices(5, nullptr, 16, 4), nullptr);
    GraphicsFlush();
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ").size(), 2u);
}

TEST_F(VertexBatchTest, ReturnedVerticesAreNotDrawn) {
    Calls().clear();
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 16, 9), nullptr);
    // Three of the nine vertices are given back, which leaves six, or two triangles.
    GR_Batch_ReturnVertices(3);
    GraphicsFlush();
    ASSERT_EQ(CallsStartingWith("DrawPrimitive ").size(), 1u);
    EXPECT_EQ(CallsStartingWith("DrawPrimitive ")[0], "DrawPrimitive 4 0 2");
}

TEST_F(VertexBatchTest, FlushWithoutBatchStillSendsStates) {
    RenderStateManager::SetRenderState(kRsSrcBlend, 2);
    // The state was set before the log is cleared, so a call found afterwards was sent by the
    // flush.
    Calls().clear();
    GraphicsFlush();
    EXPECT_EQ(Draws(), 0u);
    EXPECT_FALSE(CallsStartingWith("SetRenderState").empty());
}

TEST_F(VertexBatchTest, RingGrowsToThePowerOfTwoMultipleThatFits) {
    // 0x48000 bytes hold 12288 type-24 vertices; 30000 need 720000 bytes: 4 x 0x48000.
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 24, 30000), nullptr);
    // Three times the size would already hold 720000 bytes, but the ring grows by doubling: 1, 2,
    // then 4.
    EXPECT_EQ(VertexBatch.ringBytes, 4u * 0x48000u);
    GraphicsFlush();
}

TEST_F(VertexBatchTest, PoolBufferRestsFourFramesBeforeReuse) {
    GR_Batch_SetMode(kBatchModePool);
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, 16, 3), nullptr);
    BatchVertexBuffer* first = VertexBatch.current;
    GraphicsFlush();
    // The rest period is counted from the frame in which the buffer was drawn.
    const uint64_t usedIn = VertexBatch.frame;
    GR_Batch_EndFrame();
    // In the four frames after its use the buffer must not be offered; in the fifth it is the one
    // found again.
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
    // Here the numbers are primitive type, primitive count and vertex stride.
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP")[0], "DrawPrimitiveUP 4 4 24");
    GR_Batch_SetMode(kBatchModeRing);
}

TEST_F(VertexBatchTest, QuadListsExtendAndDrawOnePrimitivePerFourVertices) {
    TexturePage* page = Page();
    for (int mode : {kBatchModeRing, kBatchModeMemory}) {
        SCOPED_TRACE(mode);
        GR_Batch_SetMode(mode);
        Calls().clear();
        // Unlike strips, whole quads can follow each other in one list, so three requests become
        // one draw of three.
        for (int i = 0; i < 3; ++i) ASSERT_NE(GR_Batch_AllocVertices(kBatchQuadList, page, 24, 4), nullptr);
        GraphicsFlush();
        const char* expected = mode == kBatchModeRing ? "DrawPrimitive 7 0 3" : "DrawPrimitiveUP 7 3 24";
        ASSERT_EQ(CallsStartingWith("DrawPrimitive").size(), 1u);
        EXPECT_EQ(CallsStartingWith("DrawPrimitive")[0], expected);
    }
    GR_Batch_SetMode(kBatchModeRing);
}

// Opaque white sprites draw with the stage selecting the texture (the same pixels, one colour less to
// interpolate); anything else draws with the stage as it stands, and the stage is left as it was.
TEST_F(VertexBatchTest, OpaqueWhiteTexturedBatchesSelectTheTextureForTheirDraw) {
    using S = GpuTextureStageState;
    struct Case {
        const char* name;
        // Given only to the last vertex of the second quad, so a check of just the first vertices
        // would miss it.
        uint32_t lastColour;
        bool textured;
        uint32_t colourArg1;  // of modulate; 2 is the texture
        uint32_t colourOp;
        const char* expectedOp;  // the colour operation sent before the draw, null for none
    };
    // Operation 4 is modulate. Its replacement picks the argument that holds the texture: 2
    // selects the first, 3 the second.
    const Case cases[] = {
        {"white", 0xFFFFFFFFu, true, 2, 4, "SetTextureStageState 0 1 2"},
        {"texture second", 0xFFFFFFFFu, true, 0, 4, "SetTextureStageState 0 1 3"},
        {"one tinted corner", 0xFFFFFF00u, true, 2, 4, nullptr},
        {"half transparent", 0x80FFFFFFu, true, 2, 4, nullptr},
        {"untextured", 0xFFFFFFFFu, false, 2, 4, nullptr},
        {"stage adds", 0xFFFFFFFFu, true, 2, 7, nullptr},
    };
    TexturePage* page = Page();
    CGpuDevice* device = ActiveGpuDevice;
    for (int mode : {kBatchModeRing, kBatchModeMemory}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == kBatchModeRing ? " ring" : " memory"));
            GR_Batch_SetMode(mode);
            device->SetTextureStageState(0, S::ColorOp, c.colourOp);
            device->SetTextureStageState(0, S::ColorArg1, c.colourArg1);
            // The texture goes into whichever argument the case left free.
            device->SetTextureStageState(0, S::ColorArg2, c.colourArg1 == 2 ? 0 : 2);
            // Cleared after the stage is set up, so the stage calls counted below are the
            // batcher's own.
            Calls().clear();
            for (int q = 0; q < 2; ++q) {
                auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kBatchQuadList, c.textured ? page : nullptr, 24, 4));
                ASSERT_NE(v, nullptr);
                for (int i = 0; i < 4; ++i) v[i] = {float(i), 0, 0, q == 1 && i == 3 ? c.lastColour : 0xFFFFFFFFu, 0, 0};
            }
            GraphicsFlush();
            const std::vector<std::string> stage = CallsStartingWith("SetTextureStageState 0 1 ");
            if (c.expectedOp) {
                // One call selects the texture before the draw and one restores modulate after it.
                ASSERT_EQ(stage.size(), 2u);
                EXPECT_EQ(stage[0], c.expectedOp);
                EXPECT_EQ(stage[1], "SetTextureStageState 0 1 4");
                EXPECT_EQ(CallsStartingWith("SetTextureStageState 0 4 ").size(), 2u);  // alpha too
                const std::vector<std::string>& calls = Calls();
                const auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
                const auto draw = std::find_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }) - calls.begin();
                EXPECT_LT(at(c.expectedOp), draw);
                EXPECT_GT(at("SetTextureStageState 0 1 4"), draw);
            } else {
                EXPECT_TRUE(stage.empty());
            }
            // Checked in every case: whether or not the batcher stepped in, the stage reads as the
            // test set it.
            EXPECT_EQ(device->GetTextureStageState(0, S::ColorOp), c.colourOp);
            EXPECT_EQ(device->GetTextureStageState(0, S::AlphaOp), 4u);
        }
    }
    GR_Batch_SetMode(kBatchModeRing);
}

TEST(VertexStride, FromLayoutBits) {
    // From here 0x100 adds 8 bytes and 0x10 adds 12, giving 16, 24 and 36.
    EXPECT_EQ(GR_GetVertexStride(0x42), 16u);
    EXPECT_EQ(GR_GetVertexStride(0x142), 24u);
    EXPECT_EQ(GR_GetVertexStride(0x152), 36u);
    EXPECT_EQ(GR_GetVertexStride(0x4002), 28u);  // XYZ 12 + 16 for both bits
}

}  // namespace
