// physics/physics_contacts.cpp: the contact stack: contacts pushed during the steps, merged per fixture pair, popped into Collision events after them, and the reported contact the collision variables read.
#include "physics/physics_contacts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <box2d/box2d.h>

#include "core/console.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"

namespace {

// Turns Box2D contact callbacks into pairs of Collision events. While the world steps, the
// listener pushes contacts, and a hash table keyed by the unordered fixture pair merges repeated
// contacts into one record with several manifolds. DispatchContacts then pops the records, finds
// the two instances through the body user data and performs one event on each side. During those
// events reportedContact points at the popped record, and the point and normal queries read it;
// outside them they find nothing.
CInstance* FixtureInstance(b2Fixture* f) {
    return reinterpret_cast<CInstance*>(f->GetBody()->GetUserData().pointer);
}

// The same slot for a pair in either order.
size_t PairHome(const b2Fixture* a, const b2Fixture* b, size_t mask) {
    // Sorting the two addresses first makes (a, b) and (b, a) hash alike.
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(a)), y = uint64_t(reinterpret_cast<uintptr_t>(b));
    if (y < x) std::swap(x, y);
    const uint64_t h = (x * 0x9E3779B97F4A7C15ull ^ y) * 0xC2B2AE3D27D4EB4Full;
    // The upper half of the product is used because multiplication carries the influence of low
    // bits upwards. The mask must be a power of two minus one.
    return size_t(h >> 32) & mask;
}

// A fixture nulled by ForgetFixture, or an instance without a physics body, matches nothing.
bool OwnsFixture(const CInstance* instance, const b2Fixture* f) {
    return f && instance->physicsBody && f->GetBody() == instance->physicsBody->body;
}

}  // namespace

// Box2D does not solve sensor contacts, so PostSolve never comes for them and they have to be
// collected here.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world->PushContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { world->PushContact(contact); }

// A slot is occupied only if its frame stamp equals contactFrame, so older entries count as free
// without being cleared.
PhysicsContactRecord* CPhysicsWorld::FindOrAddContact(b2Fixture* a, b2Fixture* b, bool* added) {
    // At most half full, so a probe always ends at a free slot.
    if (size_t(contactCount + 1) * 2 > contactPairs.size()) {
        // Starts at 64 slots and doubles: the 33rd record needs 66 slots, so the table goes to
        // 128. Doubling keeps the size a power of two, which the mask depends on. Stamp 0 marks
        // the new slots free, and live records are then inserted again because their home slots
        // change with the mask.
        contactPairs.assign(std::max<size_t>(64, contactPairs.size() * 2), ContactPairSlot{0, 0});
        const size_t mask = contactPairs.size() - 1;
        for (int32_t r = 0; r < contactCount; ++r) {
            size_t i = PairHome(contacts[size_t(r)].fixtureA, contacts[size_t(r)].fixtureB, mask);
            while (contactPairs[i].frame == contactFrame) i = (i + 1) & mask;
            contactPairs[i] = ContactPairSlot{r, contactFrame};
        }
    }
    const size_t mask = contactPairs.size() - 1;
    size_t i = PairHome(a, b, mask);
    for (; contactPairs[i].frame == contactFrame; i = (i + 1) & mask) {
        PhysicsContactRecord* r = &contacts[size_t(contactPairs[i].record)];
        if ((r->fixtureA == a && r->fixtureB == b) || (r->fixtureA == b && r->fixtureB == a)) {
            *added = false;
            return r;
        }
    }
    // Resizing may move the records, so a record pointer does not survive it. The table stores
    // indices for that reason.
    if (size_t(contactCount) == contacts.size()) contacts.resize(contacts.size() + 10);
    contactPairs[i] = ContactPairSlot{contactCount, contactFrame};
    PhysicsContactRecord* r = &contacts[size_t(contactCount++)];
    // Records are reused between frames, so the old manifold count and fixtures must be
    // overwritten.
    r->manifoldCount = 0;
    r->fixtureA = a;
    r->fixtureB = b;
    *added = true;
    return r;
}

void CPhysicsWorld::PushContact(b2Contact* contact) {
    bool added = false;
    PhysicsContactRecord* r = FindOrAddContact(contact->GetFixtureA(), contact->GetFixtureB(), &added);
    // Past the limit only the extra manifold is dropped; the pair keeps its record and its events.
    if (!added && r->manifoldCount == PhysicsContactRecord::kMaxManifolds) {
        DebugConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    // Both forms are copied because Box2D may change or destroy the contact before the events run.
    // The world manifold has the positions and normal, the local one the point count.
    contact->GetWorldManifold(&r->worldManifolds[r->manifoldCount]);
    r->manifolds[r->manifoldCount] = *contact->GetManifold();
    ++r->manifoldCount;
}

// Last in, first out. The returned pointer stays valid only until the next push, which may reuse
// or move the record.
const PhysicsContactRecord* CPhysicsWorld::PopContact() {
    if (contactCount == 0) return nullptr;
    return &contacts[size_t(--contactCount)];
}

void CPhysicsWorld::DispatchContacts() {
    // The pairs of this frame are forgotten all at once.
    if (++contactFrame == 0) {
        // When the counter wraps, stamps from long ago could match again, so they are wiped and 0
        // stays reserved for free slots.
        std::fill(contactPairs.begin(), contactPairs.end(), ContactPairSlot{0, 0});
        contactFrame = 1;
    }
    // Event code pushes nothing (the world steps only in Update), so a popped record stays put
    // while its events read it; a fixture removed meanwhile is nulled in it as reported contact.
    while (const PhysicsContactRecord* record = PopContact()) {
        // An earlier event in this loop may have removed a fixture of a record still waiting on
        // the stack.
        if (!record->fixtureA || !record->fixtureB) continue;
        CInstance* a = FixtureInstance(record->fixtureA);
        CInstance* b = FixtureInstance(record->fixtureB);
        if (!a || !b) continue;
        reportedContact = record;
        Event_Perform(a, b, kEventCollision, b->object_index);
        Event_Perform(b, a, kEventCollision, a->object_index);
        reportedContact = nullptr;
    }
}

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
    for (int32_t i = 0; i < contactCount; ++i) {
        PhysicsContactRecord& r = contacts[size_t(i)];
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
    // The reported record is already popped, so it lies beyond contactCount and the loop above
    // misses it.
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

// Numbers the points of all manifolds in one run. With manifolds of 2 and 1 points, index 2 skips
// the first (before becomes 2) and yields the second with within = 0. An index past the end gives
// null.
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

// The normal is a direction, so unlike a point it is not scaled to pixels. Points of the same
// manifold share it.
bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t i, float* x, float* y) const {
    int32_t within = 0;
    const b2WorldManifold* m = FindPoint(instance, i, &within);
    if (!m) return false;
    *x = m->normal.x;
    *y = m->normal.y;
    return true;
}
