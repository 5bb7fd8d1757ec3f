// tests/host/gl_fixture.h: an OpenGL device on SDL's offscreen driver for rendering tests, with the
// small helpers they share: vertices, full-target quads and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/gpu/gpu_device.h"

struct ColourVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
};
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Each test gets a fresh 64 x 64 device; matrices are identity, so positions are clip coordinates
// (x, y from -1 to 1 with y up, z from 0 to 1). States start as Direct3D's, lighting and culling off.
class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GpuDeviceParams params;
        params.present.width = kSize;
        params.present.height = kSize;
        std::string whyNot;
        device.reset(GpuDevice_CreateOpenGL(params, &whyNot));
        if (!device) GTEST_SKIP() << "no OpenGL context can be made here: " << whyNot;
        device->SetRenderState(GpuRenderState::Lighting, 0);
        device->SetRenderState(GpuRenderState::CullMode, 1);
        ASSERT_TRUE(device->SetFVF(kGpuFvfPositionColour));
        ASSERT_TRUE(device->BeginScene());
        ASSERT_TRUE(device->Clear(kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil, 0xFF000000, 1.0f, 0));
    }

    // The back buffer's pixel as 0xAARRGGBB.
    uint32_t Probe(int x, int y) { return ProbeSurface(device->GetBackBuffer(), x, y); }
    uint32_t ProbeSurface(GpuSurface surface, int x, int y) {
        uint32_t pixel = 0xDEADBEEF;
        EXPECT_TRUE(device->ReadSurface(surface, x, y, 1, 1, &pixel, 4)) << device->LastError();
        return pixel;
    }

    // A quad over clip-space x0..x1, y0..y1 (y up) at depth z, as a triangle strip.
    void Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        ColourVertex v[4] = {{x0, y1, z, colour}, {x1, y1, z, colour}, {x0, y0, z, colour}, {x1, y0, z, colour}};
        ASSERT_TRUE(device->SetFVF(kGpuFvfPositionColour));
        ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, v, sizeof(ColourVertex))) << device->LastError();
    }
    void FullQuad(float z, uint32_t colour) { Quad(-1, -1, 1, 1, z, colour); }

    std::unique_ptr<CGpuDevice> device;
};

// Channel-wise comparison of two 0xAARRGGBB pixels within a tolerance.
inline ::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel %08x, expected %08x (+-%d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}
