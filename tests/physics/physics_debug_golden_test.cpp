// tests/physics/physics_debug_golden_test.cpp: a world's debug drawing (shapes, a joint, centres of mass) on the OpenGL device (SDL's offscreen driver), compared with a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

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

// A pool made across the whole floor of a tank, settled for two seconds: the tank's shapes and each
// particle's outline in its colour, darker at the bottom.
TEST_F(PhysicsDebugGolden, ASettledPool) {
    DrawColour = DrawColourData{};
    CPhysicsWorld world(0.1f, 60);
    world.particles.radius = 0.15f;
    const ParticleTank tank{5.4f, 5.6f};
    ParticleTank_Build(&world, tank);
    ParticleTank_Block(&world, 0.0f, 3.6f, tank.width, 4.6f, 0, 0, 0xFFC040);
    ParticleTank_Block(&world, 0.0f, 4.6f, tank.width, tank.floor, 0, 0, 0x802000);
    for (int i = 0; i < 120; ++i) {
        world.world->Step(1.0f / 60.0f, 10, 10);
        world.particles.Step(world.world, 1.0f / 60.0f);
    }
    std::vector<b2Vec2> centres;
    std::vector<uint32_t> colours;
    for (const PhysicsParticle& p : world.particles.particles) {
        centres.push_back(p.position);
        colours.push_back(uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16);
    }

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    world.DrawDebug(1);
    world.debugRender->DrawParticles(centres.data(), world.particles.radius, colours.data(), int32(centres.size()));
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GoldenImage_Compare("physics_particle_pool.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
}

}  // namespace
