// tests/host/opengl_programs_test.cpp: user programs of the OpenGL device: compiling GLSL pairs of
// either generation, the uniform table, register uploads, attributes by name, samplers, alpha test.
#include "tests/host/gl_fixture.h"

namespace {
// Shared by several tests, which draw through it with the fixture's position, colour and
// texture-coordinate vertices. Positions pass through u_Matrix, so until a test uploads a matrix
// they all collapse to zero and nothing is drawn.
constexpr const char* kLegacyVertex = R"(
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 u_Matrix;
varying vec4 v_Colour;
varying vec2 v_Uv;
void main() {
    gl_Position = u_Matrix * vec4(in_Position, 1.0);
    v_Colour = in_Colour;
    v_Uv = in_TextureCoord;
}
)";
// Only u_Array[1] is read, so element 0 must never influence a pixel. GL starts uniforms at zero,
// which leaves u_UseTexture false and the arithmetic branch in use until a test uploads it.
constexpr const char* kLegacyFragment = R"(
precision mediump float;
varying vec4 v_Colour;
varying vec2 v_Uv;
uniform vec4 u_Tint;
uniform vec3 u_Array[2];
uniform sampler2D u_Texture;
uniform bool u_UseTexture;
void main() {
    vec4 c = v_Colour * u_Tint + vec4(u_Array[1], 0.0);
    if (u_UseTexture) c = texture2D(u_Texture, v_Uv);
    gl_FragColor = c;
}
)";

class OpenGlPrograms : public GlDeviceTest {
protected:
    // Scans the program's table for an exact name match and returns the index the SetUniform calls
    // take, or -1 when the name is absent, in which case info is left untouched. The check inside
    // is an EXPECT because an ASSERT needs a void function.
    int Uniform(GpuProgram program, const char* name, GpuUniformInfo* info = nullptr) {
        for (int i = 0; i < device->GetUniformCount(program); ++i) {
            GpuUniformInfo u;
            EXPECT_TRUE(device->GetUniformInfo(program, i, &u));
            if (u.name == name) {
                if (info) *info = u;
                return i;
            }
        }
        return -1;
    }
    // Sends 16 floats as four registers to the program currently set. A failed ASSERT leaves only
    // this helper; the calling test runs on.
    void SetMatrix(int index, const float* m) { ASSERT_TRUE(device->SetUniformF(index, m, 4)); }
    // Draws a strip of two triangles spanning x0 to x1 in clip space at full height, before any
    // matrix is applied. Texture v is 0 at the top edge.
    void DrawQuad(float x0, float x1, uint32_t colour) {
        TexturedVertex v[4] = {{x0, 1, 0.5f, colour, 0, 0}, {x1, 1, 0.5f, colour, 1, 0},
                               {x0, -1, 0.5f, colour, 0, 1}, {x1, -1, 0.5f, colour, 1, 1}};
        ASSERT_TRUE(device->SetFVF(kGpuFvfPositionColourUv));
        ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, v, sizeof(TexturedVertex))) << device->LastError();
    }
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TEST_F(OpenGlPrograms, LegacySourcesCompileWithTheirUniformTable) {
    std::string error;
    int stage = -1;
    GpuProgram program = device->CreateProgram(kLegacyVertex, kLegacyFragment, &error, &stage);
    ASSERT_TRUE(program) << error;
    GpuUniformInfo matrix, tint, array, sampler;
    int matrixIndex = Uniform(program, "u_Matrix", &matrix);
    int tintIndex = Uniform(program, "u_Tint", &tint);
    int arrayIndex = Uniform(program, "u_Array", &array);
    ASSERT_GE(Uniform(program, "u_Texture", &sampler), 0);
    ASSERT_GE(matrixIndex, 0);
    ASSERT_GE(tintIndex, 0);
    ASSERT_GE(arrayIndex, 0);
    EXPECT_EQ(Uniform(program, "gpu_AlphaTest"), -1);  // our own additions stay out of the table
    EXPECT_EQ(matrix.rows, 4);
    EXPECT_EQ(matrix.columns, 4);
    EXPECT_EQ(matrix.registerCount, 4);
    EXPECT_EQ(tint.columns, 4);
    EXPECT_EQ(tint.registerCount, 1);
    EXPECT_EQ(array.columns, 3);
    EXPECT_EQ(array.elements, 2);
    // Each vec3 element takes a whole register, so two elements need two.
    EXPECT_EQ(array.registerCount, 2);
    EXPECT_EQ(sampler.kind, GpuUniformKind::Sampler);
    EXPECT_EQ(sampler.samplerStage, 0);

    // SetUniformF takes no program argument: an index means an entry of the program set here, so
    // this has to come before the uploads.
    device->SetProgram(program);
    SetMatrix(matrixIndex, kIdentity);
    const float tintRegister[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    const float arrayRegisters[8] = {9, 9, 9, 9, 0, 0, 0.25f, 7};  // one vec3 per register; the 4th slot drops
    ASSERT_TRUE(device->SetUniformF(tintIndex, tintRegister, 1));
    ASSERT_TRUE(device->SetUniformF(arrayIndex, arrayRegisters, 2));
    DrawQuad(-1, 1, 0xFF808080);
    // 0x80 is about 0.502: red stays 0x80, green is halved to 0x40, and blue gains 0.25 to reach
    // about 0.752, or 191.75 of 255. Rounding may give 0xBF or 0xC0, hence the tolerance. A leaked
    // 9 or 7 would saturate a channel.
    EXPECT_TRUE(PixelNear(Probe(32, 32), 0xFF8040BF));
    EXPECT_FALSE(device->SetUniformF(99, tintRegister, 1));
    // A sampler has a valid index but refuses a float upload.
    EXPECT_FALSE(device->SetUniformF(Uniform(program, "u_Texture"), tintRegister, 1));

    // A row-vector translation sent as four registers moves x by +1, as it does in a vertex shader
    // that multiplies a column vector by the matrix.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // Wipes the previous full-width quad, which would otherwise still colour the left half probed
    // below.
    ASSERT_TRUE(device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0));
    SetMatrix(matrixIndex, translate);
    // Spans x -1 to 0, which the translation moves to 0 to 1: pixel 16 stays black and pixel 48 is
    // covered.
    DrawQuad(-1, 0, 0xFF808080);
    EXPECT_EQ(Probe(16, 32), 0xFF000000u);
    EXPECT_TRUE(PixelNear(Probe(48, 32), 0xFF8040BF));

    // The sampler reads the texture bound at its stage; booleans go through their own upload.
    GpuTexture texture = device->CreateTexture(1, 1, 1, false, GpuFormat::A8R8G8B8);
    uint32_t texel = 0xFF00FFFF;
    ASSERT_TRUE(device->UpdateTexture(texture, 0, 0, 0, 1, 1, &texel, 4));
    device->SetTexture(0, texture);
    const int32_t on[4] = {1, 0, 0, 0};
    ASSERT_TRUE(device->SetUniformB(Uniform(program, "u_UseTexture"), on, 1));
    // The translation is still set, so this quad also lands on the right half. The texel replaces
    // the computed colour, so the match can be exact.
    DrawQuad(-1, 0, 0xFF808080);
    EXPECT_EQ(Probe(48, 32), 0xFF00FFFFu);

    device->SetProgram(GpuProgram{});
    // With no program set, an index that worked before is refused.
    EXPECT_FALSE(device->SetUniformF(tintIndex, tintRegister, 1));
    device->ReleaseProgram(program);
    // A released handle reports an empty table.
    EXPECT_EQ(device->GetUniformCount(program), 0);
}

TEST_F(OpenGlPrograms, CurrentSourcesAndAttributesByName) {
    constexpr const char* kVertex = R"(#version 330 core
in vec2 inPosition;
in vec4 colour0;
out vec4 vColour;
void main() { gl_Position = vec4(inPosition, 0.5, 1.0); vColour = colour0; }
)";
    constexpr const char* kFragment = R"(#version 330 core
in vec4 vColour;
out vec4 result;
void main() { result = vColour; }
)";
    std::string error;
    GpuProgram program = device->CreateProgram(kVertex, kFragment, &error, nullptr);
    ASSERT_TRUE(program) << error;
    device->SetProgram(program);
    // A user declaration with a two-float position and a colour, over the top half of the target.
    const GpuVertexElement elements[2] = {{0, 1, 0, 0}, {8, 4, 10, 0}};
    GpuDeclaration declaration = device->CreateVertexDeclaration(elements, 2);
    device->SetVertexDeclaration(declaration);
    // The layout must match the declaration above: two floats fill bytes 0 to 7 and the colour
    // starts at offset 8.
    struct Vertex {
        float x, y;
        uint32_t colour;
    };
    Vertex v[4] = {{-1, 1, 0xFF00FF00}, {1, 1, 0xFF00FF00}, {-1, 0, 0xFF00FF00}, {1, 0, 0xFF00FF00}};
    ASSERT_TRUE(device->DrawPrimitiveUP(GpuPrimitive::TriangleStrip, 2, v, sizeof(Vertex))) << device->LastError();
    EXPECT_EQ(Probe(32, 10), 0xFF00FF00u);  // y up in clip space is the top of the image
    EXPECT_EQ(Probe(32, 50), 0xFF000000u);
}

TEST_F(OpenGlPrograms, CompileErrorsNameTheirStage) {
    std::string error;
    int stage = -1;
    // Each pair has one broken half, so the reported stage can be pinned down: 0 for vertex, 1 for
    // fragment.
    EXPECT_FALSE(device->CreateProgram("void main() { nonsense }", kLegacyFragment, &error, &stage));
    EXPECT_EQ(stage, 0);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(device->CreateProgram(kLegacyVertex, "void main() { gl_FragColor = undefined_name; }", &error, &stage));
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(error.empty());
    // An empty source counts as a failure of its stage, and stage must change back from the 1 left
    // by the previous call.
    EXPECT_FALSE(device->CreateProgram("", kLegacyFragment, &error, &stage));
    EXPECT_EQ(stage, 0);
}

TEST_F(OpenGlPrograms, AlphaTestAppliesToLegacyFragmentStages) {
    constexpr const char* kFragment = "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 0.25); }";
    std::string error;
    GpuProgram program = device->CreateProgram(kLegacyVertex, kFragment, &error, nullptr);
    ASSERT_TRUE(program) << error;
    device->SetProgram(program);
    // Without this the quad would collapse, and the first probe would see black whether or not the
    // alpha test worked.
    SetMatrix(Uniform(program, "u_Matrix"), kIdentity);
    device->SetRenderState(GpuRenderState::AlphaTestEnable, 1);
    // 5 is "greater" in Direct3D's comparison order: a fragment survives only if its alpha exceeds
    // the reference.
    device->SetRenderState(GpuRenderState::AlphaFunc, 5);
    device->SetRenderState(GpuRenderState::AlphaRef, 0x80);
    // The shader's alpha of 0.25 is about 0x40, below the reference 0x80, so every fragment is
    // dropped and the target stays black.
    DrawQuad(-1, 1, 0xFFFFFFFF);
    EXPECT_EQ(Probe(32, 32), 0xFF000000u);
    device->SetRenderState(GpuRenderState::AlphaRef, 0x20);
    DrawQuad(-1, 1, 0xFFFFFFFF);
    // 0x40 exceeds 0x20, so the fragment is written with its own alpha intact.
    EXPECT_EQ(Probe(32, 32), 0x40FFFFFFu);
}
}  // namespace
