// graphics/render_state.h: the engine-side cache of render and sampler states, its state stack, and
// the draw-state back ends of the built-ins that are expressed as states.
#pragma once

#include <cstdint>

class IBuffer;

// Engine render states by index; values are the Direct3D 9 enumerations (blend 1..17, compare
// 1..8, stencil op 1..8), float states hold a float's bit pattern.
enum EngineRenderState : int {
    kRsZTestEnable = 1, kRsFillMode = 2, kRsShadeMode = 3, kRsZWriteEnable = 4, kRsAlphaTestEnable = 5,
    kRsSrcBlend = 6, kRsDestBlend = 7, kRsCullMode = 8, kRsZFunc = 9, kRsAlphaRef = 10, kRsAlphaFunc = 11,
    kRsBlendEnable = 12, kRsFogEnable = 13, kRsFogColour = 15, kRsFogTableMode = 16, kRsFogStart = 17,
    kRsFogEnd = 18, kRsRangeFogEnable = 20, kRsLighting = 21, kRsFogVertexMode = 23, kRsColourWriteEnable = 24,
    kRsStencilEnable = 25, kRsStencilFail = 26, kRsStencilZFail = 27, kRsStencilPass = 28, kRsStencilFunc = 29,
    kRsStencilRef = 30, kRsStencilMask = 31, kRsStencilWriteMask = 32,
    kRsSepAlphaEnable = 33, kRsSrcBlendAlpha = 34, kRsDestBlendAlpha = 35,  // kept, never sent
};
// Engine sampler states of one stage; 4..9 are kept and stacked but never sent.
enum EngineSamplerState : int {
    kSsMagFilter = 0, kSsMinFilter = 1, kSsAddressU = 2, kSsAddressV = 3, kSsMipFilter = 4,
    kSsMinMip = 5, kSsMaxMip = 6, kSsMipBias = 7, kSsMaxAniso = 8, kSsMipEnable = 9,
};

constexpr int kRenderStateCount = 36;
constexpr int kSamplerStatesPerStage = 10;
constexpr int kSamplerStageCount = 8;
constexpr int kSamplerStateCount = kSamplerStageCount * kSamplerStatesPerStage;  // stage-major
constexpr int kRenderStateStackDepth = 32;

// Wanted values are what drawing asked for; applied values are what was last sent. Nothing reaches
// the device until Flush, which sends only the states whose bits are dirty, in index order.
// Main thread only; one process-wide instance.
class RenderStateManager {
public:
    // Defaults as applied and wanted values, everything dirty, stack empty, draw states reset.
    static void SetDefaults();
    static void SetRenderState(int index, uint32_t value);
    static void SetSamplerState(int stage, int index, uint32_t value);
    // Wanted values; 0 outside the tables.
    static uint32_t GetRenderState(int index);
    static uint32_t GetSamplerState(int stage, int index);
    static void Flush();
    // Marks every render and sampler state dirty and flushes: after a device reset and at each step
    // the device may hold its own defaults again.
    static void ForceFlushAll();
    // 32 frames; an overflow or underflow is printed and the depth stays within 0..32.
    static void PushStates();
    static void PopStates();
    static int StackDepth();
    // The wanted values of render states 1..35 as u32 items (the debugger's paused state); 35.
    static int WriteToBuffer(IBuffer* buffer);
    // One test tells the batcher whether the open batch may grow.
    static bool AnyDirty() { return anyDirty; }

private:
    static bool anyDirty;
};

// Sends one state through the translation table; unmapped indices, stages above 7 and sampler
// states 4..9 send nothing.
void GR_D3D_ApplyRenderState(int index, uint32_t value);
void GR_D3D_ApplySamplerState(int stage, int index, uint32_t value);

// Draw-state values held beside the cache (RenderStateManager::SetDefaults resets them).
struct DrawStateData {
    uint8_t interpolation[kSamplerStageCount];  // per stage: linear filtering
    uint8_t repeat[kSamplerStageCount];         // per stage: wrap addressing
    bool perspective;                           // 3D mode projects in perspective
    bool hidden;                                // 3D mode tests depth
    bool fogEnable;
    uint32_t fogColour;  // 0xAARRGGBB
    float fogStart, fogEnd;
};
extern DrawStateData DrawState;

// Back ends of the drawing built-ins: each sets wanted values only; the next flush sends them.
void GR_SetBlendModeExt(int src, int dest);
void GR_SetBlendMode(int mode);  // 0 normal, 1 add, 2 max, 3 subtract; others normal
void GR_SetColourWrite(bool red, bool green, bool blue, bool alpha);
void GR_SetCulling(bool on);
void GR_SetHidden(bool on);
void GR_SetLighting(bool on);
void GR_SetShading(bool smooth);
// colour: engine colour 0x00BBGGRR; start and end are 16-bit distances.
void GR_SetFog(bool on, uint32_t colour, int start, int end);
// Fog start and end in the projection's terms; every projection change calls it.
void GR_UpdateFogRange();
void GR_SetZWrite(bool on);
void GR_SetAlphaTest(bool on);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(uint32_t value);
uint32_t GR_GetAlphaTestRef();
void GR_SetInterpolation(bool on);
void GR_SetInterpolationExt(int stage, bool on);
bool GR_GetInterpolation();
void GR_SetTextureRepeat(bool on);
void GR_SetTextureRepeatExt(int stage, bool on);
bool GR_GetTextureRepeat();
void GR_SetTextureBlending(bool on);
void GR_SetPerspective(bool on);
// Re-applies every draw state and sends all states (device creation, display change, reset).
void GR_RestoreDrawStates();
