// physics/physics_object.h: CPhysicsObject, an instance's body in its room's world and the operations scripts apply to it.
#pragma once

#include <cstdint>
#include <map>

class b2Body;
class b2Fixture;
class CInstance;
class CPhysicsWorld;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY);

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t index);
    b2Fixture* FindFixture(int32_t index) const;

    float GetFriction(int32_t index) const;
    float GetDensity(int32_t index) const;
    float GetRestitution(int32_t index) const;
    void SetFriction(int32_t index, float value);
    void SetDensity(int32_t index, float value);
    void SetRestitution(int32_t index, float value);

    // Metres, degrees, metres per second, degrees per second.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void SetMassData(float mass, float centreX, float centreY, float inertia);
    // Only dynamic bodies move; each wakes the body first.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // "physics_draw_debug": fixtures and joints in the current draw colour; factor turns metres to pixels.
    void DrawDebug(float factor) const;

    CPhysicsWorld* world;  // not owned: the world the body lives in
    b2Body* body;          // owned by the library world; its user data is the instance
    float offsetX, offsetY;  // pixels
    float previousX, previousY;  // metres, before the frame's steps
    int32_t category;
    int32_t fixtureCount = 0;
    std::map<int32_t, b2Fixture*> fixtures;
};

// The instance's physics object goes with its joints and body (instance deletion, world destruction).
void PhysicsObject_Release(CInstance* instance);
