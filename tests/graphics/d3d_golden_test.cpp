// tests/graphics/d3d_golden_test.cpp: user shaders, vertex buffers, lit and fogged 3D shapes and a
// model drawn on the OpenGL device (SDL's offscreen driver) into a 64 x 64 back buffer, compared with
// committed images (ENGINE_UPDATE_GOLDEN=1 rewrites them), with probes that do not depend on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "graphics/d3d_builtins.h"
#include "graphics/d3d_primitives.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/lights.h"
#include "graphics/model3d.h"
#include "graphics/projection.h"
#include "graphics/render_state.h"
#include "graphics/shader.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Real;

// Draws through the script built-ins and engine calls on an OpenGL device and judges the back
// buffer twice: by a few probed pixels whose values follow from the inputs, then by the whole
// picture, against a stored image or an earlier frame. SetUp registers the built-ins, which Num
// and Run then call by name. Each test opens a frame, clears, draws, flushes and reads the pixels
// back before End_Frame. Handles, draw colour, lights and 3D mode are global state shared between
// tests, so SetUp and TearDown reset them.
class D3DGolden : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the rest would go on with no device.
        if (IsSkipped()) return;
        DrawColour = DrawColourData{};
        Light_Reset();
        Builtin_FreeAll();
        Register3DFunctions();
        RegisterVertexFunctions();
        RegisterVertexFormatFunctions();
        RegisterShaderFunctions();
    }
    // GoogleTest calls TearDown after a skipped SetUp too, so these calls also run when nothing
    // was registered or created.
    void TearDown() override {
        Model3D_FreeAll();
        VertexBuffer_FreeAll();
        VertexFormat_ReleaseAll();
        Shader_ResetTable();
        Builtin_FreeAll();
        GR_D3D_Set3DMode(false);
        GlGraphicsTest::TearDown();
        DrawColour = DrawColourData{};
    }

    static double Num(const char* name, std::vector<double> args = {}) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        return builtin_test::CallReal(name, values);
    }
    static void Run(const char* name, std::vector<double> args = {}) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        RValue r = builtin_test::Call(name, values);
        RValue_FreeIfNeeded(&r);
    }
    // Pixels are stored row by row, kSize to a row, and nothing is range checked: (16, 16) in a
    // 64-pixel-wide buffer is index 1040.
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kSize + x)]; }

    // The eye is about 72 units from the origin, the square root of 60 * 60 + 40 * 40. At a 60
    // degree field of view that shows some 41 units to either side of the origin.
    void View3D() {
        GR_D3D_Set3DMode(true);
        Projection_SetLookAt({0, -60, 40}, {0, 0, 0}, {0, 0, 1});
        Projection_SetPerspectiveFov(60, 1, 1, 1000);
    }
};

constexpr const char* kVertexShader = R"(
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
varying vec2 v_uv;
varying vec4 v_colour;
uniform mat4 lr_Matrices[5];
void main() {
    gl_Position = lr_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
    v_colour = in_Colour;
})";
// The output is texel x vertex colour x _tint, so white vertices leave the texel times the tint.
// GLSL uniforms start at zero, so _tint must be set before drawing.
constexpr const char* kFragmentShader = R"(
varying vec2 v_uv;
varying vec4 v_colour;
uniform sampler2D lr_BaseTexture;
uniform vec4 _tint;
void main() {
    gl_FragColor = texture2D(lr_BaseTexture, v_uv) * v_colour * _tint;
})";

TEST_F(D3DGolden, UserShaderWithUniformAndSampler) {
    ShaderRecord entry;
    entry.name = "sh_tint";
    entry.sources[4] = kVertexShader;
    entry.sources[5] = kFragmentShader;
    // The table is empty at this point, so this shader gets handle 0, which shader_set is given
    // below.
    ShaderRecord* shader = Shader_Add(entry);
    ASSERT_FALSE(shader->failed) << shader->errorText;
    EXPECT_EQ(ShaderM_FindSampler(shader, "lr_BaseTexture"), shader->baseTextureStage);
    EXPECT_GE(shader->baseTextureStage, 0);
    const int32_t tint = ShaderM_FindUniform(shader, "tint");
    EXPECT_GE(tint, 0) << "'tint' finds '_tint'";

    GR_SetInterpolation(false);
    std::vector<uint32_t> texels = {0xFFFFFFFFu, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u};
    const int32_t slot = GR_Texture_CreateFromPixels(2, 2, texels.data(), texels.size() * 4);
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    Run("shader_set", {0});
    EXPECT_EQ(Num("shader_current"), 0);
    Run("shader_set_uniform_f", {double(tint), 1, 0.5, 1});  // the fourth value is 0: alpha is cleared
    // Passing all four values restores alpha to 1; the probes show that the later call replaces
    // the earlier one.
    Run("shader_set_uniform_f", {double(tint), 1, 0.5, 1, 1});
    GR_Draw_SetColour(0xFFFFFF);
    // Kind 5 is a triangle strip, so four corners make the quad. It spans 8 to 56: pixel 16 has u
    // = (16.5 - 8) / 48 = 0.18 and falls in the first texel, pixel 48 has u = 0.84 and falls in
    // the second.
    GR_Prim_Begin(5, slot);
    GR_Prim_VertexTexture(8, 8, 0, 0);
    GR_Prim_VertexTexture(56, 8, 1, 0);
    GR_Prim_VertexTexture(8, 56, 0, 1);
    GR_Prim_VertexTexture(56, 56, 1, 1);
    GR_Prim_End();
    Run("shader_reset", {0});
    EXPECT_EQ(Num("shader_current"), -1);
    // Lies below the quad, which ends at 56; a tint still in force would pull its green under
    // 0xFF.
    GR_Draw_Rectangle(0, 60, 63, 63, false);  // drawn without the shader
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GR_Texture_Free(slot);

    EXPECT_TRUE(PixelNear(At(pixels, 16, 16), 0xFFFF7FFFu, 2)) << std::hex << At(pixels, 16, 16);  // white x tint
    EXPECT_TRUE(PixelNear(At(pixels, 48, 48), 0xFFFF0000u, 2)) << std::hex << At(pixels, 48, 48);
    EXPECT_TRUE(PixelNear(At(pixels, 30, 62), 0xFFFFFFFFu, 2)) << std::hex << At(pixels, 30, 62);
    GoldenImage_Compare("d3d_user_shader.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
}

TEST_F(D3DGolden, EveryPrimitiveTypeFromAVertexBuffer) {
    Run("vertex_format_begin");
    Run("vertex_format_add_position");
    Run("vertex_format_add_colour");
    const double format = Num("vertex_format_end");
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    std::vector<double> buffers;
    for (int kind = 1; kind <= 6; ++kind) {
        const double buffer = Num("vertex_create_buffer");
        buffers.push_back(buffer);
        // Three cells to a row, 20 apart across and 28 down: kind 5 is in column 1 of row 1, at x
        // = 24, y = 34.
        const double x = 4 + ((kind - 1) % 3) * 20, y = 6 + ((kind - 1) / 3) * 28;
        // Six vertices around a cell; a fan's first is its centre.
        const double corners[6][2] = {{x + 7, y + 8}, {x, y}, {x + 14, y}, {x + 14, y + 16}, {x, y + 16}, {x, y + 4}};
        Run("vertex_begin", {buffer, format});
        for (const auto& c : corners) {
            Run("vertex_position", {buffer, c[0], c[1]});
            // Odd kinds give 0x0000FF; even kinds give 0x00FF00 with 0x80 or 0 in the low byte, as
            // 0x40 * 4 wraps to 0. No kind gives black, which the probes for non-zero pixels rely
            // on.
            Run("vertex_colour", {buffer, double(0x40 * kind % 256 | 0x00FF00 >> (kind % 2 * 8)), 1});
        }
        Run("vertex_end", {buffer});
        // Freezing one of the six sends the frozen path through the same picture.
        if (kind == 3) Run("vertex_freeze", {buffer});
        Run("vertex_submit", {buffer, double(kind), -1});
    }
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    for (double b : buffers) Run("vertex_delete_buffer", {b});
    // (31, 42) is the centre of kind 5's cell and (51, 42) that of kind 6's.
    EXPECT_NE(At(pixels, 4 + 20 + 7, 6 + 28 + 8) & 0xFFFFFFu, 0u) << "the triangle list covers its cell's centre";
    EXPECT_NE(At(pixels, 4 + 40 + 7, 6 + 28 + 8) & 0xFFFFFFu, 0u) << "the fan covers its centre";
    GoldenImage_Compare("d3d_vertex_buffer_primitives.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
}

// A frozen buffer whose device buffer is gone is frozen again from its vertices and drawn: the same
// pixels as before, whether the device lost the buffer behind the engine's back or the engine
// released it (graphics shut down under a live buffer).
TEST_F(D3DGolden, AFrozenBufferOutlivesTheLossOfItsDeviceBuffer) {
    Run("vertex_format_begin");
    Run("vertex_format_add_position");
    Run("vertex_format_add_colour");
    const double format = Num("vertex_format_end");
    const double buffer = Num("vertex_create_buffer");
    Run("vertex_begin", {buffer, format});
    for (const auto& c : {std::pair{8.0, 8.0}, {56.0, 8.0}, {8.0, 56.0}, {56.0, 8.0}, {56.0, 56.0}, {8.0, 56.0}}) {
        Run("vertex_position", {buffer, c.first, c.second});
        // Red is the low byte here, so 0x40C0FF is read back as ARGB 0xFFFFC040.
        Run("vertex_colour", {buffer, double(0x40C0FF), 1});
    }
    Run("vertex_end", {buffer});
    Run("vertex_freeze", {buffer});
    VertexBuffer* frozen = VertexBuffer_Get(int32_t(buffer));
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(frozen->device, nullptr);

    // Uses EXPECT throughout because GoogleTest's ASSERT macros return without a value and cannot
    // compile in a lambda that returns the pixels.
    auto draw = [&] {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        Run("vertex_submit", {buffer, 4, -1});
        GraphicsFlush();
        std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        EXPECT_TRUE(End_Frame(false));
        return pixels;
    };
    const std::vector<uint32_t> before = draw();
    EXPECT_TRUE(PixelNear(At(before, 32, 32), 0xFFFFC040u, 2)) << std::hex << At(before, 32, 32);

    struct Loss {
        const char* how;
        void (*lose)(VertexBuffer*);
    };
    const Loss losses[] = {
        {"lost by the device", [](VertexBuffer* b) { ActiveGpuDevice->ReleaseVertexBuffer(b->device->buffer); }},
        {"released by the engine", [](VertexBuffer*) { VertexBuffer_ReleaseAllFrozen(); }},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.how);
        loss.lose(frozen);
        // The submit inside draw must rebuild the device buffer; every pixel is compared with no
        // tolerance, as device and vertices are the same.
        EXPECT_EQ(draw(), before);
        ASSERT_NE(frozen->device, nullptr);
        EXPECT_TRUE(frozen->frozen);
        EXPECT_EQ(Num("vertex_get_number", {buffer}), 6);
    }
    Run("vertex_delete_buffer", {buffer});
}

TEST_F(D3DGolden, LitAndFoggedShapesAndAModel) {
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202040u, 1.0f, 0, 7);
    View3D();
    Run("d3d_set_hidden", {1});
    Run("d3d_set_culling", {0});
    Run("d3d_light_define_ambient", {0x404040});
    Run("d3d_light_define_direction", {0, 0.5, 1, -1, 0xFFFFFF});
    Run("d3d_light_enable", {0, 1});
    Run("d3d_light_define_point", {1, -20, -20, 20, 60, 0x0000FF});
    Run("d3d_light_enable", {1, 1});
    Run("d3d_set_lighting", {1});
    Run("d3d_set_fog", {1, 0x808080, 40, 120});
    GR_Draw_SetColour(0xFFFFFF);
    Run("d3d_draw_block", {-30, -10, 0, -10, 10, 20, -1, 1, 1});
    Run("d3d_draw_cylinder", {-5, -10, 0, 15, 10, 25, -1, 1, 1, 1, 16});
    Run("d3d_draw_ellipsoid", {20, 10, 0, 40, 30, 20, -1, 1, 1, 12});
    Run("d3d_draw_floor", {-40, -40, -1, 40, 80, -1, -1, 1, 1});
    const double model = Num("d3d_model_create");
    Run("d3d_model_cone", {model, -5, -5, 0, 5, 5, 15, 1, 1, 1, 12});
    Run("d3d_model_block", {model, -3, -3, -3, 3, 3, 0, 1, 1});
    // The offset moves the whole model: its cone, 0 to 15 in z, ends up at 10 to 25.
    Run("d3d_model_draw", {model, -25, 30, 10, -1});
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    Run("d3d_set_lighting", {0});
    Run("d3d_set_fog", {0, 0, 0, 0});
    ASSERT_TRUE(End_Frame(false));
    int lit = 0;
    // Counts pixels that differ from the clear colour. More than 1024 of the 4096 must, which
    // catches an empty picture even while the stored images are being rewritten.
    for (uint32_t p : pixels) lit += p != 0xFF202040u;
    EXPECT_GT(lit, kSize * kSize / 4) << "the shapes cover a good part of the view";
    GoldenImage_Compare("d3d_lit_fogged_shapes.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
}

}  // namespace
