// tests/physics/physics_particles_test.cpp: particle groups spawning from shapes, falling onto a ground fixture, group slots, region deletion, data reads and what a script sees of destruction-listener particles.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <utility>

#include "core/value_convert.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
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

// Metres per pixel, so 100 pixels is 10 metres. The builtins take pixels, while Box2D objects and
// the particle buffer hold metres, hence the factor wherever a test touches those directly.
constexpr float kScale = 0.1f;

// Gives each test a new physics world in a room made current, so group slots and particle indices
// start from 0.
class PhysicsParticlesTest : public FatalCapture {
protected:
    // The builtins find the world through the current room, so the world is put in the room before
    // the room is made current.
    void SetUp() override {
        FatalCapture::SetUp();
        room.speed = 60;
        room.physics = new CPhysicsWorld(kScale, 60);
        Runner_SetCurrentRoom(&room);
    }
    // The room stops being current before its world is freed, so no builtin can reach a deleted
    // world. The pointer is cleared because the room member outlives this call.
    void TearDown() override {
        Runner_SetCurrentRoom(nullptr);
        delete room.physics;
        room.physics = nullptr;
        FatalCapture::TearDown();
    }
    // A group from the pending definition: begin at (x, y) pixels, then the shape call.
    double Group(double x, double y, void (*shape)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args) {
        // A plain group: flags 0 come first and the position third and fourth. A test that needs
        // flags has to call begin itself.
        Call(F_PhysicsParticleGroupBegin, {Real(0), Real(0), Real(x), Real(y), Real(0), Real(0), Real(0), Real(0),
                                           Real(0x0000FF), Real(1), Real(1), Real(7)});
        Call(shape, std::move(args));
        // End returns the slot of the new group, or -1 when the group is refused. The definition
        // stays pending afterwards, so a further end makes another group from it.
        return CallReal(F_PhysicsParticleGroupEnd);
    }
    CRoom room;
};

TEST_F(PhysicsParticlesTest, AGroupFallsOntoTheGroundAndRestsOnIt) {
    // The radius has to be set before the group is made, because the spacing of the particles that
    // fill a shape follows from it.
    Call(F_PhysicsParticleSetRadius, {Real(2)});
    b2BodyDef def;
    // Y grows downwards. With its centre at 200 pixels and a half height of 10, the ground has its
    // top at 190.
    def.position.Set(100 * kScale, 200 * kScale);
    b2PolygonShape ground;
    ground.SetAsBox(1000 * kScale, 10 * kScale);
    room.physics->world->CreateBody(&def)->CreateFixture(&ground, 0.0f);

    const double group = Group(100, 100, F_PhysicsParticleGroupCircle, {Real(20)});
    const double count = CallReal(F_PhysicsParticleGroupCount, {Real(group)});
    // A loose lower bound, so that the test does not depend on the exact number of particles that
    // fit the circle.
    EXPECT_GT(count, 50);
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), count);
    EXPECT_NEAR(CallReal(F_PhysicsParticleGroupGetCentreX, {Real(group)}), 100.0, 1.0);

    // 180 updates at 60 per second are three seconds, time enough to fall and settle.
    for (int i = 0; i < 180; ++i) PhysicsWorld_Update(&room, 60, false);
    const CPhysicsParticleSystem& ps = room.physics->particles;
    for (const PhysicsParticle& p : ps.particles) {
        // The centre of a particle stays one radius above the surface: 190 - 2 = 188 pixels, plus
        // a small tolerance.
        EXPECT_LE(p.position.y / kScale, 190.0f - 2.0f + 0.01f) << "kept above the ground's top";
        // The circle first spans 80 to 120 pixels, so even its lowest particle has come down by at
        // least 30.
        EXPECT_GT(p.position.y / kScale, 150.0f) << "it fell";
    }
    EXPECT_NEAR(CallReal(F_PhysicsParticleGroupGetVelY, {Real(group)}), 0.0, 1.0) << "at rest";

    // Deleting a region takes the particles inside it; the group keeps the rest.
    Call(F_PhysicsParticleDeleteRegionBox, {Real(100), Real(190), Real(500), Real(5)});
    // The region is centred on y 190 and reaches the layer resting near 188, so the group must
    // shrink.
    EXPECT_LT(CallReal(F_PhysicsParticleGroupCount, {Real(group)}), count);
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(group)}), CallReal(F_PhysicsParticleCount));
}

TEST_F(PhysicsParticlesTest, GroupSlotsAreReusedAndOneDefinitionServesEveryEnd) {
    // Both half sizes are 0, which the definition raises to 1 pixel each rather than refusing the
    // shape.
    const double a = Group(50, 50, F_PhysicsParticleGroupBox, {Real(0), Real(0)});
    // No begin or shape call comes in between: this end reads the same pending definition again
    // and fills the next slot, 1.
    const double b = CallReal(F_PhysicsParticleGroupEnd);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FLOAT_EQ(room.physics->pendingGroup.halfExtents.x, 1 * kScale) << "half width 0 is 1 pixel";
    Call(F_PhysicsParticleGroupDelete, {Real(0)});
    // Slot 0 was freed while slot 1 is still in use, and the new group takes 0 rather than 2.
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupEnd), 0);

    // A ninth polygon point is not taken.
    Call(F_PhysicsParticleGroupPolygon, {Real(0)});
    // The points lie on a parabola: (0, 0), (1, 1), (2, 4) and so on. The ninth, (8, 64), is the
    // one left out.
    for (int i = 0; i < 9; ++i) Call(F_PhysicsParticleGroupAddPoint, {Real(i), Real(i * i)});
    EXPECT_EQ(room.physics->pendingGroup.vertices.size(), 8u);
}

TEST_F(PhysicsParticlesTest, JoiningKeepsEachGroupOneRunOfTheBuffer) {
    Call(F_PhysicsParticleSetRadius, {Real(4)});
    const double a = Group(0, 0, F_PhysicsParticleGroupBox, {Real(20), Real(20)});
    // Made between the two groups to be joined, so their particles are not neighbours in the
    // buffer and the join has to move some of them past this group.
    const double mid = Group(200, 0, F_PhysicsParticleGroupCircle, {Real(15)});
    const double b = Group(400, 0, F_PhysicsParticleGroupBox, {Real(10), Real(10)});
    // Read before the join, since slot b counts 0 afterwards.
    const double na = CallReal(F_PhysicsParticleGroupCount, {Real(a)}), nb = CallReal(F_PhysicsParticleGroupCount, {Real(b)});
    Call(F_PhysicsParticleGroupJoin, {Real(a), Real(b)});
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(a)}), na + nb);
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(b)}), 0) << "slot b is free";
    const CPhysicsParticleSystem& ps = room.physics->particles;
    for (int32_t slot : {int32_t(a), int32_t(mid)}) {
        // A group is stored as a first index and a count. Each particle in that range must name
        // the group's slot, for the joined group and for the one that was only moved aside.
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
    // Starting at byte 4 shows that the data goes in at the buffer's current position and not at
    // its start.
    buffer->Seek(0, 4);
    // The two flags choose position, two 4-byte floats, and colour, 4 bytes. Each particle
    // therefore takes 12 bytes, and the second one starts at 4 + 12 = 16.
    EXPECT_EQ(CallReal(F_PhysicsParticleGetData, {Real(index), Real(2 + 8)}), -1);
    EXPECT_EQ(buffer->position, 4);
    RValue v;
    RValue_SetUndefined(&v);
    buffer->Peek(4 + 12 + 0, buffer_f32, &v);  // second particle's x
    EXPECT_FLOAT_EQ(float(v.real), 10.0f);
    buffer->Peek(4 + 8, buffer_u32, &v);  // first particle's colour: alpha, red, green, blue
    // The colour passed in has red in its low byte, so 0x102030 is red 0x30, green 0x20, blue
    // 0x10. The stored word has red above green above blue. Alpha 0.5 x 255 = 127.5 is cut to 127.
    EXPECT_EQ(uint32_t(RValue_ToReal(&v)), 127u << 24 | 0x30u << 16 | 0x20u << 8 | 0x10u);
    Buffer_Delete(index);

    // Without a world every row reports and gives its default.
    Runner_SetCurrentRoom(nullptr);
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), -1);
    EXPECT_EQ(TakeFatal(), "physics_particle_count() The current room does not have a physics world representation");
    // The room goes back in place, so the rest of the test's life runs with a current room again.
    Runner_SetCurrentRoom(&room);
}

// What a script sees of destruction-listener particles is what it sees of any: the count drops when
// one is destroyed (as a zombie at the end of a step, or deleted by index, region or group), and the
// flags word it reads back keeps the bit. No event or report comes of it.
TEST_F(PhysicsParticlesTest, DestructionListenerParticlesGoAsAnyOtherAndKeepTheirFlag) {
    const uint32_t listener = kParticleDestructionListener;
    // The category tells the four particles apart later and also sets x to 100 times itself, far
    // enough apart that they do not touch. Only category 2 is a zombie.
    for (const auto& [flags, category] : {std::pair{listener, 1}, {listener | kParticleZombie, 2}, {listener, 3}, {0u, 4}}) {
        CallReal(F_PhysicsParticleCreate, {Real(flags), Real(100 * category), Real(20), Real(0), Real(0), Real(0), Real(1), Real(category)});
    }
    PhysicsWorld_Update(&room, 60, false);
    // An assertion rather than an expectation, because the reads below take exactly three records
    // from the buffer.
    ASSERT_EQ(CallReal(F_PhysicsParticleCount), 3) << "the zombie listener is gone after the step";

    const int32_t index = Buffer_Create(64, buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    // Flags and category are 4 bytes each, so a record is 8 bytes, with the flags word first.
    EXPECT_EQ(CallReal(F_PhysicsParticleGetData, {Real(index), Real(1 + 16)}), -1);
    // Both fields widen to int64_t, so the unsigned flags and the signed category compare against
    // one table.
    const auto read = [&](int32_t at, int type) {
        RValue v;
        RValue_SetUndefined(&v);
        buffer->Peek(at, type, &v);
        return int64_t(RValue_ToReal(&v));
    };
    // The survivors keep their order of creation, with category 2 closed up.
    const int64_t expected[3][2] = {{listener, 1}, {listener, 3}, {0, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read(8 * i, buffer_u32), expected[i][0]) << i;
        EXPECT_EQ(read(8 * i + 4, buffer_s32), expected[i][1]) << i;
    }
    Buffer_Delete(index);

    // Index 0 is category 1, the first one created.
    Call(F_PhysicsParticleDelete, {Real(0)});
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), 2);
    // Category 3 was created at (300, 20) and has fallen far less than 5 pixels in its one step,
    // so the circle still holds it.
    Call(F_PhysicsParticleDeleteRegionCircle, {Real(300), Real(20), Real(5)});
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), 1);
    Call(F_PhysicsParticleGroupBegin, {Real(listener), Real(0), Real(500), Real(500), Real(0), Real(0), Real(0), Real(0),
                                       Real(0), Real(1), Real(1), Real(0)});
    Call(F_PhysicsParticleGroupBox, {Real(10), Real(10)});
    const double group = CallReal(F_PhysicsParticleGroupEnd);
    EXPECT_GT(CallReal(F_PhysicsParticleCount), 1);
    Call(F_PhysicsParticleGroupDelete, {Real(group)});
    // The one left is the particle with no flags, category 4, which belongs to no group and so
    // outlives the deletion.
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), 1);
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(PhysicsParticlesTest, AShapeTooBigForTheSystemOrARadiusTooSmallForItsPlaceMakesNothing) {
    struct Case {
        const char* name;
        double maxCount, radius, x, halfWidth;
        const char* report;
    };
    // Spacing is 1.5 times the radius. Row one needs about 14 x 14 particles against a limit of
    // 10. Row two has 2000 / 0.015, about 133,000, points a side. In row three x is 1e6 metres,
    // where neighbouring floats lie 0.0625 apart, so a step of 0.00015 metres would change
    // nothing.
    const Case cases[] = {
        {"past the max count", 10, 4, 100, 40, "needs more particles than the particle system has room for"},
        {"a lattice of 10^10 points", 0, 0.01, 100, 1000, "needs more particles than the particle system has room for"},
        {"steps lost against the position", 0, 1e-3, 1e7, 0.01, "radius is too small for the particle group's position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings last until they are set again, so each case sets them both and takes
        // nothing over from the case before.
        Call(F_PhysicsParticleSetMaxCount, {Real(c.maxCount)});
        Call(F_PhysicsParticleSetRadius, {Real(c.radius)});
        EXPECT_EQ(Group(c.x, 100, F_PhysicsParticleGroupBox, {Real(c.halfWidth), Real(c.halfWidth)}), -1);
        EXPECT_NE(TakeFatal().find(c.report), std::string::npos);
        EXPECT_EQ(CallReal(F_PhysicsParticleCount), 0);
        EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(0)}), 0) << "no slot taken";
    }
    // Single particles stop at the max count too; a shape that fits is still made.
    Call(F_PhysicsParticleSetMaxCount, {Real(3)});
    Call(F_PhysicsParticleSetRadius, {Real(4)});
    for (int i = 0; i < 4; ++i) {
        // Each new particle goes at the end, so its index equals the count before it. The fourth
        // finds the limit of 3 reached and gets -1.
        const double index = CallReal(F_PhysicsParticleCreate, {Real(0), Real(10 * i), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)});
        EXPECT_EQ(index, i < 3 ? i : -1);
    }
    // A maximum of 0 sets no limit, so the three single particles do not stand in the way of the
    // group.
    Call(F_PhysicsParticleSetMaxCount, {Real(0)});
    // Slot 0 confirms that none of the refused groups above had used one up.
    EXPECT_EQ(Group(100, 100, F_PhysicsParticleGroupBox, {Real(12), Real(12)}), 0);
    // From -12 to 12 in steps of 6 pixels gives -12, -6, 0, 6 and 12 on each axis.
    EXPECT_EQ(CallReal(F_PhysicsParticleGroupCount, {Real(0)}), 25) << "5 x 5, the box's edges included";
}

TEST_F(PhysicsParticlesTest, BondsFollowTheirParticlesThroughJoinsAndDeletions) {
    Call(F_PhysicsParticleSetRadius, {Real(4)});
    Call(F_PhysicsParticleGroupBegin, {Real(kParticleElastic | kParticleSpring), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0),
                                       Real(0), Real(0), Real(1), Real(1), Real(0)});
    Call(F_PhysicsParticleGroupBox, {Real(12), Real(12)});
    const double first = CallReal(F_PhysicsParticleGroupEnd);
    // Begin is called again but no shape call follows: the box set for the first group still
    // holds, so the second is the same lattice 200 pixels to the right.
    Call(F_PhysicsParticleGroupBegin, {Real(kParticleElastic | kParticleSpring), Real(0), Real(200), Real(0), Real(0), Real(0), Real(0),
                                       Real(0), Real(0), Real(1), Real(1), Real(0)});
    const double second = CallReal(F_PhysicsParticleGroupEnd);
    CPhysicsParticleSystem& ps = room.physics->particles;
    // Each bond's rest length and shape are what its particles show, wherever they have moved to.
    const auto bondsMatch = [&] {
        // Pairs and triads refer to particles by buffer index, so whenever the buffer is reordered
        // their indices must change with it. An index left behind would point at a particle a
        // different distance away.
        for (const ParticlePair& p : ps.pairs) {
            if (std::fabs((ps.particles[size_t(p.b)].position - ps.particles[size_t(p.a)].position).Length() - p.rest) > 1e-4f) return false;
        }
        for (const ParticleTriad& t : ps.triads) {
            // Edges can be compared without undoing a rotation only because no step runs in this
            // test, so the particles still stand as they were created.
            const b2Vec2 edge = ps.particles[size_t(t.b)].position - ps.particles[size_t(t.a)].position;
            if ((edge - (t.pb - t.pa)).Length() > 1e-4f) return false;
        }
        return true;
    };
    // Two 5 x 5 lattices: two triads per cell, pairs along rows and columns and both diagonals.
    ASSERT_EQ(ps.triads.size(), 2u * 2 * 16);
    // Per box: 5 rows of 4 gaps make 20, the columns another 20, and each diagonal direction has
    // one pair in each of the 16 cells, so 72 in all.
    ASSERT_EQ(ps.pairs.size(), 2u * (20 + 20 + 16 + 16));
    // The second group takes in the first, whose particles were created earlier, so the join
    // reorders the buffer as well as relabelling it.
    Call(F_PhysicsParticleGroupJoin, {Real(second), Real(first)});
    EXPECT_TRUE(bondsMatch());
    // The radius of 2 is below the spacing of 6, so just the particle at (200, 0) is inside.
    Call(F_PhysicsParticleDeleteRegionCircle, {Real(200), Real(0), Real(2)});
    EXPECT_EQ(CallReal(F_PhysicsParticleCount), 49) << "the second box's centre";
    EXPECT_TRUE(bondsMatch());
    // Four cells meet at the centre. In two of them the dividing diagonal ends there and both
    // triads use it; in the other two only one does: 2 + 2 + 1 + 1 = 6.
    EXPECT_EQ(ps.triads.size(), 2u * 2 * 16 - 6) << "the six triads around it went with it";
    // After the join this slot owns both lattices, so no bond may be left.
    Call(F_PhysicsParticleGroupDelete, {Real(second)});
    EXPECT_TRUE(ps.pairs.empty());
    EXPECT_TRUE(ps.triads.empty());
}

}  // namespace
