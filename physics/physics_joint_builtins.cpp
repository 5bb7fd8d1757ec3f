// physics/physics_joint_builtins.cpp: the joint rows of the physics family: creation from two instances' bodies, motors, values and deletion.
#include <cstdio>

#include <box2d/box2d.h>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "physics/physics_builtins.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace {

// Lets scripts create, drive, read and delete joints. Each creation routine first sets its result
// to -1, resolves two instances to bodies, fills a library definition in metres and radians, and
// replaces the -1 with the new joint's id. A routine that stops early therefore leaves -1. Motor
// and value calls find the joint by id in the shared table, whatever its world, while deletion
// goes through the current world.
constexpr const char* kNoJoint = "A joint does not exist";

float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }

// -1 self, -2 other, an object's first instance, or an instance by id.
CInstance* ResolveInstance(int32_t target, CInstance* self, CInstance* other) {
    if (target == -1) return self;
    if (target == -2) return other;
    // Numbers below kInstanceIdBase are taken as object indices, and those at or above it as
    // instance ids.
    if (target >= kInstanceIdBase) return Instance_FindById(target);
    const CObject* object = Object_FindByIndex(target);
    return object && object->instances.head ? object->instances.head->instance : nullptr;
}

// What a creator needs from its first two arguments. The contents may be used only when
// ResolveBodies returned true, since a failure can leave them partly filled.
struct JointBodies {
    CPhysicsWorld* world;
    b2Body* a;
    b2Body* b;
};

// The checks every creator makes, in order; false after the report.
bool ResolveBodies(const char* name, CInstance* self, CInstance* other, const RValue* args, JointBodies* out) {
    char text[256];
    const int32_t targets[2] = {Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)};
    CInstance* instances[2];
    for (int i = 0; i < 2; ++i) {
        instances[i] = ResolveInstance(targets[i], self, other);
        if (!instances[i]) {
            // Stops at the first target that cannot be found, and names the number the script
            // passed.
            std::snprintf(text, sizeof text, "Unable to find instance: %d", targets[i]);
            Error_BuildReport(text, 0);
            return false;
        }
    }
    out->world = PhysicsWorld_Current();
    if (!instances[0]->physicsBody || !instances[1]->physicsBody) {
        // When a body and the world are both absent, the absent world is reported, as nothing
        // could have a body without one.
        if (!out->world) {
            Physics_ReportNoWorld();
            return false;
        }
        std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
        Error_BuildReport(text, 0);
        return false;
    }
    // Needed as well as the test above, because both instances may have bodies while no world is
    // current.
    if (!out->world) {
        Physics_ReportNoWorld();
        return false;
    }
    // Two different targets can still lead to one body: an object index and the id of that
    // object's first instance, for example.
    out->a = instances[0]->physicsBody->body;
    out->b = instances[1]->physicsBody->body;
    // The library refuses (by assertion) a joint between a body and itself.
    if (out->a == out->b) {
        std::snprintf(text, sizeof text, "%s: a joint needs two different bodies", name);
        Error_BuildReport(text, 0);
        return false;
    }
    // The library does not wake bodies when a joint is created, so without this a sleeping pair
    // would ignore it.
    out->a->SetAwake(true);
    out->b->SetAwake(true);
    return true;
}

// Reads two neighbouring arguments, x at i and y at i + 1, and converts pixels to metres. With a
// scale of 0.1, arguments 320 and 240 become (32, 24).
b2Vec2 Point(const RValue* args, int i, float scale) { return b2Vec2(F(args, i) * scale, F(args, i + 1) * scale); }

void Created(RValue* result, CPhysicsJoint* joint) { RValue_AssignReal(result, joint->id); }

CPhysicsJoint* JointOrReport(const RValue* args) {
    CPhysicsJoint* joint = PhysicsJoint_Find(Argument_GetInt32(args, 0));
    if (!joint) Error_BuildReport(kNoJoint, 0);
    return joint;
}

}  // namespace

PHYSICS_ROUTINE(F_PhysicsJointDistanceCreate) {
    // Set before the checks so that each early return leaves a value that is not a joint id.
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_distance_create", self, other, args, &j)) return;
    b2DistanceJointDef def;
    // Initialize takes the anchors in world coordinates and uses their present distance as the
    // joint's length.
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale), Point(args, 4, j.world->scale));
    def.collideConnected = Argument_GetBool(args, 6);
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Distance));
}

PHYSICS_ROUTINE(F_PhysicsJointRopeCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_rope_distance_create", self, other, args, &j)) return;
    b2DistanceJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    // The anchors are converted by hand because the length comes from an argument and not from the
    // distance between them. The definition stores each anchor in its body's own frame.
    def.localAnchorA = j.a->GetLocalPoint(Point(args, 2, j.world->scale));
    def.localAnchorB = j.b->GetLocalPoint(Point(args, 4, j.world->scale));
    // A rope holds the bodies within its length and lets them come closer.
    def.maxLength = def.length = F(args, 6) * j.world->scale;
    def.minLength = 0.0f;
    def.collideConnected = Argument_GetBool(args, 7);
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Rope));
}

PHYSICS_ROUTINE(F_PhysicsJointRevoluteCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_revolute_create", self, other, args, &j)) return;
    b2RevoluteJointDef def;
    // Initialize records the bodies' present relative angle as zero, so the limits below are
    // measured from the pose at creation.
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale));
    def.lowerAngle = F(args, 4) * kPhysicsPi / 180.0f;
    def.upperAngle = F(args, 5) * kPhysicsPi / 180.0f;
    def.enableLimit = Argument_GetBool(args, 6);
    def.maxMotorTorque = F(args, 7);
    def.motorSpeed = F(args, 8);
    def.enableMotor = Argument_GetBool(args, 9);
    def.collideConnected = Argument_GetBool(args, 10);
    if (def.lowerAngle > def.upperAngle) {
        Physics_Assert(false, L"def->lowerAngle <= def->upperAngle");
        // Crossed limits collapse onto the lower one: 30 and 10 degrees become 30 and 30, which
        // holds the joint at that angle when limits are enabled.
        def.upperAngle = def.lowerAngle;
    }
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Revolute));
}

PHYSICS_ROUTINE(F_PhysicsJointPrismaticCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_prismatic_create", self, other, args, &j)) return;
    b2PrismaticJointDef def;
    // Only the direction matters, so the axis is not scaled to metres: (3, 4) becomes (0.6, 0.8).
    // Normalize returns the old length, and 0 for a vector too short to have a direction, which
    // then becomes the x axis.
    b2Vec2 axis(F(args, 4), F(args, 5));
    // The library needs a unit axis.
    if (axis.Normalize() == 0.0f) axis.Set(1.0f, 0.0f);
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale), axis);
    def.lowerTranslation = F(args, 6) * j.world->scale;
    def.upperTranslation = F(args, 7) * j.world->scale;
    def.enableLimit = Argument_GetBool(args, 8);
    def.maxMotorForce = F(args, 9);
    def.motorSpeed = F(args, 10);
    def.enableMotor = Argument_GetBool(args, 11);
    def.collideConnected = Argument_GetBool(args, 12);
    if (def.lowerTranslation > def.upperTranslation) {
        Physics_Assert(false, L"def->lowerTranslation <= def->upperTranslation");
        // Crossed limits collapse onto the lower one, as for a revolute joint.
        def.upperTranslation = def.lowerTranslation;
    }
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Prismatic));
}

PHYSICS_ROUTINE(F_PhysicsJointPulleyCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_pulley_create", self, other, args, &j)) return;
    b2PulleyJointDef def;
    // Arguments 6 to 9 are points in each body's own frame, turned into the world points
    // Initialize expects. Arguments 2 to 5 are the fixed ground points.
    const b2Vec2 anchorA = j.a->GetWorldPoint(b2Vec2(F(args, 6), F(args, 7)));
    const b2Vec2 anchorB = j.b->GetWorldPoint(b2Vec2(F(args, 8), F(args, 9)));
    // The joint keeps lengthA + ratio * lengthB constant: at a ratio of 2, side B shortening by 1
    // lets side A grow by 2. The test below is a negated comparison, so NaN also becomes 1.
    float ratio = F(args, 10);
    // The library needs a positive ratio.
    if (!(ratio > b2_epsilon)) ratio = 1.0f;
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale), Point(args, 4, j.world->scale), anchorA, anchorB, ratio);
    def.collideConnected = Argument_GetBool(args, 11);
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Pulley));
}

PHYSICS_ROUTINE(F_PhysicsJointWheelCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_wheel_create", self, other, args, &j)) return;
    b2WheelJointDef def;
    b2Vec2 axis(F(args, 4), F(args, 5));
    // The fallback is the vertical axis, unlike the prismatic joint's horizontal one.
    if (axis.Normalize() == 0.0f) axis.Set(0.0f, 1.0f);
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale), axis);
    def.enableMotor = Argument_GetBool(args, 6);
    def.maxMotorTorque = F(args, 7);
    def.motorSpeed = F(args, 8);
    def.collideConnected = Argument_GetBool(args, 11);
    CPhysicsJoint* joint = PhysicsJoint_Create(j.world, def, JointKind::Wheel);
    // The spring is set after creation because ApplySpring works on the live joint and needs the
    // masses of its bodies.
    joint->frequency = F(args, 9);
    joint->dampingRatio = F(args, 10);
    joint->ApplySpring();
    Created(result, joint);
}

PHYSICS_ROUTINE(F_PhysicsJointGearCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_gear_create", self, other, args, &j)) return;
    CPhysicsJoint* first = PhysicsJoint_Find(Argument_GetInt32(args, 2));
    CPhysicsJoint* second = PhysicsJoint_Find(Argument_GetInt32(args, 3));
    if (!first || !second) {
        Error_BuildReport(kNoJoint, 0);
        return;
    }
    // The library can gear only revolute and prismatic joints and asserts on others.
    const auto geared = [](const CPhysicsJoint* k) {
        return k->kind == JointKind::Revolute || k->kind == JointKind::Prismatic;
    };
    // An unsuitable kind ends here without a report; the script sees only the -1.
    if (!geared(first) || !geared(second)) return;
    b2GearJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    def.joint1 = first->joint;
    def.joint2 = second->joint;
    def.ratio = F(args, 4);
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Gear));
}

PHYSICS_ROUTINE(F_PhysicsJointWeldCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_weld_create", self, other, args, &j)) return;
    b2WeldJointDef def;
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale));
    // Must follow Initialize, which stores the bodies' present relative angle in the same field.
    // The sign is turned round, so 90 degrees becomes about -1.571 radians.
    def.referenceAngle = -F(args, 4) * kPhysicsPi / 180.0f;
    def.collideConnected = Argument_GetBool(args, 7);
    CPhysicsJoint* joint = PhysicsJoint_Create(j.world, def, JointKind::Weld);
    joint->frequency = F(args, 5);
    joint->dampingRatio = F(args, 6);
    joint->ApplySpring();
    Created(result, joint);
}

PHYSICS_ROUTINE(F_PhysicsJointFrictionCreate) {
    RValue_AssignReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies("physics_joint_friction_create", self, other, args, &j)) return;
    b2FrictionJointDef def;
    def.Initialize(j.a, j.b, Point(args, 2, j.world->scale));
    def.maxForce = F(args, 4);
    def.maxTorque = F(args, 5);
    def.collideConnected = Argument_GetBool(args, 6);
    Created(result, PhysicsJoint_Create(j.world, def, JointKind::Friction));
}

PHYSICS_ROUTINE(F_PhysicsJointEnableMotor) {
    if (CPhysicsJoint* joint = JointOrReport(args)) joint->EnableMotor(Argument_GetBool(args, 1));
}

PHYSICS_ROUTINE(F_PhysicsJointGetValue) {
    if (CPhysicsJoint* joint = JointOrReport(args)) {
        RValue_AssignReal(result, joint->GetValue(Argument_GetInt32(args, 1)));
    } else {
        // An absent joint is reported and then reads as 0.
        RValue_AssignReal(result, 0.0);
    }
}

PHYSICS_ROUTINE(F_PhysicsJointSetValue) {
    if (CPhysicsJoint* joint = JointOrReport(args)) joint->SetValue(Argument_GetInt32(args, 1), F(args, 2));
}

PHYSICS_ROUTINE(F_PhysicsJointDelete) {
    // DeleteJoint's answer is not used, so an unknown id, or a joint of a world that is not
    // current, is passed over without a report.
    if (CPhysicsWorld* world = PhysicsWorld_Current()) world->DeleteJoint(Argument_GetInt32(args, 0));
    else Physics_ReportNoWorld();
}
