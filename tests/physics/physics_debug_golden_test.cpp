// tests/physics/physics_debug_golden_test.cpp: a world's debug drawing (shapes, a joint, centres of mass) on the OpenGL device (SDL's offscreen driver), compared with a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "graphics/draw_colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_world.h"
#include "tests/fixtures/particle_tank.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using PhysicsDebugGolden = GlGraphicsTest;

b2Body* AddBody(b2World* world, b2BodyType type, float x, float y, const b2Shape& shape) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.angle = 0.3f;
    b2Body* body = world->CreateBody(&def);
    body->CreateFixture(&shape, 1.0f);
    return body;
}

TEST_F(PhysicsDebugGolden, ShapesJointsAndCentresOfMass) {
    DrawColour = DrawColourData{};
    CPhysicsWorld world(0.1f, 60);
    b2PolygonShape ground;
    ground.SetAsBox(2.8f, 0.3f);
    b2Body* floor = AddBody(world.world, b2_staticBody, 3.2f, 5.6f, ground);
    b2CircleShape ball;
    ball.m_radius = 1.0f;
    b2Body* wheel = AddBody(world.world, b2_dynamicBody, 1.6f, 2.4f, ball);
    b2PolygonShape crate;
    crate.SetAsBox(0.8f, 0.6f);
    AddBody(world.world, b2_kinematicBody, 4.4f, 2.2f, crate);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-2.5f, 0.0f), b2Vec2(2.5f, -0.6f));
    AddBody(world.world, b2_staticBody, 3.2f, 4.4f, edge);
    b2DistanceJointDef rope;
    rope.Initialize(floor, wheel, b2Vec2(3.2f, 5.6f), b2Vec2(1.6f, 2.4f));
    world.world->CreateJoint(&rope);

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    world.DrawDebug(1 | 2 | 4);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GoldenImage_Compare("physics_debug.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
    EXPECT_EQ(world.debugRender->GetFlags(), 0u);
}

// A pool made across the whole floor of a tank in two layers, darker at the bottom, left to come to
// rest: the tank's shapes and the pool's layers as particle outlines of the debug renderer. Where each
// particle settles turns on the last bit of its arithmetic (another compiler's rounding), so the image
// shows what does not: which cells the water fills and in what colour.
TEST_F(PhysicsDebugGolden, ASettledPool) {
    DrawColour = DrawColourData{};
    CPhysicsWorld world(0.1f, 60);
    world.particles.radius = 0.15f;
    const ParticleTank tank{5.4f, 5.6f};
    ParticleTank_Build(&world, tank);
    ParticleTank_Block(&world, 0.0f, 3.6f, tank.width, 4.6f, 0, 0, 0xFFC040);
    ParticleTank_Block(&world, 0.0f, 4.6f, tank.width, tank.floor, 0, 0, 0x802000);
    for (int i = 0; i < 300; ++i) {
        world.world->Step(1.0f / 60.0f, 10, 10);
        world.particles.Step(world.world, 1.0f / 60.0f, 10);
    }
    // One ring for each cell (a fifth of the width, as high as a settled layer, so that the layers'
    // boundary lies on a cell edge and the surface low in the cell above) that the water fills at
    // least half, in its particles' commonest colour: where single particles lie after they settled
    // is chance, the pool's layers are not.
    constexpr float kCellWidth = 5.4f / 5, kCellHeight = 1.05f;
    constexpr int kColumns = 5, kRows = 3;
    const float full = kCellWidth * kCellHeight / (0.75f * 0.3f * 0.75f * 0.3f);  // particles in a full cell
    std::vector<std::vector<uint32_t>> cells(kColumns * kRows);
    float fastest = 0;
    for (const PhysicsParticle& p : world.particles.particles) {
        fastest = std::max(fastest, p.velocity.Length());
        const int column = int(std::floor(p.position.x / kCellWidth)), row = int(std::floor((tank.floor - p.position.y) / kCellHeight));
        if (column < 0 || column >= kColumns || row < 0 || row >= kRows) continue;
        cells[size_t(row * kColumns + column)].push_back(uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16);
    }
    EXPECT_LT(fastest, 0.3f) << "at rest";
    std::vector<b2Vec2> centres;
    std::vector<uint32_t> colours;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            std::vector<uint32_t>& cell = cells[size_t(row * kColumns + column)];
            if (float(cell.size()) < 0.5f * full) continue;
            std::sort(cell.begin(), cell.end());
            uint32_t commonest = cell[0];
            size_t best = 0;
            for (size_t i = 0, j; i < cell.size(); i = j) {
                for (j = i; j < cell.size() && cell[j] == cell[i];) ++j;
                if (j - i > best) best = j - i, commonest = cell[i];
            }
            centres.push_back(b2Vec2((float(column) + 0.5f) * kCellWidth, tank.floor - (float(row) + 0.5f) * kCellHeight));
            colours.push_back(commonest);
        }
    }

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    world.DrawDebug(1);
    world.debugRender->DrawParticles(centres.data(), 0.4f, colours.data(), int32(centres.size()));
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GoldenImage_Compare("physics_particle_pool.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
}

}  // namespace
