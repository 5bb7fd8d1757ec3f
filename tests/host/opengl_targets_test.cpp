// tests/host/opengl_targets_test.cpp: clears, render targets, copies and read-back of the OpenGL device.
#include <vector>

#include "host/gpu/opengl_device.h"
#include "tests/host/gl_fixture.h"

namespace {
using OpenGlTargets = GlDeviceTest;

TEST_F(OpenGlTargets, ClearCoversOnlyTheViewportWhateverTheMasks) {
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF000000, 0.5f, 0));
    // Masks off must not stop a clear: Direct3D's clear ignores them.
    device->SetRenderState(GpuRenderState::ZWriteEnable, 0);
    device->SetRenderState(GpuRenderState::ColorWriteEnable, 0);
    device->SetViewport({16, 8, 32, 16, 0.0f, 1.0f});
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFFFF0000, 1.0f, 0));
    EXPECT_EQ(Probe(16, 8), 0xFFFF0000u);
    EXPECT_EQ(Probe(47, 23), 0xFFFF0000u);
    EXPECT_EQ(Probe(15, 8), 0xFF000000u);
    EXPECT_EQ(Probe(16, 24), 0xFF000000u);
    EXPECT_EQ(Probe(48, 23), 0xFF000000u);

    // The depth clear had the same extent: a quad at 0.75 passes only where depth became 1.
    device->SetRenderState(GpuRenderState::ColorWriteEnable, 0xF);
    device->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    device->SetRenderState(GpuRenderState::ZEnable, 1);
    device->SetRenderState(GpuRenderState::ZFunc, 4);
    FullQuad(0.75f, 0xFF00FF00);
    EXPECT_EQ(Probe(20, 10), 0xFF00FF00u);
    EXPECT_EQ(Probe(4, 4), 0xFF000000u);
}

// Depth and stencil clears wait for a draw that tests them; waiting ones keep their order and extent
// across other draws and another depth-stencil surface.
TEST_F(OpenGlTargets, WaitingDepthStencilClearsKeepTheirOrderAndExtent) {
    ASSERT_TRUE(device->Clear(kGpuClearZBuffer | kGpuClearStencil, 0, 0.25f, 1));
    device->SetViewport({0, 0, kSize / 2, kSize, 0.0f, 1.0f});
    ASSERT_TRUE(device->Clear(kGpuClearZBuffer, 0, 1.0f, 0));
    device->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    device->SetRenderState(GpuRenderState::ZEnable, 0);
    FullQuad(0.0f, 0xFF0000FF);  // no depth test: writes no depth

    GpuSurface other = device->CreateDepthStencil(kSize, kSize, GpuFormat::D24S8, 0);
    ASSERT_TRUE(other);
    ASSERT_TRUE(device->SetDepthStencilSurface(other));
    ASSERT_TRUE(device->Clear(kGpuClearZBuffer | kGpuClearStencil, 0, 0.0f, 0));
    ASSERT_TRUE(device->SetDepthStencilSurface(device->GetAutoDepthStencil()));

    // Depth 1 on the left half, 0.25 on the right; stencil 1 everywhere.
    device->SetRenderState(GpuRenderState::ZEnable, 1);
    device->SetRenderState(GpuRenderState::ZFunc, 2);  // less
    device->SetRenderState(GpuRenderState::StencilEnable, 1);
    device->SetRenderState(GpuRenderState::StencilFunc, 3);  // equal
    device->SetRenderState(GpuRenderState::StencilRef, 1);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    FullQuad(0.5f, 0xFF00FF00);
    EXPECT_EQ(Probe(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Probe(kSize / 2 - 1, kSize - 1), 0xFF00FF00u);
    EXPECT_EQ(Probe(kSize / 2, 0), 0xFF000000u);
    EXPECT_EQ(Probe(kSize - 1, kSize - 1), 0xFF000000u);
    device->ReleaseSurface(other);
}

TEST_F(OpenGlTargets, RenderTargetRoundTrip) {
    GpuTexture texture = device->CreateTexture(32, 16, 1, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture) << device->LastError();
    GpuSurface surface = device->GetTextureSurface(texture, 0);
    EXPECT_EQ(device->GetTextureSurface(texture, 0), surface);
    GpuSurface depth = device->CreateDepthStencil(32, 16, GpuFormat::D24S8, 0);
    ASSERT_TRUE(depth);

    device->SetViewport({1, 1, 2, 2, 0.0f, 1.0f});
    ASSERT_TRUE(device->SetRenderTarget(0, surface));
    ASSERT_TRUE(device->SetDepthStencilSurface(depth));
    GpuViewport v = device->GetViewport();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.width, 32);
    EXPECT_EQ(v.height, 16);
    ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF0000FF, 1.0f, 0));
    Quad(-1, 0, 0, 1, 0.5f, 0xFFFF0000);  // the top-left quarter
    EXPECT_EQ(ProbeSurface(surface, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(ProbeSurface(surface, 15, 7), 0xFFFF0000u);
    EXPECT_EQ(ProbeSurface(surface, 16, 7), 0xFF0000FFu);
    EXPECT_EQ(ProbeSurface(surface, 15, 8), 0xFF0000FFu);

    // Back to the back buffer, and draw the target as a texture over all of it.
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetBackBuffer()));
    ASSERT_TRUE(device->SetDepthStencilSurface(device->GetAutoDepthStencil()));
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, GpuTextureStageState::ColorOp, 2);
    device->SetTextureStageState(0, GpuTextureStageState::ColorArg1, 2);
    TexturedVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                              {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
    ASSERT_TRUE(device->SetFVF(kGpuFvfPositionColourUv));
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, quad, sizeof(TexturedVertex)));
    EXPECT_EQ(Probe(2, 2), 0xFFFF0000u);   // the target's top-left stays top-left
    EXPECT_EQ(Probe(40, 2), 0xFF0000FFu);
    EXPECT_EQ(Probe(2, 40), 0xFF0000FFu);

    // A copy of the target into the back buffer's bottom-right corner, scaled by two.
    GpuRect from{0, 0, 16, 8}, to{32, 32, 64, 48};
    ASSERT_TRUE(device->StretchRect(surface, &from, device->GetBackBuffer(), &to, kGpuTexFilterPoint));
    EXPECT_EQ(Probe(33, 33), 0xFFFF0000u);
    EXPECT_EQ(Probe(63, 47), 0xFFFF0000u);
    EXPECT_EQ(Probe(63, 48), 0xFF0000FFu);

    // Releasing a bound target puts the back buffer back as target 0.
    ASSERT_TRUE(device->SetRenderTarget(0, surface));
    device->ReleaseTexture(texture);
    EXPECT_EQ(device->GetRenderTarget(0), device->GetBackBuffer());
    EXPECT_FALSE(device->SetRenderTarget(0, surface));
    device->ReleaseSurface(depth);
}

TEST_F(OpenGlTargets, ReadBackGivesBgraRowsTopFirst) {
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    Quad(-1, 0, 1, 1, 0.5f, 0x80102030);  // top half
    uint8_t buffer[20 * 4] = {};  // 4 pixels a row, rows 20 bytes apart
    ASSERT_TRUE(device->ReadSurface(device->GetBackBuffer(), 10, 30, 4, 4, buffer, 20));
    // Rows 30 and 31 are in the top half, 32 and 33 below it.
    const uint8_t top[4] = {0x30, 0x20, 0x10, 0x80};
    const uint8_t bottom[4] = {0, 0, 0, 0xFF};
    EXPECT_EQ(0, std::memcmp(buffer + 0 * 20, top, 4));
    EXPECT_EQ(0, std::memcmp(buffer + 1 * 20 + 12, top, 4));
    EXPECT_EQ(0, std::memcmp(buffer + 2 * 20, bottom, 4));
    EXPECT_EQ(0, std::memcmp(buffer + 3 * 20 + 12, bottom, 4));
    EXPECT_FALSE(device->ReadSurface(device->GetBackBuffer(), 62, 0, 4, 1, buffer, 20));
    EXPECT_FALSE(device->ReadSurface(device->GetAutoDepthStencil(), 0, 0, 1, 1, buffer, 20));
}

// The back buffer shares its depth with other targets and keeps its pixels while they are bound;
// a present leaves its pixels undefined (a discarding swap), so only a fresh frame is checked after it.
TEST_F(OpenGlTargets, BackBufferWithOtherTargetsAndAfterPresent) {
    GpuTexture texture = device->CreateTexture(kSize, kSize, 1, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture) << device->LastError();
    GpuSurface target = device->GetTextureSurface(texture, 0);
    device->SetRenderState(GpuRenderState::ZEnable, 1);
    device->SetRenderState(GpuRenderState::ZFunc, 4);
    Quad(-1, 0, 1, 1, 0.3f, 0xFFFF0000);  // top half, depth 0.3

    // A copy out of the back buffer keeps the top row on top.
    ASSERT_TRUE(device->StretchRect(device->GetBackBuffer(), nullptr, target, nullptr, kGpuTexFilterPoint));
    EXPECT_EQ(ProbeSurface(target, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(ProbeSurface(target, 5, 40), 0xFF000000u);

    // The target drawn with the back buffer's depth-stencil sees the depth drawn above.
    ASSERT_TRUE(device->SetRenderTarget(0, target));
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF0000FF, 1.0f, 0));
    FullQuad(0.5f, 0xFF00FF00);
    EXPECT_EQ(ProbeSurface(target, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(ProbeSurface(target, 5, 40), 0xFF00FF00u);

    // Back on the back buffer: its pixels stayed, and the depth holds both draws.
    ASSERT_TRUE(device->SetRenderTarget(0, device->GetBackBuffer()));
    EXPECT_EQ(Probe(5, 5), 0xFFFF0000u);
    FullQuad(0.4f, 0xFFFFFFFF);
    EXPECT_EQ(Probe(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Probe(5, 40), 0xFFFFFFFFu);

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(device->EndScene());
        ASSERT_TRUE(device->Present()) << device->LastError();
        ASSERT_TRUE(device->BeginScene());
        ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF00FF00, 1.0f, 0));
        Quad(-1, 0, 0, 1, 0.5f, 0xFFFF0000);  // top-left quarter
        EXPECT_EQ(Probe(5, 5), 0xFFFF0000u);
        EXPECT_EQ(Probe(40, 5), 0xFF00FF00u);
        EXPECT_EQ(Probe(5, 40), 0xFF00FF00u);
    }
    device->ReleaseTexture(texture);
}

// Blending can leave alpha below one in the back buffer; where a desktop may composite the window it
// would show through, so presents there make the window opaque first.
TEST_F(OpenGlTargets, WindowsADesktopMayShowAreMadeOpaque) {
    for (const char* driver : {"x11", "wayland", "windows"}) EXPECT_TRUE(OpenGl_WindowMayBeComposited(driver)) << driver;
    for (const char* driver : {"offscreen", "dummy"}) EXPECT_FALSE(OpenGl_WindowMayBeComposited(driver)) << driver;
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0x40000000, 1.0f, 0));
    Quad(-1, 0, 1, 1, 0.5f, 0x80102030);
    ASSERT_EQ(Probe(5, 5) >> 24, 0x80u);
    static_cast<COpenGLDevice*>(device.get())->MakeWindowOpaque();
    EXPECT_EQ(Probe(5, 5), 0xFF102030u);
    EXPECT_EQ(Probe(5, 40), 0xFF000000u);
}

TEST_F(OpenGlTargets, ResetResizesTheBackBuffer) {
    GpuPresentParams params = device->GetPresentParams();
    params.width = 40;
    params.height = 20;
    ASSERT_EQ(device->Reset(params), kGpuOk);
    GpuSurfaceDesc desc;
    ASSERT_TRUE(device->GetSurfaceDesc(device->GetBackBuffer(), &desc));
    EXPECT_EQ(desc.width, 40);
    EXPECT_EQ(desc.height, 20);
    EXPECT_EQ(device->GetViewport().width, 40);
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF123456, 1.0f, 0));
    EXPECT_EQ(Probe(39, 19), 0xFF123456u);
    params.width = 0;
    EXPECT_NE(device->Reset(params), kGpuOk);
}
// The tables' copy must give what the getters give, whatever has been set.
TEST_F(OpenGlTargets, StateBlockIsWhatTheGettersRead) {
    GpuSurface target = device->CreateRenderTarget(16, 8, GpuFormat::A8R8G8B8, 0);
    ASSERT_TRUE(device->SetRenderTarget(0, target));
    device->SetViewport({1, 2, 3, 4, 0.25f, 0.75f});
    device->SetRenderState(GpuRenderState::StencilRef, 7);
    device->SetSamplerState(5, GpuSamplerState::AddressV, 3);
    device->SetTextureStageState(2, GpuTextureStageState::AlphaOp, 4);
    device->SetTexture(1, device->CreateTexture(4, 4, 1, false, GpuFormat::A8R8G8B8));
    float m[16] = {};
    for (int i = 0; i < 16; ++i) m[i] = float(i);
    device->SetTransform(GpuTransform::Projection, m);
    GpuStateBlock copied, read;
    std::memset(static_cast<void*>(&copied), 0xA5, sizeof copied);
    std::memset(static_cast<void*>(&read), 0x5A, sizeof read);
    device->GetStates(&copied);
    device->CGpuDevice::GetStates(&read);
    EXPECT_EQ(std::memcmp(&copied, &read, sizeof copied), 0);
    EXPECT_EQ(copied.targets[0], target);
    EXPECT_EQ(copied.transforms[1][5], 5.0f);
}
}  // namespace
