// tests/host/opengl_textures_test.cpp: texture formats, the colour stage and sampler states of the
// OpenGL device, and depth formats used as depth-stencil.
#include <vector>

#include "tests/host/gl_fixture.h"

namespace {
// Uploads small textures, draws them over the whole 64 x 64 back buffer and compares probed pixels
// with values worked out by hand. The usual path is to create a texture, fill it with
// UpdateTexture, set stage or sampler states, draw with DrawTextured and read with Probe. Those
// states live on the device and stay until changed, so the order of cases within a test matters,
// while the base fixture gives each test a new device. Cases that share a device therefore set
// again what an earlier case altered.
class OpenGlTextures : public GlDeviceTest {
protected:
    // Draws the texture over the whole target with texture coordinates 0..uvMax.
    void DrawTextured(GpuTexture texture, uint32_t colour = 0xFFFFFFFF, float uvMax = 1.0f) {
        // The texture stays bound to stage 0 after the draw, so a later draw or release in the
        // same test still meets it.
        device->SetTexture(0, texture);
        // Corners run top-left, top-right, bottom-left, bottom-right. Clip y points up but v grows
        // downwards, so texel row 0 lands on the target's top row. With uvMax 2 the texture fills
        // only pixels 0 to 31 each way, and the address mode decides the rest.
        TexturedVertex v[4] = {{-1, 1, 0.5f, colour, 0, 0}, {1, 1, 0.5f, colour, uvMax, 0},
                               {-1, -1, 0.5f, colour, 0, uvMax}, {1, -1, 0.5f, colour, uvMax, uvMax}};
        // SetUp and Quad leave the format without texture coordinates selected, so it has to be
        // set for each textured draw.
        ASSERT_TRUE(device->SetFVF(kGpuFvfPositionColourUv));
        ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, v, sizeof(TexturedVertex))) << device->LastError();
    }
    // Operation 2 with argument 2 passes the texture's own value through for colour and for alpha,
    // so the vertex colour drops out and a probe reads the sampled texel itself.
    void SelectTexture() {
        device->SetTextureStageState(0, GpuTextureStageState::ColorOp, 2);
        device->SetTextureStageState(0, GpuTextureStageState::ColorArg1, 2);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, 2);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaArg1, 2);
    }
};

// Channels a format lacks read as one: X8R8G8B8 gets alpha FF, and R16F holding 0.5 gives red 80
// with green, blue and alpha FF. Four-bit channels widen by repeating the digit, so 0xF0A5 becomes
// FF, 00, AA, 55.
TEST_F(OpenGlTextures, EachFormatReadsAsDirect3DDoes) {
    struct Case {
        const char* name;
        GpuFormat format;
        uint32_t topLeft, others;  // texel values in the format's own layout (low bytes used)
        uint32_t expectTopLeft, expectOthers;
        int tolerance;
    };
    constexpr Case kCases[] = {
        {"A8R8G8B8", GpuFormat::A8R8G8B8, 0x80FF0000, 0xFF123456, 0x80FF0000, 0xFF123456, 0},
        {"X8R8G8B8", GpuFormat::X8R8G8B8, 0x00ABCDEF, 0x00000000, 0xFFABCDEF, 0xFF000000, 0},
        {"A4R4G4B4", GpuFormat::A4R4G4B4, 0xF0A5, 0x8F00, 0xFF00AA55, 0x88FF0000, 0},
        {"R16F", GpuFormat::R16F, 0x3800, 0x3C00, 0xFF80FFFF, 0xFFFFFFFF, 1},  // 0.5, 1.0
        {"R32F", GpuFormat::R32F, 0x3E800000, 0x00000000, 0xFF40FFFF, 0xFF00FFFF, 1},  // 0.25, 0
    };
    SelectTexture();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GpuTexture texture = device->CreateTexture(2, 2, 1, false, c.format);
        ASSERT_TRUE(texture) << device->LastError();
        int bpp = c.format == GpuFormat::A4R4G4B4 || c.format == GpuFormat::R16F ? 2 : 4;
        std::vector<uint8_t> pixels(size_t(4 * bpp));
        // Copies the low bytes of the 32-bit case value, which come first in memory on a
        // little-endian machine. Texel 0 is the top-left one; the other three share the second
        // value.
        for (int i = 0; i < 4; ++i) std::memcpy(&pixels[size_t(i * bpp)], i == 0 ? &c.topLeft : &c.others, size_t(bpp));
        ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 2, 2, pixels.data(), 2 * bpp)) << device->LastError();
        DrawTextured(texture);
        // Each of the 2 x 2 texels covers 32 x 32 pixels, so these probes hit the middle of the
        // top-left, top-right and bottom-left texels. A mirrored upload would put the odd texel
        // elsewhere.
        EXPECT_TRUE(PixelNear(Probe(16, 16), c.expectTopLeft, c.tolerance));
        EXPECT_TRUE(PixelNear(Probe(48, 16), c.expectOthers, c.tolerance));
        EXPECT_TRUE(PixelNear(Probe(16, 48), c.expectOthers, c.tolerance));
        device->ReleaseTexture(texture);
        // Releasing a texture that is still bound must also empty its stage, or the stage would
        // keep a dead handle.
        EXPECT_FALSE(device->GetTexture(0));
    }
}

// The device compresses what it is given: colours close to it, never a render target.
TEST_F(OpenGlTextures, CompressedTexturesHoldAnApproximationOfTheirUpload) {
    if (!device->GetCaps().compressedTextures) GTEST_SKIP() << "no compressed textures on this device";
    // The second-to-last argument asks for a render target, which must be refused for a compressed
    // format.
    EXPECT_FALSE(device->CreateTexture(8, 8, 1, true, GpuFormat::DXT5));
    GpuTexture texture = device->CreateTexture(8, 8, 1, false, GpuFormat::DXT5);
    ASSERT_TRUE(texture) << device->LastError();
    std::vector<uint32_t> pixels(64);
    // The colour changes at column 4, on the edge of the format's 4 x 4 blocks, so each block
    // holds a single colour and the compression error stays small.
    for (int i = 0; i < 64; ++i) pixels[size_t(i)] = i % 8 < 4 ? 0xFFC02010u : 0x80103070u;
    // The upload is plain 32-bit pixels, 8 x 4 = 32 bytes a row, even though the texture is stored
    // compressed.
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 8, 8, pixels.data(), 32)) << device->LastError();
    SelectTexture();
    DrawTextured(texture);
    EXPECT_TRUE(PixelNear(Probe(8, 32), 0xFFC02010u, 8));
    EXPECT_TRUE(PixelNear(Probe(56, 32), 0x80103070u, 8));
    device->ReleaseTexture(texture);
}

TEST_F(OpenGlTextures, UpdatesTakeAPitchAndStayInside) {
    GpuTexture texture = device->CreateTexture(4, 4, 1, false, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture);
    // The third word of each row is padding. At pitch 12 the second row starts at word 3.
    uint32_t block[2 * 3] = {0xFF00FF00, 0xFF00FF00, 0, 0xFF00FF00, 0xFF00FF00, 0};  // 2 x 2 at pitch 12
    uint32_t blue[16];
    for (uint32_t& p : blue) p = 0xFF0000FF;
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 4, 4, blue, 16));
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 2, 2, 2, 2, block, 12));
    // Starting at 3 with a size of 2 would reach 5 in a texture 4 wide, so the whole update is
    // refused.
    EXPECT_FALSE(device->UpdateTexture(texture, 0, 3, 3, 2, 2, block, 12));
    // The texture was made with one level, so level 1 does not exist.
    EXPECT_FALSE(device->UpdateTexture(texture, 1, 0, 0, 1, 1, block, 4));
    SelectTexture();
    DrawTextured(texture);
    // Pixel 8 falls in texel 0 and pixel 56 in texel 3, so the first probe checks that the partial
    // update left the rest of the texture alone.
    EXPECT_EQ(Probe(8, 8), 0xFF0000FFu);
    EXPECT_EQ(Probe(56, 56), 0xFF00FF00u);
    EXPECT_FALSE(device->CreateTexture(0, 4, 1, false, GpuFormat::A8R8G8B8));
    EXPECT_FALSE(device->CreateTexture(4, 4, 1, false, GpuFormat(12345)));
}

TEST_F(OpenGlTextures, ModulateWithTheVertexColour) {
    GpuTexture texture = device->CreateTexture(1, 1, 1, false, GpuFormat::A8R8G8B8);
    uint32_t grey = 0xFF808080;
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 1, 1, &grey, 4));
    // Only the alpha stage is set here: multiply, with the diffuse colour as second argument. The
    // colour stage is left at its default on purpose.
    device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, 4);
    device->SetTextureStageState(0, GpuTextureStageState::AlphaArg2, 0);
    DrawTextured(texture, 0x80FF8000);  // the default colour stage modulates texture by diffuse
    // Red is FF x 80 = 80, green 80 x 80 = 40 (128 x 128 / 255 = 64), blue 0, and alpha FF x 80 =
    // 80.
    EXPECT_TRUE(PixelNear(Probe(32, 32), 0x80804000));
}

// Each combination of stage operations is a program of its own; drawing them in turn also checks
// that switching between them keeps each one's behaviour.
TEST_F(OpenGlTextures, StageOperationsOnTextureAndDiffuse) {
    GpuTexture texture = device->CreateTexture(1, 1, 1, false, GpuFormat::A8R8G8B8);
    uint32_t texel = 0x80604020;
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 1, 1, &texel, 4));
    constexpr uint32_t kDiffuse = 0xC0808080;  // about half of every channel, alpha 0.75
    constexpr uint32_t T = 2, D = 0;            // arguments: texture, diffuse
    struct Case {
        const char* name;
        uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
        uint32_t expected;
    };
    // Worked for red 60 and diffuse 80: modulate gives 96 x 128 / 255 = 48, hex 30; 2x gives 60
    // and 4x gives C0. Results above one are clamped: add takes alpha 128 + 192 = 320 to FF, and
    // 4x does the same to its alpha.
    constexpr Case kCases[] = {
        {"select texture", 2, T, D, 2, T, D, 0x80604020},
        {"select diffuse second", 3, T, D, 3, T, D, 0xC0808080},
        {"disabled passes diffuse", 1, T, D, 1, T, D, 0xC0808080},
        {"modulate", 4, T, D, 4, T, D, 0x60302010},
        {"modulate 2x", 5, T, D, 5, T, D, 0xC0604020},
        {"modulate 4x", 6, T, D, 6, T, D, 0xFFC08040},
        {"add", 7, T, D, 7, T, D, 0xFFE0C0A0},
        {"colour from texture, alpha from diffuse", 2, T, D, 2, D, T, 0xC0604020},
        {"modulate colour, add alpha", 4, T, D, 7, T, D, 0xFF302010},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // All six states are written for each case, since anything left out would carry over from
        // the case before.
        device->SetTextureStageState(0, GpuTextureStageState::ColorOp, c.colourOp);
        device->SetTextureStageState(0, GpuTextureStageState::ColorArg1, c.colourArg1);
        device->SetTextureStageState(0, GpuTextureStageState::ColorArg2, c.colourArg2);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, c.alphaOp);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaArg1, c.alphaArg1);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaArg2, c.alphaArg2);
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0x00000000, 1.0f, 0));
        // With blending off, the pixel receives the stage's result unchanged, alpha included, so
        // the probe can check all four channels.
        device->SetRenderState(GpuRenderState::AlphaBlendEnable, 0);
        DrawTextured(texture, kDiffuse);
        EXPECT_TRUE(PixelNear(Probe(32, 32), c.expected, 3));
    }
    // Without a texture the stage passes the diffuse colour on, whatever the operations.
    device->SetTexture(0, GpuTexture{});
    // The last case's modulate and add are still set, so an unchanged diffuse colour shows that
    // they are not applied. FullQuad also switches to vertices without texture coordinates.
    FullQuad(0.5f, kDiffuse);
    EXPECT_TRUE(PixelNear(Probe(32, 32), kDiffuse, 1));
}

// Blending with source alpha is left out where every pixel's alpha is 1; wherever one may not be, the
// draw still blends over what is under it.
TEST_F(OpenGlTextures, SourceAlphaBlendingWhereAlphaMayNotBeOne) {
    device->SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
    // Factors 5 and 6 weight the source by its alpha and the destination by one minus that alpha.
    device->SetRenderState(GpuRenderState::SrcBlend, 5);
    device->SetRenderState(GpuRenderState::DestBlend, 6);
    device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, 4);  // texture alpha by diffuse alpha
    device->SetTextureStageState(0, GpuTextureStageState::AlphaArg2, 0);
    std::vector<uint32_t> blue(16, 0xFF0000FF);
    const uint32_t halfBlue = 0x800000FF;
    // Source alpha 80 is 0.502: blue is 255 x 0.502 = 80, red 255 x 0.498 = 7F, and alpha 0.502 x
    // 0.502 + 0.498 = 0.75, or BF.
    constexpr uint32_t kBlended = 0xBF7F0080;  // half blue over red
    GpuTexture texture = device->CreateTexture(4, 4, 1, false, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 4, 4, blue.data(), 16));
    struct Case {
        const char* name;
        uint32_t vertexColour;
        float uvMax;
        uint32_t expectTopLeft, expectBottomRight;
    };
    // The order matters: the last case writes a translucent texel into the shared texture, which
    // would spoil an opaque case placed after it.
    const Case kCases[] = {
        {"opaque texture, white", 0xFFFFFFFF, 1.0f, 0xFF0000FF, 0xFF0000FF},
        {"vertex alpha below one", 0x80FFFFFF, 1.0f, kBlended, kBlended},
        {"border of alpha 0 outside the texture", 0xFFFFFFFF, 2.0f, 0xFF0000FF, 0xFFFF0000},
        {"one texel written translucent", 0xFFFFFFFF, 1.0f, kBlended, 0xFF0000FF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Past the texture's edge the border's alpha of 0 leaves the red clear colour showing,
        // although each texel is opaque. The other branch restores clamping, because sampler
        // states persist.
        if (c.uvMax > 1.0f) {
            device->SetSamplerState(0, GpuSamplerState::AddressU, 4);
            device->SetSamplerState(0, GpuSamplerState::AddressV, 4);
            device->SetSamplerState(0, GpuSamplerState::BorderColor, 0x00000000);
        } else {
            device->SetSamplerState(0, GpuSamplerState::AddressU, 3);
            device->SetSamplerState(0, GpuSamplerState::AddressV, 3);
        }
        // True for the last case only, since the other case that blends at the top left does so
        // through its vertex alpha. One texel changes, so a texture still treated as opaque after
        // this update would show solid blue there.
        if (c.expectTopLeft == kBlended && c.vertexColour == 0xFFFFFFFF) {
            ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 1, 1, &halfBlue, 4));
        }
        // Point sampling keeps the translucent texel and the border from bleeding into their
        // neighbours, so the two corner probes give exact values.
        device->SetSamplerState(0, GpuSamplerState::MinFilter, kGpuTexFilterPoint);
        device->SetSamplerState(0, GpuSamplerState::MagFilter, kGpuTexFilterPoint);
        ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFFFF0000, 1.0f, 0));
        DrawTextured(texture, c.vertexColour, c.uvMax);
        EXPECT_TRUE(PixelNear(Probe(1, 1), c.expectTopLeft));
        EXPECT_TRUE(PixelNear(Probe(kSize - 2, kSize - 2), c.expectBottomRight));
    }

    // A copy into an opaque texture may bring alpha below 1 with it.
    GpuTexture target = device->CreateTexture(4, 4, 1, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetTextureSurface(target, 0)));
    ASSERT_TRUE(device->Clear(kGpuClearTarget, halfBlue, 1.0f, 0));
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetBackBuffer()));
    // Makes the texture fully opaque again, removing the translucent texel of the last case, so
    // that only the copy below can bring in alpha under one.
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 4, 4, blue.data(), 16));
    ASSERT_TRUE(device->StretchRect(device->GetTextureSurface(target, 0), nullptr, device->GetTextureSurface(texture, 0),
                                    nullptr, kGpuTexFilterPoint));
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFFFF0000, 1.0f, 0));
    DrawTextured(texture);
    EXPECT_TRUE(PixelNear(Probe(kSize - 2, kSize - 2), kBlended));
}

TEST_F(OpenGlTextures, SamplerStatesPerStage) {
    GpuTexture texture = device->CreateTexture(2, 1, 1, false, GpuFormat::A8R8G8B8);
    uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 2, 1, texels, 8));
    SelectTexture();
    // Coordinates 0..2: pixel 40 samples u = 1.27, texel 0 again when wrapping, the edge when clamped.
    DrawTextured(texture, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(Probe(40, 10), 0xFFFF0000u);
    device->SetSamplerState(0, GpuSamplerState::AddressU, 3);
    // The getter must return the value just set, not the default that the first draw used.
    EXPECT_EQ(device->GetSamplerState(0, GpuSamplerState::AddressU), 3u);
    DrawTextured(texture, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(Probe(40, 10), 0xFF00FF00u);
    // Linear filtering blends the two texels near the middle (pixel 31: u = 0.49, 52% red).
    device->SetSamplerState(0, GpuSamplerState::AddressU, 1);
    // Two texels stretched over 64 pixels is magnification, so the magnifying filter is the one
    // that decides. Pixel 31 lies 0.484 of the way from red to green: red 0.516 x 255 = 84, green
    // 7B.
    device->SetSamplerState(0, GpuSamplerState::MagFilter, 2);
    DrawTextured(texture);
    EXPECT_TRUE(PixelNear(Probe(31, 10), 0xFF847B00, 4));
}

TEST_F(OpenGlTextures, DepthFormatsServeAsDepthStencil) {
    struct Case {
        const char* name;
        GpuFormat format;
        bool asTexture;
    };
    constexpr Case kCases[] = {
        {"D24S8 texture", GpuFormat::D24S8, true}, {"D32 texture", GpuFormat::D32, true},
        {"D16 surface", GpuFormat::D16, false}, {"D24S8 surface", GpuFormat::D24S8, false},
    };
    device->SetRenderState(GpuRenderState::ZEnable, 1);
    // Function 2 passes a fragment only if its depth is less than the stored one.
    device->SetRenderState(GpuRenderState::ZFunc, 2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that it starts empty for each case; the release at the end
        // uses it to tell a texture from a plain surface.
        GpuTexture texture;
        GpuSurface depth;
        if (c.asTexture) {
            texture = device->CreateTexture(kSize, kSize, 1, true, c.format);
            ASSERT_TRUE(texture) << device->LastError();
            depth = device->GetTextureSurface(texture, 0);
        } else {
            depth = device->CreateDepthStencil(kSize, kSize, c.format, 0);
        }
        ASSERT_TRUE(depth) << device->LastError();
        // A depth surface is refused as a colour target, and the back buffer must stay bound,
        // because the draws below are probed there.
        EXPECT_FALSE(device->SetRenderTarget(0, depth));
        ASSERT_TRUE(device->SetDepthStencilSurface(depth));
        // The stencil flag is passed for D16 and D32 as well, which have no stencil bits, and the
        // clear must still succeed.
        ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil, 0xFF000000, 0.5f, 0));
        // Against a stored depth of 0.5, the quad at 0.7 fails and leaves black, while the one at
        // 0.3 passes and paints green.
        FullQuad(0.7f, 0xFFFF0000);
        EXPECT_EQ(Probe(32, 32), 0xFF000000u);
        FullQuad(0.3f, 0xFF00FF00);
        EXPECT_EQ(Probe(32, 32), 0xFF00FF00u);
        // The device's own depth-stencil goes back first, so the surface released next is no
        // longer bound.
        ASSERT_TRUE(device->SetDepthStencilSurface(device->GetAutoDepthStencil()));
        if (texture) device->ReleaseTexture(texture);
        else device->ReleaseSurface(depth);
    }
}

TEST_F(OpenGlTextures, MultipleTargetsAndMultisampling) {
    GpuTexture first = device->CreateTexture(kSize, kSize, 1, true, GpuFormat::A8R8G8B8);
    GpuTexture second = device->CreateTexture(kSize, kSize, 1, true, GpuFormat::A8R8G8B8);
    GpuSurface a = device->GetTextureSurface(first, 0), b = device->GetTextureSurface(second, 0);
    ASSERT_TRUE(device->SetRenderTarget(0, a));
    ASSERT_TRUE(device->SetRenderTarget(1, b));
    EXPECT_FALSE(device->SetRenderTarget(4, b));
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF112233, 1.0f, 0));
    EXPECT_EQ(ProbeSurface(b, 3, 3), 0xFF112233u);  // a clear covers every bound target
    FullQuad(0.5f, 0xFFFF0000);                      // the fixed stages write target 0 only
    EXPECT_EQ(ProbeSurface(a, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(ProbeSurface(b, 3, 3), 0xFF112233u);
    // Unbinds the second target, which would otherwise stay attached beside the four-sample
    // surface bound below.
    ASSERT_TRUE(device->SetRenderTarget(1, GpuSurface{}));

    // A skip here marks the whole test as skipped, but failures already recorded in the first half
    // still count.
    if (!device->CheckMultisample(4)) GTEST_SKIP() << "no 4-sample surfaces here";
    GpuSurface colour = device->CreateRenderTarget(kSize, kSize, GpuFormat::A8R8G8B8, 4);
    // Colour and depth use the same sample count because they are bound together.
    GpuSurface depth = device->CreateDepthStencil(kSize, kSize, GpuFormat::D24S8, 4);
    ASSERT_TRUE(colour && depth) << device->LastError();
    ASSERT_TRUE(device->SetRenderTarget(0, colour));
    ASSERT_TRUE(device->SetDepthStencilSurface(depth));
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF000000, 1.0f, 0));
    // Covers the top-left half. Its slanted edge runs from the top-right to the bottom-left
    // corner, through the pixels where x + y = 63, such as (32, 31).
    ColourVertex triangle[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleList, 1, triangle, sizeof(ColourVertex)));
    // Resolving into a texture: whole pixels on each side, a blend of samples on the diagonal.
    ASSERT_TRUE(device->StretchRect(colour, nullptr, a, nullptr, kGpuTexFilterPoint)) << device->LastError();
    EXPECT_EQ(ProbeSurface(a, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(ProbeSurface(a, 60, 60), 0xFF000000u);
    uint32_t edge = ProbeSurface(colour, 32, 31);  // read-back resolves too
    // Some of this pixel's samples are white and some black, so the resolved value must lie
    // clearly between the two; the exact share depends on the sample positions.
    EXPECT_GT(edge & 0xFF, 0x10u);
    EXPECT_LT(edge & 0xFF, 0xF0u);
    // Resolving goes one way: a copy from a single-sample surface into a multisampled one is
    // refused.
    EXPECT_FALSE(device->StretchRect(a, nullptr, colour, nullptr, kGpuTexFilterPoint));

    GpuPresentParams params = device->GetPresentParams();
    params.multisample = 4;
    // The four-sample surfaces are still bound at this point. The clear below is then read from
    // the back buffer, so Reset must have made that the target again.
    ASSERT_EQ(device->Reset(params), kGpuOk);
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF00FF00, 1.0f, 0));
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(Probe(3, 3), 0xFF00FF00u);
    device->ReleaseSurface(colour);
    device->ReleaseSurface(depth);
}
}  // namespace
