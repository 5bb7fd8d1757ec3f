// physics/physics_joint.cpp: joints by id: the map, deletion with the world or a body, motors and the numbered value fields.
#include "physics/physics_joint.h"

#include <map>

#include <box2d/box2d.h>

#include "physics/physics_world.h"

namespace {

using JointMap = std::map<int32_t, CPhysicsJoint*>;
// Made by its engine-global row, or by the first joint in a program without the runner's start-up.
JointMap* JointTable = nullptr;
// Raised before use, so ids start at 1, and one counter serves the joints of all worlds. Freeing
// the table does not reset it, so an id kept after its joint is gone finds nothing instead of a
// newer joint.
int32_t LastJointId = 0;

// Degrees in one radian, about 57.3.
constexpr float kDegrees = 180.0f / kPhysicsPi;

// Guards the motor calls: joint is a plain b2Joint pointer, and a cast to a library type is valid
// only for the matching kind.
bool HasMotor(JointKind k) { return k == JointKind::Revolute || k == JointKind::Prismatic || k == JointKind::Wheel; }
// Rope is left out although it is a b2DistanceJoint underneath, so its frequency and damping ratio
// read as 0 and cannot be set.
bool HasSpring(JointKind k) { return k == JointKind::Distance || k == JointKind::Wheel || k == JointKind::Weld; }

// The step skips sleeping bodies, so a changed motor would have no effect on them until something
// else woke them.
void WakeBodies(b2Joint* j) {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

}  // namespace

void PhysicsJoint_CreateTable() {
    if (!JointTable) JointTable = new JointMap();
}

// The wrappers belong to their worlds, which delete them; a world still alive then finds none.
void PhysicsJoint_FreeTable() {
    delete JointTable;
    JointTable = nullptr;
}

bool PhysicsJoint_TableExists() { return JointTable != nullptr; }

// Links the joint three ways: the wrapper points to the library joint, the joint's user data
// points back, and the table maps the id to the wrapper. PhysicsJoint_FindByLibraryJoint and
// DeleteJoint rely on all three agreeing.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, JointKind kind) {
    PhysicsJoint_CreateTable();
    auto* wrapper = new CPhysicsJoint();
    wrapper->world = world;
    wrapper->kind = kind;
    wrapper->id = ++LastJointId;
    // The definition comes in by its base type and the library picks the joint class from its type
    // field, so it must be passed by reference, never copied as a b2JointDef. The library creates
    // joints only while the world is not stepping.
    wrapper->joint = world->world->CreateJoint(&def);
    wrapper->joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(wrapper);
    (*JointTable)[wrapper->id] = wrapper;
    return wrapper;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) {
    if (!JointTable) return nullptr;
    const auto it = JointTable->find(id);
    return it == JointTable->end() ? nullptr : it->second;
}

// Reads the wrapper from the user data, then accepts it only if the table still maps its id to the
// same pointer. The id is read before that test, so the user data must be null or point to a live
// wrapper. Once the table is freed the answer is null.
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint) {
    auto* wrapper = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    return wrapper && PhysicsJoint_Find(wrapper->id) == wrapper ? wrapper : nullptr;
}

void PhysicsJoint_Forget(CPhysicsJoint* joint) {
    // Erased before the delete, because the key is read from the wrapper.
    if (JointTable) JointTable->erase(joint->id);
    delete joint;
}

// Refuses an unknown id and a joint that belongs to another world. Gears built on the joint are
// removed with it, so one call can end several ids.
bool CPhysicsWorld::DeleteJoint(int32_t id) {
    CPhysicsJoint* wrapper = PhysicsJoint_Find(id);
    if (!wrapper || wrapper->world != this) return false;
    // Kept in a local because the wrapper is deleted before the library joint is destroyed.
    b2Joint* joint = wrapper->joint;
    // A gear joint keeps pointers to its two joints: it goes first.
    for (auto it = JointTable->begin(); it != JointTable->end();) {
        // The iterator moves on before the entry can be erased, since erasing invalidates only
        // iterators to that entry.
        CPhysicsJoint* other = (it++)->second;
        if (other->kind != JointKind::Gear) continue;
        auto* gear = static_cast<b2GearJoint*>(other->joint);
        if (gear->GetJoint1() != joint && gear->GetJoint2() != joint) continue;
        world->DestroyJoint(other->joint);
        PhysicsJoint_Forget(other);
        // Ids start at 1, so this is the first entry and the scan begins again. It ends because
        // each restart follows a removal.
        it = JointTable->lower_bound(0);
    }
    PhysicsJoint_Forget(wrapper);
    world->DestroyJoint(joint);
    return true;
}

void CPhysicsWorld::DeleteAllJoints() {
    // Takes the head of the library's list afresh each round: DeleteJoint may remove gears as
    // well, which could leave a saved next pointer dangling. A joint without a registered wrapper
    // is destroyed directly.
    while (b2Joint* joint = world->GetJointList()) {
        CPhysicsJoint* wrapper = PhysicsJoint_FindByLibraryJoint(joint);
        if (wrapper) DeleteJoint(wrapper->id);
        else world->DestroyJoint(joint);
    }
}

void CPhysicsJoint::EnableMotor(bool on) {
    if (!HasMotor(kind)) return;
    WakeBodies(joint);
    if (kind == JointKind::Revolute) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    if (kind == JointKind::Prismatic) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
    if (kind == JointKind::Wheel) static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

// Derives stiffness and damping from frequency, damping ratio and the bodies' current masses, so a
// later change of mass is not picked up until this runs again. With an effective mass of 2, a
// frequency of 0.5 and a ratio of 0.5, stiffness is about 19.7 and damping about 6.28. A frequency
// of 0 or less leaves both at zero.
void CPhysicsJoint::ApplySpring() {
    float stiffness = 0.0f, damping = 0.0f;
    if (frequency > 0.0f) {
        // A weld's spring acts on rotation, so it is worked out from the bodies' rotational
        // inertia instead of their mass.
        if (kind == JointKind::Weld) b2AngularStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
        else b2LinearStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
    }
    if (kind == JointKind::Distance) {
        static_cast<b2DistanceJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2DistanceJoint*>(joint)->SetDamping(damping);
    } else if (kind == JointKind::Wheel) {
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
    } else if (kind == JointKind::Weld) {
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
    }
}

// Reads a numbered field, giving 0 when the joint's kind lacks it or the number is unknown, so a
// caller cannot tell that from a true zero. Lengths and positions are divided by the world's
// scale: at a scale of 0.1, an anchor at 2.5 metres reads as 25 pixels.
float CPhysicsJoint::GetValue(int32_t field) const {
    const float toPixels = 1.0f / world->scale;
    const float t = 1.0f / float(world->updateSpeed);
    // Each library type is reached only for its own kind.
    const auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    const auto prismatic = [this] { return static_cast<b2PrismaticJoint*>(joint); };
    const auto wheel = [this] { return static_cast<b2WheelJoint*>(joint); };
    const auto distance = [this] { return static_cast<b2DistanceJoint*>(joint); };
    const bool isRevolute = kind == JointKind::Revolute, isPrismatic = kind == JointKind::Prismatic,
               isWheel = kind == JointKind::Wheel;
    switch (field) {
        case 0: return joint->GetAnchorA().x * toPixels;
        case 1: return joint->GetAnchorA().y * toPixels;
        case 2: return joint->GetAnchorB().x * toPixels;
        case 3: return joint->GetAnchorB().y * toPixels;
        case 4: return joint->GetReactionForce(t).x;
        case 5: return joint->GetReactionForce(t).y;
        case 6: return joint->GetReactionTorque(t);
        case 7:
            if (isRevolute) return revolute()->GetMotorSpeed();
            if (isPrismatic) return prismatic()->GetMotorSpeed();
            if (isWheel) return wheel()->GetMotorSpeed();
            return 0.0f;
        case 8:
            // In radians, as the library holds it; the limits in fields 19 and 20 are given in
            // degrees.
            if (isRevolute) return revolute()->GetJointAngle();
            if (kind == JointKind::Weld) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
            return 0.0f;
        case 9:
            if (isRevolute) return revolute()->GetMotorTorque(t);
            if (isWheel) return wheel()->GetMotorTorque(t);
            return 0.0f;
        case 10:
            if (isRevolute) return revolute()->GetMaxMotorTorque();
            if (isWheel) return wheel()->GetMaxMotorTorque();
            return 0.0f;
        case 11:
            if (isPrismatic) return prismatic()->GetJointTranslation() * toPixels;
            if (isWheel) return wheel()->GetJointTranslation() * toPixels;
            return 0.0f;
        case 12:
            if (isPrismatic) return prismatic()->GetJointSpeed();
            if (isWheel) return wheel()->GetJointLinearSpeed();
            return 0.0f;
        case 13: return isPrismatic ? prismatic()->GetMotorForce(t) : 0.0f;
        case 14: return isPrismatic ? prismatic()->GetMaxMotorForce() : 0.0f;
        // One field serves two kinds: a distance joint's length or a pulley's first side. A rope
        // answers 0 here and gives its length in field 22.
        case 15:
            if (kind == JointKind::Distance) return distance()->GetLength() * toPixels;
            if (kind == JointKind::Pulley) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() * toPixels;
            return 0.0f;
        case 16: return kind == JointKind::Pulley ? static_cast<b2PulleyJoint*>(joint)->GetLengthB() * toPixels : 0.0f;
        // Comes from the wrapper, because the library joint holds only the derived stiffness and
        // damping.
        case 17: return HasSpring(kind) ? dampingRatio : 0.0f;
        case 18: return HasSpring(kind) ? frequency : 0.0f;
        case 19: return isRevolute ? revolute()->GetLowerLimit() * kDegrees : 0.0f;
        case 20: return isRevolute ? revolute()->GetUpperLimit() * kDegrees : 0.0f;
        case 21: return isRevolute && revolute()->IsLimitEnabled() ? 1.0f : 0.0f;
        case 22: return kind == JointKind::Rope ? distance()->GetMaxLength() * toPixels : 0.0f;
        case 23: return kind == JointKind::Friction ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0.0f;
        case 24: return kind == JointKind::Friction ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0.0f;
        default: return 0.0f;
    }
}

// Fields without a case here, such as the anchors and reactions, can only be read; setting them
// does nothing.
void CPhysicsJoint::SetValue(int32_t field, float value) {
    const auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    const bool isRevolute = kind == JointKind::Revolute;
    switch (field) {
        case 7:
            // Tested before waking, so a kind without a motor leaves its bodies asleep.
            if (!HasMotor(kind)) return;
            WakeBodies(joint);
            if (isRevolute) revolute()->SetMotorSpeed(value);
            if (kind == JointKind::Prismatic) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
            if (kind == JointKind::Wheel) static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
            return;
        case 10:
            if (isRevolute) revolute()->SetMaxMotorTorque(value);
            if (kind == JointKind::Wheel) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
            return;
        case 14:
            if (kind == JointKind::Prismatic) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
            return;
        case 15:
            if (kind != JointKind::Distance) return;
            // A rigid distance joint keeps its limits on its length.
            static_cast<b2DistanceJoint*>(joint)->SetLength(value);
            static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
            static_cast<b2DistanceJoint*>(joint)->SetMinLength(value);
            return;
        case 17:
        case 18:
            if (!HasSpring(kind)) return;
            (field == 17 ? dampingRatio : frequency) = value;
            // Both library values are set again, since damping depends on the frequency as well as
            // on the ratio.
            ApplySpring();
            return;
        case 19:
        case 20: {
            if (!isRevolute) return;
            // Both limits are read so that one can change while the other stays. A change that
            // would cross them is dropped, so the order of calls matters: going from 0..10 to
            // 20..30 works only with the upper limit first, as a lower limit of 20 against 10 is
            // ignored.
            float lower = revolute()->GetLowerLimit(), upper = revolute()->GetUpperLimit();
            (field == 19 ? lower : upper) = value * kPhysicsPi / 180.0f;
            // The library refuses a lower limit above the upper one.
            if (lower <= upper) revolute()->SetLimits(lower, upper);
            return;
        }
        case 21:
            if (isRevolute) revolute()->EnableLimit(value > 0.5f);
            return;
        case 22:
            if (kind == JointKind::Rope) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
            return;
        case 23:
            if (kind == JointKind::Friction) static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
            return;
        case 24:
            if (kind == JointKind::Friction) static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
            return;
        default: return;
    }
}
