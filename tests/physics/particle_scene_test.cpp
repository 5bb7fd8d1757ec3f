// tests/physics/particle_scene_test.cpp: scenes of particles that act on each other, judged by what they end up as: a pool that levels, a heap of powder, an elastic box that rebounds, viscous flow, mixing colours, zombies, bodies the particles push and hold up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics/physics_world.h"
#include "tests/fixtures/particle_tank.h"

namespace {

constexpr float kRadius = 0.25f;
constexpr float kStride = 0.75f * 2.0f * kRadius;
constexpr float kDt = 1.0f / 60.0f;
constexpr ParticleTank kTank{20.0f, 10.0f};

// A world with the tank, stepped as the frame step does: the library first, then the particles.
struct Scene {
    explicit Scene(ParticleTank tank = kTank) : tank(tank) {
        world.particles.radius = kRadius;
        ParticleTank_Build(&world, tank);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.world->Step(kDt, 10, 10);
            world.particles.Step(world.world, kDt, 10);
        }
    }
    // The surface's height above the floor in columns one metre wide, -1 where a column is empty.
    std::vector<float> Surface() const {
        std::vector<float> height(size_t(tank.width), -1.0f);
        for (const PhysicsParticle& p : world.particles.particles) {
            const int column = int(std::floor(p.position.x));
            if (column < 0 || column >= int(height.size())) continue;
            height[size_t(column)] = std::max(height[size_t(column)], tank.floor - p.position.y + kRadius);
        }
        return height;
    }
    float Level() const {
        float sum = 0;
        for (float v : Surface()) sum += v;
        return sum / tank.width;
    }
    // The depth the particles fill over the tank's floor at the lattice spacing they are made on
    // (0.75 diameters, a square each) and, packed closest, at that spacing between neighbours.
    float SquareDepth() const { return float(world.particles.Count()) * kStride * kStride / tank.width; }
    float PackedDepth() const { return SquareDepth() * std::sqrt(3.0f) / 2.0f; }
    float MaxSpeed() const {
        float speed = 0;
        for (const PhysicsParticle& p : world.particles.particles) speed = std::max(speed, p.velocity.Length());
        return speed;
    }
    float Front() const {
        float front = -1e9f;
        for (const PhysicsParticle& p : world.particles.particles) front = std::max(front, p.position.x);
        return front;
    }
    float MeanSpeed() const {
        float speed = 0;
        for (const PhysicsParticle& p : world.particles.particles) speed += p.velocity.Length();
        return speed / float(world.particles.Count());
    }
    // Summed triangle areas of the elastic triads: the body's area however it turns.
    float TriadArea() const {
        const CPhysicsParticleSystem& ps = world.particles;
        float area = 0;
        for (const ParticleTriad& t : ps.triads) {
            const b2Vec2 a = ps.particles[size_t(t.a)].position;
            area += 0.5f * std::fabs(b2Cross(ps.particles[size_t(t.b)].position - a, ps.particles[size_t(t.c)].position - a));
        }
        return area;
    }
    b2Body* Box(float x, float y, float halfWidth, float halfHeight, float density) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* body = world.world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfWidth, halfHeight);
        body->CreateFixture(&box, density);
        return body;
    }
    ParticleTank tank;
    CPhysicsWorld world{0.1f, 60};
};

TEST(ParticleScene, DamBreakSpreadsOverTheFloorAndLevels) {
    Scene scene;
    ParticleTank_Block(&scene.world, 0.0f, 0.0f, 6.0f, 10.0f, 0);
    scene.Steps(900);
    // Six metres of water over twenty make a pool about 3 m deep, flat to about a layer.
    const std::vector<float> h = scene.Surface();
    const float level = scene.Level();
    EXPECT_GT(level, scene.PackedDepth());
    EXPECT_LT(level, scene.SquareDepth() + 2 * kRadius);
    for (size_t column = 0; column < h.size(); ++column) EXPECT_NEAR(h[column], level, 0.6f) << "column " << column;
    EXPECT_LT(scene.MeanSpeed(), 0.4f) << "settled";
}

TEST(ParticleScene, PowderHeapsUpWhereWaterSpreadsFlat) {
    for (uint32_t flags : {0u, kParticlePowder}) {
        SCOPED_TRACE(flags);
        Scene scene;
        ParticleTank_Block(&scene.world, 8.0f, 4.0f, 12.0f, 10.0f, flags);
        scene.Steps(600);
        const std::vector<float> h = scene.Surface();
        const float middle = std::max(h[9], h[10]);
        if (flags == kParticlePowder) {
            EXPECT_GT(middle, 2.2f) << "a heap";
            EXPECT_LT(h[1], 0.0f) << "that reaches neither wall";
            EXPECT_LT(h[18], 0.0f);
            size_t foot = 0;
            while (foot < h.size() && h[foot] < 0.0f) ++foot;
            EXPECT_GT(middle / (10.0f - float(foot)), 0.3f) << "its slope from the foot at " << foot;
        } else {
            for (size_t column = 0; column < h.size(); ++column) EXPECT_NEAR(h[column], 1.2f, 0.5f) << column;
        }
    }
}

TEST(ParticleScene, ViscousWaterSpreadsSlowerThanPlainWater) {
    float front[2];
    for (int viscous = 0; viscous < 2; ++viscous) {
        Scene scene;
        ParticleTank_Block(&scene.world, 8.0f, 4.0f, 12.0f, 10.0f, viscous ? kParticleViscous : 0);
        scene.Steps(60);
        front[viscous] = scene.Front();
    }
    EXPECT_GT(front[0], 18.0f);
    EXPECT_LT(front[1], front[0] - 1.0f);
}

TEST(ParticleScene, AnElasticBoxReboundsAndKeepsItsArea) {
    Scene scene;
    const int32_t slot = ParticleTank_Block(&scene.world, 8.0f, 2.0f, 11.0f, 5.0f, kParticleElastic);
    const PhysicsParticleGroup* group = scene.world.particles.Group(slot);
    const float area = scene.TriadArea();
    ASSERT_GT(area, 7.0f);
    float lowest = 0, risen = 0;
    bool landed = false;
    for (int i = 0; i < 600; ++i) {
        scene.Steps(1);
        const float y = scene.world.particles.Stats(*group).centre.y;
        EXPECT_NEAR(scene.TriadArea(), area, 0.25f * area) << "step " << i;
        if (y > lowest) lowest = y, risen = 0;
        landed = landed || lowest > 8.0f;
        if (landed) risen = std::max(risen, lowest - y);
    }
    EXPECT_GT(risen, 0.5f) << "it bounced back up after it landed";
    EXPECT_NEAR(scene.TriadArea(), area, 0.1f * area) << "and came to rest in its own shape";
}

TEST(ParticleScene, MixingColoursBlendWhereTheGroupsMeet) {
    Scene scene;
    ParticleTank_Block(&scene.world, 6.0f, 6.0f, 10.0f, 10.0f, kParticleColourMixing, 0, 0x0000FF);
    ParticleTank_Block(&scene.world, 10.0f, 6.0f, 14.0f, 10.0f, kParticleColourMixing, 0, 0xFF0000);
    // Plain water beside them keeps its colour.
    ParticleTank_Block(&scene.world, 14.0f, 6.0f, 18.0f, 10.0f, 0, 0, 0x00FF00);
    scene.Steps(60);
    int blended = 0, pure = 0;
    for (const PhysicsParticle& p : scene.world.particles.particles) {
        if (p.g == 255) {
            EXPECT_EQ(p.r + p.b, 0);
            continue;
        }
        EXPECT_EQ(p.r + p.b, 255) << "the blend keeps the sum";
        if (std::fabs(p.position.x - 10.0f) < 0.5f) blended += p.r > 64 && p.b > 64;
        if (p.position.x < 7.0f) pure += p.r > 200;
    }
    EXPECT_GT(blended, 5);
    EXPECT_GT(pure, 5) << "far from the contact the colour stays";
}

TEST(ParticleScene, AStreamPushesABodyAndAPoolHoldsUpALightOne) {
    Scene stream;
    stream.world.world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* target = stream.Box(12.0f, 5.0f, 1.0f, 1.0f, 1.0f);
    ParticleGroupDef jet;
    jet.shape = ParticleShape::Box;
    jet.position.Set(6.0f, 5.0f);
    jet.halfExtents.Set(2.0f, 0.5f);
    jet.linearVelocity.Set(5.0f, 0.0f);
    stream.world.particles.CreateGroup(jet);
    stream.Steps(120);
    EXPECT_GT(target->GetLinearVelocity().x, 1.0f);
    EXPECT_LT(target->GetLinearVelocity().x, 5.0f) << "no faster than the stream";
    EXPECT_NEAR(target->GetLinearVelocity().y, 0.0f, 0.2f);

    Scene pool;
    ParticleTank_Block(&pool.world, 0.0f, 6.0f, 20.0f, 10.0f, 0);
    b2Body* raft = pool.Box(10.0f, 2.0f, 1.0f, 0.5f, 0.5f);
    pool.Steps(600);
    const float surface = kTank.floor - pool.Level();
    // Half as dense as the water: it floats, riding at the surface.
    EXPECT_NEAR(raft->GetPosition().y, surface, 0.7f);
    Scene heavy;
    ParticleTank_Block(&heavy.world, 0.0f, 6.0f, 20.0f, 10.0f, 0);
    b2Body* stone = heavy.Box(10.0f, 2.0f, 1.0f, 0.5f, 2.0f);
    heavy.Steps(600);
    EXPECT_GT(stone->GetPosition().y, raft->GetPosition().y + 1.0f) << "twice as dense as the water: it goes under";
}

// A pool fifteen metres deep comes to rest: its weight is carried up from the floor each step, so it
// neither sinks into itself nor keeps stirring. Static-pressure water, which feels no pressure from
// its own overlap, lies closest packed and stiller still.
TEST(ParticleScene, ADeepPoolComesToRestAtTheDepthItsParticlesFill) {
    struct Case {
        uint32_t flags;
        float meanSpeed, maxSpeed;  // m/s
        bool packed;                // the depth closest packing gives, else between that and the lattice's
    };
    for (const Case& c : {Case{0, 0.05f, 2.0f, false}, Case{kParticleStaticPressure, 0.015f, 0.75f, true}}) {
        SCOPED_TRACE(c.flags);
        Scene scene(ParticleTank{20.0f, 16.0f});
        ParticleTank_Block(&scene.world, 0.0f, 1.0f, 20.0f, 16.0f, c.flags);
        scene.Steps(900);
        const float settled = scene.Level();
        for (int second = 0; second < 2; ++second) {
            scene.Steps(60);
            EXPECT_LT(scene.MeanSpeed(), c.meanSpeed);
            EXPECT_LT(scene.MaxSpeed(), c.maxSpeed);
            EXPECT_NEAR(scene.Level(), settled, 0.05f) << "the surface stays";
        }
        if (c.packed) {
            EXPECT_NEAR(settled, scene.PackedDepth() + kRadius, 0.03f * scene.PackedDepth());
        } else {
            EXPECT_GT(settled, 0.97f * scene.PackedDepth());
            EXPECT_LT(settled, scene.SquareDepth() + kRadius);
        }
    }
}

TEST(ParticleScene, AZombieIsGoneAfterOneStepAndTwoParticlesOnOneSpotPart) {
    Scene scene;
    scene.world.world->SetGravity(b2Vec2_zero);
    CPhysicsParticleSystem& ps = scene.world.particles;
    ps.CreateParticle(0, b2Vec2(5, 5), b2Vec2_zero, 0x0000FF, 1, 1);
    ps.CreateParticle(kParticleZombie, b2Vec2(5.3f, 5), b2Vec2_zero, 0x00FF00, 1, 2);
    ps.CreateParticle(0, b2Vec2(5.01f, 5), b2Vec2_zero, 0xFF0000, 1, 3);
    scene.Steps(1);
    ASSERT_EQ(ps.Count(), 2);
    EXPECT_EQ(ps.particles[0].userData, 1);
    EXPECT_EQ(ps.particles[1].userData, 3);
    scene.Steps(60);
    EXPECT_GT(ps.particles[1].position.x - ps.particles[0].position.x, 0.5f * 2 * kRadius - 0.01f);
}

TEST(ParticleScene, SurfaceTensionPullsAFloatingBlockRound) {
    float reach[2];
    for (int tensile = 0; tensile < 2; ++tensile) {
        Scene scene;
        scene.world.world->SetGravity(b2Vec2_zero);
        ParticleTank_Block(&scene.world, 8.0f, 2.0f, 12.0f, 6.0f, tensile ? kParticleTensile : 0);
        scene.Steps(180);
        const CPhysicsParticleSystem& ps = scene.world.particles;
        b2Vec2 centre = b2Vec2_zero;
        for (const PhysicsParticle& p : ps.particles) centre += p.position;
        centre *= 1.0f / float(ps.Count());
        reach[tensile] = 0;
        for (const PhysicsParticle& p : ps.particles) reach[tensile] = std::max(reach[tensile], (p.position - centre).Length());
    }
    // Plain water at rest keeps its corners (2.65 m out); tension draws them in.
    EXPECT_NEAR(reach[0], 2.65f, 0.1f);
    EXPECT_LT(reach[1], reach[0] - 0.15f);
}

TEST(ParticleScene, ABarrierLineStopsFastParticlesThatPassBetweenWallParticles) {
    for (uint32_t line : {kParticleWall, kParticleWall | kParticleBarrier}) {
        SCOPED_TRACE(line);
        Scene scene;
        scene.world.world->SetGravity(b2Vec2_zero);
        ParticleTank_Block(&scene.world, 0.0f, 6.0f, 20.0f, 6.3f, line);
        ParticleGroupDef shot;
        shot.shape = ParticleShape::Box;
        shot.position.Set(10.0f, 2.5f);
        shot.halfExtents.Set(4.0f, 1.5f);
        shot.linearVelocity.Set(0.0f, 40.0f);  // past the speed limit of a diameter per step
        scene.world.particles.CreateGroup(shot);
        const size_t walls = size_t(scene.world.particles.Group(0)->count);
        scene.Steps(60);
        int through = 0;
        for (const PhysicsParticle& p : scene.world.particles.particles) {
            if (!(p.flags & kParticleWall)) through += p.position.y > 6.5f;
        }
        if (line & kParticleBarrier) EXPECT_EQ(through, 0);
        else EXPECT_GT(through, 10) << "a wall line alone has gaps";
        for (size_t i = 0; i < walls; ++i) EXPECT_NEAR(scene.world.particles.particles[i].position.y, 6.0f, 0.31f) << "walls stay";
    }
}

TEST(ParticleScene, ASolidGroupKeepsOtherGroupsParticlesOutAndAReactiveOneTiesOn) {
    int close[2];
    for (int solid = 0; solid < 2; ++solid) {
        Scene scene;
        ParticleTank_Block(&scene.world, 8.0f, 7.0f, 12.0f, 10.0f, kParticleElastic, solid ? kParticleGroupSolid : 0);
        ParticleTank_Block(&scene.world, 7.0f, 0.0f, 13.0f, 4.0f, 0);
        scene.Steps(240);
        const std::vector<PhysicsParticle>& ps = scene.world.particles.particles;
        // Pairs across the two groups closer than 0.7 diameters.
        constexpr float kClose = 0.35f;
        close[solid] = 0;
        for (const PhysicsParticle& a : ps) {
            for (const PhysicsParticle& b : ps) close[solid] += a.group == 0 && b.group == 1 && (a.position - b.position).Length() < kClose;
        }
    }
    EXPECT_GE(close[0], 4) << "water presses up to a plain group";
    EXPECT_EQ(close[1], 0) << "a solid one holds it off toward 0.75 diameters";

    Scene scene;
    ParticleTank_Block(&scene.world, 8.0f, 7.0f, 12.0f, 10.0f, kParticleSpring);
    const size_t pairs = scene.world.particles.pairs.size();
    ParticleTank_Block(&scene.world, 9.0f, 5.0f, 11.0f, 6.5f, kParticleSpring | kParticleReactive);
    scene.Steps(120);
    EXPECT_GT(scene.world.particles.pairs.size(), pairs + 20) << "tied on where it landed";
    for (const PhysicsParticle& p : scene.world.particles.particles) EXPECT_FALSE(p.flags & kParticleReactive) << "once";
}

// A script can make particles all on one spot; a step then looks at a bounded number of
// neighbours for each, instead of every pair of the heap (which would not fit in memory).
TEST(ParticleScene, AHeapOnOneSpotStepsInBoundedWorkAndSpreads) {
    Scene scene;
    CPhysicsParticleSystem& ps = scene.world.particles;
    for (int i = 0; i < 10000; ++i) ps.CreateParticle(0, b2Vec2(10, 5), b2Vec2_zero, 0, 1, 0);
    ps.CreateParticle(0, b2Vec2(12, 5), b2Vec2(INFINITY, NAN), 0, 1, 0);
    scene.Steps(2);
    ASSERT_EQ(ps.Count(), 10001);
    float spread = 0;
    for (int i = 0; i < 10000; ++i) spread = std::max(spread, (ps.particles[size_t(i)].position - b2Vec2(10, 5)).Length());
    EXPECT_GT(spread, 0.1f);
    EXPECT_TRUE(std::isfinite(ps.particles[10000].position.x)) << "an infinite speed stops the particle";
}

}  // namespace

