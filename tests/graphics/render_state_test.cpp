// tests/graphics/render_state_test.cpp: the render-state cache against the recording device: what is
// sent, when, translated how; the state stack; and the draw-state back ends.
#include <algorithm>
#include <cstring>

#include "tests/graphics/graphics_fixture.h"

namespace {
using RSM = RenderStateManager;
using RenderStates = GraphicsTest;

// Float-valued states travel as raw 32-bit patterns, so expected values are built the same way.
// memcpy copies the bits without an aliasing violation; 1.0f gives 1065353216, the number sent for
// device state 37 in the defaults test.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(RenderStates, AStateIsSentOnceAndOnlyWhenItChanged) {
    // Setting the same value twice must collapse into one device call. Engine value 1 is sent as
    // 2, so the recorded line also shows that translation happens on the way out.
    RSM::SetRenderState(kRsCullMode, 1);
    RSM::SetRenderState(kRsCullMode, 1);
    EXPECT_TRUE(RSM::AnyDirty());
    EXPECT_TRUE(Calls().empty()) << "nothing reaches the device before a flush";
    RSM::Flush();
    // The second flush finds nothing pending. Comparing the whole call list with a single entry
    // covers both flushes at once.
    RSM::Flush();
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetRenderState 22 2"});
    EXPECT_FALSE(RSM::AnyDirty());

    // A new value and back again before the flush: the device already has it.
    Calls().clear();
    // Dirtiness is judged against what the device holds, not latched by the first change. Z write
    // goes 1, 0, 1 and the sampler 1, 0, 1, with the two interleaved, and both must end up clean.
    RSM::SetRenderState(kRsZWriteEnable, 0);
    RSM::SetSamplerState(3, kSsAddressU, 0);  // start-up clamps every stage (1)
    RSM::SetRenderState(kRsZWriteEnable, 1);
    RSM::SetSamplerState(3, kSsAddressU, 1);
    EXPECT_FALSE(RSM::AnyDirty());
    RSM::Flush();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RenderStates, AfterDefaultsTheFirstFlushSendsEveryMappedState) {
    RSM::SetDefaults();
    RSM::Flush();
    EXPECT_EQ(CallsStartingWith("SetRenderState").size(), 29u);  // 36 less the 7 without a device state
    EXPECT_EQ(CallsStartingWith("SetSamplerState").size(), 32u);  // filters and addressing of 8 stages
    for (const char* line : {"SetRenderState 22 1", "SetRenderState 19 5", "SetRenderState 20 6",
                             "SetRenderState 37 1065353216", "SetRenderState 140 3", "SetSamplerState 7 5 2",
                             "SetSamplerState 0 1 1"}) {
        // A count of exactly 1 catches both a missing state and one sent twice. The sampler lines
        // read stage, device state, value.
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), line), 1) << line;
    }
    // In index order: z enable (index 1) first, the stencil write mask (index 32) last of the render states.
    EXPECT_EQ(Calls().front(), "SetRenderState 7 0");
    // The sampler calls come after the render states, so the list is filtered before its last
    // entry is taken. 4294967295 is 0xFFFFFFFF, a mask with every bit set, printed unsigned.
    EXPECT_EQ(CallsStartingWith("SetRenderState").back(), "SetRenderState 59 4294967295");
}

// The step's push sends what the device does not hold, whoever changed it, and nothing else.
TEST_F(RenderStates, APushOfEveryStateSendsOnlyWhatTheDeviceLacks) {
    RSM::SetDefaults();
    RSM::Flush();
    Calls().clear();
    // Straight after a flush the device already holds every wanted value, so even a forced push
    // compares first and sends nothing.
    RSM::ForceFlushAll();
    EXPECT_TRUE(Calls().empty());

    // These three writes go round the manager, so its wanted values stay as the defaults left them
    // while the device drifts away. Only the push below brings the two back together.
    ActiveGpuDevice->SetRenderState(GpuRenderState::CullMode, 3);
    ActiveGpuDevice->SetSamplerState(6, GpuSamplerState::AddressV, 4);
    ActiveGpuDevice->SetRenderState(GpuRenderState::ZEnable, 1);
    RSM::SetRenderState(kRsAlphaRef, 9);  // wanted but not yet flushed: the push sends it too
    Calls().clear();
    RSM::ForceFlushAll();
    // The calls come out in state order with samplers last, not in the order the changes were
    // made: z enable was altered last but is restored first.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRenderState 7 0", "SetRenderState 22 1", "SetRenderState 24 9",
                                                 "SetSamplerState 6 2 1"}));
    EXPECT_FALSE(RSM::AnyDirty());
    Calls().clear();
    // The push also counts as the flush for alpha ref 9; if it left that state marked as pending,
    // it would be sent a second time here.
    RSM::Flush();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RenderStates, EngineValuesAreTranslatedToDeviceValues) {
    struct Case {
        int index;
        uint32_t value;
        const char* sent;  // null: nothing is sent
    };
    // Besides plain translations, the table pins what happens to values outside the known range.
    // Blend factors 0 and 18 fall back to 1 while 17 passes, cull 7 becomes 1, and the colour mask
    // 0x1F is cut to its low four bits, 15. Alpha ref is not clamped: 300 goes through as it is.
    const Case renderCases[] = {
        {kRsSrcBlend, 0, "SetRenderState 19 1"},      {kRsSrcBlend, 17, "SetRenderState 19 17"},
        {kRsDestBlend, 18, "SetRenderState 20 1"},    {kRsCullMode, 1, "SetRenderState 22 2"},
        {kRsCullMode, 2, "SetRenderState 22 3"},      {kRsCullMode, 7, "SetRenderState 22 1"},
        {kRsZFunc, 0, "SetRenderState 23 8"},         {kRsAlphaFunc, 7, "SetRenderState 25 7"},
        {kRsFillMode, 2, "SetRenderState 8 2"},       {kRsFillMode, 0, "SetRenderState 8 3"},
        {kRsShadeMode, 1, "SetRenderState 9 1"},      {kRsShadeMode, 0, "SetRenderState 9 2"},
        {kRsFogTableMode, 2, "SetRenderState 35 2"},  {kRsFogVertexMode, 9, "SetRenderState 140 3"},
        {kRsColourWriteEnable, 0x1F, "SetRenderState 168 15"}, {kRsStencilPass, 9, "SetRenderState 55 1"},
        {kRsStencilFunc, 3, "SetRenderState 56 3"},   {kRsAlphaRef, 300, "SetRenderState 24 300"},
        {0, 1, nullptr}, {14, 1, nullptr}, {kRsSepAlphaEnable, 1, nullptr}, {kRsDestBlendAlpha, 2, nullptr},
    };
    for (const Case& c : renderCases) {
        Calls().clear();
        // The translation is called directly, without a set and a flush, so each row's call must
        // appear at once.
        GR_D3D_ApplyRenderState(c.index, c.value);
        EXPECT_EQ(Calls(), c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{})
            << "render state " << c.index << " = " << c.value;
    }
    // Filter values 0 and 1 are sent as 1 and 2. Address value 0 is sent as 1, and the unexpected
    // 5 as 3.
    const Case samplerCases[] = {
        {kSsMagFilter, 1, "SetSamplerState 2 5 2"}, {kSsMinFilter, 0, "SetSamplerState 2 6 1"},
        {kSsAddressU, 0, "SetSamplerState 2 1 1"},  {kSsAddressV, 5, "SetSamplerState 2 2 3"},
        {kSsMipFilter, 2, nullptr},                 {kSsMaxAniso, 4, nullptr},
    };
    for (const Case& c : samplerCases) {
        Calls().clear();
        GR_D3D_ApplySamplerState(2, c.index, c.value);
        EXPECT_EQ(Calls(), c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{})
            << "sampler state " << c.index << " = " << c.value;
    }
    Calls().clear();
    // Stages run from 0 to 7, so stage 8 is the first one past the end and must be dropped
    // silently.
    GR_D3D_ApplySamplerState(8, kSsMagFilter, 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RenderStates, PopRestoresWhatPushSaved) {
    RSM::SetRenderState(kRsCullMode, 1);
    RSM::SetSamplerState(5, kSsMagFilter, 0);
    // Flushing before the push puts the saved values on the device, so the later flush of 2, 40
    // and 1 really moves it away from them.
    RSM::Flush();
    RSM::PushStates();
    RSM::SetRenderState(kRsCullMode, 2);
    RSM::SetRenderState(kRsAlphaRef, 40);
    RSM::SetSamplerState(5, kSsMagFilter, 1);
    RSM::Flush();
    Calls().clear();

    RSM::PopStates();
    EXPECT_EQ(RSM::StackDepth(), 0);
    EXPECT_EQ(RSM::GetRenderState(kRsCullMode), 1u);
    // Alpha ref was not set before the push, yet it returns to its starting 0: a frame holds
    // states the caller never touched as well.
    EXPECT_EQ(RSM::GetRenderState(kRsAlphaRef), 0u);
    EXPECT_EQ(RSM::GetSamplerState(5, kSsMagFilter), 0u);
    EXPECT_TRUE(Calls().empty()) << "a pop only sets wanted values";
    RSM::Flush();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRenderState 22 2", "SetRenderState 24 0", "SetSamplerState 5 5 1"}));
}

TEST_F(RenderStates, TheStackKeepsItsDepthWithinBoundsAndSaysSo) {
    // Each frame saves its own index as alpha ref, so the value read after a pop tells which frame
    // was restored.
    for (int i = 0; i < kRenderStateStackDepth; ++i) {
        RSM::SetRenderState(kRsAlphaRef, uint32_t(i));
        RSM::PushStates();
    }
    RSM::SetRenderState(kRsAlphaRef, 99);
    RSM::PushStates();  // the 33rd saves nothing
    EXPECT_EQ(RSM::StackDepth(), kRenderStateStackDepth);
    EXPECT_NE(ConsoleText().find("GPU state stack has run out of space\n"), std::string::npos);
    RSM::PopStates();
    // The refused push left 32 frames, so this pop restores the last one saved, holding 31. Had
    // the push overwritten a frame, 99 would show up instead.
    EXPECT_EQ(RSM::GetRenderState(kRsAlphaRef), 31u);

    while (RSM::StackDepth() > 0) RSM::PopStates();
    EXPECT_EQ(RSM::GetRenderState(kRsAlphaRef), 0u);
    // 77 differs from the 0 kept in frame 0, which makes the reapplied frame visible.
    RSM::SetRenderState(kRsAlphaRef, 77);
    RSM::PopStates();  // at the bottom: frame 0 is applied again
    EXPECT_EQ(RSM::StackDepth(), 0);
    EXPECT_EQ(RSM::GetRenderState(kRsAlphaRef), 0u);
    EXPECT_NE(ConsoleText().find("Attempting to drop below bottom of GPU state stack\n"), std::string::npos);
}

TEST_F(RenderStates, OutOfRangeReadsAreZero) {
    EXPECT_EQ(RSM::GetRenderState(36), 0u);
    EXPECT_EQ(RSM::GetRenderState(-1), 0u);
    EXPECT_EQ(RSM::GetSamplerState(8, 0), 0u);
    EXPECT_EQ(RSM::GetSamplerState(0, 10), 0u);
    // An in-range read for contrast, with a value that isn't zero. The float limit is stored as
    // its bit pattern.
    EXPECT_EQ(RSM::GetSamplerState(0, kSsMaxMip), Bits(16.0f));
}

TEST_F(RenderStates, BlendModesSetColourAndAlphaFactors) {
    struct Case {
        int mode;
        uint32_t src, dest;
    };
    // Modes 7 and -1 are unknown and give the same factors as mode 0.
    const Case cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const Case& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(RSM::GetRenderState(kRsSrcBlend), c.src) << c.mode;
        EXPECT_EQ(RSM::GetRenderState(kRsDestBlend), c.dest) << c.mode;
        EXPECT_EQ(RSM::GetRenderState(kRsSrcBlendAlpha), c.src) << c.mode;
        EXPECT_EQ(RSM::GetRenderState(kRsDestBlendAlpha), c.dest) << c.mode;
    }
    GR_SetColourWrite(true, false, true, true);
    // Only the second flag is off, which clears the bit worth 2 and leaves 1 + 4 + 8 = 13.
    EXPECT_EQ(RSM::GetRenderState(kRsColourWriteEnable), 13u);
}

TEST_F(RenderStates, ALastStageSamplerChangeIsSentByTheNextFlush) {
    GR_SetInterpolationExt(7, true);  // the game did not ask for interpolation at start-up
    GR_SetTextureRepeatExt(8, true);  // no such stage
    EXPECT_TRUE(RSM::AnyDirty());
    RSM::Flush();
    // Turning interpolation on changes two device states of stage 7, and stage 8 adds no call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetSamplerState 7 5 2", "SetSamplerState 7 6 2"}));
    EXPECT_FALSE(GR_GetTextureRepeat());
    GR_SetTextureRepeat(true);
    EXPECT_TRUE(GR_GetTextureRepeat());
    // Repeat is stored as address value 0, and the global switch reaches stage 6 too.
    EXPECT_EQ(RSM::GetSamplerState(6, kSsAddressV), 0u);
}

TEST_F(RenderStates, FogFollowsTheDevicesFogKindAndTheProjection) {
    // Table fog (the device reports both kinds; table wins), in the orthographic view of start-up.
    GR_SetFog(true, 0x0000FF, 100, 70000);  // engine red; 70000 wraps to a 16-bit 4464
    EXPECT_TRUE(DrawState.fogEnable);
    EXPECT_EQ(RSM::GetRenderState(kRsFogEnable), 1u);
    EXPECT_EQ(RSM::GetRenderState(kRsFogTableMode), 3u);
    EXPECT_EQ(RSM::GetRenderState(kRsFogColour), 0xFFFF0000u);
    // In this view distances are scaled to a fraction, (distance - 1) / 31999: 100 becomes about
    // 0.0031 and 4464 about 0.139.
    EXPECT_EQ(RSM::GetRenderState(kRsFogStart), Bits(float((100.0 - 1.0) / 31999.0)));
    EXPECT_EQ(RSM::GetRenderState(kRsFogEnd), Bits(float((4464.0 - 1.0) / 31999.0)));

    // Re-applying the draw states keeps the colour as it was given.
    GR_RestoreDrawStates();
    // Red and blue are swapped when the colour is applied. Feeding the swapped value back in would
    // swap it again and turn red into blue, 0xFF0000FF.
    EXPECT_EQ(RSM::GetRenderState(kRsFogColour), 0xFFFF0000u);

    // A device without table or vertex fog leaves fog off.
    GraphicsDevice.caps.rasterCaps = 0;
    GR_SetFog(true, 0x00FF00, 0, 10);
    EXPECT_FALSE(DrawState.fogEnable);
    EXPECT_EQ(RSM::GetRenderState(kRsFogEnable), 0u);

    GraphicsDevice.caps.rasterCaps = 0x80;  // vertex fog only
    GraphicsView.projectionKind = 0;
    GR_SetFog(true, 0x00FF00, 5, 10);
    EXPECT_EQ(RSM::GetRenderState(kRsFogVertexMode), 3u);
    EXPECT_EQ(RSM::GetRenderState(kRsRangeFogEnable), 1u);
    // With this projection kind the start distance is kept in plain units, not scaled to a
    // fraction as above.
    EXPECT_EQ(RSM::GetRenderState(kRsFogStart), Bits(5.0f));
}

TEST_F(RenderStates, HiddenSurfacesTestDepthOnlyIn3DMode) {
    // Outside 3D mode the request leaves the depth test off, even though it asks for true.
    GR_SetHidden(true);
    EXPECT_EQ(RSM::GetRenderState(kRsZTestEnable), 0u);
    Graphics3DMode = true;
    GR_SetHidden(true);
    EXPECT_EQ(RSM::GetRenderState(kRsZTestEnable), 1u);
    GR_SetHidden(false);
    EXPECT_EQ(RSM::GetRenderState(kRsZTestEnable), 0u);
    // The mode is a global that outlives the test, so it is put back.
    Graphics3DMode = false;
}
}  // namespace
