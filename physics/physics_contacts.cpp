// physics/physics_contacts.cpp: the contact stack: contacts pushed during the steps, merged per fixture pair, popped into Collision events after them, and the reported contact the collision variables read.
#include "physics/physics_contacts.h"

#include <functional>
#include <utility>

#include <box2d/box2d.h>

#include "core/console.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"

namespace {

CInstance* FixtureInstance(b2Fixture* f) {
    return reinterpret_cast<CInstance*>(f->GetBody()->GetUserData().pointer);
}

// One key for a pair in either order.
std::pair<const b2Fixture*, const b2Fixture*> PairKey(const b2Fixture* a, const b2Fixture* b) {
    return std::less<const b2Fixture*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
}

bool OwnsFixture(const CInstance* instance, const b2Fixture* f) {
    return f && instance->physicsBody && f->GetBody() == instance->physicsBody->body;
}

}  // namespace

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world->PushContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { world->PushContact(contact); }

void CPhysicsWorld::PushContact(b2Contact* contact) {
    b2WorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const auto [found, added] = contactIndex.try_emplace(PairKey(a, b), int32_t(contacts.size()));
    if (!added) {
        PhysicsContactRecord& r = contacts[size_t(found->second)];
        if (r.manifoldCount == PhysicsContactRecord::kMaxManifolds) {
            DebugConsole->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        r.manifolds[r.manifoldCount] = *contact->GetManifold();
        r.worldManifolds[r.manifoldCount] = worldManifold;
        ++r.manifoldCount;
        return;
    }
    PhysicsContactRecord& r = contacts.emplace_back();
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *contact->GetManifold();
    r.worldManifolds[0] = worldManifold;
}

bool CPhysicsWorld::PopContact(PhysicsContactRecord* out) {
    if (contacts.empty()) return false;
    *out = contacts.back();
    contacts.pop_back();
    return true;
}

void CPhysicsWorld::DispatchContacts() {
    contactIndex.clear();
    PhysicsContactRecord record;
    while (PopContact(&record)) {
        if (!record.fixtureA || !record.fixtureB) continue;
        CInstance* a = FixtureInstance(record.fixtureA);
        CInstance* b = FixtureInstance(record.fixtureB);
        if (!a || !b) continue;
        reportedContact = &record;
        Event_Perform(a, b, kEventCollision, b->object_index);
        Event_Perform(b, a, kEventCollision, a->object_index);
        reportedContact = nullptr;
    }
}

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
    for (PhysicsContactRecord& r : contacts) {
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
    if (reportedContact) {
        auto* reported = const_cast<PhysicsContactRecord*>(reportedContact);
        if (reported->fixtureA == fixture) reported->fixtureA = nullptr;
        if (reported->fixtureB == fixture) reported->fixtureB = nullptr;
    }
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
    const PhysicsContactRecord* r = reportedContact;
    if (!r || !(OwnsFixture(instance, r->fixtureA) || OwnsFixture(instance, r->fixtureB))) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < r->manifoldCount; ++k) n += r->manifolds[k].pointCount;
    return n;
}

const b2WorldManifold* CPhysicsWorld::FindPoint(const CInstance* instance, int32_t i, int32_t* within) const {
    const PhysicsContactRecord* r = reportedContact;
    if (!r || i < 0 || !(OwnsFixture(instance, r->fixtureA) || OwnsFixture(instance, r->fixtureB))) return nullptr;
    int32_t before = 0;
    for (int32_t k = 0; k < r->manifoldCount; ++k) {
        const int32_t points = r->manifolds[k].pointCount;
        if (before + points > i) {
            *within = i - before;
            return &r->worldManifolds[k];
        }
        before += points;
    }
    return nullptr;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t i, float* x, float* y) const {
    int32_t within = 0;
    const b2WorldManifold* m = FindPoint(instance, i, &within);
    if (!m) return false;
    *x = ToPixels(m->points[within].x);
    *y = ToPixels(m->points[within].y);
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t i, float* x, float* y) const {
    int32_t within = 0;
    const b2WorldManifold* m = FindPoint(instance, i, &within);
    if (!m) return false;
    *x = m->normal.x;
    *y = m->normal.y;
    return true;
}
