// physics/physics_world.h: CPhysicsWorld, a room's physics world: the library world, unit conversion, the frame step, collision categories and the contact stack.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include "physics/physics_particles.h"

class b2Contact;
class b2Fixture;
class b2World;
class CInstance;
class CPhysicsDebugRender;
class CPhysicsFixture;
class CPhysicsObject;
class CRoom;
class CRunnerContactListener;
class CCategoryFilter;

// Single precision, as every conversion of subsystem 11 uses it.
constexpr float kPhysicsPi = 3.1415927410125732f;
constexpr int32_t kCategorySlotCount = 32;

// One fixture pair's contacts over a frame's steps.
struct PhysicsContactRecord {
    static constexpr int32_t kMaxManifolds = 8;
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture has been removed
    b2Fixture* fixtureB;
    b2Manifold manifolds[kMaxManifolds];
    b2WorldManifold worldManifolds[kMaxManifolds];
};

struct CategorySlot {
    int32_t object = -1;  // -1: free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CPhysicsWorld {
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The copy a live room makes of its template's world: settings and gravity, no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld& source);
    // Every body's instance loses its physics object (its joints go too), then the remaining joints.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // The frame step: path followers, library steps, forces cleared, instances synchronised,
    // contacts dispatched as Collision events.
    void Update(int32_t fps, bool anyOnPath);
    // Metres per second squared; a non-zero component wakes every dynamic body.
    void SetGravity(float x, float y);

    // Collision categories: the slot of the object's category owner, or -1 when it has no partners
    // or no slot is left.
    int32_t GetObjectCategory(int32_t objectIndex);
    // Every body's fixtures take their category slot's current bits.
    void RefreshFilters();
    // The fixture's 32-bit category and mask words for a slot (0 and 0 for -1).
    void SlotBits(int32_t slot, uint32_t* category, uint32_t* mask) const;

    // Binds a fixture definition to an instance (making its body when it has none); the fixture's
    // index within the instance, or -1.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // The object's body goes (with its joints' wrappers, its fixtures leaving the contact stack).
    void DestroyBody(CPhysicsObject* object);
    // Every fixture of the instance's body at (x, y) metres and the angle against the other's.
    bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);

    // Joints (physics_joint.cpp).
    bool DeleteJoint(int32_t id);
    void DeleteAllJoints();

    // The contact stack (physics_contacts.cpp).
    void PushContact(b2Contact* contact);
    // The top record, valid until the next push; null when the stack is empty.
    const PhysicsContactRecord* PopContact();
    void DispatchContacts();
    void ForgetFixture(const b2Fixture* fixture);
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t i, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t i, float* x, float* y) const;
    int32_t ContactCount() const { return contactCount; }

    // "physics_world_draw_debug" (physics_debug_draw.cpp).
    void DrawDebug(uint32_t flags);

    float ToPixels(float metres) const { return metres * (1.0f / scale); }

    CPhysicsParticleSystem particles;
    ParticleGroupDef pendingGroup;  // what the group built-ins describe, used by every end

    b2World* world = nullptr;  // owned
    // Records 0 .. contactCount - 1 are the stack; the storage is kept from frame to frame, so a
    // push writes only what it uses.
    std::vector<PhysicsContactRecord> contacts;
    int32_t contactCount = 0;
    // Where each fixture pair pushed this frame has its record: open addressing over the pair (the
    // record holds the pair), a slot counting only when its frame stamp is the current one, so a
    // new frame clears nothing.
    struct ContactPairSlot {
        int32_t record;
        uint32_t frame;
    };
    std::vector<ContactPairSlot> contactPairs;
    uint32_t contactFrame = 1;
    PhysicsContactRecord* FindOrAddContact(b2Fixture* a, b2Fixture* b, bool* added);
    const PhysicsContactRecord* reportedContact = nullptr;
    CPhysicsDebugRender* debugRender = nullptr;        // owned
    CRunnerContactListener* contactListener = nullptr;  // owned
    CCategoryFilter* categoryFilter = nullptr;         // owned
    int32_t updateSpeed;
    int32_t iterations = 10;
    float scale;
    bool paused = false;
    CategorySlot slots[kCategorySlotCount];

private:
    void CommonSetUp();
    void PathPass();
    void SyncInstances();
    // Which manifold holds point i of the reported contact, and the point's place in it.
    const b2WorldManifold* FindPoint(const CInstance* instance, int32_t i, int32_t* within) const;
};

// The world step of the motion phase; false when the room has no world.
bool PhysicsWorld_Update(CRoom* room, int32_t speed, bool anyOnPath);
// The current room's world, or null.
CPhysicsWorld* PhysicsWorld_Current();
// Fills Physics_Hooks (instances and rooms reach their worlds and bodies through it).
void Physics_InstallHooks();
// The assertion hook. The library's own assertions cannot be routed (they are compiled into it), so
// the wrapper checks what would trip them before the call and passes each check here: after
// Physics_InstallAssertHook (debug mode) a failing one is reported as a non-fatal error.
void Physics_InstallAssertHook();
// Whether the hook is installed; stays set for the process once installed.
extern bool Physics_AssertHookInstalled;
void Physics_Assert(bool result, const wchar_t* condition);
