// tests/physics/physics_particles_test.cpp: particle groups spawning from shapes, falling onto a ground fixture, group slots, region deletion and data reads.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "core/value_convert.h"
#include "library/buffer.h"
#include "library/buffer_table.h"
#include "physics/physics_builtins.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

constexpr float kScale = 0.1f;

class PhysicsParticlesTest : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        room.speed = 60;
        room.physics = new CPhysicsWorld(kScale, 60);
        Runner_SetCurrentRoom(&room);
    }
    void TearDown() override {
        Runner_SetCurrentRoom(nullptr);
        delete room.physics;
        room.physics = nullptr;
        FatalCapture::TearDown();
    }
    // A group from the pending definition: begin at (x, y) pixels, then the shape call.
    double Group(double x, double y, void (*shape)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args) {
        Call(F_PhysicsParticleGroupBegin, {Real(0), Real(0), Real(x), Real(y), Real(0), Real(0), Real(0), Real(0),
                                           Real(0x0000FF), Real(1), Real(1), Real(7)});
        Call(shape, std::move(args));
        return CallReal(F_PhysicsParticleGroupEnd);
    }
    CRoom room;
};

TEST_F(PhysicsParticlesTest, AGroupFallsOntoTheGroundAndRestsOnIt) {
    Call(F_PhysicsParticleSetRadius, {Real(2)});
    b2BodyDef def;
    def.position.Set(100 * kScale, 200 * kScale);
    b2PolygonShape ground;
    ground.SetAsBox(1000 * kScale, 10 * kScale);
    room.physics->world->CreateBody(&def)->CreateFixture(&ground, 0.0f);

    const double group = Group(100, 100, F_PhysicsParticleGroupCircle, {Real(20)});
    const double count = CallReal(F_PhysicsParticleGroupCount, {Real(group)});
    EXPECT_GT(count, 50);
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), count);
    EXPECT_NEAR(CallReal(F_PhysicsParticleGroupGetCentreX, {Real(group)}), 100.0, 1.0);

    for (int i = 0; i < 180; ++i) PhysicsWorld_Update(&room, 60, false);
    const CPhysicsParticleSystem& ps = room.physics->particles;
    for (const PhysicsParticle& p : ps.particles) {
        EXPECT_LE(p.position.y / kScale, 190.0f - 2.0f + 0.01f) << "kept above the ground's top";
        EXPECT_GT(p.position.y / kScale, 150.0f) << "it fell";
    }
    EXPECT_NEAR(CallReal(F_PhysicsParticleGroupGetVelY, {Real(group)}), 0.0, 1.0) << "at rest";

    // Deleting a region takes the particles inside it; the group keeps the rest.
    Call(F_PhysicsParticleDeleteRegionBox, {Real(100), Real(190), Real(500), Real(5)});
    EXPECT_LT(CallReal(F_PhysicsParticleGroupCount, {Real(group)}), count);
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(group)}), CallReal(F_PhysicsParticleCount));
}

TEST_F(PhysicsParticlesTest, GroupSlotsAreReusedAndOneDefinitionServesEveryEnd) {
    const double a = Group(50, 50, F_PhysicsParticleGroupBox, {Real(0), Real(0)});
    const double b = CallReal(F_PhysicsParticleGroupEnd);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FLOAT_EQ(room.physics->pendingGroup.halfExtents.x, 1 * kScale) << "half width 0 is 1 pixel";
    Call(F_PhysicsParticleGroupDelete, {Real(0)});
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupEnd), 0);

    // A ninth polygon point is not taken.
    Call(F_PhysicsParticleGroupPolygon, {Real(0)});
    for (int i = 0; i < 9; ++i) Call(F_PhysicsParticleGroupAddPoint, {Real(i), Real(i * i)});
    EXPECT_EQ(room.physics->pendingGroup.vertices.size(), 8u);
}

TEST_F(PhysicsParticlesTest, JoiningKeepsEachGroupOneRunOfTheBuffer) {
    Call(F_PhysicsParticleSetRadius, {Real(4)});
    const double a = Group(0, 0, F_PhysicsParticleGroupBox, {Real(20), Real(20)});
    const double mid = Group(200, 0, F_PhysicsParticleGroupCircle, {Real(15)});
    const double b = Group(400, 0, F_PhysicsParticleGroupBox, {Real(10), Real(10)});
    const double na = CallReal(F_PhysicsParticleGroupCount, {Real(a)}), nb = CallReal(F_PhysicsParticleGroupCount, {Real(b)});
    Call(F_PhysicsParticleGroupJoin, {Real(a), Real(b)});
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(a)}), na + nb);
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(b)}), 0) << "slot b is free";
    const CPhysicsParticleSystem& ps = room.physics->particles;
    for (int32_t slot : {int32_t(a), int32_t(mid)}) {
        const PhysicsParticleGroup* g = ps.Group(slot);
        for (int32_t i = g->first; i < g->first + g->count; ++i) EXPECT_EQ(ps.particles[size_t(i)].group, slot);
    }
}

TEST_F(PhysicsParticlesTest, DataReadsWriteTheChosenFieldsAndKeepThePosition) {
    for (int i = 0; i < 3; ++i) {
        CallReal(F_PhysicsParticleCreate, {Real(0), Real(10 * i), Real(20), Real(0), Real(0), Real(0x102030), Real(0.5), Real(4)});
    }
    const int32_t index = Buffer_Create(64, buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    buffer->Seek(0, 4);
    EXPECT_EQ(CallReal(F_PhysicsParticleGetData, {Real(index), Real(2 + 8)}), -1);
    EXPECT_EQ(buffer->position, 4);
    RValue v;
    RValue_SetUndefined(&v);
    buffer->Peek(4 + 12 + 0, buffer_f32, &v);  // second particle's x
    EXPECT_FLOAT_EQ(float(v.real), 10.0f);
    buffer->Peek(4 + 8, buffer_u32, &v);  // first particle's colour: alpha, red, green, blue
    EXPECT_EQ(uint32_t(RValue_ToReal(&v)), 127u << 24 | 0x30u << 16 | 0x20u << 8 | 0x10u);
    Buffer_Delete(index);

    // Without a world every row reports and gives its default.
    Runner_SetCurrentRoom(nullptr);
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), -1);
    EXPECT_EQ(TakeFatal(), "physics_particle_count() The current room does not have a physics world representation");
    Runner_SetCurrentRoom(&room);
}

}  // namespace
