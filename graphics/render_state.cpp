// graphics/render_state.cpp: the render-state cache: wanted and applied values, dirty sets, the state
// stack, and the translation of engine state values into device states.
#include "graphics/render_state.h"

#include <bit>

#include "core/console.h"
#include "host/gpu/gpu_device.h"
#include "library/buffers/buffer.h"

namespace {
using Translate = uint32_t (*)(uint32_t value);

// The translators map an engine value to the device's numbering. Those with a limited range
// replace a value outside it with a fixed fallback, so the device is not handed a number from
// beyond the range.
uint32_t AsIs(uint32_t v) { return v; }
uint32_t FillMode(uint32_t v) { return v == 1 || v == 2 ? v : 3; }  // point, wireframe, else solid
uint32_t ShadeMode(uint32_t v) { return v == 1 ? 1 : 2; }          // flat, else Gouraud
// Values 2 to 17 mean the same on both sides. Anything else, 0 included, becomes 1.
uint32_t BlendFactor(uint32_t v) { return v >= 2 && v <= 17 ? v : 1; }
uint32_t CullMode(uint32_t v) { return v == 1 ? 2 : v == 2 ? 3 : 1; }  // engine 1 clockwise, 2 counter
uint32_t Compare(uint32_t v) { return v >= 1 && v <= 7 ? v : 8; }
uint32_t FogMode(uint32_t v) { return v <= 2 ? v : 3; }
uint32_t ColourWrite(uint32_t v) { return v & 0xF; }
uint32_t StencilOp(uint32_t v) { return v >= 2 && v <= 8 ? v : 1; }
// Only 1 selects linear filtering, and any other value gives point.
uint32_t Filter(uint32_t v) { return v == 1 ? kGpuTexFilterLinear : kGpuTexFilterPoint; }
uint32_t Address(uint32_t v) { return v == 0 ? 1 : 3; }  // wrap, else clamp

// Zero marks a row without a device counterpart, which works only while no state that is to be
// sent has the number 0.
constexpr uint32_t kNoState = 0;
// States are stored as 32-bit words, so a float travels as its bit pattern: this is 1.0f, and the
// next is 16.0f.
constexpr uint32_t kFloatOne = 0x3F800000u;
constexpr uint32_t kFloatSixteen = 0x41800000u;

// A row's position in its table is the engine's index for that state, so rows cannot be reordered
// without changing what callers set.
struct StateRow {
    uint32_t deviceState;  // kNoState: kept and stacked, never sent
    Translate translate;
    // An engine value, translated only on sending. The cull mode's default of 0, for example,
    // reaches the device as 1.
    uint32_t defaultValue;
};

#define RS(name) uint32_t(GpuRenderState::name)
constexpr StateRow kRenderStates[kRenderStateCount] = {
    {kNoState, AsIs, 0},
    {RS(ZEnable), AsIs, 0},
    {RS(FillMode), FillMode, 3},
    {RS(ShadeMode), ShadeMode, 2},
    {RS(ZWriteEnable), AsIs, 1},
    {RS(AlphaTestEnable), AsIs, 0},
    {RS(SrcBlend), BlendFactor, 5},
    {RS(DestBlend), BlendFactor, 6},
    {RS(CullMode), CullMode, 0},
    {RS(ZFunc), Compare, 4},
    {RS(AlphaRef), AsIs, 0},
    {RS(AlphaFunc), Compare, 5},
    {RS(AlphaBlendEnable), AsIs, 1},
    {RS(FogEnable), AsIs, 0},
    {kNoState, AsIs, 0},
    {RS(FogColor), AsIs, 0},
    {RS(FogTableMode), FogMode, 1},
    {RS(FogStart), AsIs, 0},
    {RS(FogEnd), AsIs, kFloatOne},
    {kNoState, AsIs, 0},
    {RS(RangeFogEnable), AsIs, 0},
    {RS(Lighting), AsIs, 0},
    {kNoState, AsIs, 0},
    {RS(FogVertexMode), FogMode, 3},
    {RS(ColorWriteEnable), ColourWrite, 15},
    {RS(StencilEnable), AsIs, 0},
    {RS(StencilFail), StencilOp, 1},
    {RS(StencilZFail), StencilOp, 1},
    {RS(StencilPass), StencilOp, 1},
    {RS(StencilFunc), Compare, 8},
    {RS(StencilRef), AsIs, 0},
    {RS(StencilMask), AsIs, 0xFFFFFFFFu},
    {RS(StencilWriteMask), AsIs, 0xFFFFFFFFu},
    {kNoState, AsIs, 0},
    {kNoState, AsIs, 5},
    {kNoState, AsIs, 6},
};
#undef RS

#define SS(name) uint32_t(GpuSamplerState::name)
// Indexed by the position within one stage, and the same rows serve all stages.
constexpr StateRow kSamplerStates[kSamplerStatesPerStage] = {
    {SS(MagFilter), Filter, 1},
    {SS(MinFilter), Filter, 1},
    {SS(AddressU), Address, 0},
    {SS(AddressV), Address, 0},
    {kNoState, AsIs, 1},
    {kNoState, AsIs, 0},
    {kNoState, AsIs, kFloatSixteen},
    {kNoState, AsIs, 0},
    {kNoState, AsIs, 16},
    {kNoState, AsIs, 2},
};
#undef SS

// Runs at compile time. ForceFlushAll indexes the device's tables with deviceState and makes no
// check of its own, so a number beyond them must stop the build.
constexpr bool RowsFit(const StateRow* rows, int count, uint32_t limit) {
    for (int i = 0; i < count; ++i)
        if (rows[i].deviceState >= limit) return false;
    return true;
}
static_assert(RowsFit(kRenderStates, kRenderStateCount, kGpuRenderStateCount) &&
                  RowsFit(kSamplerStates, kSamplerStatesPerStage, kGpuSamplerStateCount),
              "read-back states index the device's tables");

// The rows sent to the device, in index order.
template <int N>
struct RowList {
    // Only the first count entries of index are meaningful. The array is sized for the case where
    // all rows are sent.
    int count = 0;
    uint8_t index[N] = {};
};
template <int N>
constexpr RowList<N> SentRows(const StateRow (&rows)[N]) {
    // Built at compile time, so ForceFlushAll can walk the sent rows without testing each one for
    // kNoState.
    RowList<N> list;
    for (int i = 0; i < N; ++i)
        if (rows[i].deviceState != kNoState) list.index[list.count++] = uint8_t(i);
    return list;
}
constexpr RowList<kRenderStateCount> kMappedRender = SentRows(kRenderStates);
constexpr RowList<kSamplerStatesPerStage> kMappedSampler = SentRows(kSamplerStates);

// Holds engine values, not device ones. The samplers of all stages lie in one flat array, and a
// frame is plain data, so saving one is a single assignment.
struct StateFrame {
    uint32_t render[kRenderStateCount];
    uint32_t sampler[kSamplerStateCount];
};

// The setters write wanted and compare it with applied to mark a state dirty or not. Flush sends
// the dirty ones and copies them into applied. PushStates and PopStates save and bring back wanted
// alone, so the device sees a restored state only at the next flush.
struct StateCache {
    uint64_t renderDirty;     // bit i: render state i
    uint64_t samplerDirty[2]; // bit i of the 80: stage * 10 + index
    StateFrame applied;       // last sent to the device
    StateFrame wanted;
    StateFrame stack[kRenderStateStackDepth];
    // The number of saved frames and also the index of the next free slot.
    int depth;
};
static_assert(kRenderStateCount <= 64 && kSamplerStateCount <= 128, "dirty sets are one and two words");

StateCache Cache;

// One bit for each render state, counted from bit 0. The shift needs a count below 64.
constexpr uint64_t kAllRenderStates = (uint64_t(1) << kRenderStateCount) - 1;

void MarkSampler(int i, bool dirty) {
    // The low six bits pick the bit and the rest pick the word: sampler 70, which is stage 7 index
    // 0, is bit 6 of word 1.
    const uint64_t bit = uint64_t(1) << (i & 63);
    if (dirty) Cache.samplerDirty[i >> 6] |= bit;
    else Cache.samplerDirty[i >> 6] &= ~bit;
}

// The frame may lie in the cache's own stack. That works because the setters change wanted and the
// dirty bits, never the stack.
void ApplyFrame(const StateFrame& frame) {
    for (int i = 0; i < kRenderStateCount; ++i) RenderStateManager::SetRenderState(i, frame.render[i]);
    for (int i = 0; i < kSamplerStateCount; ++i)
        RenderStateManager::SetSamplerState(i / kSamplerStatesPerStage, i % kSamplerStatesPerStage, frame.sampler[i]);
}
}  // namespace

// True while a dirty bit is set, so a caller can tell whether a flush has work to do without
// looking at the sets.
bool RenderStateManager::anyDirty = true;
DrawStateData DrawState;

void RenderStateManager::SetDefaults() {
    // Applied is filled with the defaults although nothing has been sent yet. Marking all states
    // dirty further down makes the next flush send them.
    for (int i = 0; i < kRenderStateCount; ++i) Cache.applied.render[i] = kRenderStates[i].defaultValue;
    for (int i = 0; i < kSamplerStateCount; ++i)
        Cache.applied.sampler[i] = kSamplerStates[i % kSamplerStatesPerStage].defaultValue;
    Cache.wanted = Cache.applied;
    Cache.renderDirty = kAllRenderStates;
    Cache.samplerDirty[0] = ~uint64_t(0);
    // The second word holds only the samplers past the first 64. For 80 that is 16 bits, or
    // 0xFFFF, and higher bits would make Flush index beyond the arrays.
    Cache.samplerDirty[1] = (uint64_t(1) << (kSamplerStateCount - 64)) - 1;
    // Frames still on the stack are dropped, so a pop must not be left pending across this call.
    Cache.depth = 0;
    anyDirty = true;

    for (int stage = 0; stage < kSamplerStageCount; ++stage) {
        DrawState.interpolation[stage] = 1;
        DrawState.repeat[stage] = 0;
    }
    DrawState.perspective = true;
    DrawState.hidden = true;
    DrawState.fogEnable = false;
    DrawState.fogColour = 0;
    // The fog range repeats the cached defaults, 0 for the start and the bits of 1.0 for the end.
    DrawState.fogStart = 0.0f;
    DrawState.fogEnd = 1.0f;
}

void RenderStateManager::SetRenderState(int index, uint32_t value) {
    // The unsigned comparison also turns away negative indices. A value that is already wanted
    // changes nothing, so its dirty bit stays as it is.
    if (unsigned(index) >= unsigned(kRenderStateCount) || value == Cache.wanted.render[index]) return;
    const uint64_t bit = uint64_t(1) << index;
    // Back to what the device already holds: nothing to send.
    if (value != Cache.applied.render[index]) Cache.renderDirty |= bit;
    else Cache.renderDirty &= ~bit;
    Cache.wanted.render[index] = value;
    // Worked out again from all three words, because clearing this bit does not mean the others
    // are clear.
    anyDirty = (Cache.renderDirty | Cache.samplerDirty[0] | Cache.samplerDirty[1]) != 0;
}

void RenderStateManager::SetSamplerState(int stage, int index, uint32_t value) {
    if (unsigned(stage) >= unsigned(kSamplerStageCount) || unsigned(index) >= unsigned(kSamplerStatesPerStage)) return;
    // Ten states to a stage, so stage 2 index 3 is entry 23.
    const int i = stage * kSamplerStatesPerStage + index;
    if (value == Cache.wanted.sampler[i]) return;
    MarkSampler(i, value != Cache.applied.sampler[i]);
    Cache.wanted.sampler[i] = value;
    anyDirty = (Cache.renderDirty | Cache.samplerDirty[0] | Cache.samplerDirty[1]) != 0;
}

// Answers with the wanted value, which the device may not have received yet. An index out of range
// gives 0.
uint32_t RenderStateManager::GetRenderState(int index) {
    return unsigned(index) < unsigned(kRenderStateCount) ? Cache.wanted.render[index] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int stage, int index) {
    if (unsigned(stage) >= unsigned(kSamplerStageCount) || unsigned(index) >= unsigned(kSamplerStatesPerStage)) return 0;
    return Cache.wanted.sampler[stage * kSamplerStatesPerStage + index];
}

void RenderStateManager::Flush() {
    // Each pass takes the lowest set bit and bits &= bits - 1 removes it, so only dirty states are
    // visited: 0b10100 yields 2 and then 4.
    for (uint64_t bits = Cache.renderDirty; bits; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        // Recorded as applied even if the call below sends nothing, as happens for a row marked
        // kNoState or when no device is active.
        Cache.applied.render[i] = Cache.wanted.render[i];
        GR_D3D_ApplyRenderState(i, Cache.wanted.render[i]);
    }
    Cache.renderDirty = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = Cache.samplerDirty[word]; bits; bits &= bits - 1) {
            // The second word starts at sampler 64, so its bit 6 is entry 70, which the call below
            // splits into stage 7 and index 0.
            const int i = word * 64 + std::countr_zero(bits);
            Cache.applied.sampler[i] = Cache.wanted.sampler[i];
            GR_D3D_ApplySamplerState(i / kSamplerStatesPerStage, i % kSamplerStatesPerStage, Cache.wanted.sampler[i]);
        }
        Cache.samplerDirty[word] = 0;
    }
    anyDirty = false;
}

void RenderStateManager::ForceFlushAll() {
    const GpuHeldStates held = ActiveGpuDevice ? ActiveGpuDevice->HeldStates() : GpuHeldStates{};
    // Without tables to compare with, everything is marked dirty and sent. A missing device ends
    // up here too, so the code after this block can use ActiveGpuDevice without a check.
    if (!held.render || !held.sampler) {
        Cache.renderDirty = kAllRenderStates;
        Cache.samplerDirty[0] = ~uint64_t(0);
        Cache.samplerDirty[1] = (uint64_t(1) << (kSamplerStateCount - 64)) - 1;
        Flush();
        return;
    }
    // The device may hold other values than were last sent (a reset, a new device), so its tables
    // are read; a state it holds already is not sent again, as setting it changes nothing.
    Cache.applied = Cache.wanted;
    for (int n = 0; n < kMappedRender.count; ++n) {
        const StateRow& row = kRenderStates[kMappedRender.index[n]];
        // The device's table holds translated values, so the wanted value is translated before
        // comparing. An engine cull mode of 0 has to match a held 1.
        const uint32_t device = row.translate(Cache.wanted.render[kMappedRender.index[n]]);
        if (held.render[row.deviceState] != device) ActiveGpuDevice->SetRenderState(GpuRenderState(row.deviceState), device);
    }
    for (int stage = 0; stage < kSamplerStageCount; ++stage) {
        for (int n = 0; n < kMappedSampler.count; ++n) {
            const StateRow& row = kSamplerStates[kMappedSampler.index[n]];
            // The list gives positions within a stage, so the stage's offset is added to reach the
            // flat array.
            const uint32_t value = Cache.wanted.sampler[stage * kSamplerStatesPerStage + kMappedSampler.index[n]];
            const uint32_t device = row.translate(value);
            if (held.sampler[stage][row.deviceState] != device)
                ActiveGpuDevice->SetSamplerState(stage, GpuSamplerState(row.deviceState), device);
        }
    }
    Cache.renderDirty = 0;
    Cache.samplerDirty[0] = Cache.samplerDirty[1] = 0;
    anyDirty = false;
}

void RenderStateManager::PushStates() {
    // When the stack is full the message is all that happens: nothing is saved and the depth stays
    // the same.
    if (Cache.depth >= kRenderStateStackDepth) {
        OutputConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    // Saves what is wanted, sent or not, so states set since the last flush are part of the frame.
    Cache.stack[Cache.depth++] = Cache.wanted;
}

void RenderStateManager::PopStates() {
    // Stepping down comes first because depth names the free slot above the newest frame.
    if (Cache.depth > 0) --Cache.depth;
    else OutputConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    // Through the setters, so only what differs from the device becomes dirty.
    ApplyFrame(Cache.stack[Cache.depth]);
}

int RenderStateManager::StackDepth() { return Cache.depth; }

int RenderStateManager::WriteToBuffer(IBuffer* buffer) {
    // State 0 stands for no state and is not sent.
    for (int i = 1; i < kRenderStateCount; ++i) buffer->WriteUInt32(Cache.wanted.render[i]);
    return kRenderStateCount - 1;
}

// Translates and sends one state without touching the cache, so a direct call leaves wanted and
// applied as they were. Flush is the path that keeps them in step.
void GR_D3D_ApplyRenderState(int index, uint32_t value) {
    if (!ActiveGpuDevice || unsigned(index) >= unsigned(kRenderStateCount)) return;
    const StateRow& row = kRenderStates[index];
    if (row.deviceState == kNoState) return;
    ActiveGpuDevice->SetRenderState(GpuRenderState(row.deviceState), row.translate(value));
}

void GR_D3D_ApplySamplerState(int stage, int index, uint32_t value) {
    if (!ActiveGpuDevice || unsigned(stage) >= unsigned(kSamplerStageCount) ||
        unsigned(index) >= unsigned(kSamplerStatesPerStage))
        return;
    const StateRow& row = kSamplerStates[index];
    // States without a device counterpart stop here. They can still be set, read back and stacked
    // through the cache.
    if (row.deviceState == kNoState) return;
    ActiveGpuDevice->SetSamplerState(stage, GpuSamplerState(row.deviceState), row.translate(value));
}

namespace {
// The cache holds its defaults before anything can draw.
const bool kDefaultsAtStart = (RenderStateManager::SetDefaults(), true);
}  // namespace
