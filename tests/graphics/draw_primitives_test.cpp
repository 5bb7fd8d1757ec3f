// tests/graphics/draw_primitives_test.cpp: draw colour, colour arithmetic and the vertices of 2D primitives.
#include "graphics/draw_primitives.h"

#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Vertices stay in the memory batch until a flush, and most checks here read them, or their count,
// before that happens.
class DrawPrimitivesTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_Batch_SetMode(kBatchModeMemory);
        DrawColour = DrawColourData{};
        // Precision is a global, and the vertex counts expected below depend on it being 24.
        GR_Draw_SetCirclePrecision(24);
    }
    void TearDown() override {
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        DrawColour = DrawColourData{};
        GraphicsTest::TearDown();
    }
    template <class V>
    const V* Batch() { return reinterpret_cast<const V*>(VertexBatch.store); }
};

TEST(ColourArithmetic, MergeHsvAndRgb) {
    EXPECT_EQ(Colour_Merge(0x0000FF, 0xFF0000, 0.5f), 0x800080u);  // 127.5 rounds to even
    EXPECT_EQ(Colour_FromHSV(0, 255, 255), 0x0000FFu);
    EXPECT_EQ(Colour_FromHSV(255, 255, 255), 0x0000FFu);  // hue 255 wraps to 0
    // Here each part is cut to a byte, 0x1FF to 0xFF, unlike the make_colour built-in, which does
    // not mask.
    EXPECT_EQ(Colour_MakeRGB(0x1FF, 2, 3), 0x0302FFu);
    uint8_t h, s, v;
    Colour_GetHSV(0x00FF00, &h, &s, &v);  // green: 120 degrees
    // 120 of 360 degrees, scaled to 255, is 85.
    EXPECT_EQ(h, 85);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    ColourBytes bytes;
    ColourBytes_SetReversed(&bytes, 1, 2, 3);
    // The first argument ends up in the lowest byte.
    EXPECT_EQ(ColourBytes_ToInt(&bytes), 0x030201u);
}

TEST_F(DrawPrimitivesTest, AlphaAndColourKeepEachOther) {
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_SetAlpha(0.5f);
    // 0.5 x 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(DrawColour.alpha, 127);
    EXPECT_FLOAT_EQ(GR_Draw_GetAlpha(), 127.0f / 255.0f);
    // The stored colour is ARGB, so engine red 0x0000FF moves to the third byte, below the alpha
    // 0x7F.
    EXPECT_EQ(DrawColour.colour, 0x7FFF0000u);
    GR_Draw_SetColour(0x00FF00);
    // A new colour replaces the low three bytes and leaves the alpha byte as it was.
    EXPECT_EQ(DrawColour.colour, 0x7F00FF00u);
    EXPECT_EQ(GR_Draw_GetColour(), 0x00FF00u);
}

TEST_F(DrawPrimitivesTest, CirclePrecisionAndVertexCounts) {
    struct Case { int asked, got; };
    // Precision goes down to a multiple of 4 and stays within 4 to 64: 27 gives 24, 2 gives 4 and
    // 100 gives 64.
    for (Case c : {Case{27, 24}, Case{2, 4}, Case{100, 64}}) {
        GR_Draw_SetCirclePrecision(c.asked);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), c.got);
    }
    GR_Draw_SetCirclePrecision(24);
    GR_Draw_Circle(50, 50, 10, true);
    // 24 points and the first one again to close the ring.
    EXPECT_EQ(VertexBatch.storeCount, 25u);
    // The count adds up over draws that share a batch, so the outline must leave before the filled
    // circle is counted.
    GraphicsFlush();
    GR_Draw_Circle(50, 50, 10, false);
    // 24 triangles of 3 vertices each.
    EXPECT_EQ(VertexBatch.storeCount, 72u);
}

TEST_F(DrawPrimitivesTest, RectangleCornersTakeTheOffsetAsTheRulesSay) {
    GR_Draw_Rectangle(20, 20, 10, 10, false);  // corners are ordered first
    const Vertex24* v = Batch<Vertex24>();
    EXPECT_FLOAT_EQ(v[0].x, 10);
    // A filled rectangle includes its far edge: 20 + 1 = 21, while the near corner stays at 10.
    EXPECT_FLOAT_EQ(v[2].x, 21);
    EXPECT_FLOAT_EQ(v[2].y, 21);
    GraphicsFlush();
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    // The outline moves its near corner by 1 as well, from 10 to 11.
    EXPECT_FLOAT_EQ(Batch<Vertex24>()[0].x, 11);
    EXPECT_FLOAT_EQ(Batch<Vertex24>()[2].y, 21);
    GraphicsFlush();
    GR_Draw_RectangleColour(10, 10, 20, 20, 0, 0, 0, 0, false);
    // The coloured fill adds 1.01 to the far edge, not 1.
    EXPECT_FLOAT_EQ(Batch<Vertex24>()[1].x, 21.01f);
    GraphicsFlush();
    GR_Draw_RoundRect(0, 0, 10, 10, 100, 0, false);  // radii cut to the box; n + 6 vertices
    // With precision 24 this is 24 + 6.
    EXPECT_EQ(VertexBatch.storeCount, 30u);
}

TEST_F(DrawPrimitivesTest, HealthBarColourFollowsTheAmount) {
    struct Case { float amount; size_t draws; };
    // Amount 0: only the back and its border; otherwise the bar and its border as well.
    for (Case c : {Case{0, 2}, Case{150, 4}}) {
        SCOPED_TRACE(c.amount);
        Calls().clear();
        GR_Draw_Healthbar(0, 0, 100, 10, c.amount, 0x333333, 0xFF0000, 0x00FF00, 0x0000FF, 0, true, true);
        GraphicsFlush();
        EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP").size(), c.draws);
    }
    struct Bar { float amount; uint32_t argb; };
    for (Bar c : {Bar{50, 0xFF00FF00u}, Bar{150, 0xFFFF0000u}}) {
        SCOPED_TRACE(c.amount);
        GR_Draw_Healthbar(0, 0, 100, 10, c.amount, 0x333333, 0xFF0000, 0x00FF00, 0x0000FF, 0, false, false);
        // The amount is held to 100 at most, so 150 takes the maximum colour, engine red, and 50
        // takes the middle one. With back and border off, vertex 0 is the bar's.
        EXPECT_EQ(Batch<Vertex24>()[0].colour, c.argb);
        GraphicsFlush();
    }
}

TEST_F(DrawPrimitivesTest, ScriptPrimitivesCountAndRefuseBadTextures) {
    GR_Prim_Begin(2, -1);
    for (int i = 0; i < 5; ++i) GR_Prim_Vertex(float(i), 0);
    Calls().clear();
    GR_Prim_End();
    GraphicsFlush();
    ASSERT_EQ(CallsStartingWith("DrawPrimitiveUP").size(), 1u);
    // Type 2 pairs its vertices, so five make two whole lines and the odd one is dropped. The last
    // number is the vertex size in bytes.
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP")[0], "DrawPrimitiveUP 2 2 24");
    GR_Prim_Begin(7, -1);
    GR_Prim_Vertex(0, 0);
    Calls().clear();
    GR_Prim_End();
    GraphicsFlush();
    // Type 7 draws nothing, even though a vertex was given.
    EXPECT_TRUE(CallsStartingWith("DrawPrimitive").empty());

    GR_Prim_Begin(1, -1);
    for (int i = 0; i < 1100; ++i) GR_Prim_Vertex(0, 0);
    // Vertices past the limit are ignored, so the count stops at 1001.
    EXPECT_EQ(GR_Prim_Count(), 1001);

    LaunchedGameMode = true;
    GR_Prim_Begin(4, 100);  // no slot 100, and no entry handle either: never followed
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(ErrorState.lastError, nullptr);
    EXPECT_NE(std::string(ErrorState.lastError->text).find("Illegal texture supplied."), std::string::npos);
    Error_ResetState();
    LaunchedGameMode = false;
}

TEST_F(DrawPrimitivesTest, EntryHandlesMapUvsIntoTheEntry) {
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int32_t slot = GR_Texture_CreateFromPixels(64, 64, pixels.data(), pixels.size() * 4);
    TexturePageEntry entry = {16, 32, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(slot)};
    const int64_t handle = GR_Prim_EntryHandle(&entry);
    // Handles start at a base value, which keeps them apart from plain slot numbers.
    EXPECT_GE(handle, kPrimEntryHandleBase);
    // Asking again for the same entry gives the same handle.
    EXPECT_EQ(GR_Prim_EntryHandle(&entry), handle);
    GR_Prim_Begin(4, handle);
    for (int i = 0; i < 3; ++i) GR_Prim_VertexTexture(0, 0, 1, 1);
    GR_Prim_End();
    // The entry starts at 16, 32 and is 8 wide and high, so its far corner is (16 + 8) / 64 across
    // and (32 + 8) / 64 down the page.
    EXPECT_FLOAT_EQ(Batch<Vertex24>()[0].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(Batch<Vertex24>()[0].v, 40.0f / 64);
}

}  // namespace
