// physics/physics_contacts.h: CRunnerContactListener, which collects a step's contacts on its world's contact stack.
#pragma once

#include <box2d/b2_world_callbacks.h>

class CPhysicsWorld;

class CRunnerContactListener final : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : world(world) {}
    // Sensor contacts count once, when they begin; solid ones in every step the solver reports them.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

private:
    CPhysicsWorld* world;
};
