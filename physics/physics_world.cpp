// physics/physics_world.cpp: CPhysicsWorld's life, frame step, instance synchronisation, collision categories and fixture binding.
#include "physics/physics_world.h"

#include <cmath>
#include <cstdio>

#include <box2d/box2d.h>

#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "physics/physics_contacts.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_filter.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "room/room.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/instance_path.h"
#include "world/object_names.h"
#include "world/object_table.h"

namespace {

// Runs a Box2D world and its particle system alongside the room's instances. BindFixture makes a
// body and links it to its instance both ways, and DestroyBody undoes that. Each Update moves path
// followers, records the old positions, steps the simulation, copies the results back to the
// instances and then dispatches contacts, in that order. Which objects collide is held in category
// slots, whose bits are packed into each fixture's user data and rewritten whenever a new body may
// have changed them.
constexpr int32_t kMarkPhysicsWorldUpdate = 6;
constexpr int32_t kOtherPathEnd = 8;

// BindFixture stores the instance in the body's user data. A body made without one gives null, so
// callers test the result.
CInstance* BodyInstance(b2Body* body) { return reinterpret_cast<CInstance*>(body->GetUserData().pointer); }

// The partners of an object in the collision-pair list; -1 sides are not partners.
int32_t CountPartners(int32_t object, int32_t* out, int32_t capacity) {
    // Returns the full number of partners even when out is null or too small, so callers must
    // bound their loops by capacity as well. With pairs (1, 2) and (3, 1), object 1 has the
    // partners 2 and 3. An object paired with itself is counted once for that pair.
    int32_t n = 0;
    for (int32_t i = 0; i < CollisionObjectPairs.count; ++i) {
        const CollisionPair& p = CollisionObjectPairs.items[i];
        int32_t partner = -1;
        if (p.first == object) partner = p.second;
        else if (p.second == object) partner = p.first;
        if (partner == -1) continue;
        if (out && n < capacity) out[n] = partner;
        ++n;
    }
    return n;
}

}  // namespace

CPhysicsWorld::CPhysicsWorld(float scaleIn, int32_t updateSpeedIn) : updateSpeed(updateSpeedIn), scale(scaleIn) {
    // Gravity is only a starting value here; CreateRoomWorld replaces it with the room's own
    // straight away.
    world = new b2World(b2Vec2(0.0f, 10.0f));
    CommonSetUp();
}

// Copies the settings and gravity only. Bodies, joints, particles and category slots start empty,
// and the copy is not paused even if the source is.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : updateSpeed(source.updateSpeed), iterations(source.iterations), scale(source.scale) {
    world = new b2World(source.world->GetGravity());
    CommonSetUp();
}

// Box2D keeps plain pointers to the listener, filter and debug renderer without owning them, so
// this class must keep them alive as long as the world uses them and delete them itself.
void CPhysicsWorld::CommonSetUp() {
    contacts.resize(10);
    paused = false;
    contactListener = new CRunnerContactListener(this);
    world->SetContactListener(contactListener);
    categoryFilter = new CCategoryFilter();
    world->SetContactFilter(categoryFilter);
    for (CategorySlot& slot : slots) slot = CategorySlot{};
    debugRender = new CPhysicsDebugRender(this);
    world->SetDebugDraw(debugRender);
}

CPhysicsWorld::~CPhysicsWorld() {
    for (size_t i = 0; i < particles.groups.size(); ++i) particles.DestroyGroup(int32_t(i));
    // Destroying a body ends its contacts, which the library would report to the listener, so it
    // is detached before it is deleted and before any body goes.
    world->SetContactListener(nullptr);
    delete contactListener;
    // Whatever room owns the world, no instance may keep a body the world takes with it.
    for (b2Body *body = world->GetBodyList(), *next; body; body = next) {
        // Read before the release, which may free this body.
        next = body->GetNext();
        if (CInstance* instance = BodyInstance(body)) PhysicsObject_Release(instance);
    }
    DeleteAllJoints();
    delete world;
    world = nullptr;
    delete debugRender;
    delete categoryFilter;
}

void CPhysicsWorld::SetGravity(float x, float y) {
    world->SetGravity(b2Vec2(x, y));
    // Box2D does not apply gravity to sleeping bodies, so they are woken to respond to the new
    // pull. With zero gravity nothing new pulls on them and they may sleep on.
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
    }
}

void CPhysicsWorld::Update(int32_t fps, bool anyOnPath) {
    ProfileMark mark(kMarkPhysicsWorldUpdate);
    // Guards the division by fps below.
    if (fps <= 0) return;
    // Paths advance even while the physics is paused.
    if (anyOnPath) PathPass();
    if (paused) return;
    // Saved before stepping, so the previous-position variables give where the body was before
    // this frame's simulation.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = BodyInstance(body);
        if (!instance || !instance->physicsBody) continue;
        instance->physicsBody->previousX = body->GetPosition().x;
        instance->physicsBody->previousY = body->GetPosition().y;
    }
    const float step = 1.0f / float(updateSpeed);
    // Covers 1/fps seconds in steps of at most 1/updateSpeed. With an update speed of 60 at 40
    // frames, n starts at 1.5: one step of 1/60, then a half step of 1/120, together 1/40.
    // Particles step after the bodies each time, with the same dt.
    for (float n = float(updateSpeed) / float(fps); n > 0.0f; n -= 1.0f) {
        const float dt = n > 1.0f ? step : n * step;
        world->Step(dt, iterations, iterations);
        particles.Step(world, dt, iterations);
    }
    world->ClearForces();
    // Instances take their new positions before the contacts are dispatched.
    SyncInstances();
    DispatchContacts();
}

void CPhysicsWorld::PathPass() {
    CRoom* room = CurrentRoom;
    if (!room) return;
    for (CInstance *instance = room->active.head, *next; instance; instance = next) {
        // Taken before the path-end event, which runs game code that may change the list.
        next = instance->next;
        if (instance->Schedule().path_index < 0) continue;
        if (Instance_AdvancePath(instance)) Event_Perform(instance, instance, kEventOther, kOtherPathEnd);
        // Read after the event for the same reason: the event may have changed the instance's
        // body.
        CPhysicsObject* object = instance->physicsBody;
        // Dynamic bodies are moved by the solver. Kinematic and static ones follow the instance
        // along its path.
        if (!object || object->body->GetType() == b2_dynamicBody) continue;
        object->body->SetTransform(b2Vec2(instance->x * scale, instance->y * scale), object->body->GetAngle());
        // SetTransform does not wake a body, and contacts between sleeping bodies are not updated.
        object->body->SetAwake(true);
    }
}

void CPhysicsWorld::SyncInstances() {
    const float toPixels = 1.0f / scale;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = BodyInstance(body);
        if (!instance || !instance->physicsBody) continue;
        const float a = body->GetAngle();
        float ox = instance->physicsBody->offsetX, oy = instance->physicsBody->offsetY;
        // The offset is in pixels and turns with the body: (10, 0) at a quarter turn becomes (0,
        // 10). The new x waits in rx because the y line still needs the old one.
        if (ox != 0.0f || oy != 0.0f) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = ox * c - oy * s;
            oy = ox * s + oy * c;
            ox = rx;
        }
        instance->x = body->GetPosition().x * toPixels + ox;
        instance->y = body->GetPosition().y * toPixels + oy;
        // The image angle turns the opposite way to the body angle, so the sign flips; BindFixture
        // applies the inverse when it makes the body.
        instance->SetImageAngle(-a * 180.0f / kPhysicsPi);
        // The position was written directly, so the bounding box and the collision tree have to be
        // told that it is out of date.
        instance->bboxDirty = true;
        CollisionTree_MarkMoved(instance);
    }
}

int32_t CPhysicsWorld::GetObjectCategory(int32_t objectIndex) {
    int32_t partners[kCategorySlotCount * 8];
    const int32_t capacity = int32_t(sizeof(partners) / sizeof(partners[0]));
    const int32_t count = CountPartners(objectIndex, partners, capacity);
    // An object without partners takes no slot, and SlotBits turns the -1 into empty category and
    // mask bits.
    if (count == 0) return -1;

    int32_t owner = objectIndex;
    // Slots are scarce, so an object shares its ancestor's slot as long as each parent has the
    // same number of partners. If a child and its parent have two each and the grandparent none,
    // the parent owns the slot.
    for (const CObject* current = Object_FindByIndex(owner); current && current->parent;) {
        const CObject* parent = current->parent;
        if (CountPartners(parent->index, nullptr, 0) != count) break;
        owner = parent->index;
        current = parent;
    }

    int32_t slot = -1;
    for (int32_t i = 0; i < kCategorySlotCount && slot < 0; ++i) {
        if (slots[i].object == owner) slot = i;
    }
    // Reached only when the owner has no slot yet. The first free one is taken, and its index
    // gives the category bit: slot 3 gets 8.
    for (int32_t i = 0; i < kCategorySlotCount && slot < 0; ++i) {
        if (slots[i].object != -1) continue;
        slots[i] = CategorySlot{owner, 1u << i, 0};
        slot = i;
    }
    if (slot < 0) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                      "collision overheads where possible.",
                      Object_GetName(owner));
        Error_BuildReport(text, 0);
        return -1;
    }
    // The link is made on both sides: if slot 0 (bit 1) and slot 2 (bit 4) are partners, slot 0's
    // mask gains 4 and slot 2's gains 1. A partner without a slot is skipped for now. The count
    // can exceed the array, hence the second bound.
    for (int32_t p = 0; p < count && p < capacity; ++p) {
        for (CategorySlot& other : slots) {
            if (other.object != partners[p] || other.object == -1) continue;
            slots[slot].maskBits |= other.categoryBits;
            other.maskBits |= slots[slot].categoryBits;
        }
    }
    return slot;
}

void CPhysicsWorld::SlotBits(int32_t slot, uint32_t* category, uint32_t* mask) const {
    const bool valid = slot >= 0 && slot < kCategorySlotCount;
    *category = valid ? slots[slot].categoryBits : 0;
    *mask = valid ? slots[slot].maskBits : 0;
}

// A new slot can add bits to the masks of older ones, so fixtures already made are given the
// current bits. Bodies without a category are skipped.
void CPhysicsWorld::RefreshFilters() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = BodyInstance(body);
        if (!instance || !instance->physicsBody || instance->physicsBody->category == -1) continue;
        uint32_t category, mask;
        SlotBits(instance->physicsBody->category, &category, &mask);
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) CategoryFilter_Set(f, category, mask);
    }
}

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY) {
    const char* objectName = Object_GetName(instance->object_index);
    if (!fixture->BuildShape(instance)) return -1;
    if (!fixture->Shape()) {
        Error_Fatal("No fixture shape data present for %s\n", objectName);
        return -1;
    }
    const int32_t category = GetObjectCategory(instance->object_index);
    uint32_t categoryBits, maskBits;
    SlotBits(category, &categoryBits, &maskBits);
    // A copy, so setting the user data leaves the caller's fixture unchanged.
    b2FixtureDef def = fixture->def;
    def.userData.pointer = CategoryFilter_Pack(categoryBits, maskBits);
    const b2BodyType type = def.density > 0.0f ? b2_dynamicBody : fixture->kinematic ? b2_kinematicBody : b2_staticBody;

    if (CPhysicsObject* object = instance->physicsBody) {
        // An existing body takes the new type only when it has no fixtures; otherwise it keeps its
        // own. The offset, damping and awake settings are not used on this path.
        if (!object->body->GetFixtureList()) object->body->SetType(type);
        return object->AddFixture(object->body->CreateFixture(&def));
    }

    b2BodyDef bodyDef;
    bodyDef.type = type;
    bodyDef.angle = -instance->image_angle * kPhysicsPi / 180.0f;
    const float c = std::cos(bodyDef.angle), s = std::sin(bodyDef.angle);
    // Takes away the rotated offset that SyncInstances adds. For an instance at (100, 50) with
    // offset (10, 0), angle 0 and scale 0.1, the body goes to (9, 5), which syncs back to (100,
    // 50).
    bodyDef.position.Set((instance->x - (offsetX * c - offsetY * s)) * scale,
                         (instance->y - (offsetX * s + offsetY * c)) * scale);
    bodyDef.linearDamping = fixture->linearDamping;
    bodyDef.angularDamping = fixture->angularDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = fixture->awake;
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = world->CreateBody(&bodyDef);
    b2Fixture* created = body->CreateFixture(&def);
    // Must be set before RefreshFilters, which skips instances without a physics object.
    instance->physicsBody = new CPhysicsObject(this, body, category, offsetX, offsetY);
    const int32_t index = instance->physicsBody->AddFixture(created);
    RefreshFilters();
    return index;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object->body) return;
    // Deleting one joint may take gear joints with it, so the list is read afresh each time.
    while (b2JointEdge* edge = object->body->GetJointList()) {
        CPhysicsJoint* joint = PhysicsJoint_FindByLibraryJoint(edge->joint);
        // A joint with a wrapper goes through DeleteJoint, by its id; any other is destroyed in
        // the library directly.
        if (joint) DeleteJoint(joint->id);
        else world->DestroyJoint(edge->joint);
    }
    // Done while the fixtures still exist, since destroying the body frees them.
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    world->DestroyBody(object->body);
    object->body = nullptr;
}

bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) {
    if (!self->physicsBody || !other->physicsBody) return false;
    // Tests self as if it stood at x, y and angle, in metres and radians, without moving its body;
    // other is taken where it is.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Body* otherBody = other->physicsBody->body;
    for (const b2Fixture* a = self->physicsBody->body->GetFixtureList(); a; a = a->GetNext()) {
        for (const b2Fixture* b = otherBody->GetFixtureList(); b; b = b->GetNext()) {
            // Child 0 is the only child of a circle or polygon. The first overlapping pair settles
            // the answer.
            if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, placed, otherBody->GetTransform())) return true;
        }
    }
    return false;
}

CPhysicsWorld* PhysicsWorld_Current() { return CurrentRoom ? CurrentRoom->physics : nullptr; }

bool PhysicsWorld_Update(CRoom* room, int32_t speed, bool anyOnPath) {
    // False means there was no world to update, not that a step failed.
    if (!room || !room->physics) return false;
    room->physics->Update(speed, anyOnPath);
    return true;
}

bool Physics_AssertHookInstalled = false;

void Physics_InstallAssertHook() { Physics_AssertHookInstalled = true; }

void Physics_Assert(bool result, const wchar_t* condition) {
    // Reports only failed conditions, and only once the hook is installed.
    if (!Physics_AssertHookInstalled || result) return;
    char text[512];
    std::snprintf(text, sizeof text, "%ls %s", condition, "");
    Error_BuildReport(text, 0);
}
