// bench/d3d_bench.cpp: user vertex buffers and the 3D pipeline on the OpenGL back end (SDL offscreen):
// 10^6 textured triangles from one vertex buffer, frozen against submitted unfrozen, and a scene of
// 1,000 lit, fogged d3d shapes; each counts main-thread and process CPU per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/frame_cost.h"
#include "bench/gl_bench_start.h"
#include "graphics/d3d_primitives.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/lights.h"
#include "graphics/projection.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"

namespace {

constexpr int kTriangles = 1000000;
// The driver's first frames of a kind compile its shaders and grow its binning memory: over a second
// of main-thread time on the software rasteriser, which would swamp the few frames a run of
// half-second frames times. They run untimed.
constexpr int kWarmUpFrames = 3;

// position_3d, colour, texcoord: 24 bytes a vertex; small triangles spread over the screen.
int32_t MakeTriangleBuffer(int32_t* format, int32_t* texture) {
    VertexFormat_Begin();
    VertexFormat_AddToBuilder(kVertexElementFloat3, kVertexUsagePosition);
    VertexFormat_AddToBuilder(kVertexElementColour, kVertexUsageColour);
    VertexFormat_AddToBuilder(kVertexElementFloat2, kVertexUsageTexCoord);
    *format = VertexFormat_End();
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    *texture = GR_Texture_CreateFromPixels(2, 2, white, sizeof white);
    const int32_t index = VertexBuffer_Create(uint32_t(kTriangles) * 3 * 24);
    VertexBuffer* b = VertexBuffer_Get(index);
    struct V { float x, y, z; uint32_t colour; float u, v; };
    auto* v = reinterpret_cast<V*>(b->data);
    for (int t = 0; t < kTriangles; ++t) {
        const float x = float(t % 630), y = float((t / 630) % 470);
        v[3 * t] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
        v[3 * t + 1] = {x + 8, y, 0, 0xFFFFFFFFu, 1, 0};
        v[3 * t + 2] = {x, y + 8, 0, 0xFFFFFFFFu, 0, 1};
    }
    b->writeOffset = uint32_t(kTriangles) * 3 * 24;
    b->vertexCount = kTriangles * 3;
    b->contentFormat = *format;
    return index;
}

void TriangleFrames(benchmark::State& state, bool frozen) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    int32_t format = 0, texture = -1;
    const int32_t index = MakeTriangleBuffer(&format, &texture);
    if (frozen) VertexBuffer_Freeze(VertexBuffer_Get(index));
    TexturePage* page = GR_Texture_GetPage(texture);
    auto frame = [&] {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        VertexBuffer_Submit(index, 4, page);
        End_Frame(true);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    Bench_MeasureFrames(state, frame);
    VertexBuffer_Delete(index);
    GR_Texture_Free(texture);
    VertexFormat_Delete(format);
}

void BM_FrozenTriangles(benchmark::State& state) { TriangleFrames(state, true); }
void BM_UnfrozenTriangles(benchmark::State& state) { TriangleFrames(state, false); }
BENCHMARK(BM_FrozenTriangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_UnfrozenTriangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_LitFoggedShapes(benchmark::State& state) {
    if (!Bench_StartOpenGl()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    auto frame = [&] {
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        GR_D3D_Set3DMode(true);
        Projection_SetLookAt({0, -400, 300}, {0, 0, 0}, {0, 0, 1});
        Projection_SetPerspectiveFov(60, 640.0f / 480.0f, 1, 4000);
        GR_SetHidden(true);
        Light_DefineAmbient(0x303030);
        Light_DefineDirection(0, 0.3f, 1, -1, 0xFFFFFF);
        Light_Enable(0, true);
        Light_SetLighting(true);
        GR_SetFog(true, 0x808080, 200, 900);
        for (int i = 0; i < 1000; ++i) {
            const float x = float(i % 40) * 20 - 400, y = float(i / 40) * 20 - 250;
            switch (i % 4) {
                case 0: GR_3D_DrawBlock(x, y, 0, x + 10, y + 10, 10, -1, 1, 1); break;
                case 1: GR_3D_DrawCylinder(x, y, 0, x + 10, y + 10, 15, -1, 1, 1, true, 16); break;
                case 2: GR_3D_DrawEllipsoid(x, y, 0, x + 10, y + 10, 10, -1, 1, 1, 12); break;
                default: GR_3D_DrawCone(x, y, 0, x + 10, y + 10, 15, -1, 1, 1, true, 16); break;
            }
        }
        GraphicsFlush();
        Light_SetLighting(false);
        GR_SetFog(false, 0, 0, 0);
        GR_D3D_Set3DMode(false);
        End_Frame(true);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    Bench_MeasureFrames(state, frame);
}
BENCHMARK(BM_LitFoggedShapes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
