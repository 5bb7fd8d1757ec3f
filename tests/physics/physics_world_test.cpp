// tests/physics/physics_world_test.cpp: rooms' physics worlds against Box2D driven directly: settling boxes, a pendulum, impulses, collision events, joints and the "phy_" variables.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <box2d/box2d.h>

#include "physics/physics_builtins.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_variables.h"
#include "physics/physics_world.h"
#include "tests/core/builtin_call.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"

namespace {

using builtin_test::Real;
using world_test::Behaviour;
using world_test::Def;

constexpr float kScale = 0.1f;
// Steps per second. A speed in pixels per step becomes metres per second as value x kScale x
// kSpeed.
constexpr int32_t kSpeed = 60;

// Sets up a room with a physics world over the common world fixture. Instances get bodies through
// Box, and Frames runs the room's physics alone, without the rest of a game frame.
class PhysicsWorldTest : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The hooks are installed before any instance exists, so that creating an instance or
        // changing its object can build or drop its body.
        Physics_InstallHooks();
        room.speed = kSpeed;
        room.physics = new CPhysicsWorld(kScale, kSpeed);
    }
    void TearDown() override {
        // The base is torn down while the physics world still exists, since the bodies that
        // instances hold belong to that world. The fixture definitions go last.
        WorldFixture::TearDown();
        delete room.physics;
        room.physics = nullptr;
        PhysicsFixture_DeleteAll();
    }

    // A body from a box fixture (pixels) at (x, y).
    CInstance* Box(int32_t object, float x, float y, float halfW, float halfH, float density, bool sensor = false) {
        CInstance* instance = Make(object);
        // The place is set before the fixture is bound, because binding is what creates the body
        // there.
        instance->x = x;
        instance->y = y;
        CPhysicsFixture* f = PhysicsFixture_Create();
        // The fixture takes metres, so the pixel sizes are converted here. A density of 0 gives a
        // static body, which is how the tests make grounds and pivots.
        f->SetBoxShape(halfW * kScale, halfH * kScale);
        f->def.density = density;
        f->def.isSensor = sensor;
        // The first binding on an instance returns 0, and tests later pass that number to
        // RemoveFixture.
        EXPECT_EQ(room.physics->BindFixture(f, instance, 0, 0), 0);
        return instance;
    }

    void Frames(int n) {
        // A failed assertion here leaves only this helper, not the test that called it.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(PhysicsWorld_Update(&room, kSpeed, false));
    }
};

// The same scene in a plain library world, with the world's fixed step and iterations.
struct DirectWorld {
    // Gravity points down the screen, as y grows downwards. It has to equal the room world's
    // default, because the tests compare positions exactly.
    b2World world{b2Vec2(0.0f, 10.0f)};
    b2Body* Box(float x, float y, float halfW, float halfH, float density) {
        b2BodyDef def;
        // Density picks the type as binding a fixture does: above 0 is dynamic, 0 is static.
        def.type = density > 0.0f ? b2_dynamicBody : b2_staticBody;
        def.position.Set(x * kScale, y * kScale);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(halfW * kScale, halfH * kScale);
        b2FixtureDef f;
        f.shape = &shape;
        f.density = density;
        // Has to match the friction of a newly created fixture in the room's world, or the two
        // stacks would drift apart.
        f.friction = 0.2f;
        body->CreateFixture(&f);
        return body;
    }
    void Frames(int n) {
        // The step length and both iteration counts are part of the result: other values would
        // settle the bodies in slightly different places.
        for (int i = 0; i < n; ++i) world.Step(1.0f / kSpeed, 10, 10);
    }
};

TEST_F(PhysicsWorldTest, StackOfBoxesSettlesAsTheLibraryAloneDoesAndInstancesFollow) {
    // Boxes collide with boxes and with the ground: each pair has a Collision event.
    LoadObjects({Def("obj_box", -1, {{kEventCollision, 0, 1}}), Def("obj_ground", -1, {{kEventCollision, 0, 1}})});
    // Both worlds get their bodies in the same order, ground first. Box2D's solver depends on the
    // order of bodies and contacts, so another order could give other last digits.
    Box(1, 320, 460, 320, 20, 0.0f);
    CInstance* boxes[3];
    DirectWorld direct;
    direct.Box(320, 460, 320, 20, 0.0f);
    b2Body* expected[3];
    for (int i = 0; i < 3; ++i) {
        // The boxes are 32 pixels high and start 40 apart, at y 300, 260 and 220, so they fall
        // with 8-pixel gaps. Each is 4 pixels further right, which makes the stack uneven.
        boxes[i] = Box(0, 300 + 4 * i, 300 - 40 * i, 16, 16, 1.0f);
        expected[i] = direct.Box(300 + 4 * i, 300 - 40 * i, 16, 16, 1.0f);
    }
    Frames(240);
    direct.Frames(240);
    for (int i = 0; i < 3; ++i) {
        const b2Body* body = boxes[i]->physicsBody->body;
        // Exact equality is meant: the same library doing the same operations on the same floats
        // must give the same bits, so even a small difference shows that the room's world does
        // something else.
        EXPECT_EQ(body->GetPosition().x, expected[i]->GetPosition().x) << i;
        EXPECT_EQ(body->GetPosition().y, expected[i]->GetPosition().y) << i;
        EXPECT_FLOAT_EQ(boxes[i]->x, body->GetPosition().x / kScale);
        // Body angles are radians growing clockwise on a y-down screen, while image_angle is
        // degrees growing anti-clockwise, hence the minus sign.
        EXPECT_FLOAT_EQ(boxes[i]->image_angle, -body->GetAngle() * 180.0f / kPhysicsPi);
        EXPECT_FALSE(body->IsAwake()) << "settled boxes sleep";
    }
    // Resting on the ground: the stack's bottom face lies on the ground's top (440 px).
    EXPECT_NEAR(boxes[0]->y, 440 - 16, 1.0);
}

TEST_F(PhysicsWorldTest, PendulumOnARevoluteJointSwingsAsTheLibraryAloneDoes) {
    LoadObjects({Def("obj_bob"), Def("obj_pivot")});
    CInstance* pivot = Box(1, 100, 100, 4, 4, 0.0f);
    CInstance* bob = Box(0, 200, 100, 8, 8, 1.0f);
    // The anchor is the pivot's own centre at (100, 100). The zeros leave limits and motor off, as
    // they are by default in the b2RevoluteJointDef below.
    RValue result = builtin_test::Call(F_PhysicsJointRevoluteCreate,
                                       {Real(pivot->id), Real(bob->id), Real(100), Real(100), Real(0), Real(0), Real(0),
                                        Real(0), Real(0), Real(0), Real(0)});
    EXPECT_GT(result.real, 0.0);

    DirectWorld direct;
    b2Body* dPivot = direct.Box(100, 100, 4, 4, 0.0f);
    b2Body* dBob = direct.Box(200, 100, 8, 8, 1.0f);
    b2RevoluteJointDef def;
    // Initialize works out the local anchors from where the bodies stand now, so it has to run
    // before the first step.
    def.Initialize(dPivot, dBob, b2Vec2(100 * kScale, 100 * kScale));
    direct.world.CreateJoint(&def);
    Frames(90);
    direct.Frames(90);
    // Compared exactly, as both worlds have the same bodies, anchor and steps.
    EXPECT_EQ(bob->physicsBody->body->GetPosition().x, dBob->GetPosition().x);
    EXPECT_EQ(bob->physicsBody->body->GetPosition().y, dBob->GetPosition().y);
    // The rod keeps its length of 100 pixels.
    EXPECT_NEAR(std::hypot(bob->x - 100, bob->y - 100), 100.0, 0.5);
    // Released level with the pivot on a 10-metre arm, the bob needs about 1.9 seconds to reach
    // the bottom. After 90 frames, or 1.5 seconds, it is still on its way down.
    EXPECT_GT(bob->y, 150.0f) << "it swung down";
}

TEST_F(PhysicsWorldTest, ImpulseAndVelocityVariablesUseRoomUnits) {
    LoadObjects({Def("obj_ball")});
    // Without gravity the velocity comes from the impulse and the setter alone.
    room.physics->SetGravity(0, 0);
    CInstance* ball = Box(0, 100, 100, 10, 10, 2.0f);
    const float mass = ball->physicsBody->body->GetMass();
    EXPECT_FLOAT_EQ(mass, 2.0f * 2.0f * 2.0f);  // density 2 × a 2 m square
    ball->physicsBody->ApplyImpulse(10 * kScale, 10 * kScale, 8.0f, 0.0f);
    // The change in linear velocity is the impulse over the mass, wherever on the body it is
    // applied: 8 / 8 = 1 metre per second.
    EXPECT_FLOAT_EQ(ball->physicsBody->body->GetLinearVelocity().x, 8.0f / mass);

    RValue out;
    RValue_SetUndefined(&out);
    GV_PhyLinearVelocityX(ball, kNoArrayIndex, &out);
    // 1 metre per second is 10 pixels per second at this scale.
    EXPECT_FLOAT_EQ(float(out.real), 8.0f / mass / kScale);
    GV_PhySpeedX(ball, kNoArrayIndex, &out);
    // The same velocity per step: 10 / 60, about 0.167 pixels.
    EXPECT_FLOAT_EQ(float(out.real), 8.0f / mass / kScale / kSpeed);

    // Writing 2 pixels per step gives 2 × scale × fps metres per second.
    RValue two = Real(2);
    EXPECT_TRUE(SV_PhySpeedX(ball, kNoArrayIndex, &two));
    // 2 x 0.1 x 60 = 12 metres per second.
    EXPECT_FLOAT_EQ(ball->physicsBody->body->GetLinearVelocity().x, 2 * kScale * kSpeed);
    Frames(1);
    GV_PhyPositionXPrevious(ball, kNoArrayIndex, &out);
    // The previous position is the one from before the step, while x already holds the new one.
    EXPECT_FLOAT_EQ(float(out.real), 100.0f);
    EXPECT_FLOAT_EQ(ball->x, 102.0f) << "one step at 2 pixels per step";

    // Without a body: reads are undefined and writes report.
    CInstance* plain = Make(0);
    GV_PhyRotation(plain, kNoArrayIndex, &out);
    // The value held a number from the read above, so finding it undefined shows that the getter
    // overwrote it.
    EXPECT_EQ(out.Kind(), kKindUndefined);
    EXPECT_FALSE(SV_PhyRotation(plain, kNoArrayIndex, &two));
    EXPECT_EQ(TakeFatal(),
              "Can not set the physics property for object \"obj_ball\", as physics have not been enabled for this object.");
}

TEST_F(PhysicsWorldTest, ObjectsWithPhysicsGetTheirBodyAtCreation) {
    FormObject crate = Def("obj_crate");
    // Four corner points of a 16-pixel square, with both a density and the kinematic flag, to see
    // which of the two decides the type.
    crate.physics.enabled = true;
    crate.physics.shape = 1;
    crate.physics.density = 0.5f;
    crate.physics.kinematic = true;  // density wins: dynamic
    crate.physics.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    FormObject ball = Def("obj_ball");
    ball.physics.enabled = true;
    ball.physics.shape = 0;
    ball.physics.points = {{4, 2}, {5, 0}};  // centre (4, 2), radius 5
    LoadObjects({crate, ball, Def("obj_plain")});

    CInstance* c = room.CreateInstance(100, 50, 0);
    // An assertion, because the lines below dereference the body.
    ASSERT_NE(c->physicsBody, nullptr);
    EXPECT_EQ(c->physicsBody->body->GetType(), b2_dynamicBody);
    // 16 pixels are 1.6 metres, so the mass is 0.5 x 2.56 = 1.28.
    EXPECT_FLOAT_EQ(c->physicsBody->body->GetMass(), 0.5f * 1.6f * 1.6f);

    CInstance* b = room.CreateInstance(100, 50, 1);
    ASSERT_NE(b->physicsBody, nullptr);
    // The ball sets no density and is not kinematic, which leaves it static.
    EXPECT_EQ(b->physicsBody->body->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(b->physicsBody->body->GetFixtureList()->GetShape()->m_radius, 0.5f);
    // The body origin lies on the circle's centre; the instance keeps its place.
    EXPECT_FLOAT_EQ(b->physicsBody->body->GetPosition().x, (100 + 4) * kScale);
    Frames(1);
    // The body stands at x 104, and copying it back after a step must subtract the 4-pixel offset.
    // Without that the instance would jump to 104 on its first frame.
    EXPECT_FLOAT_EQ(b->x, 100);

    // A change of object rebuilds the body; an object without physics has none.
    b->SetObjectIndex(2);
    EXPECT_EQ(b->physicsBody, nullptr);
    EXPECT_EQ(room.CreateInstance(0, 0, 2)->physicsBody, nullptr);
}

TEST_F(PhysicsWorldTest, StaticBodyGivenAVelocityBecomesKinematic) {
    LoadObjects({Def("obj_wall")});
    CInstance* wall = Box(0, 0, 0, 10, 10, 0.0f);
    // Box2D ignores velocities on a static body, and this call does not change the type, so the
    // angular velocity stays 0.
    wall->physicsBody->SetAngularVelocity(90);
    EXPECT_EQ(wall->physicsBody->body->GetAngularVelocity(), 0.0f);
    // A linear velocity does change the type, and it must do so before the value is set, or Box2D
    // would drop it.
    wall->physicsBody->SetLinearVelocity(3, 0);
    EXPECT_EQ(wall->physicsBody->body->GetType(), b2_kinematicBody);
    // The method works in metres per second, without the scaling that the variables apply.
    EXPECT_EQ(wall->physicsBody->body->GetLinearVelocity().x, 3.0f);
}

// Object 0 has a Collision event with object 1 (code 1), object 1 with object 0 (code 2).
class PhysicsCollisionTest : public PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        // Each entry names the event, the other object and the number of the Behaviour to run. The
        // ghost has no events and no object names it.
        LoadObjects({Def("obj_box", -1, {{kEventCollision, 1, 1}}), Def("obj_ground", -1, {{kEventCollision, 0, 2}}),
                     Def("obj_ghost")});
        Behaviour[1] = [this](CInstance* self, CInstance* other) {
            ++boxEvents;
            EXPECT_EQ(other->object_index, 1);
            // Read inside the event, because the contact records exist only while a frame's events
            // run.
            points = room.physics->GetCollisionPointCount(self);
        };
        Behaviour[2] = [this](CInstance*, CInstance*) { ++groundEvents; };
    }
    int boxEvents = 0, groundEvents = 0, points = 0;
};

TEST_F(PhysicsCollisionTest, SolidContactsRaiseOnePairOfEventsPerFrame) {
    // The ground's top is at 200 - 10 = 190 and the box's bottom at 180 + 10 = 190, so they touch
    // from the first step.
    Box(1, 100, 200, 100, 10, 0.0f);
    Box(0, 100, 180, 10, 10, 1.0f);  // resting on the ground's top
    Frames(10);
    // One event per frame for each side. A contact that lasts is reported again in every frame,
    // unlike a sensor's.
    EXPECT_EQ(boxEvents, 10);
    EXPECT_EQ(groundEvents, 10);
    EXPECT_EQ(points, 2) << "a box on a box touches at two points";
    EXPECT_EQ(room.physics->ContactCount(), 0) << "the stack is empty between frames";

    // Two steps per frame: still one pair of events, the record holding two manifolds.
    room.physics->updateSpeed = 2 * kSpeed;
    Frames(1);
    EXPECT_EQ(boxEvents, 11);
    // Each of the two steps adds a manifold of two points to the same record, giving 2 x 2 = 4.
    EXPECT_EQ(points, 4);
}

// Enough pairs that the stack's pair table grows while the first step pushes; the second step of
// each frame must still find every pair's record, and a new frame must find none of the old ones.
TEST_F(PhysicsCollisionTest, ManyPairsKeepOneRecordEachOverTheStepsOfAFrame) {
    constexpr int kBoxes = 90, kFrames = 3;
    Box(1, 1000, 200, 1000, 10, 0.0f);
    std::map<CInstance*, int> events;
    int fourPoints = 0, frame = 0;
    // Takes the place of the handler from SetUp, so boxEvents stays 0 here and the map counts
    // events for each box instead.
    Behaviour[1] = [&](CInstance* self, CInstance*) {
        ++events[self];
        // Counted in the last frame only, so the total should equal the number of boxes.
        if (frame == kFrames && room.physics->GetCollisionPointCount(self) == 4) ++fourPoints;
    };
    // The boxes are 20 pixels wide and 22 apart, so they do not touch one another. The last is at
    // 10 + 22 x 89 = 1968, still above the ground, which spans 0 to 2000.
    for (int i = 0; i < kBoxes; ++i) Box(0, 10.0f + 22.0f * float(i), 180, 10, 10, 1.0f);
    room.physics->updateSpeed = 2 * kSpeed;
    for (frame = 1; frame <= kFrames; ++frame) Frames(1);
    EXPECT_EQ(events.size(), size_t(kBoxes));
    for (const auto& [box, n] : events) EXPECT_EQ(n, kFrames) << "one pair of events per frame";
    EXPECT_EQ(groundEvents, kBoxes * kFrames);
    EXPECT_EQ(fourPoints, kBoxes) << "each record holds both steps' manifolds";
    EXPECT_EQ(room.physics->ContactCount(), 0);
}

TEST_F(PhysicsCollisionTest, SensorsReportOnlyTheStepTheTouchBegins) {
    Box(1, 100, 200, 100, 10, 0.0f, true);
    Box(0, 100, 170, 10, 10, 1.0f);
    // The box has 10 pixels, or 1 metre, to fall, which takes about 27 frames. The few frames
    // left, in which it still overlaps the sensor, must add no event.
    Frames(30);
    EXPECT_EQ(boxEvents, 1);
    EXPECT_EQ(groundEvents, 1);
}

TEST_F(PhysicsCollisionTest, ObjectsWithoutCollisionEventsPassThroughEachOther) {
    Box(1, 100, 200, 100, 10, 0.0f);
    CInstance* ghost = Box(2, 100, 150, 10, 10, 1.0f);
    // Two seconds of free fall are about 20 metres, or 200 pixels, which takes the ghost from 150
    // to about 350, well past the ground's underside at 210.
    Frames(120);
    EXPECT_GT(ghost->y, 260.0f) << "fell through the ground";
    // -1 marks an object with no part in any Collision event, neither its own nor another
    // object's.
    EXPECT_EQ(ghost->physicsBody->category, -1);
}

TEST_F(PhysicsCollisionTest, EventRemovingAFixtureSkipsItsLaterRecords) {
    Box(1, 100, 200, 100, 10, 0.0f);
    CInstance* a = Box(0, 80, 180, 10, 10, 1.0f);
    CInstance* b = Box(0, 120, 180, 10, 10, 1.0f);
    // Two frames with the usual handlers first, so that both contacts are established before the
    // handler is swapped.
    Frames(2);
    // The first event removes the fixtures of both boxes, while the other box's record is still
    // waiting in the same frame's stack. Raising that record would use a fixture that is gone.
    Behaviour[2] = [&](CInstance*, CInstance*) {
        ++groundEvents;
        a->physicsBody->RemoveFixture(0);
        b->physicsBody->RemoveFixture(0);
    };
    // The two frames before have already counted events, so the count starts again for the frame
    // under test.
    groundEvents = 0;
    Frames(1);
    EXPECT_EQ(groundEvents, 1) << "the second box's record lost its fixture";
}

TEST_F(PhysicsWorldTest, EveryJointKindIsCreatedReadAndDeleted) {
    LoadObjects({Def("obj_a"), Def("obj_b")});
    CInstance* a = Box(0, 100, 100, 10, 10, 1.0f);
    CInstance* b = Box(1, 200, 100, 10, 10, 1.0f);
    const double ia = a->id, ib = b->id;
    struct Row {
        BuiltinRoutine routine;
        std::vector<RValue> args;
    };
    // The order matters: ids[0] is the distance joint, then rope, revolute, prismatic, pulley,
    // wheel, weld and friction at ids[7]. The checks below pick joints by these positions.
    const Row rows[] = {
        {F_PhysicsJointDistanceCreate, {Real(ia), Real(ib), Real(100), Real(100), Real(200), Real(100), Real(0)}},
        {F_PhysicsJointRopeCreate, {Real(ia), Real(ib), Real(100), Real(100), Real(200), Real(100), Real(150), Real(0)}},
        {F_PhysicsJointRevoluteCreate,
         {Real(ia), Real(ib), Real(150), Real(100), Real(45), Real(90), Real(1), Real(0), Real(0), Real(0), Real(0)}},
        {F_PhysicsJointPrismaticCreate,
         {Real(ia), Real(ib), Real(150), Real(100), Real(1), Real(0), Real(-10), Real(10), Real(1), Real(0), Real(0),
          Real(0), Real(0)}},
        {F_PhysicsJointPulleyCreate,
         {Real(ia), Real(ib), Real(100), Real(0), Real(200), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1),
          Real(0)}},
        {F_PhysicsJointWheelCreate,
         {Real(ia), Real(ib), Real(200), Real(100), Real(0), Real(1), Real(1), Real(10), Real(1), Real(4), Real(0.7),
          Real(0)}},
        {F_PhysicsJointWeldCreate, {Real(ia), Real(ib), Real(150), Real(100), Real(30), Real(0), Real(0), Real(0)}},
        {F_PhysicsJointFrictionCreate, {Real(ia), Real(ib), Real(150), Real(100), Real(1), Real(2), Real(0)}},
    };
    std::vector<double> ids;
    for (const Row& row : rows) ids.push_back(builtin_test::CallReal(row.routine, row.args));
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[0] + double(i)) << "ids count up";

    const auto value = [](double id, int field) {
        return builtin_test::CallReal(F_PhysicsJointGetValue, {Real(id), Real(field)});
    };
    EXPECT_EQ(value(ids[0], 7), 0.0) << "a distance joint has no motor";
    // The anchors are at x 100 and 200 on the same height, so the length is 100 pixels.
    EXPECT_NEAR(value(ids[0], 15), 100.0, 1e-3);
    builtin_test::Call(F_PhysicsJointSetValue, {Real(ids[0]), Real(15), Real(64)});
    // 64 is stored as metres and divided by 0.1 on reading. Writing back a value just read would
    // therefore change the joint.
    EXPECT_NEAR(value(ids[0], 15), 640.0, 1e-2) << "written in metres, read in pixels";
    EXPECT_NEAR(value(ids[1], 22), 150.0, 1e-3);
    // The lower limit reads back in the degrees it was created with.
    EXPECT_NEAR(value(ids[2], 19), 45.0, 1e-4);
    EXPECT_NEAR(value(ids[5], 18), 4.0, 1e-6);
    // The weld was created with 30 degrees but this field reads in radians, with the sign turned
    // for the y-down screen.
    EXPECT_NEAR(value(ids[6], 8), -30 * kPhysicsPi / 180, 1e-6);
    EXPECT_EQ(value(ids[7], 24), 1.0);

    // A gear needs revolute or prismatic joints.
    EXPECT_EQ(builtin_test::CallReal(F_PhysicsJointGearCreate, {Real(ia), Real(ib), Real(ids[2]), Real(ids[0]), Real(1)}), -1);
    // Revolute with prismatic is accepted, where the distance joint above gave -1. The refused try
    // used up no id, so the gear gets the one right after the friction joint's.
    const double gear = builtin_test::CallReal(F_PhysicsJointGearCreate, {Real(ia), Real(ib), Real(ids[2]), Real(ids[3]), Real(1)});
    EXPECT_EQ(gear, ids.back() + 1);
    Frames(5);

    // Deleting a geared joint takes the gear first; destroying a body takes the rest.
    builtin_test::Call(F_PhysicsJointDelete, {Real(ids[2])});
    // In Box2D a gear keeps pointers to the two joints it couples, so it has to be destroyed
    // before either of them.
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear)), nullptr);
    // Box2D destroys the joints attached to a body along with it. Every joint in the table hangs
    // on this instance, so their ids must stop resolving too.
    PhysicsObject_Release(a);
    for (double id : ids) EXPECT_EQ(PhysicsJoint_Find(int32_t(id)), nullptr) << id;
    EXPECT_EQ(room.physics->world->GetJointCount(), 0);
    builtin_test::CallReal(F_PhysicsJointGetValue, {Real(ids[0]), Real(0)});
    // An id that no longer exists is reported rather than followed.
    EXPECT_NE(TakeFatal().find("A joint does not exist"), std::string::npos);
}

TEST_F(PhysicsWorldTest, AntiClockwisePolygonFailsAtItsThirdPoint) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    EXPECT_TRUE(f->AddPoint(0, 0));
    EXPECT_TRUE(f->AddPoint(0, 1));
    // The turn shows only once there are two edges: (0, 1) then (1, -1) has cross product 0 x -1 -
    // 1 x 1 = -1. On a y-down screen a negative value is anti-clockwise, so the third point is
    // refused.
    EXPECT_FALSE(f->AddPoint(1, 0));
    EXPECT_NE(TakeFatal().find("is concave or ordered anti-clockwise"), std::string::npos);

    CPhysicsFixture* g = PhysicsFixture_Create();
    EXPECT_EQ(g->id, f->id + 1);
    g->SetPolygonShape();
    for (int i = 0; i < 8; ++i) {
        // From (1, 0) the angle goes on to (0, 1), which is further down the screen, so these
        // eight points run clockwise and stay convex.
        const float a = 2.0f * kPhysicsPi * i / 8;  // clockwise on a y-down screen
        EXPECT_TRUE(g->AddPoint(std::cos(a), std::sin(a))) << i;
    }
    // Eight is also Box2D's limit for the vertices of a polygon.
    EXPECT_FALSE(g->AddPoint(0, 0)) << "a ninth point";
}

TEST_F(PhysicsWorldTest, DebugColoursAndFlagsTranslate) {
    // Each channel is multiplied by 256 and kept to one byte, so 1.0 becomes 256 and wraps to 0.
    // Red is the low byte, which leaves 0x80.
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.5f, 1.0f, 0.0f)), 0x80u) << "0.5 gives 128; 1.0 wraps to 0";
    // These two bits have no counterpart in b2Draw and are dropped.
    EXPECT_EQ(PhysicsDebug_LibraryFlags(16 | 32), 0u);
    EXPECT_EQ(PhysicsDebug_LibraryFlags(1 | 2 | 4 | 8 | 64), uint32_t(b2Draw::e_shapeBit | b2Draw::e_jointBit |
                                                                       b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit |
                                                                       b2Draw::e_pairBit));
    room.physics->DrawDebug(3);
    // The flags asked for do not stay set on the renderer after the call.
    EXPECT_EQ(room.physics->debugRender->GetFlags(), 0u);
}

}  // namespace
