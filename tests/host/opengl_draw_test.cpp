// tests/host/opengl_draw_test.cpp: rasterisation of the OpenGL device: winding and culling, depth,
// blending, alpha test, fog, lighting, vertex buffers and declarations.
#include <vector>

#include "tests/host/gl_fixture.h"

namespace {
using OpenGlDraw = GlDeviceTest;

// A triangle over the top-left half of the target, clockwise as seen on screen.
constexpr ColourVertex kClockwise[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
// Swapping the last two corners reverses the winding but covers the same pixels, so one probe
// position serves both triangles.
constexpr ColourVertex kCounterClockwise[3] = {kClockwise[0], kClockwise[2], kClockwise[1]};

TEST_F(OpenGlDraw, CullModesFollowScreenWinding) {
    struct Case {
        uint32_t cullMode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    // Mode 1 culls nothing, 2 drops clockwise triangles and 3 drops counter-clockwise ones, judged
    // as seen on screen whichever target is bound.
    constexpr Case kCases[] = {{1, true, true}, {2, false, true}, {3, true, false}};
    // The back buffer and render targets store rows in opposite orders, so both are checked.
    GpuTexture texture = device->CreateTexture(kSize, kSize, 1, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture) << device->LastError();
    for (GpuSurface target : {device->GetBackBuffer(), device->GetTextureSurface(texture, 0)}) {
        ASSERT_TRUE(device->SetRenderTarget(0, target));
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "target " << target.id << ", cull mode " << c.cullMode);
            device->SetRenderState(GpuRenderState::CullMode, c.cullMode);
            for (int i = 0; i < 2; ++i) {
                // Cleared before each draw, so a culled triangle leaves black at the probe instead
                // of the white of the draw before.
                ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
                ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleList, 1,
                                                    i == 0 ? kClockwise : kCounterClockwise, sizeof(ColourVertex)));
                bool drawn = ProbeSurface(target, 4, 4) == 0xFFFFFFFFu;
                EXPECT_EQ(drawn, i == 0 ? c.clockwiseDrawn : c.counterClockwiseDrawn)
                    << (i == 0 ? "clockwise" : "counter-clockwise");
            }
        }
        // The triangle covers the top-left half: the bottom-right corner stays clear.
        EXPECT_EQ(ProbeSurface(target, 60, 60), 0xFF000000u);
    }
    // The back buffer is bound again before the texture is released, so the target in use is not
    // the one going away.
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetBackBuffer()));
    device->ReleaseTexture(texture);
}
}  // namespace

namespace {
// The back buffer and render targets store rows in opposite orders; geometry on the ties of the fill
// and line rules (pixel edges and centres) must still give the same pixels in both.
TEST_F(OpenGlDraw, TiesRasteriseAlikeOnTheBackBufferAndRenderTargets) {
    GpuTexture texture = device->CreateTexture(kSize, kSize, 1, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture) << device->LastError();
    // These turn pixel edges into clip coordinates: row 0 gives 1, row 32 gives 0 and row 64 gives
    // -1. A half such as 10.5 lies on a pixel centre.
    auto clipY = [](float row) { return 1.0f - row / (kSize / 2); };
    auto clipX = [](float column) { return column / (kSize / 2) - 1.0f; };
    // Row 32 and column 40 are borders between pixels, so each line lies exactly between two rows
    // or two columns and a tie rule has to choose one.
    const ColourVertex lines[4] = {{-1, clipY(32), 0.5f, 0xFFFF0000}, {1, clipY(32), 0.5f, 0xFFFF0000},
                                   {clipX(40), 1, 0.5f, 0xFFFF0000}, {clipX(40), -1, 0.5f, 0xFFFF0000}};
    std::vector<uint32_t> images[2];
    for (int i = 0; i < 2; ++i) {
        GpuSurface target = i == 0 ? device->GetBackBuffer() : device->GetTextureSurface(texture, 0);
        ASSERT_TRUE(device->SetRenderTarget(0, target));
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
        Quad(clipX(8.5f), clipY(20.5f), clipX(24.5f), clipY(10.5f), 0.5f, 0xFF00FF00);  // edges through centres
        Quad(clipX(40), clipY(60), clipX(56), clipY(44), 0.5f, 0xFF0000FF);             // edges on pixel edges
        ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::LineList, 2, lines, sizeof(ColourVertex)));
        images[i].resize(kSize * kSize);
        // Both images are read as whole targets into the same row order, so equal indices mean
        // equal screen positions.
        ASSERT_TRUE(device->ReadSurface(target, 0, 0, kSize, kSize, images[i].data(), kSize * 4));
    }
    for (int p = 0; p < kSize * kSize; ++p)
        ASSERT_EQ(images[0][size_t(p)], images[1][size_t(p)]) << "at (" << p % kSize << ", " << p / kSize << ")";
    // Either neighbouring row is accepted for the horizontal line, since the comparison above
    // already demands the same choice on both targets. Column 4 lies outside both quads, so only
    // the line can have coloured it.
    EXPECT_TRUE(images[0][31 * kSize + 4] == 0xFFFF0000u || images[0][32 * kSize + 4] == 0xFFFF0000u);
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetBackBuffer()));
    device->ReleaseTexture(texture);
}

TEST_F(OpenGlDraw, DepthTestAndDepthWrites) {
    struct Case {
        uint32_t zEnable, zFunc, zWrite;
        uint32_t expected;  // red drawn at 0.3 first, then green at 0.7
    };
    // In the first row green's 0.7 is tested against the 0.3 that red stored and fails. With depth
    // writes off the buffer still holds 1.0, so green passes.
    constexpr Case kCases[] = {
        {1, 4, 1, 0xFFFF0000},  // less-or-equal keeps the nearer red
        {1, 8, 1, 0xFF00FF00},  // always
        {0, 4, 1, 0xFF00FF00},  // no depth test
        {1, 4, 0, 0xFF00FF00},  // red wrote no depth
        {1, 5, 1, 0xFF000000},  // greater: neither passes against the cleared 1.0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.zEnable << " " << c.zFunc << " " << c.zWrite);
        // Depth is cleared along with colour, as a depth stored by one case would decide the next
        // one.
        ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF000000, 1.0f, 0));
        device->SetRenderState(GpuRenderState::ZEnable, c.zEnable);
        device->SetRenderState(GpuRenderState::ZFunc, c.zFunc);
        device->SetRenderState(GpuRenderState::ZWriteEnable, c.zWrite);
        FullQuad(0.3f, 0xFFFF0000);
        FullQuad(0.7f, 0xFF00FF00);
        EXPECT_EQ(Probe(30, 30), c.expected);
    }
}

TEST_F(OpenGlDraw, BlendFactorFamilies) {
    // Destination 0xFF4080C0, source 0x80FF0000 (alpha 128/255).
    struct Case {
        const char* name;
        uint32_t enable, src, dst, op;
        uint32_t expected;
    };
    // First row, with alpha 128/255 = 0.502: red is 255 * 0.502 + 64 * 0.498 = 160 (A0), green 128
    // * 0.498 = 64 (40), blue 192 * 0.498 = 96 (60). Alpha goes through the same factors, 64 + 127
    // = 191 (BF). Source factor 12 sets both factors, so the 2 beside it has no effect and the
    // result is the same.
    constexpr Case kCases[] = {
        {"source alpha", 1, 5, 6, 1, 0xBFA04060},
        {"additive", 1, 2, 2, 1, 0xFFFF80C0},
        {"multiply by destination", 1, 9, 1, 1, 0x80400000},
        {"inverse source colour", 1, 1, 4, 1, 0x7F0080C0},
        {"both source alpha", 1, 12, 2, 1, 0xBFA04060},
        {"blend factor", 1, 14, 15, 1, 0xBFA04060},
        {"reverse subtract", 1, 2, 2, 3, 0x7F0080C0},
        {"blending off", 0, 2, 2, 1, 0x80FF0000},
    };
    // Each channel of the constant equals the source alpha, so factors 14 and 15 must give the
    // same pixel as the source alpha row.
    device->SetRenderState(GpuRenderState::BlendFactor, 0x80808080);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF4080C0, 1.0f, 0));
        device->SetRenderState(GpuRenderState::AlphaBlendEnable, c.enable);
        device->SetRenderState(GpuRenderState::SrcBlend, c.src);
        device->SetRenderState(GpuRenderState::DestBlend, c.dst);
        // Operation 3 takes the source from the destination: alpha 255 - 128 = 127 (7F), while red
        // 64 - 255 is held at 0.
        device->SetRenderState(GpuRenderState::BlendOp, c.op);
        FullQuad(0.5f, 0x80FF0000);
        // The products are rarely whole numbers, so the comparison allows for rounding.
        EXPECT_TRUE(PixelNear(Probe(10, 10), c.expected));
    }
}

TEST_F(OpenGlDraw, SeparateAlphaStatesAreKeptButColourAndAlphaShareTheFactors) {
    device->SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
    device->SetRenderState(GpuRenderState::SrcBlend, 5);
    device->SetRenderState(GpuRenderState::DestBlend, 6);
    device->SetRenderState(GpuRenderState::SeparateAlphaBlendEnable, 1);
    // The separate alpha factors are both 1, which is zero in Direct3D. If they were applied, the
    // pixel's alpha would come out as 0 instead of BF.
    device->SetRenderState(GpuRenderState::SrcBlendAlpha, 1);
    device->SetRenderState(GpuRenderState::DestBlendAlpha, 1);
    // The value can still be read back although drawing does not use it.
    EXPECT_EQ(device->GetRenderState(GpuRenderState::SrcBlendAlpha), 1u);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF4080C0, 1.0f, 0));
    FullQuad(0.5f, 0x80FF0000);
    EXPECT_TRUE(PixelNear(Probe(10, 10), 0xBFA04060));
}

TEST_F(OpenGlDraw, AlphaTestComparesTheByteAlpha) {
    struct Case {
        uint32_t enable, func, ref;
        bool drawn;
    };
    // The quad's alpha is 0x40. Function 5 is greater, 2 less, 3 equal and 1 never. References
    // 0x40 and 0x41 differ by one step, so the comparison has to be exact to the byte. In the last
    // row the test is off, and even never lets the quad through.
    constexpr Case kCases[] = {
        {1, 5, 0x80, false}, {1, 5, 0x20, true}, {1, 2, 0x80, true}, {1, 3, 0x40, true},
        {1, 3, 0x41, false}, {1, 1, 0x00, false}, {0, 1, 0x00, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.enable << " " << c.func << " " << c.ref);
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
        device->SetRenderState(GpuRenderState::AlphaTestEnable, c.enable);
        device->SetRenderState(GpuRenderState::AlphaFunc, c.func);
        device->SetRenderState(GpuRenderState::AlphaRef, c.ref);
        FullQuad(0.5f, 0x40FFFFFF);
        // Blending is off, so a drawn pixel holds the source unchanged, with its alpha of 0x40.
        EXPECT_EQ(Probe(10, 10) == 0x40FFFFFFu, c.drawn);
    }
}

TEST_F(OpenGlDraw, LinearFogByDepthOrEyeDistance) {
    struct Case {
        const char* name;
        uint32_t enable, tableMode, vertexMode, rangeFog;
        uint32_t expected;
    };
    // A red quad at depth 0.5, fog from 0 to 1 in blue: half fogged, except with fog off.
    constexpr Case kCases[] = {
        {"table", 1, 3, 0, 0, 0xFF800080},
        {"vertex", 1, 0, 3, 0, 0xFF800080},
        {"vertex range", 1, 0, 3, 1, 0xFF0000FF},  // corners are 1.5 from the eye: all fog
        {"table wins", 1, 3, 1, 0, 0xFF800080},
        {"off", 0, 3, 0, 0, 0xFFFF0000},
    };
    float start = 0.0f, end = 1.0f;
    uint32_t startBits, endBits;
    // Render states are 32-bit integers, so floats travel as their bits. A numeric cast would turn
    // 1.0f into 1, which as bits is a tiny fraction.
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    device->SetRenderState(GpuRenderState::FogStart, startBits);
    device->SetRenderState(GpuRenderState::FogEnd, endBits);
    device->SetRenderState(GpuRenderState::FogColor, 0xFF0000FF);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The four fog states are set for every case, so none depends on the case before. With
        // both modes set, the table mode decides.
        device->SetRenderState(GpuRenderState::FogEnable, c.enable);
        device->SetRenderState(GpuRenderState::FogTableMode, c.tableMode);
        device->SetRenderState(GpuRenderState::FogVertexMode, c.vertexMode);
        device->SetRenderState(GpuRenderState::RangeFogEnable, c.rangeFog);
        // Nothing is cleared between cases: the quad covers the same pixels at the same depth,
        // which the starting less-or-equal test lets through.
        FullQuad(0.5f, 0xFFFF0000);
        EXPECT_TRUE(PixelNear(Probe(32, 32), c.expected, 3));
    }
}

// Programs are kept per state combination: one coming back into use takes what changed while
// another was drawing (here the transform and the fog colour, then the alpha reference).
TEST_F(OpenGlDraw, ProgramsComingBackTakeStatesChangedMeanwhile) {
    float start = 0.0f, end = 1.0f;
    uint32_t startBits, endBits;
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    device->SetRenderState(GpuRenderState::FogStart, startBits);
    device->SetRenderState(GpuRenderState::FogEnd, endBits);
    device->SetRenderState(GpuRenderState::FogTableMode, 3);
    device->SetRenderState(GpuRenderState::FogColor, 0xFF0000FF);
    device->SetRenderState(GpuRenderState::FogEnable, 1);
    // The first draw uses the fogged state combination with the identity transform and blue fog.
    // The steps below change both values while fog is off, then switch it back on.
    FullQuad(0.5f, 0xFFFF0000);
    EXPECT_TRUE(PixelNear(Probe(16, 32), 0xFF800080, 3));

    device->SetRenderState(GpuRenderState::FogEnable, 0);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};  // x + 1: the right half only
    // The move comes in while fog is off, so the draw that follows runs with the new transform
    // under another state combination.
    device->SetTransform(GpuTransform::World, world);
    device->SetRenderState(GpuRenderState::FogColor, 0xFF00FF00);
    // Only colour is cleared. Depth stays at 0.5 where it was drawn, and further quads at 0.5
    // still pass less-or-equal.
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    FullQuad(0.5f, 0xFFFF0000);
    EXPECT_EQ(Probe(48, 32), 0xFFFF0000u);

    device->SetRenderState(GpuRenderState::FogEnable, 1);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    FullQuad(0.5f, 0xFFFF0000);
    // With the old transform the quad would still cover the left half, and this pixel would be
    // coloured.
    EXPECT_EQ(Probe(16, 32), 0xFF000000u);
    // Half red and half of the new green fog gives 808000; the old blue fog would give 800080.
    EXPECT_TRUE(PixelNear(Probe(48, 32), 0xFF808000, 3));

    device->SetRenderState(GpuRenderState::FogEnable, 0);
    device->SetRenderState(GpuRenderState::AlphaTestEnable, 1);
    device->SetRenderState(GpuRenderState::AlphaFunc, 5);  // greater
    device->SetRenderState(GpuRenderState::AlphaRef, 0x20);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    FullQuad(0.5f, 0x40FFFFFF);
    // Alpha 0x40 is greater than the reference 0x20, so this draw passes and is written as it is.
    EXPECT_EQ(Probe(48, 32), 0x40FFFFFFu);
    device->SetRenderState(GpuRenderState::AlphaTestEnable, 0);
    // The reference rises while the test is off, and the green quad is drawn in between so that
    // another state combination is in use when it changes.
    device->SetRenderState(GpuRenderState::AlphaRef, 0x80);
    FullQuad(0.5f, 0xFF00FF00);
    device->SetRenderState(GpuRenderState::AlphaTestEnable, 1);
    FullQuad(0.5f, 0x40FFFFFF);
    // 0x40 is not greater than 0x80, so green stays. With the old reference of 0x20 the white quad
    // would have covered it.
    EXPECT_EQ(Probe(48, 32), 0xFF00FF00u);
}

// Geometry reaching past the viewport is drawn only inside it, and a quad drawn to the viewport's
// corners lands on its pixels, with the guard band (even sizes) and without it (odd sizes).
TEST_F(OpenGlDraw, ViewportBoundsDrawsWithAndWithoutTheGuardBand) {
    const GpuViewport kViewports[] = {{16, 8, 32, 16, 0.0f, 1.0f}, {15, 9, 33, 15, 0.0f, 1.0f}};
    for (const GpuViewport& v : kViewports) {
        SCOPED_TRACE(testing::Message() << v.width << " x " << v.height);
        // In Direct3D a clear is bounded by the viewport, so the full one is restored before
        // clearing; otherwise pixels left by the previous viewport would remain.
        device->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
        device->SetViewport(v);
        // Three times the clip range in both directions, so every side of the viewport has to cut
        // the quad.
        Quad(-3, -3, 3, 3, 0.5f, 0xFFFF0000);
        EXPECT_EQ(Probe(v.x, v.y), 0xFFFF0000u);
        EXPECT_EQ(Probe(v.x + v.width - 1, v.y + v.height - 1), 0xFFFF0000u);
        // The four probes from here lie one pixel outside the left, top, right and bottom sides.
        // For the first viewport this one is (15, 8), next to the drawn (16, 8).
        EXPECT_EQ(Probe(v.x - 1, v.y), 0xFF000000u);
        EXPECT_EQ(Probe(v.x, v.y - 1), 0xFF000000u);
        EXPECT_EQ(Probe(v.x + v.width, v.y + v.height - 1), 0xFF000000u);
        EXPECT_EQ(Probe(v.x, v.y + v.height), 0xFF000000u);
        // The right half of the viewport, in clip coordinates 0..1.
        Quad(0, -1, 1, 1, 0.5f, 0xFF00FF00);
        // The probes keep a pixel's distance from the middle because an odd width puts it inside a
        // pixel: 15 + 33 / 2 is 31.5, and the columns read are 32 and 30.
        EXPECT_EQ(Probe(v.x + v.width / 2 + 1, v.y + 1), 0xFF00FF00u);
        EXPECT_EQ(Probe(v.x + v.width / 2 - 1, v.y + 1), 0xFFFF0000u);
    }
}

TEST_F(OpenGlDraw, OneDirectionalLight) {
    GpuLight light;
    light.type = 3;
    light.diffuse = {1.0f, 0.5f, 0.0f, 0.0f};
    // The direction has length 2. Used as it is, it would double the light and bring green to
    // full, while the expected 0x80 needs it normalised.
    light.direction[0] = 0, light.direction[1] = 0, light.direction[2] = 2;  // into the screen, not normalised
    ASSERT_TRUE(device->SetLight(0, light));
    GpuMaterial material;
    material.ambient = {1, 1, 1, 1};
    device->SetMaterial(material);
    device->SetRenderState(GpuRenderState::Lighting, 1);
    device->SetRenderState(GpuRenderState::NormalizeNormals, 1);
    // The format is set once for all cases. The loop draws its own vertices and does not use Quad,
    // which would switch the format back to position and colour.
    ASSERT_TRUE(device->SetFVF(kGpuFvfPositionNormalColourUv));
    struct Case {
        const char* name;
        bool enabled;
        float nz;
        uint32_t ambient, expected;
    };
    // A normal of -1 points against the light's direction and gets the full diffuse: red FF, green
    // 80. Ambient adds 40 to each colour channel, so red stays capped at FF, green becomes C0 and
    // blue 40. A normal of +1 leaves only the ambient part.
    constexpr Case kCases[] = {
        {"facing the light", true, -1.0f, 0, 0xFFFF8000},
        {"light off", false, -1.0f, 0, 0xFF000000},
        {"facing away, ambient", true, 1.0f, 0x00404040, 0xFF404040},
        {"facing, plus ambient", true, -1.0f, 0x00404040, 0xFFFFC040},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(device->LightEnable(0, c.enabled));
        device->SetRenderState(GpuRenderState::Ambient, c.ambient);
        LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, c.nz, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0, 0, c.nz, 0xFFFFFFFF, 0, 0},
                          {-1, -1, 0.5f, 0, 0, c.nz, 0xFFFFFFFF, 0, 0}, {1, -1, 0.5f, 0, 0, c.nz, 0xFFFFFFFF, 0, 0}};
        ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, v, sizeof(LitVertex)));
        EXPECT_TRUE(PixelNear(Probe(32, 32), c.expected));
    }
    // Light indices outside the range are refused, both past the upper end and below zero.
    EXPECT_FALSE(device->SetLight(8, light));
    EXPECT_FALSE(device->LightEnable(-1, true));
}

TEST_F(OpenGlDraw, TransformsUseRowVectorsAndDirect3DDepth) {
    // World moves x by +1; the projection maps view z 0..2 to depth 0..1 (so z 1 lands at 0.5).
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    device->SetTransform(GpuTransform::World, world);
    device->SetTransform(GpuTransform::Projection, projection);
    float back[16];
    device->GetTransform(GpuTransform::World, back);
    // Reading back gives the same 64 bytes, in the caller's layout, whatever form the shaders
    // need.
    EXPECT_EQ(0, std::memcmp(back, world, 64));
    // A cleared depth of 0.6 lies between the two quads' depths, so their order in front of it
    // shows whether z was mapped as expected.
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF000000, 0.6f, 0));
    device->SetRenderState(GpuRenderState::ZEnable, 1);
    device->SetRenderState(GpuRenderState::ZFunc, 2);  // less: z 1.0 (depth 0.5) passes 0.6
    // Drawn over x -1 to 0 and moved by +1, the quad lands on 0 to 1, the right half of the
    // target.
    Quad(-1, -1, 0, 1, 1.0f, 0xFFFF0000);
    EXPECT_EQ(Probe(48, 32), 0xFFFF0000u);
    EXPECT_EQ(Probe(16, 32), 0xFF000000u);
    Quad(-1, -1, 0, 1, 1.4f, 0xFF00FF00);  // depth 0.7 fails against 0.6
    EXPECT_EQ(Probe(48, 32), 0xFFFF0000u);
}

TEST_F(OpenGlDraw, VertexBuffersAndDeclarations) {
    // The 16 extra bytes sit in front of the four vertices, so both the lock offset and the stream
    // offset are put to use.
    GpuVertexBuffer buffer = device->CreateVertexBuffer(4 * sizeof(ColourVertex) + 16, false);
    ASSERT_TRUE(buffer);
    // Size 0 does not ask for an empty range here: all four vertices are written through the
    // returned pointer.
    auto* v = static_cast<ColourVertex*>(device->LockVertexBuffer(buffer, 16, 0, false));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(device->LockVertexBuffer(buffer, 0, 0, false), nullptr);  // already locked
    ColourVertex quad[4] = {{-1, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}, {-1, -1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF00FF00}};
    std::memcpy(v, quad, sizeof quad);
    // Setting the source is allowed while the buffer is locked; it is the draw below that is
    // refused until the unlock.
    ASSERT_TRUE(device->SetStreamSource(buffer, 16, sizeof(ColourVertex)));
    EXPECT_FALSE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2));  // still locked
    ASSERT_TRUE(device->UnlockVertexBuffer(buffer, sizeof quad));
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2)) << device->LastError();
    EXPECT_EQ(Probe(32, 32), 0xFF00FF00u);
    // Two strip triangles from vertex 1 need vertices 1 to 4, but only 0 to 3 exist after the
    // stream offset.
    EXPECT_FALSE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 1, 2));  // reads past the end

    // A large lock reaches the GL store whole, in pieces; bytes past the written count keep their
    // old contents.
    constexpr uint32_t kFar = 20000;
    GpuVertexBuffer large = device->CreateVertexBuffer(kFar + 2 * sizeof quad, true);
    ASSERT_TRUE(large);
    auto* bytes = static_cast<uint8_t*>(device->LockVertexBuffer(large, 0, 0, true));
    ASSERT_NE(bytes, nullptr);
    // The green quad goes in at byte 20000 and a red one right behind it, far into the lock, so an
    // upload that stops early leaves them out.
    std::memcpy(bytes + kFar, quad, sizeof quad);
    ColourVertex red[4];
    std::memcpy(red, quad, sizeof quad);
    for (ColourVertex& c : red) c.colour = 0xFFFF0000;
    std::memcpy(bytes + kFar + sizeof quad, red, sizeof red);
    // The count runs from the start of the lock, so it has to cover the unused 20000 bytes as well
    // as both quads.
    ASSERT_TRUE(device->UnlockVertexBuffer(large, kFar + 2 * sizeof quad));
    bytes = static_cast<uint8_t*>(device->LockVertexBuffer(large, kFar, 0, false));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0, 2 * sizeof quad);  // written, but not counted as written
    ASSERT_TRUE(device->UnlockVertexBuffer(large, 0));
    // This reads the second, red quad. Green from the earlier draw is still on screen, so a failed
    // draw, the wrong quad or the uncounted zeros would not give red.
    ASSERT_TRUE(device->SetStreamSource(large, kFar + sizeof quad, sizeof(ColourVertex)));
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2)) << device->LastError();
    EXPECT_EQ(Probe(32, 32), 0xFFFF0000u);
    device->ReleaseVertexBuffer(large);

    // The same vertices through a declaration; one without colour draws white.
    const GpuVertexElement withColour[2] = {{0, 2, 0, 0}, {12, 4, 10, 0}};
    const GpuVertexElement positionOnly[1] = {{0, 2, 0, 0}};
    GpuDeclaration declaration = device->CreateVertexDeclaration(withColour, 2);
    GpuDeclaration bare = device->CreateVertexDeclaration(positionOnly, 1);
    ASSERT_TRUE(declaration && bare);
    // Blue has not been on screen yet, so the probe cannot pass on what an earlier draw left
    // behind.
    quad[0].colour = quad[1].colour = quad[2].colour = quad[3].colour = 0xFF0000FF;
    device->SetVertexDeclaration(declaration);
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, quad, sizeof(ColourVertex)));
    EXPECT_EQ(Probe(32, 32), 0xFF0000FFu);
    device->SetVertexDeclaration(bare);
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, quad, sizeof(ColourVertex)));
    EXPECT_EQ(Probe(32, 32), 0xFFFFFFFFu);
    // The released declaration is the current one. Drawing must then fail instead of going on with
    // its old layout.
    device->ReleaseVertexDeclaration(bare);
    EXPECT_FALSE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, quad, sizeof(ColourVertex)));
    device->ReleaseVertexBuffer(buffer);
    EXPECT_FALSE(device->SetStreamSource(buffer, 0, 16));
}

// Vertices written by many locks before any draw all reach it, more locks than wait apart too; a
// discarding lock leaves behind what earlier locks wrote; a draw sees what the lock before it counted.
TEST_F(OpenGlDraw, LockedVerticesReachTheDrawsThatReadThem) {
    constexpr int kQuads = 12;
    GpuVertexBuffer buffer = device->CreateVertexBuffer(kQuads * 4 * sizeof(ColourVertex), true);
    ASSERT_TRUE(buffer);
    // Green rises and blue falls by 20 per quad, from 10 and 250 to 230 and 30, so the twelve
    // colours all differ and stay within a byte.
    auto colourOf = [](int q) { return 0xFF000000u | uint32_t(q * 20 + 10) << 8 | uint32_t(250 - q * 20); };
    // Locks just the four vertices of quad q, fills them and counts all of them as written. A
    // failed assertion in here leaves only this lambda, not the test.
    auto write = [&](int q, uint32_t colour, bool discard) {
        auto* v = static_cast<ColourVertex*>(
            device->LockVertexBuffer(buffer, uint32_t(q * 4 * sizeof(ColourVertex)), 4 * sizeof(ColourVertex), discard));
        ASSERT_NE(v, nullptr);
        const ColourVertex quad[4] = {{-1, 1, 0.5f, colour}, {1, 1, 0.5f, colour}, {-1, -1, 0.5f, colour}, {1, -1, 0.5f, colour}};
        std::memcpy(v, quad, sizeof quad);
        ASSERT_TRUE(device->UnlockVertexBuffer(buffer, sizeof quad));
    };
    // Only the first lock discards. The later ones must keep what is already in the buffer, even
    // though nothing has been drawn from it yet.
    for (int q = 0; q < kQuads; ++q) write(q, colourOf(q), q == 0);
    ASSERT_TRUE(device->SetStreamSource(buffer, 0, sizeof(ColourVertex)));
    // The last, first and a middle quad are drawn over each other, so the probe shows the newest
    // one and a stale or missing range gives another colour.
    for (int q : {kQuads - 1, 0, 5}) {
        SCOPED_TRACE(q);
        ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, uint32_t(q * 4), 2)) << device->LastError();
        EXPECT_EQ(Probe(32, 32), colourOf(q));
    }
    write(3, 0xFF123456, false);  // over vertices already drawn from
    // Quad 3 starts at vertex 12. The draw needs the new colour, although earlier draws have
    // already read from this buffer.
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 12, 2));
    EXPECT_EQ(Probe(32, 32), 0xFF123456u);
    // After the discard only quads 0 and 1 are written again and drawn; the others no longer have
    // contents to rely on. The second write must not lose the first.
    write(0, 0xFF654321, true);
    write(1, 0xFFABCDEF, false);
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2));
    EXPECT_EQ(Probe(32, 32), 0xFF654321u);
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::TriangleStrip, 4, 2));
    EXPECT_EQ(Probe(32, 32), 0xFFABCDEFu);
    device->ReleaseVertexBuffer(buffer);
}

TEST_F(OpenGlDraw, PointsLinesAndFans) {
    // The corners run around the target, so the fan makes triangles 0-1-2 and 0-2-3. The probe at
    // (5, 60) lies in the second one, which a single triangle would miss.
    ColourVertex fan[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleFan, 2, fan, sizeof(ColourVertex)));
    EXPECT_EQ(Probe(5, 60), 0xFFFFFFFFu);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    // A point at the centre of pixel (10, 20): x = (10.5 / 32) - 1, y = 1 - (20.5 / 32).
    ColourVertex point = {10.5f / 32 - 1, 1 - 20.5f / 32, 0.5f, 0xFFFF0000};
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::PointList, 1, &point, sizeof(ColourVertex)));
    EXPECT_EQ(Probe(10, 20), 0xFFFF0000u);
    // The point covers one pixel, so its neighbour stays black.
    EXPECT_EQ(Probe(11, 20), 0xFF000000u);
    EXPECT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::LineStrip, 0, fan, sizeof(ColourVertex)));  // nothing to draw
    // An unknown primitive type is refused, unlike the draw of zero primitives above, which
    // succeeds.
    EXPECT_FALSE(device->DrawPrimitiveUP(GpuPrimitive(9), 1, fan, sizeof(ColourVertex)));
}
}  // namespace

namespace {
// Quads of four vertices give the pixels of the same quads as six-vertex triangle lists, however
// many there are: past 16384 quads the list is drawn in pieces.
TEST_F(OpenGlDraw, QuadListsDrawAsTriangleListsDo) {
    // The shown quads begin three places after the first piece of 16384, so all of them come from
    // the second. A piece that started at the wrong vertex would change the picture.
    constexpr uint32_t kHidden = 16384 + 3, kShown = 40;
    std::vector<ColourVertex> quads, triangles;
    for (uint32_t i = 0; i < kHidden + kShown; ++i) {
        // Hidden quads are empty; shown ones are small, overlapping and half transparent.
        const float x = i < kHidden ? 0.0f : -1.0f + 0.043f * float(i - kHidden);
        const float y = i < kHidden ? 0.0f : 0.9f - 0.037f * float(i - kHidden);
        const float w = i < kHidden ? 0.0f : 0.31f;
        // The multiplication wraps around on purpose and the shift leaves 24 bits, which gives
        // neighbouring quads unrelated colours under a fixed alpha of 0x80.
        const uint32_t colour = 0x80000000u | (i * 0x9E3779B9u >> 8);
        // The top edge slopes and corner 2 has its green and blue inverted, so colours vary across
        // the quad and the choice of diagonal can be seen.
        const ColourVertex c[4] = {{x, y, 0.5f, colour}, {x + w, y - 0.02f, 0.5f, colour},
                                   {x + w, y - w, 0.5f, colour ^ 0xFFFFu}, {x, y - w, 0.5f, colour}};
        quads.insert(quads.end(), c, c + 4);
        // The split runs along the diagonal from corner 0 to corner 2; the quad draw has to use
        // the same one to give equal pixels.
        for (int k : {0, 1, 2, 2, 3, 0}) triangles.push_back(c[k]);
    }
    // Half transparent overlaps make the result depend on the drawing order as well as on the
    // coverage.
    device->SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
    device->SetRenderState(GpuRenderState::SrcBlend, 5);
    device->SetRenderState(GpuRenderState::DestBlend, 6);
    const uint32_t count = kHidden + kShown;
    // Reads the picture and then clears the colour, so the next draw starts from the same black.
    // Depth can stay, as all quads lie at 0.5 and pass less-or-equal.
    auto image = [&] {
        std::vector<uint32_t> pixels(kSize * kSize);
        EXPECT_TRUE(device->ReadSurface(device->GetBackBuffer(), 0, 0, kSize, kSize, pixels.data(), kSize * 4));
        EXPECT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
        return pixels;
    };
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleList, count * 2, triangles.data(), sizeof(ColourVertex)));
    const std::vector<uint32_t> expected = image();
    // Guards against an empty comparison: if nothing were drawn, two black images would match.
    EXPECT_NE(expected[size_t(10 * kSize + 10)], 0xFF000000u);
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::QuadList, count, quads.data(), sizeof(ColourVertex)));
    EXPECT_EQ(image(), expected);

    // From a vertex buffer, at a start vertex and a stream offset.
    const uint32_t bytes = uint32_t((quads.size() + 8) * sizeof(ColourVertex));
    GpuVertexBuffer buffer = device->CreateVertexBuffer(bytes + 16, true);
    ASSERT_TRUE(buffer);
    auto* v = static_cast<uint8_t*>(device->LockVertexBuffer(buffer, 0, 0, true));
    ASSERT_NE(v, nullptr);
    // The quads start after the 16-byte stream offset and 8 unused vertices of 16 bytes, at byte
    // 144. The draw skips the same bytes through the stream offset and start vertex 8.
    std::memcpy(v + 16 + 8 * sizeof(ColourVertex), quads.data(), quads.size() * sizeof(ColourVertex));
    ASSERT_TRUE(device->UnlockVertexBuffer(buffer, bytes + 16));
    ASSERT_TRUE(device->SetStreamSource(buffer, 16, sizeof(ColourVertex)));
    ASSERT_TRUE(device->DrawPrimitive(GpuPrimitive::QuadList, 8, count)) << device->LastError();
    EXPECT_EQ(image(), expected);
    // Starting four vertices later asks for one quad more than the buffer holds.
    EXPECT_FALSE(device->DrawPrimitive(GpuPrimitive::QuadList, 12, count));  // reads past the end
    device->ReleaseVertexBuffer(buffer);
}
}  // namespace
