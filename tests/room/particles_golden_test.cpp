// tests/room/particles_golden_test.cpp: a burst of shape particles and each of the twelve effects, seeded,
// drawn on the OpenGL device (SDL's offscreen driver) and compared with committed 64 x 64 images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/builtin_images.h"
#include "graphics/draw_colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "library/random.h"
#include "room/effects.h"
#include "room/particles.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using ParticlesGolden = GlGraphicsTest;

// Runs thirteen pictures through one path: seed, spawn, a fixed number of updates, draw, read
// back, compare. Device state, textures and the room are set once before the loop and shared, so
// each case has to leave its particle system empty for the next.
TEST_F(ParticlesGolden, ABurstAndEveryEffectKind) {
    GR_SetInterpolation(true);
    DrawColour = DrawColourData{};
    GraphicsView.region = {0, 0, kSize, kSize};
    GR_InvalidateCullRect();
    Textures_SetBuiltinImages(BuiltinImages_Table());
    Particle_ClearAll();
    Particle_CreateTextures();
    CRoom room;
    room.width = room.height = kSize;
    Runner_SetCurrentRoom(&room);

    struct Case {
        const char* name;
        int32_t kind;  // -1: the burst
        // The burst row's size is a placeholder, since only the effect branch passes it on; steps
        // is how many updates run before the picture is taken.
        int32_t size, steps;
    };
    const Case kCases[] = {
        {"burst", -1, 0, 6},       {"explosion", 0, 1, 4}, {"ring", 1, 1, 4},      {"ellipse", 2, 1, 4},
        {"firework", 3, 0, 6},     {"smoke", 4, 1, 4},     {"smokeup", 5, 1, 4},   {"star", 6, 2, 3},
        {"spark", 7, 2, 3},        {"flare", 8, 2, 3},     {"cloud", 9, 0, 40},    {"rain", 10, 2, 5},
        {"snow", 11, 2, 12},
    };
    const int32_t burst = ParticleSystem_Create(-1, true);
    const int32_t dots = ParticleType_Create(), sparks = ParticleType_Create();
    ParticleType_SetShape(dots, 1);  // disk
    ParticleType_SetSize(dots, 0.05f, 0.15f, 0, 0);
    ParticleType_SetSpeed(dots, 1, 3, -0.1f, 0);
    ParticleType_SetDirection(dots, 0, 360, 0, 0);
    ParticleType_SetColour2(dots, 0x00FFFF, 0x0000FF);
    ParticleType_SetAlpha2(dots, 1, 0.3f);
    ParticleType_SetShape(sparks, 9);
    ParticleType_SetSize(sparks, 0.2f, 0.2f, 0, 0);
    ParticleType_SetColourMix(sparks, 0xFF8000, 0x00FF80);
    ParticleType_SetBlend(sparks, true);
    const int32_t emitter = ParticleEmitter_Create(burst);
    // The region spans 22 to 42 on both axes, so its centre is (32, 32), the same point at which
    // the effects are created.
    ParticleEmitter_SetRegion(burst, emitter, 22, 42, 22, 42, kEmitterEllipse, kEmitterLinear);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Seeding again for each case keeps a picture independent of how many random numbers the
        // earlier ones drew; rows can be added or moved without changing the other images.
        Random_SetSeed(5);
        int32_t system = burst;
        if (c.kind < 0) {
            ParticleEmitter_Burst(burst, emitter, dots, 60);
            ParticleEmitter_Burst(burst, emitter, sparks, 4);
        } else {
            Effect_Create(true, c.kind, 32, 32, c.size, 0x40C0FF);
            system = Effect_AboveSystem();
        }
        for (int i = 0; i < c.steps; ++i) ParticleSystem_Update(system);
        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
        ParticleSystem_Draw(system);
        GraphicsFlush();
        // The pixels are read after the flush has sent the batched vertices and before End_Frame
        // closes the frame.
        const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        ASSERT_TRUE(End_Frame(false));
        GoldenImage_Compare((std::string("particles_") + c.name + ".png").c_str(), kSize, pixels,
                            std::vector<bool>(kSize * kSize, false));
        // Counts pixels that differ from the clear colour. A comparison alone would also pass if
        // the committed image were itself blank.
        size_t lit = 0;
        for (uint32_t p : pixels) lit += p != 0xFF202020u;
        EXPECT_GT(lit, 0u);  // every picture shows something
        // The effect cases can draw from the same system, so particles left here would appear in
        // the next picture.
        ParticleSystem_ClearParticles(system);
    }
    // The room is a local variable, so the current-room pointer is cleared before it goes out of
    // scope.
    Runner_SetCurrentRoom(nullptr);
    Particle_Shutdown();
    Textures_SetBuiltinImages(nullptr);
    GR_Texture_FreeAll();
}

}  // namespace
