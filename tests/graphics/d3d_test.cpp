// tests/graphics/d3d_test.cpp: the immediate 3D builder, lights, models, the gpu state built-ins and
// the refusals of the vertex-buffer and shader built-ins, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/d3d_builtins.h"
#include "graphics/d3d_primitives.h"
#include "graphics/draw_primitives.h"
#include "graphics/lights.h"
#include "graphics/model3d.h"
#include "graphics/render_state.h"
#include "graphics/shader.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Real;

// Exercises the 3D drawing code by what it records and reports instead of by pixels. Shapes and
// models are captured as vertex lists in a GraphicsRecorder, list 0 holding triangles and list 1
// lines; gpu and light settings are read back through getter built-ins or RenderStateManager;
// refused calls are judged by the message that Fatal takes from FatalCapture. Messages and engine
// tables are global, so SetUp clears the message and TearDown frees what a test made. A message
// has to be taken or reset before the next check, or it could be mistaken for a later one.
struct Fatal : FatalCapture {
    using FatalCapture::Reset;
    using FatalCapture::TakeFatal;
};

class D3D : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Builtin_FreeAll();
        Register3DFunctions();
        RegisterVertexFunctions();
        RegisterVertexFormatFunctions();
        RegisterShaderFunctions();
        Light_Reset();
        Fatal::Reset();
        RunnerHeadless = true;
        LaunchedGameMode = true;  // a fatal report ends only the game
    }
    void TearDown() override {
        Model3D_FreeAll();
        VertexBuffer_FreeAll();
        VertexFormat_ReleaseAll();
        Shader_ResetTable();
        Builtin_FreeAll();
        Fatal::Reset();
        LaunchedGameMode = false;
        GraphicsTest::TearDown();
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
    // A one-row result array as reals.
    static std::vector<double> Array(const char* name, std::vector<double> args = {}) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        RValue r = builtin_test::Call(name, values);
        std::vector<double> out;
        // Anything but an array with a row gives an empty vector, so a failed call shows up as a
        // mismatch. Elements are read as reals without looking at their kind.
        if (r.Kind() == kKindArray && r.arr && r.arr->rowCount > 0)
            for (int i = 0; i < r.arr->rows[0].length; ++i) out.push_back(r.arr->rows[0].elements[i].real);
        RValue_FreeIfNeeded(&r);
        return out;
    }
};

TEST_F(D3D, LongStripsAndFansAreSentInPiecesThatKeepEveryTriangle) {
    for (int kind : {5, 6}) {
        GraphicsRecorder recorder;
        GR_3D_SetRecorder(&recorder);
        GR_3D_PrimitiveBegin(kind, -1);
        // x carries the vertex's own number, so a triangle corner's x tells which vertex was sent,
        // also across the joins between pieces.
        for (int i = 0; i < 2500; ++i) GR_3D_AddVertexXYZ(float(i), 0, 0);
        GR_3D_PrimitiveEnd();
        // Must be cleared before the recorder goes out of scope at the end of the pass, or drawing
        // would keep a dangling pointer.
        GR_3D_SetRecorder(nullptr);
        const std::vector<Vertex36>& t = recorder.lists[0].vertices;
        ASSERT_EQ(t.size(), size_t(3 * 2498)) << "kind " << kind;
        // The same triangles, in the same winding, as one unbroken primitive of 2500 vertices.
        for (int i = 0; i < 2498; ++i) {
            int a, b, c;
            // A fan repeats vertex 0 in every triangle. A strip's odd triangles are turned round
            // to keep the winding: triangle 1 is 3, 2, 1.
            if (kind == 6) a = 0, b = i + 1, c = i + 2;
            else if (i % 2 == 0) a = i, b = i + 1, c = i + 2;
            else a = i + 2, b = i + 1, c = i;
            ASSERT_EQ(t[size_t(3 * i)].x, float(a)) << "kind " << kind << " triangle " << i;
            ASSERT_EQ(t[size_t(3 * i + 1)].x, float(b)) << "kind " << kind << " triangle " << i;
            ASSERT_EQ(t[size_t(3 * i + 2)].x, float(c)) << "kind " << kind << " triangle " << i;
        }
    }
}

TEST_F(D3D, ShapesClampStepsAndAZeroWallLeavesRepeatAlone) {
    GraphicsRecorder recorder;
    GR_3D_SetRecorder(&recorder);
    // A single step is raised to 3. Each cap is then a centre and 3 + 1 rim vertices, as the first
    // rim point is repeated to close it, and the side has 2 * (3 + 1).
    GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 1);  // 3 steps
    GR_3D_SetRecorder(nullptr);
    // Top fan of 5 (3 triangles), side strip of 8 (6), bottom fan of 5 (3).
    EXPECT_EQ(recorder.lists[0].vertices.size(), size_t(3 * 12));
    GR_SetTextureRepeat(false);
    GR_3D_DrawWall(5, 5, 0, 5, 5, 10, -1, 1, 1);
    EXPECT_FALSE(GR_GetTextureRepeat());
}

TEST_F(D3D, LightsAreKeptAndReadBack) {
    Run("draw_light_define_point", {2, 10, 20, 30, 100, 0xFFFFFF});
    Run("draw_light_enable", {2, 1});
    const std::vector<double> light = Array("draw_light_get", {2});
    // The array reads enabled, kind, x, y, z, range, colour. The colour gains an opaque top byte:
    // 0xFFFFFF comes back as 0xFFFFFFFF, which is 4294967295.
    EXPECT_EQ(light, (std::vector<double>{1, 1, 10, 20, 30, 100, 4294967295.0}));
    Run("d3d_light_define_direction", {1, 0, 0, 0, 0xFF});  // a zero direction stays zero
    // Light 1 was never enabled, hence the leading 0. -0.0 compares equal to 0.0, but a NaN from
    // normalising a zero vector would not.
    EXPECT_EQ(Array("draw_light_get", {1}), (std::vector<double>{0, 0, -0.0, -0.0, -0.0, 1, double(0xFF0000FFu)}));
    EXPECT_EQ(Num("draw_light_get_ambient"), 4294967295.0);
    Run("d3d_light_define_ambient", {0xFFFFFF});
    EXPECT_EQ(Inner()->GetRenderState(GpuRenderState::Ambient), 0x00FFFFFFu);
    Run("draw_set_lighting", {1});
    EXPECT_EQ(Num("draw_get_lighting"), 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsLighting), 1u);
}

TEST_F(D3D, GpuSettersAndGettersAndTheStateStack) {
    struct Case {
        const char* setter;
        std::vector<double> args;
        const char* getter;
        std::vector<double> getterArgs;
        std::vector<double> expected;  // one value, or the getter's array
    };
    // The cases run in order on shared state, so a row can depend on the one before: max aniso 0
    // is refused and the 4 set just above stays. After separate-alpha blending the plain blend
    // mode getter gives -1. Texture repeat set without a stage is seen at stage 7 too, the last of
    // the eight, while stage 9 does not exist and its getter gives -1. The fog colour comes back
    // as opaque ARGB.
    const Case cases[] = {
        {"gpu_set_blendmode", {1}, "gpu_get_blendmode", {}, {1}},
        {"gpu_set_blendmode_ext_sepalpha", {5, 6, 1, 4}, "gpu_get_blendmode", {}, {-1}},
        {"gpu_set_blendmode_ext", {2, 3}, "gpu_get_blendmode_ext", {}, {2, 3}},
        {"gpu_set_colourwriteenable", {1, 0, 1, 0}, "gpu_get_colourwriteenable", {}, {1, 0, 1, 0}},
        {"gpu_set_zwriteenable", {1}, "gpu_get_zwriteenable", {}, {1}},
        {"gpu_set_cullmode", {3}, "gpu_get_cullmode", {}, {3}},
        {"gpu_set_alphatestref", {40}, "gpu_get_alphatestref", {}, {40}},
        {"gpu_set_tex_filter_ext", {3, 1}, "gpu_get_tex_filter_ext", {3}, {1}},
        {"gpu_set_tex_repeat", {1}, "gpu_get_tex_repeat_ext", {7}, {1}},
        {"gpu_set_tex_mip_bias", {0.5}, "gpu_get_tex_mip_bias", {}, {0.5}},
        {"gpu_set_tex_max_aniso", {4}, "gpu_get_tex_max_aniso", {}, {4}},
        {"gpu_set_tex_max_aniso", {0}, "gpu_get_tex_max_aniso", {}, {4}},
        {"gpu_set_tex_max_aniso_ext", {9, 4}, "gpu_get_tex_max_aniso_ext", {9}, {-1}},
        {"gpu_set_fog", {1, 0x0000FF, 10, 100}, "gpu_get_fog", {}, {1, double(0xFFFF0000u), 10, 100}},
    };
    for (const Case& c : cases) {
        Run(c.setter, c.args);
        if (c.expected.size() == 1) EXPECT_EQ(Num(c.getter, c.getterArgs), c.expected[0]) << c.setter;
        else EXPECT_EQ(Array(c.getter, c.getterArgs), c.expected) << c.setter;
    }
    // Fog off keeps colour and range.
    Run("gpu_set_fog", {0, 0x00FF00, 0, 1});
    EXPECT_EQ(Array("gpu_get_fog"), (std::vector<double>{0, double(0xFFFF0000u), 10, 100}));
    // Push, change, pop.
    Run("gpu_set_blendenable", {0});
    Run("gpu_push_state");
    Run("gpu_set_blendenable", {1});
    Run("gpu_set_tex_mip_enable", {1});
    EXPECT_EQ(Num("gpu_get_blendenable"), 1);
    Run("gpu_pop_state");
    EXPECT_EQ(Num("gpu_get_blendenable"), 0);
    EXPECT_EQ(Num("gpu_get_tex_mip_enable"), double(RenderStateManager::GetSamplerState(0, kSsMipEnable)));
    EXPECT_EQ(RenderStateManager::StackDepth(), 0);
}

TEST_F(D3D, AStateSnapshotRestoresEveryStateAndTakesSingleKeys) {
    Run("gpu_set_cullmode", {2});
    Run("gpu_set_fog", {1, 0, 5, 50});
    Run("gpu_set_tex_filter_ext", {3, 1});
    const double snapshot = Num("gpu_get_state");
    const CDS_Map* map = DsMap_Get(int32_t(snapshot));
    ASSERT_NE(map, nullptr);
    // 18 single states plus 10 sampler settings for each of 8 stages, 98 keys in all.
    EXPECT_EQ(map->Size(), 18 + 10 * 8);

    Run("gpu_set_cullmode", {0});
    Run("gpu_set_fog", {1, 0, 7, 70});
    Run("gpu_set_tex_filter_ext", {3, 0});
    Run("gpu_set_state", {snapshot});
    EXPECT_EQ(Num("gpu_get_cullmode"), 2);
    EXPECT_EQ(Array("gpu_get_fog")[2], 5);
    EXPECT_EQ(Num("gpu_get_tex_filter_ext", {3}), 1);

    // A map of a few keys changes only those; stage digits pick the sampler stage.
    DsMapPair pairs[] = {{"cullmode", 1, nullptr}, {"magfilter3", 0, nullptr}, {"minfilter3", 0, nullptr},
                         {"unknown", 9, nullptr}};
    // The key unknown names no state and is passed over; the cull mode and stage 3's filter still
    // change.
    const int32_t few = DsMap_CreateFromPairs(pairs, 4);
    Run("gpu_set_state", {double(few)});
    EXPECT_EQ(Num("gpu_get_cullmode"), 1);
    EXPECT_EQ(Num("gpu_get_tex_filter_ext", {3}), 0);
    EXPECT_EQ(Array("gpu_get_fog")[2], 5);

    Fatal::Reset();
    Run("gpu_set_state", {9999});
    EXPECT_EQ(Fatal::TakeFatal(), "gpu_set_state() - ds_map index is invalid");
    Ds_FreeAll();
}

TEST_F(D3D, RefusalsReportAndChangeNothing) {
    // A position-only format and an empty one.
    Run("vertex_format_begin");
    Run("vertex_format_add_position");
    const double position = Num("vertex_format_end");
    Run("vertex_format_begin");
    const double empty = Num("vertex_format_end");
    const double buffer = Num("vertex_create_buffer");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<double>>> calls;
        const char* message;
    };
    // Each case is a run of calls and the one message expected after it; an empty message means
    // the call is ignored in silence. All share one buffer, so vertex_begin in one case decides
    // the state the next starts from: the case without begin first ends the writing left open by
    // the case above.
    const Case cases[] = {
        {"shader_set on an empty table", {{"shader_set", {0}}}, "Illegal shader handle"},
        {"shader_is_compiled of a missing shader", {{"shader_is_compiled", {3}}}, "Illegal shader handle"},
        {"a uniform with no shader current", {{"shader_set_uniform_f", {0, 1}}}, ""},
        {"a texture that was never handed out",
         {{"vertex_begin", {buffer, position}}, {"vertex_position", {buffer, 1, 2}}, {"vertex_end", {buffer}},
          {"vertex_submit", {buffer, 4, 99999}}},
         "Illegal texture supplied."},
        {"a format of stride 0", {{"vertex_begin", {buffer, empty}}, {"vertex_position", {buffer, 1, 2}}},
         "VERTEX BUILDER: vertex format invalid\n\n"},
        {"no element of that type", {{"vertex_begin", {buffer, position}}, {"vertex_normal", {buffer, 0, 0, 1}}},
         "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"a writer without begin", {{"vertex_end", {buffer}}, {"vertex_position", {buffer, 0, 0}}},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"a buffer out of range", {{"vertex_position", {7777, 0, 0}}}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"a primitive type out of range", {{"vertex_submit", {buffer, 7, -1}}}, "vertex_submit: Primitive type error."},
        {"draw_light_get out of range", {{"draw_light_get", {8}}}, "draw_light_get() - light index out of range"},
        {"a light index out of range", {{"d3d_light_enable", {-1, 1}}},
         "Light index out of range - must be between 0 and 7 (inclusive)"},
    };
    for (const Case& c : cases) {
        Fatal::Reset();
        for (const auto& [name, args] : c.calls) Run(name, args);
        EXPECT_EQ(Fatal::TakeFatal(), c.message) << c.what;
    }
    // The texture case does finish one vertex, as its format is position only. The vertex_begin
    // calls of later cases start the buffer afresh, which brings the count back to 0.
    EXPECT_EQ(Num("vertex_get_number", {buffer}), 0) << "the refused writes added no vertex";
}

TEST_F(D3D, AVertexHalfWrittenTwiceIsRefused) {
    Run("vertex_format_begin");
    Run("vertex_format_add_position_3d");
    Run("vertex_format_add_colour");
    const double format = Num("vertex_format_end");
    const double buffer = Num("vertex_create_buffer_ext", {10});
    EXPECT_EQ(Num("vertex_get_buffer_size", {buffer}), 256);
    Run("vertex_begin", {buffer, format});
    Run("vertex_position_3d", {buffer, 1, 2, 3});
    // Position is already written and the vertex still lacks its colour. The repeat is refused,
    // the first position stays, and the colour that follows completes the first vertex.
    Run("vertex_position_3d", {buffer, 1, 2, 3});
    EXPECT_EQ(Fatal::TakeFatal(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    Run("vertex_colour", {buffer, 0x0000FF, 1});
    EXPECT_EQ(Num("vertex_get_number", {buffer}), 1);
    // Writes past the first capacity grow the block and keep what was written.
    for (int i = 0; i < 40; ++i) {
        // Elements may come in either order; the vertex counts once both are in. With stride 16
        // (12 bytes of position, 4 of colour) 256 bytes hold 16 vertices, so 41 must outgrow them.
        Run("vertex_colour", {buffer, 0x00FF00, 0.5});
        Run("vertex_position_3d", {buffer, float(i), 0, 0});
    }
    Run("vertex_end", {buffer});
    EXPECT_EQ(Num("vertex_get_number", {buffer}), 41);
    const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer));
    uint32_t colour = 0;
    // Colour follows the 12 bytes of position: 0x0000FF at alpha 1 is stored as ARGB 0xFFFF0000.
    // In the next vertex, alpha 0.5 becomes 127, or 0x7F.
    std::memcpy(&colour, b->data + 12, 4);
    EXPECT_EQ(colour, 0xFFFF0000u);
    std::memcpy(&colour, b->data + 16 + 12, 4);  // stride 16
    EXPECT_EQ(colour, 0x7F00FF00u);
    EXPECT_EQ(Fatal::TakeFatal(), "");
    Run("vertex_freeze", {buffer});
    EXPECT_TRUE(VertexBuffer_Get(int32_t(buffer))->frozen);
    // A frozen buffer cannot be reopened for writing, and the refusal leaves its 41 vertices in
    // place.
    Run("vertex_begin", {buffer, format});
    EXPECT_EQ(Fatal::TakeFatal(), "Illegal vertex buffer specified");
    // Kind 6, a fan, is refused for a frozen buffer, though an unfrozen one accepts it.
    Run("vertex_submit", {buffer, 6, -1});
    EXPECT_EQ(Fatal::TakeFatal(), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Num("vertex_get_number", {buffer}), 41);
}

TEST_F(D3D, ModelsRecordConvertAndRoundTripAsText) {
    const double model = Num("d3d_model_create");
    Run("d3d_model_primitive_begin", {model, 6});
    for (int i = 0; i < 4; ++i) Run("d3d_model_vertex", {model, double(i), 0, 0});
    Run("d3d_model_primitive_end", {model});
    Run("d3d_model_primitive_begin", {model, 3});
    for (int i = 0; i < 3; ++i) Run("d3d_model_vertex_colour", {model, double(i), 1, 0, 0xFF, 1});
    Run("d3d_model_primitive_end", {model});
    Run("d3d_model_cylinder", {model, 0, 0, 0, 1, 1, 1, 1, 1, 1, 7});
    Run("d3d_model_draw", {model, 0, 0, 0, -1});
    const Model3D* m = Model3D_Get(int32_t(model));
    ASSERT_EQ(m->recordings.size(), 1u);
    EXPECT_EQ(m->recordings[0]->lists[1].vertices.size(), 4u) << "a 3-vertex line strip is 4 line-list vertices";
    EXPECT_GE(m->recordings[0]->lists[0].vertices.size(), 6u);
    // The fan becomes triangles 0, 1, 2 and 0, 2, 3, so the last of the six corners is vertex 3,
    // with x = 3.
    EXPECT_EQ(m->recordings[0]->lists[0].vertices[5].x, 3.0f) << "a 4-vertex fan is 6 triangle-list vertices";
    Run("d3d_model_draw", {model, 5, 0, 0, -1});
    EXPECT_EQ(m->recordings.size(), 1u) << "a second draw with the same texture reuses the recording";

    const std::string text = Model3D_ToText(m, true);
    const double copy = Num("d3d_model_create");
    ASSERT_TRUE(Model3D_FromText(int32_t(copy), reinterpret_cast<const uint8_t*>(text.data()), text.size() - 1));
    const Model3D* c = Model3D_Get(int32_t(copy));
    ASSERT_EQ(c->commands.size(), m->commands.size()) << "the last line needs no line end";
    // Refers into the copy's command list, so it must be read before the next load replaces that
    // list.
    const ModelCommand& cylinder = c->commands.back();
    EXPECT_EQ(cylinder.type, kModelCylinder);
    // Arguments after the model handle are numbered from 0: 8 is the closed flag and 9 the steps,
    // both kept as integers, not as float bits.
    EXPECT_EQ(cylinder.values[8], 1u);
    EXPECT_EQ(cylinder.values[9], 7u);
    // Commands 0 to 5 are the fan (begin, four vertices, end) and 6 opens the line strip, so 7 is
    // its first vertex; the colour comes after x, y and z.
    EXPECT_EQ(c->commands[7].values[3], 0xFFu) << "colours keep their integer value";
    const char bad[] = "101\n0\n";
    // A failed load leaves the model empty instead of keeping the commands it had.
    EXPECT_FALSE(Model3D_FromText(int32_t(copy), reinterpret_cast<const uint8_t*>(bad), sizeof bad - 1));
    EXPECT_TRUE(Model3D_Get(int32_t(copy))->commands.empty());
    // NaN and 1e30 still count as numbers, so the load succeeds. In C++ a direct conversion of
    // either to a 32-bit integer is undefined.
    const char hostile[] = "100\n1\n11 nan 0 0 1 1 1 1 1 1e30 -1e30";
    EXPECT_TRUE(Model3D_FromText(int32_t(copy), reinterpret_cast<const uint8_t*>(hostile), sizeof hostile - 1));
}

}  // namespace
