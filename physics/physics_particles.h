// physics/physics_particles.h: CPhysicsParticleSystem, the particle system of a world: particles and groups moved by gravity and damping and kept out of the world's fixtures (our own solver; the library has none).
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_math.h>

class b2World;
class IBuffer;

// Flag bits as the scripts' constants number them; these particles do not act on each other, so
// every kind of particle (water, powder, viscous, ...) moves as a plain particle.
constexpr uint32_t kParticleZombie = 1u << 1;
// Group flags: a rigid group keeps its shape, turning and moving as one body.
constexpr uint32_t kParticleGroupRigid = 1u << 1;

struct PhysicsParticle {
    uint32_t flags;
    b2Vec2 position;  // metres
    b2Vec2 velocity;  // metres per second
    uint8_t r, g, b, a;
    int32_t userData;  // the script's category
    int32_t group;     // slot in the group table, -1 for none
};

enum class ParticleShape : uint8_t { None, Circle, Box, Polygon };

// The definition the group built-ins fill before each end.
struct ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float strength = 1.0f;
    bool destroyAutomatically = true;
    int32_t userData = 0;
    ParticleShape shape = ParticleShape::None;
    float radius = 0.0f;           // circle
    b2Vec2 halfExtents{0.0f, 0.0f};  // box
    std::vector<b2Vec2> vertices;  // polygon, at most 8
};

// A group's particles are one run of the particle buffer.
struct PhysicsParticleGroup {
    uint32_t groupFlags;
    int32_t first;
    int32_t count;
    b2Vec2 position;  // the group's transform, metres and radians
    float angle;
    bool destroyAutomatically;
};

struct ParticleGroupStats {
    float mass, inertia;
    b2Vec2 centre, velocity;
    float angularVelocity;
};

class CPhysicsParticleSystem {
public:
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour, float alpha, int32_t category);
    void DestroyParticle(int32_t index);
    // The group's particles fill the definition's shape on a grid of 0.75 diameters; the slot it takes.
    int32_t CreateGroup(const ParticleGroupDef& def);
    void JoinGroups(int32_t a, int32_t b);
    void DestroyGroup(int32_t group);
    void DestroyInShape(const ParticleGroupDef& region);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);
    const PhysicsParticleGroup* Group(int32_t group) const;
    PhysicsParticleGroup* Group(int32_t group);
    ParticleGroupStats Stats(const PhysicsParticleGroup& group) const;
    // Fields selected by flags (1 flags, 2 position, 4 velocity, 8 colour, 16 category) of
    // particles first .. end-1, pixels for lengths; the buffer's position is kept.
    void WriteData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end, float toPixels) const;

    // One step: gravity, damping, motion, rigid groups, then the world's fixtures push particles out.
    void Step(const b2World* world, float dt);

    int32_t Count() const { return int32_t(particles.size()); }
    float ParticleMass() const;

    std::vector<PhysicsParticle> particles;
    std::vector<PhysicsParticleGroup*> groups;  // by script index; null: free
    int32_t maxCount = 0;  // 0: no limit
    float radius = 1.0f;   // metres
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;

    ~CPhysicsParticleSystem();

private:
    void Remove(int32_t first, int32_t count);
    int32_t FreeSlot();
    void Collide(const b2World* world);
};
