// tests/graphics/gr_d3d_pixels_test.cpp: frames on the OpenGL device (SDL's offscreen driver): the
// clear colour in engine order reaches the back buffer, within the viewport, only inside a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "runner/main_window.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/host/gl_fixture.h"

namespace {
class GlFrame : public GlGraphicsTest {
protected:
    uint32_t Probe(int x, int y) {
        uint32_t pixel = 0xDEADBEEF;
        EXPECT_TRUE(ActiveGpuDevice->ReadSurface(ActiveGpuDevice->GetBackBuffer(), x, y, 1, 1, &pixel, 4));
        return pixel;
    }
};

TEST_F(GlFrame, ClearsPaintTheViewportInTheEnginesColourOrder) {
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFFFF8040u, 1.0f, 0, 7);  // engine 0xAABBGGRR: red 0x40, green 0x80, blue 0xFF
    EXPECT_TRUE(PixelNear(Probe(5, 5), 0xFF4080FFu));
    GR_D3D_SetViewport(0, 0, kSize / 2, kSize / 2);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);  // red, top-left quarter only
    EXPECT_TRUE(PixelNear(Probe(3, 3), 0xFFFF0000u));
    EXPECT_TRUE(PixelNear(Probe(kSize - 3, kSize - 3), 0xFF4080FFu));
    EXPECT_TRUE(End_Frame(true));

    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 7);  // outside a frame: nothing
    EXPECT_TRUE(PixelNear(Probe(3, 3), 0xFFFF0000u));
}
}  // namespace
