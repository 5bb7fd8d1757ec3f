// physics/physics_variables.cpp: the accessors of the "phy_" built-in variables: an instance's body in pixels, degrees and steps. Reads of what does not exist give undefined; writes that cannot act report a fatal error.
#include "physics/physics_variables.h"

#include <cmath>

#include <box2d/box2d.h>

#include "core/error_report.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/object_names.h"

namespace {

// Converts between a body's metres, radians and seconds and the pixels, degrees and frames that
// scripts use. Getters look up the body, and the current room's world where a length is involved,
// and give undefined if either is missing. Setters pass through WritableBody before they touch the
// value, then act on the body directly or through its CPhysicsObject. PhysicsVariables_ReadBody
// collects many of the same values at once, but with the scale of the body's own world.
constexpr const char* kNoWorld = "Can not set any physics properties as physics has not been in this room.";
constexpr const char* kNoBody =
    "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.";
// Radians to degrees with no change of sign: a body angle of pi/2 reads as 90, while SyncInstances
// gives the same instance an image angle of -90.
constexpr float kDegrees = 180.0f / kPhysicsPi;

// The result is true because reading something absent counts as a successful read of undefined;
// setters give false instead.
bool Missing(RValue* out) {
    RValue_AssignUndefined(out);
    return true;
}

// Null covers three cases: no instance, an instance without a physics object, and a physics object
// whose body DestroyBody has already cleared.
b2Body* Body(const CInstance* instance) {
    return instance && instance->physicsBody ? instance->physicsBody->body : nullptr;
}

// The frames per second of the step-based speeds.
float StepRate() {
    // Divides speeds per second into speeds per step: 120 pixels per second at 60 frames is 2 per
    // step. Outside LayerMode the rate comes from the current room, with 30 standing in when there
    // is none.
    if (LayerMode) return float(GameClock.GetFPS());
    return CurrentRoom ? float(CurrentRoom->speed) : 30.0f;
}

// The world test comes first, and both come before the written value is converted. The body, or
// null after the report.
b2Body* WritableBody(CInstance* instance, bool needsWorld) {
    // Callers that convert lengths ask for the world, because they go on to read its scale; a
    // non-null result then guarantees that PhysicsWorld_Current is not null either.
    if (needsWorld && !PhysicsWorld_Current()) {
        Error_Fatal("%s", kNoWorld);
        return nullptr;
    }
    b2Body* body = Body(instance);
    if (!body) Error_Fatal(kNoBody, instance ? Object_GetName(instance->object_index) : "<undefined>");
    return body;
}

// Reads that need the body (and the world for lengths): the value, or undefined.
#define PHY_BODY_READ(Name, expression)                      \
    BUILTIN_VARIABLE_GETTER(Name) {                          \
        const b2Body* body = Body(instance);                 \
        if (!body) return Missing(out);                      \
        return VarResult_Real(out, double(expression));      \
    }
// The expression is pasted into the getter, so it can use body, instance and the scale s. Instance
// needs no null test of its own, since Body has already found a body through it.
#define PHY_WORLD_READ(Name, expression)                                      \
    BUILTIN_VARIABLE_GETTER(Name) {                                           \
        const b2Body* body = Body(instance);                                  \
        const CPhysicsWorld* world = PhysicsWorld_Current();                  \
        if (!body || !world) return Missing(out);                             \
        const float s = world->scale;                                         \
        return VarResult_Real(out, double(expression));                       \
    }

}  // namespace

// Lengths are divided by the scale, as it holds metres per pixel. With a scale of 0.1 and 10
// frames per second, a velocity of (3, 4) metres per second reads as 30 and 40 pixels per second,
// as 3 and 4 pixels per step, and as a PhySpeed of 5.
PHY_BODY_READ(PhyRotation, body->GetAngle() * kDegrees)
PHY_BODY_READ(PhyAngularVelocity, body->GetAngularVelocity() * kDegrees)
PHY_WORLD_READ(PhyPositionX, body->GetPosition().x / s)
PHY_WORLD_READ(PhyPositionY, body->GetPosition().y / s)
PHY_WORLD_READ(PhyLinearVelocityX, body->GetLinearVelocity().x / s)
PHY_WORLD_READ(PhyLinearVelocityY, body->GetLinearVelocity().y / s)
PHY_WORLD_READ(PhySpeedX, body->GetLinearVelocity().x / s / StepRate())
PHY_WORLD_READ(PhySpeedY, body->GetLinearVelocity().y / s / StepRate())
PHY_WORLD_READ(PhySpeed, std::hypot(body->GetLinearVelocity().x / s / StepRate(),
                                    body->GetLinearVelocity().y / s / StepRate()))
PHY_BODY_READ(PhyAngularDamping, body->GetAngularDamping())
PHY_BODY_READ(PhyLinearDamping, body->GetLinearDamping())
PHY_BODY_READ(PhyBullet, body->IsBullet() ? 1 : 0)
PHY_BODY_READ(PhyFixedRotation, body->IsFixedRotation() ? 1 : 0)
PHY_BODY_READ(PhyActive, body->IsEnabled() ? 1 : 0)
PHY_BODY_READ(PhyMass, body->GetMass())
PHY_BODY_READ(PhyInertia, body->GetInertia())
PHY_WORLD_READ(PhyComX, body->GetWorldCenter().x / s)
PHY_WORLD_READ(PhyComY, body->GetWorldCenter().y / s)
PHY_BODY_READ(PhyDynamic, body->GetType() == b2_dynamicBody ? 1 : 0)
PHY_BODY_READ(PhyKinematic, body->GetType() == b2_kinematicBody ? 1 : 0)
PHY_BODY_READ(PhySleeping, body->IsAwake() ? 0 : 1)
PHY_WORLD_READ(PhyPositionXPrevious, instance->physicsBody->previousX / s)
PHY_WORLD_READ(PhyPositionYPrevious, instance->physicsBody->previousY / s)
#undef PHY_BODY_READ
#undef PHY_WORLD_READ

bool PhysicsVariables_ReadBody(const CInstance* instance, PhysicsBodyReadout* out) {
    // The test comes before any write to the readout, which keeps the promise that it stays
    // untouched on failure.
    const b2Body* body = Body(instance);
    if (!body) return false;
    // This scale belongs to the world that holds the body, so the lengths come out right even when
    // another room is current. The per-step speeds below still use StepRate, which follows the
    // current room or the game clock.
    const float s = instance->physicsBody->world->scale;
    const b2Vec2 velocity = body->GetLinearVelocity();
    out->active = body->IsEnabled();
    out->fixedRotation = body->IsFixedRotation();
    out->bullet = body->IsBullet();
    out->dynamic = body->GetType() == b2_dynamicBody;
    out->kinematic = body->GetType() == b2_kinematicBody;
    out->sleeping = !body->IsAwake();
    out->angle = body->GetAngle() * kDegrees;
    out->linearVelocityX = velocity.x / s;
    out->linearVelocityY = velocity.y / s;
    out->speedX = velocity.x / s / StepRate();
    out->speedY = velocity.y / s / StepRate();
    out->positionX = body->GetPosition().x / s;
    out->positionY = body->GetPosition().y / s;
    out->angularVelocity = body->GetAngularVelocity() * kDegrees;
    out->comX = body->GetWorldCenter().x / s;
    out->comY = body->GetWorldCenter().y / s;
    // The library's figure already adds mass x (centre offset) squared to the central inertia.
    out->inertia = body->GetInertia();
    out->mass = body->GetMass();
    return true;
}

BUILTIN_VARIABLE_GETTER(PhyCollisionPoints) {
    // Only the world is required here; the instance goes to the world's count without a check for
    // a body.
    const CPhysicsWorld* world = PhysicsWorld_Current();
    return world ? VarResult_Real(out, world->GetCollisionPointCount(instance)) : Missing(out);
}

namespace {
// A contact point or normal component for the subscript; undefined when there is none.
bool ContactRead(CInstance* instance, int32_t index, RValue* out, bool normal, bool wantY) {
    const CPhysicsWorld* world = PhysicsWorld_Current();
    if (!world) return Missing(out);
    float x, y;
    // Reading the variable without a subscript means the first contact.
    const int32_t i = index == kNoArrayIndex ? 0 : index;
    // Both components are fetched whichever one is wanted. They are read only after the found
    // test, because x and y start without a value.
    const bool found = normal ? world->GetCollisionNormal(instance, i, &x, &y) : world->GetCollisionPoint(instance, i, &x, &y);
    if (!found) return Missing(out);
    return VarResult_Real(out, wantY ? y : x);
}
}  // namespace

// The two flags select the normal instead of the point, then y instead of x.
BUILTIN_VARIABLE_GETTER(PhyCollisionX) { return ContactRead(instance, index, out, false, false); }
BUILTIN_VARIABLE_GETTER(PhyCollisionY) { return ContactRead(instance, index, out, false, true); }
BUILTIN_VARIABLE_GETTER(PhyColNormalX) { return ContactRead(instance, index, out, true, false); }
BUILTIN_VARIABLE_GETTER(PhyColNormalY) { return ContactRead(instance, index, out, true, true); }

// The body is only tested here. The value goes to SetRotation as written, without the degree
// factor the getter applies.
BUILTIN_VARIABLE_SETTER(PhyRotation) {
    if (!WritableBody(instance, false)) return false;
    instance->physicsBody->SetRotation(VarValue_Single(value));
    return true;
}
BUILTIN_VARIABLE_SETTER(PhyPositionX) {
    b2Body* body = WritableBody(instance, true);
    if (!body) return false;
    // Only x changes: y is read back from the body, already in metres, and must not be scaled
    // again. With a scale of 0.1, writing 200 puts the body at 20 metres.
    instance->physicsBody->SetPosition(float(VarValue_Single(value) * PhysicsWorld_Current()->scale), body->GetPosition().y);
    return true;
}
BUILTIN_VARIABLE_SETTER(PhyPositionY) {
    b2Body* body = WritableBody(instance, true);
    if (!body) return false;
    // The mirror case of PhyPositionX: x is kept from the body and the written y is scaled.
    instance->physicsBody->SetPosition(body->GetPosition().x, float(VarValue_Single(value) * PhysicsWorld_Current()->scale));
    return true;
}
// Like the rotation, the value is handed on unconverted and needs no world, since no length is
// involved.
BUILTIN_VARIABLE_SETTER(PhyAngularVelocity) {
    if (!WritableBody(instance, false)) return false;
    instance->physicsBody->SetAngularVelocity(VarValue_Single(value));
    return true;
}

namespace {
// One velocity component in metres per second, the other kept.
bool SetVelocityComponent(CInstance* instance, RValue* value, bool y, bool perStep) {
    b2Body* body = WritableBody(instance, true);
    if (!body) return false;
    // Pixels per second become metres per second, and a per-step speed is also multiplied by the
    // frame rate, the reverse of the PhySpeedX getter. At a scale of 0.1 and 60 frames, 5 pixels
    // per step gives 0.5, then 30 metres per second.
    float v = VarValue_Single(value) * PhysicsWorld_Current()->scale;
    if (perStep) v *= StepRate();
    // The library sets both components together, so the current velocity supplies the one that was
    // not written.
    const b2Vec2 current = body->GetLinearVelocity();
    instance->physicsBody->SetLinearVelocity(y ? current.x : v, y ? v : current.y);
    return true;
}
}  // namespace

// The flags choose the y component, then speed per step instead of per second.
BUILTIN_VARIABLE_SETTER(PhyLinearVelocityX) { return SetVelocityComponent(instance, value, false, false); }
BUILTIN_VARIABLE_SETTER(PhyLinearVelocityY) { return SetVelocityComponent(instance, value, true, false); }
BUILTIN_VARIABLE_SETTER(PhySpeedX) { return SetVelocityComponent(instance, value, false, true); }
BUILTIN_VARIABLE_SETTER(PhySpeedY) { return SetVelocityComponent(instance, value, true, true); }

// For properties without a length, so a body is enough and no world is asked for. The statement is
// pasted in after the body test, so a value is not converted when there is nothing to write it to.
#define PHY_BODY_WRITE(Name, statement)                    \
    BUILTIN_VARIABLE_SETTER(Name) {                        \
        b2Body* body = WritableBody(instance, false);      \
        if (!body) return false;                           \
        statement;                                         \
        return true;                                       \
    }
// Dampings are passed on as numbers. The on/off properties turn on only above 0.5, so 0.5 itself
// means off.
PHY_BODY_WRITE(PhyAngularDamping, body->SetAngularDamping(VarValue_Single(value)))
PHY_BODY_WRITE(PhyLinearDamping, body->SetLinearDamping(VarValue_Single(value)))
PHY_BODY_WRITE(PhyBullet, body->SetBullet(RValue_ToReal(value) > 0.5))
PHY_BODY_WRITE(PhyFixedRotation, body->SetFixedRotation(RValue_ToReal(value) > 0.5))
PHY_BODY_WRITE(PhyActive, body->SetEnabled(RValue_ToReal(value) > 0.5))
#undef PHY_BODY_WRITE
