// host/gpu/gpu_states.cpp: the device's state defaults (Direct3D 9's) and the sizes of vertex layouts.
#include "host/gpu/gpu_device.h"

namespace {
// Supplies the starting values of a device's states, a snapshot of its current ones, and the
// vertex arithmetic for draws and layouts. The default lookups touch no device and answer 0 for a
// state number they do not know. The snapshot is a base-class method built on the virtual getters,
// so it works for a back end that keeps no tables of its own.
struct StateDefault {
    GpuRenderState state;
    uint32_t value;
};

// The bit pattern of 1.0f, because float states travel through the same 32-bit values as the
// others.
constexpr uint32_t kFloatOne = 0x3F800000u;

// States not listed start at 0.
constexpr StateDefault kRenderStateDefaults[] = {
    {GpuRenderState::ZEnable, 1},
    {GpuRenderState::FillMode, 3},
    {GpuRenderState::ShadeMode, 2},
    {GpuRenderState::ZWriteEnable, 1},
    {GpuRenderState::SrcBlend, 2},
    {GpuRenderState::DestBlend, 1},
    {GpuRenderState::CullMode, 3},
    {GpuRenderState::ZFunc, 4},
    {GpuRenderState::AlphaFunc, 8},
    {GpuRenderState::FogEnd, kFloatOne},
    {GpuRenderState::FogDensity, kFloatOne},
    {GpuRenderState::StencilFail, 1},
    {GpuRenderState::StencilZFail, 1},
    {GpuRenderState::StencilPass, 1},
    {GpuRenderState::StencilFunc, 8},
    {GpuRenderState::StencilMask, 0xFFFFFFFFu},
    {GpuRenderState::StencilWriteMask, 0xFFFFFFFFu},
    {GpuRenderState::Lighting, 1},
    {GpuRenderState::ColorVertex, 1},
    {GpuRenderState::DiffuseMaterialSource, 1},
    {GpuRenderState::ColorWriteEnable, 0xF},
    {GpuRenderState::BlendOp, 1},
    {GpuRenderState::BlendFactor, 0xFFFFFFFFu},
    {GpuRenderState::SrcBlendAlpha, 2},
    {GpuRenderState::DestBlendAlpha, 1},
};

// Indexed directly by state number, so the order matters: entry 0 fills the gap before AddressU,
// and the entries past MaxAnisotropy are zero-initialised.
constexpr uint32_t kSamplerStateDefaults[kGpuSamplerStateCount] = {
    0,
    1, 1, 1,  // address u, v, w: wrap
    0,        // border colour
    1, 1, 0,  // mag, min: point; mip: none
    0, 0, 1,  // lod bias, max mip level, max anisotropy
};
}  // namespace

void CGpuDevice::GetStates(GpuStateBlock* out) {
    for (int i = 0; i < 4; ++i) out->targets[i] = GetRenderTarget(i);
    out->depth = GetDepthStencilSurface();
    out->viewport = GetViewport();
    // Walks all 256 numbers, not just the named ones, so GetRenderState has to accept a number
    // that GpuRenderState does not list.
    for (uint32_t s = 0; s < kGpuRenderStateCount; ++s) out->render[s] = GetRenderState(GpuRenderState(s));
    for (int t = 0; t < kGpuSamplerStages; ++t) {
        for (uint32_t s = 0; s < kGpuSamplerStateCount; ++s) out->sampler[t][s] = GetSamplerState(t, GpuSamplerState(s));
        for (uint32_t s = 0; s < kGpuTextureStageStateCount; ++s)
            out->stage[t][s] = GetTextureStageState(t, GpuTextureStageState(s));
        out->textures[t] = GetTexture(t);
    }
    // The slots of transforms are 0, 1 and 2, not the enumeration's values 2, 3 and 256.
    GetTransform(GpuTransform::View, out->transforms[0]);
    GetTransform(GpuTransform::Projection, out->transforms[1]);
    GetTransform(GpuTransform::World, out->transforms[2]);
    out->program = GetProgram();
}

uint32_t Gpu_DefaultRenderState(uint32_t state) {
    for (const StateDefault& row : kRenderStateDefaults)
        if (uint32_t(row.state) == state) return row.value;
    return 0;
}

uint32_t Gpu_DefaultSamplerState(uint32_t state) {
    return state < kGpuSamplerStateCount ? kSamplerStateDefaults[state] : 0;
}

uint32_t Gpu_DefaultTextureStageState(int stage, uint32_t state) {
    switch (GpuTextureStageState(state)) {
        // Stage 0 multiplies texture by current colour; later stages start disabled.
        case GpuTextureStageState::ColorOp: return stage == 0 ? 4 : 1;
        // Alpha differs from colour here: stage 0 takes argument 1, the texture's alpha,
        // unmodulated.
        case GpuTextureStageState::AlphaOp: return stage == 0 ? 2 : 1;
        case GpuTextureStageState::ColorArg1:
        case GpuTextureStageState::AlphaArg1: return 2;
        case GpuTextureStageState::ColorArg2:
        case GpuTextureStageState::AlphaArg2: return 1;
    }
    return 0;
}

uint32_t Gpu_VerticesForPrimitives(GpuPrimitive type, uint32_t primitiveCount) {
    switch (type) {
        case GpuPrimitive::PointList: return primitiveCount;
        case GpuPrimitive::LineList: return primitiveCount * 2;
        // Each line after the first shares a vertex, so 3 lines take 4 vertices; no lines take
        // none, rather than 1.
        case GpuPrimitive::LineStrip: return primitiveCount ? primitiveCount + 1 : 0;
        case GpuPrimitive::TriangleList: return primitiveCount * 3;
        case GpuPrimitive::TriangleStrip:
        // The first triangle takes three vertices and each further one adds a single vertex: 4
        // triangles take 6.
        case GpuPrimitive::TriangleFan: return primitiveCount ? primitiveCount + 2 : 0;
        case GpuPrimitive::QuadList: return primitiveCount * 4;
    }
    return 0;
}

uint32_t Gpu_FvfStride(uint32_t fvf) {
    constexpr uint32_t kKnown = kGpuFvfXyz | kGpuFvfNormal | kGpuFvfDiffuse | kGpuFvfTex1;
    // A layout needs a position, and one unknown bit rejects the whole value, so 0 means the
    // layout cannot be used.
    if ((fvf & ~kKnown) != 0 || !(fvf & kGpuFvfXyz)) return 0;
    // Three floats of position, three of normal, a packed colour and two texture coordinates:
    // 0x142 gives 12 + 4 + 8 = 24 bytes, 0x152 gives 36.
    return 12 + ((fvf & kGpuFvfNormal) ? 12 : 0) + ((fvf & kGpuFvfDiffuse) ? 4 : 0) + ((fvf & kGpuFvfTex1) ? 8 : 0);
}
