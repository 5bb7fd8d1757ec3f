// tests/host/gpu_null_device_test.cpp: the null device keeps the contract without drawing, the
// recording device writes down calls in order, and the back-end table falls back to null.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/gpu/gpu_device.h"
#include "host/gpu/recording_device.h"

namespace {
// The second argument, where other creators take a string for the failure reason, is null here.
// The caller owns the device, and each test makes its own so that no state carries over.
std::unique_ptr<CGpuDevice> MakeNull(int width = 320, int height = 200) {
    GpuDeviceParams params;
    params.present.width = width;
    params.present.height = height;
    return std::unique_ptr<CGpuDevice>(GpuDevice_CreateNull(params, nullptr));
}

TEST(GpuNullDevice, EveryFrameCallSucceedsAndReadsAreZero) {
    auto device = MakeNull();
    EXPECT_STREQ(device->Name(), "null");
    EXPECT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->Clear(kGpuClearTarget, 0xFFFFFFFF, 1.0f, 0));
    EXPECT_TRUE(device->SetFVF(kGpuFvfPositionColourUv));
    float vertices[6 * 3] = {};
    // One triangle of three vertices, with a stride of 24 bytes: three position floats, a
    // four-byte colour and two texture floats, which is six floats' worth per vertex.
    EXPECT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleList, 1, vertices, 24));
    EXPECT_TRUE(device->EndScene());
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(device->TestCooperativeLevel(), kGpuOk);
    // Filled with non-zero values first, so the zeros checked below must have been written by the
    // read.
    uint32_t pixels[4] = {1, 2, 3, 4};
    // The last 2 x 2 block that fits: 318 + 2 = 320 and 198 + 2 = 200. The pitch of 8 bytes is two
    // 4-byte pixels.
    EXPECT_TRUE(device->ReadSurface(device->GetBackBuffer(), 318, 198, 2, 2, pixels, 8));
    EXPECT_EQ(pixels[0] | pixels[1] | pixels[2] | pixels[3], 0u);
    // Starting one column further right reaches 321 on a target 320 wide, and the read is refused
    // rather than clipped.
    EXPECT_FALSE(device->ReadSurface(device->GetBackBuffer(), 319, 0, 2, 1, pixels, 8));
}

TEST(GpuNullDevice, StatesStartAsDirect3DAndReadBack) {
    auto device = MakeNull();
    struct Case {
        GpuRenderState state;
        uint32_t value;
    };
    // States are plain 32-bit values, so a float such as FogEnd is stored as its bit pattern:
    // 0x3F800000 is 1.0f.
    constexpr Case kDefaults[] = {
        {GpuRenderState::ZEnable, 1},     {GpuRenderState::CullMode, 3},  {GpuRenderState::SrcBlend, 2},
        {GpuRenderState::DestBlend, 1},   {GpuRenderState::ZFunc, 4},     {GpuRenderState::AlphaFunc, 8},
        {GpuRenderState::Lighting, 1},    {GpuRenderState::ColorWriteEnable, 15},
        {GpuRenderState::FogEnd, 0x3F800000}, {GpuRenderState::StencilMask, 0xFFFFFFFF},
    };
    for (const Case& c : kDefaults) EXPECT_EQ(device->GetRenderState(c.state), c.value) << uint32_t(c.state);
    EXPECT_EQ(device->GetSamplerState(7, GpuSamplerState::AddressU), 1u);
    // As in Direct3D, only the first stage starts out combining colours (4, modulate); the next
    // one starts disabled (1).
    EXPECT_EQ(device->GetTextureStageState(0, GpuTextureStageState::ColorOp), 4u);
    EXPECT_EQ(device->GetTextureStageState(1, GpuTextureStageState::ColorOp), 1u);
    device->SetRenderState(GpuRenderState::SrcBlendAlpha, 5);
    device->SetSamplerState(3, GpuSamplerState::MagFilter, 2);
    EXPECT_EQ(device->GetRenderState(GpuRenderState::SrcBlendAlpha), 5u);
    EXPECT_EQ(device->GetSamplerState(3, GpuSamplerState::MagFilter), 2u);
    // Sampler 7 answered with a default above, while index 8 is past the end and reads as 0
    // instead of failing.
    EXPECT_EQ(device->GetSamplerState(8, GpuSamplerState::MagFilter), 0u);
    // The matrix is not symmetric, with its translation 5, 6 in the last row, so a device that
    // transposed it on the way in or out would fail the 64-byte comparison.
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1}, back[16];
    device->SetTransform(GpuTransform::Projection, m);
    device->GetTransform(GpuTransform::Projection, back);
    EXPECT_EQ(0, std::memcmp(m, back, 64));
}

TEST(GpuNullDevice, HandlesOfReleasedObjectsAreRefused) {
    auto device = MakeNull();
    GpuTexture texture = device->CreateTexture(16, 8, 2, true, GpuFormat::A8R8G8B8);
    ASSERT_TRUE(texture);
    // Level 1 halves both sides of the 16 x 8 texture, hence 8 x 4 below.
    GpuSurface level1 = device->GetTextureSurface(texture, 1);
    GpuSurfaceDesc desc;
    ASSERT_TRUE(device->GetSurfaceDesc(level1, &desc));
    EXPECT_EQ(desc.width, 8);
    EXPECT_EQ(desc.height, 4);
    ASSERT_TRUE(device->SetRenderTarget(0, level1));
    EXPECT_EQ(device->GetViewport().width, 8);  // a new target 0 resets the viewport
    // The texture goes away while its level 1 is still the render target. The surface handle must
    // die with it, and target 0 must return to the back buffer instead of keeping a dead surface.
    device->ReleaseTexture(texture);
    EXPECT_FALSE(device->GetSurfaceDesc(level1, &desc));
    EXPECT_FALSE(device->SetRenderTarget(0, level1));
    EXPECT_EQ(device->GetRenderTarget(0), device->GetBackBuffer());
    EXPECT_FALSE(device->UpdateTexture(texture, 0, 0, 0, 1, 1, &desc, 4));
    // A new object in the freed slot gets a new handle; the old one stays dead.
    GpuTexture again = device->CreateTexture(4, 4, 1, false, GpuFormat::A8R8G8B8);
    EXPECT_NE(again, texture);
    EXPECT_FALSE(device->GetTextureSurface(texture, 0));
    // Target 0 cannot be unset with an empty handle, and a colour surface is not accepted as the
    // depth buffer.
    EXPECT_FALSE(device->SetRenderTarget(0, GpuSurface{}));
    EXPECT_FALSE(device->SetDepthStencilSurface(device->GetBackBuffer()));
}

TEST(GpuNullDevice, VertexBuffersLockIntoRealMemory) {
    auto device = MakeNull();
    GpuVertexBuffer buffer = device->CreateVertexBuffer(64, true);
    // 16 + 48 ends exactly at the buffer's 64 bytes, the largest range that fits at this offset.
    auto* bytes = static_cast<uint8_t*>(device->LockVertexBuffer(buffer, 16, 48, true));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0xAB, 48);
    // A buffer takes one lock at a time, even when the second asks for bytes outside the first.
    EXPECT_EQ(device->LockVertexBuffer(buffer, 0, 4, false), nullptr);
    EXPECT_TRUE(device->UnlockVertexBuffer(buffer, 0));
    // The unlock above already ended the lock, so there is nothing left to unlock.
    EXPECT_FALSE(device->UnlockVertexBuffer(buffer, 0));
    // No lock is held by now, so it is the range that is refused: 16 + 49 is one byte past the
    // end.
    EXPECT_EQ(device->LockVertexBuffer(buffer, 16, 49, false), nullptr);
    device->ReleaseVertexBuffer(buffer);
    EXPECT_FALSE(device->SetStreamSource(buffer, 0, 16));
}

TEST(GpuNullDevice, ResetChangesTheBackBuffer) {
    auto device = MakeNull();
    GpuPresentParams params{800, 600, true, 0};
    EXPECT_EQ(device->Reset(params), kGpuOk);
    GpuSurfaceDesc desc;
    ASSERT_TRUE(device->GetSurfaceDesc(device->GetBackBuffer(), &desc));
    EXPECT_EQ(desc.width, 800);
    // The viewport follows the new size, so drawing covers the whole back buffer again after a
    // reset.
    EXPECT_EQ(device->GetViewport().height, 600);
    EXPECT_TRUE(device->GetPresentParams().vsync);
    // Only the height changes between the two resets, so the refusal comes from the negative size.
    params.height = -1;
    EXPECT_NE(device->Reset(params), kGpuOk);
}

TEST(GpuRecordingDevice, WritesDownCallsInOrderAndForwardsThem) {
    // Given no device to wrap, the recorder still has an inner one to forward to, as the next
    // checks show.
    std::unique_ptr<CGpuDevice> device(GpuDevice_CreateRecording(nullptr));
    std::vector<std::string>* calls = GpuRecording_Calls(device.get());
    ASSERT_NE(calls, nullptr);
    // The call list belongs to the recorder: asking the wrapped device for one gives null.
    EXPECT_EQ(GpuRecording_Calls(GpuRecording_Inner(device.get())), nullptr);

    device->BeginScene();
    device->SetRenderState(GpuRenderState::ZEnable, 0);
    device->SetSamplerState(2, GpuSamplerState::AddressV, 3);
    GpuTexture texture = device->CreateTexture(4, 4, 1, false, GpuFormat::A4R4G4B4);
    device->SetTexture(0, texture);
    device->SetViewport({1, 2, 3, 4, 0.0f, 1.0f});
    device->Clear(kGpuClearTarget | kGpuClearZBuffer, 0xFF102030, 1.0f, 0);
    device->GetRenderState(GpuRenderState::ZEnable);  // getters are not written down
    device->SetFVF(kGpuFvfPositionColour);
    float vertices[12] = {};
    device->DrawPrimitiveUP(GpuPrimitive::TriangleList, 1, vertices, 16);
    device->Present();
    // Arguments are written in call order, with enums and flags as numbers and the colour in hex.
    // A created object adds its handle after the arrow, and later calls name it the same way. The
    // vertex data itself is left out of DrawPrimitiveUP.
    const std::vector<std::string> expected = {
        "BeginScene",
        "SetRenderState 7 0",
        "SetSamplerState 2 2 3",
        "CreateTexture 4 4 1 0 26 -> #1",
        "SetTexture 0 #1",
        "SetViewport 1 2 3 4 0 1",
        "Clear 3 ff102030 1 0",
        "SetFVF 42",
        "DrawPrimitiveUP 4 1 16",
        "Present",
    };
    EXPECT_EQ(*calls, expected);
    // The inner device holds the state.
    EXPECT_EQ(device->GetRenderState(GpuRenderState::ZEnable), 0u);
    // The handle given out by the recorder is the one the inner device knows, so it needs no
    // translation.
    EXPECT_EQ(device->GetTexture(0), texture);
}

TEST(GpuBackEnds, NullIsLastAndCannotFail) {
    GpuDeviceParams params;
    std::unique_ptr<CGpuDevice> device(GpuDevice_Create(params, "null"));
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->Name(), "null");
    // A name that matches no back end gives null; it does not fall back to the null device.
    EXPECT_EQ(GpuDevice_Create(params, "no such back end"), nullptr);
    // Position takes 12 bytes, colour 4, texture coordinates 8 and a normal 12: 16, then 24, then
    // 36. A format without a known layout has stride 0.
    EXPECT_EQ(Gpu_FvfStride(kGpuFvfPositionColour), 16u);
    EXPECT_EQ(Gpu_FvfStride(kGpuFvfPositionColourUv), 24u);
    EXPECT_EQ(Gpu_FvfStride(kGpuFvfPositionNormalColourUv), 36u);
    EXPECT_EQ(Gpu_FvfStride(0x4), 0u);
    // A fan or strip shares vertices: three fan triangles need 3 + 2 = 5. Zero primitives need
    // none, not the one extra vertex a line strip otherwise has.
    EXPECT_EQ(Gpu_VerticesForPrimitives(GpuPrimitive::TriangleFan, 3), 5u);
    EXPECT_EQ(Gpu_VerticesForPrimitives(GpuPrimitive::LineStrip, 0), 0u);
}
}  // namespace
