// physics/physics_object.cpp: CPhysicsObject: an instance's fixtures, material, motion, forces and impulses on its body, and its release.
#include "physics/physics_object.h"

#include <box2d/box2d.h>

#include "physics/physics_world.h"
#include "world/instance.h"

// Wraps one library body for an instance and gives access to its fixtures, motion and mass.
// Fixtures are reached by the index AddFixture hands out, and an index that finds none reads as 0
// or is ignored. Position and velocity setters wake the body, while forces and impulses act only
// on dynamic bodies. PhysicsObject_Release ends both the body and its wrapper, after which the
// instance has neither.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* worldIn, b2Body* bodyIn, int32_t categoryIn, float ox, float oy)
    : world(worldIn), body(bodyIn), offsetX(ox), offsetY(oy), category(categoryIn) {
    previousX = body->GetPosition().x;
    previousY = body->GetPosition().y;
}

// Uses up an index even when the fixture is null or sits on another body, so later indices do not
// shift; such an index simply finds nothing. Removal does not lower the counter either, so indices
// are not reused.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    const int32_t index = fixtureCount++;
    if (fixture && fixture->GetBody() == body) fixtures[index] = fixture;
    return index;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t index) const {
    const auto it = fixtures.find(index);
    return it == fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
    const auto it = fixtures.find(index);
    if (it == fixtures.end()) return false;
    // The world must drop the fixture while the pointer is still valid, because DestroyFixture
    // frees it.
    world->ForgetFixture(it->second);
    body->DestroyFixture(it->second);
    fixtures.erase(it);
    return true;
}

float CPhysicsObject::GetFriction(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetDensity(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetRestitution(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    return f ? f->GetRestitution() : 0.0f;
}
void CPhysicsObject::SetFriction(int32_t index, float value) {
    // Contacts that already exist keep the friction they were created with.
    if (b2Fixture* f = FindFixture(index)) f->SetFriction(value);
}
void CPhysicsObject::SetRestitution(int32_t index, float value) {
    if (b2Fixture* f = FindFixture(index)) f->SetRestitution(value);
}
void CPhysicsObject::SetDensity(int32_t index, float value) {
    if (b2Fixture* f = FindFixture(index)) {
        f->SetDensity(value);
        // A new density changes the mass only once this runs. It also replaces anything set
        // through SetMassData.
        body->ResetMassData();
    }
}

void CPhysicsObject::SetPosition(float x, float y) {
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    body->SetTransform(body->GetPosition(), degrees * kPhysicsPi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    const bool moving = vx * vx + vy * vy > 0.0f;
    // A static body ignores velocity, so a non-zero one first turns it kinematic. Zero velocity
    // leaves it static, and nothing here turns it back.
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving) body->SetAwake(true);
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    // Unlike linear velocity, spin does not change a static body's type.
    if (body->GetType() != b2_staticBody) {
        if (degreesPerSecond != 0.0f) body->SetAwake(true);
        body->SetAngularVelocity(degreesPerSecond * kPhysicsPi / 180.0f);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia) {
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    // Taken about the body's origin, not its centre of mass: mass 2 with its centre at (1, 0) and
    // inertia 5 leaves 5 - 2 * 1 = 3 about the centre.
    data.I = inertia;
    body->SetMassData(&data);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (body->GetType() == b2_dynamicBody) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    // Changes velocity at once, where a force acts over the step: an impulse of 6 through the
    // centre of a mass of 2 adds 3 metres per second.
    if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    if (body->GetType() != b2_dynamicBody) return;
    // The force is only rotated into world axes, while the point is rotated and moved. On a body
    // turned by 90 degrees, a local force (1, 0) acts as (0, 1).
    body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyTorque(float torque) {
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}
void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
}

void PhysicsObject_Release(CInstance* instance) {
    CPhysicsObject* object = instance->physicsBody;
    if (!object) return;
    // DestroyBody takes the wrapper, so it comes before the delete. Clearing the instance's
    // pointer makes a second release do nothing.
    object->world->DestroyBody(object);
    delete object;
    instance->physicsBody = nullptr;
}
