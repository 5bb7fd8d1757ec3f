// graphics/render_state_draw.cpp: the draw_set_*, d3d_set_* and texture_set_* back ends that are
// expressed as cached states, fog, and the re-application of every draw state after a reset.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"

namespace {
using RSM = RenderStateManager;

struct BlendPair {
    int src, dest;
};
// Blend factors: 1 zero, 2 one, 4 inverse source colour, 5 source alpha, 6 inverse source alpha.
constexpr BlendPair kNormalBlend = {5, 6};
// GR_SetBlendMode indexes this table by mode and takes its limit from the table's size, so a new
// row widens the accepted range by itself. Row order is the mode number.
constexpr BlendPair kBlendModes[] = {
    kNormalBlend,  // bm_normal
    {5, 2},        // bm_add
    {5, 4},        // bm_max
    {1, 4},        // bm_subtract
};

constexpr uint32_t kFogLinear = 3;

// The state table holds integers, so a float travels as its raw bits: 1.0f becomes 0x3F800000. The
// memcpy avoids reading a float through an integer pointer, which the language leaves undefined.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Engine colour 0x00BBGGRR and device colour 0xAARRGGBB exchange red and blue.
uint32_t SwapRedBlue(uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
}  // namespace

// The factors go into the cache unchecked. The alpha pair mirrors the colour pair there, so the
// two must be written together to stay in step.
void GR_SetBlendModeExt(int src, int dest) {
    RSM::SetRenderState(kRsSrcBlend, uint32_t(src));
    RSM::SetRenderState(kRsDestBlend, uint32_t(dest));
    RSM::SetRenderState(kRsSrcBlendAlpha, uint32_t(src));
    RSM::SetRenderState(kRsDestBlendAlpha, uint32_t(dest));
}

void GR_SetBlendMode(int mode) {
    const BlendPair& pair = (mode >= 0 && mode < int(std::size(kBlendModes))) ? kBlendModes[mode] : kNormalBlend;
    GR_SetBlendModeExt(pair.src, pair.dest);
}

void GR_SetColourWrite(bool red, bool green, bool blue, bool alpha) {
    // One bit per channel: red 1, green 2, blue 4, alpha 8. Red and alpha alone give 9.
    RSM::SetRenderState(kRsColourWriteEnable, uint32_t(red) | uint32_t(green) << 1 | uint32_t(blue) << 2 | uint32_t(alpha) << 3);
}

void GR_SetCulling(bool on) { RSM::SetRenderState(kRsCullMode, on ? 2 : 0); }

// The request is remembered even outside 3D mode, where the depth test itself stays 0.
// GR_RestoreDrawStates combines the stored flag with the mode again.
void GR_SetHidden(bool on) {
    DrawState.hidden = on;
    RSM::SetRenderState(kRsZTestEnable, (Graphics3DMode && on) ? 1 : 0);
}

void GR_SetLighting(bool on) { RSM::SetRenderState(kRsLighting, on ? 1 : 0); }

void GR_SetShading(bool smooth) { RSM::SetRenderState(kRsShadeMode, smooth ? 2 : 1); }

// Stores the request first, because GR_UpdateFogRange reads the distances from DrawState. Engine
// colour 0x00FF8040 is stored as 0xFF4080FF: red and blue change places and alpha becomes opaque.
void GR_SetFog(bool on, uint32_t colour, int start, int end) {
    DrawState.fogEnable = on;
    DrawState.fogColour = 0xFF000000u | SwapRedBlue(colour);
    // The cast wraps values beyond 16 bits: 40000 is stored as -25536.
    DrawState.fogStart = float(int16_t(start));
    DrawState.fogEnd = float(int16_t(end));
    if (on) {
        switch (GR_D3D_GetFogMode()) {
            case 1:
                RSM::SetRenderState(kRsFogEnable, 1);
                RSM::SetRenderState(kRsFogTableMode, kFogLinear);
                break;
            case 2:
                RSM::SetRenderState(kRsFogEnable, 1);
                RSM::SetRenderState(kRsFogVertexMode, kFogLinear);
                RSM::SetRenderState(kRsRangeFogEnable, 1);
                break;
            default:
                // With any other fog mode the request is dropped, and the cleared flag makes a
                // later restore leave fog off too.
                DrawState.fogEnable = false;
                break;
        }
        if (DrawState.fogEnable) {
            RSM::SetRenderState(kRsFogColour, DrawState.fogColour);
            GR_UpdateFogRange();
        }
    }
    // Reached with the flag clear both when fog is switched off and when the mode refused it.
    if (!DrawState.fogEnable) RSM::SetRenderState(kRsFogEnable, 0);
}

// Derives both limits afresh from DrawState and the current view, so it can be repeated after each
// projection change without drifting.
void GR_UpdateFogRange() {
    const GraphicsViewData& v = GraphicsView;
    if (v.projectionKind == 1) {
        // An orthographic projection fogs by z across the depth range, so distances become fractions of it.
        const double zNear = v.zNear, zFar = v.zFar;
        // With zNear 100 and zFar 1100, a fog start of 350 becomes (350 - 100) / 1000 = 0.25.
        RSM::SetRenderState(kRsFogStart, FloatBits(float((DrawState.fogStart - zNear) / (zFar - zNear))));
        RSM::SetRenderState(kRsFogEnd, FloatBits(float((DrawState.fogEnd - zNear) / (zFar - zNear))));
    } else {
        RSM::SetRenderState(kRsFogStart, FloatBits(DrawState.fogStart));
        RSM::SetRenderState(kRsFogEnd, FloatBits(DrawState.fogEnd));
    }
}

void GR_SetZWrite(bool on) { RSM::SetRenderState(kRsZWriteEnable, on ? 1 : 0); }

void GR_SetAlphaTest(bool on) {
    // Without a device the cached value stays as it was, and GR_GetAlphaTest goes on reporting
    // that value.
    if (!ActiveGpuDevice) return;
    RSM::SetRenderState(kRsAlphaTestEnable, on ? 1 : 0);
}

bool GR_GetAlphaTest() { return RSM::GetRenderState(kRsAlphaTestEnable) != 0; }

void GR_SetAlphaTestRef(uint32_t value) { RSM::SetRenderState(kRsAlphaRef, value); }

uint32_t GR_GetAlphaTestRef() { return RSM::GetRenderState(kRsAlphaRef); }

void GR_SetInterpolationExt(int stage, bool on) {
    // As unsigned, a negative stage becomes a huge number, so one comparison rejects both ends of
    // the range.
    if (unsigned(stage) >= unsigned(kSamplerStageCount)) return;
    DrawState.interpolation[stage] = on;
    RSM::SetSamplerState(stage, kSsMagFilter, on ? 1 : 0);
    RSM::SetSamplerState(stage, kSsMinFilter, on ? 1 : 0);
}

void GR_SetInterpolation(bool on) {
    for (int stage = 0; stage < kSamplerStageCount; ++stage) GR_SetInterpolationExt(stage, on);
}

bool GR_GetInterpolation() { return DrawState.interpolation[0] != 0; }

void GR_SetTextureRepeatExt(int stage, bool on) {
    if (unsigned(stage) >= unsigned(kSamplerStageCount)) return;
    DrawState.repeat[stage] = on;
    // Address value 0 is wrap, so the flag is inverted here, unlike in the filter states.
    RSM::SetSamplerState(stage, kSsAddressU, on ? 0 : 1);
    RSM::SetSamplerState(stage, kSsAddressV, on ? 0 : 1);
}

void GR_SetTextureRepeat(bool on) {
    for (int stage = 0; stage < kSamplerStageCount; ++stage) GR_SetTextureRepeatExt(stage, on);
}

// Answers for stage 0 only; a different setting made on another stage does not show.
bool GR_GetTextureRepeat() { return DrawState.repeat[0] != 0; }

void GR_SetTextureBlending(bool on) {
    // Vertices already batched must be drawn with the old blending, so they go out before it
    // changes.
    GraphicsFlush();
    Textures_SetStageBlending(on);
}

void GR_SetPerspective(bool on) { DrawState.perspective = on; }

void GR_RestoreDrawStates() {
    if (!ActiveGpuDevice) return;
    Shader_SetBaseTextureStage(0);
    // Goes straight to the device, because the engine's state table has no index for it.
    ActiveGpuDevice->SetRenderState(GpuRenderState::NormalizeNormals, 1);
    RSM::SetRenderState(kRsBlendEnable, 1);
    RSM::SetRenderState(kRsZTestEnable, (Graphics3DMode && DrawState.hidden) ? 1 : 0);
    // The stored colour is the device's; fog takes the engine's, so it goes back through the swap.
    GR_SetFog(DrawState.fogEnable, SwapRedBlue(DrawState.fogColour), int16_t(DrawState.fogStart),
              int16_t(DrawState.fogEnd));
    Textures_BindToStage(0, nullptr);
    // Uses the device-wide setting, so filtering chosen for a single stage is replaced on all
    // eight.
    GR_SetInterpolation(GraphicsDevice.interpolation);
    GraphicsFlush();
    Textures_SetStageBlending(true);
    // Stage 0's repeat flag is spread over all stages.
    GR_SetTextureRepeat(DrawState.repeat[0] != 0);
    // Comes last so that the wanted values set above are sent in the same pass, including those
    // equal to what was sent before.
    RenderStateManager::ForceFlushAll();
}
