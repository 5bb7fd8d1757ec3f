// physics/physics_joint.h: CPhysicsJoint, a library joint known to scripts by id, and its numbered value fields.
#pragma once

#include <cstdint>

class b2Joint;
struct b2JointDef;
class CPhysicsWorld;

// The library's joint numbering; rope joints are distance joints with only a maximum length here.
enum class JointKind : int32_t {
    Revolute = 1, Prismatic = 2, Distance = 3, Pulley = 4, Gear = 6, Wheel = 7, Weld = 8, Friction = 9, Rope = 10
};

class CPhysicsJoint {
public:
    void EnableMotor(bool on);
    float GetValue(int32_t field) const;
    void SetValue(int32_t field, float value);

    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    JointKind kind;
    // Spring settings of distance, wheel and weld joints, turned into the library's stiffness and
    // damping whenever one changes.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;

    void ApplySpring();
};

// The joints' table by id, an engine-global row: made empty at start-up, emptied and freed at exit.
void PhysicsJoint_CreateTable();
void PhysicsJoint_FreeTable();
bool PhysicsJoint_TableExists();
// The library creates the joint; the wrapper takes the next id.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, JointKind kind);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint);
// The wrapper leaves the map and is deleted; its library joint is the caller's.
void PhysicsJoint_Forget(CPhysicsJoint* joint);
