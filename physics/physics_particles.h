// physics/physics_particles.h: CPhysicsParticleSystem, the particle system of a world: particles and groups, the pairs and triads that hold spring and elastic groups together, and the step that lets them act on each other and on the world's fixtures (our own solver; the library has none).
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_math.h>

#include "physics/physics_particle_grid.h"

class b2World;
class IBuffer;

// Particle flag bits as the scripts' constants number them; water is 0.
constexpr uint32_t kParticleZombie = 1u << 1;               // removed at the end of the next step
constexpr uint32_t kParticleWall = 1u << 2;                 // does not move
constexpr uint32_t kParticleSpring = 1u << 3;               // keeps its distances to its group's pairs
constexpr uint32_t kParticleElastic = 1u << 4;              // keeps the shape of its group's triads
constexpr uint32_t kParticleViscous = 1u << 5;              // takes on its neighbours' velocity
constexpr uint32_t kParticlePowder = 1u << 6;               // no pressure, only repulsion
constexpr uint32_t kParticleTensile = 1u << 7;              // surface tension
constexpr uint32_t kParticleColourMixing = 1u << 8;         // colours blend with touching mixers
constexpr uint32_t kParticleDestructionListener = 1u << 9;  // goes as any other: scripts have no listener
constexpr uint32_t kParticleBarrier = 1u << 10;             // touching barriers make a line nothing crosses
constexpr uint32_t kParticleStaticPressure = 1u << 11;      // a pool of them holds still
constexpr uint32_t kParticleReactive = 1u << 12;            // pairs up with the spring particles it touches
constexpr uint32_t kParticleRepulsive = 1u << 13;           // pushes other groups' particles off
// Group flags: a solid group keeps other groups' particles out; a rigid group keeps its shape,
// turning and moving as one body.
constexpr uint32_t kParticleGroupSolid = 1u << 0;
constexpr uint32_t kParticleGroupRigid = 1u << 1;
// The most particles a system holds whatever its max count, so that a shape or a script's loop
// cannot make particles until memory runs out.
constexpr int32_t kParticleHardLimit = 1 << 20;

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

// A spring pair and an elastic triad, by particle index, made when their group is created.
struct ParticlePair {
    int32_t a, b;
    float rest;  // metres
    float strength;
};
struct ParticleTriad {
    int32_t a, b, c;
    b2Vec2 pa, pb, pc;  // the rest shape around its centre, metres
    float strength;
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
    // A shape needing more particles than the system has room for, or a radius too small for the
    // shape's coordinates, makes nothing: -1, with *refusal (when given) saying why.
    int32_t CreateGroup(const ParticleGroupDef& def, const char** refusal = nullptr);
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

    // One step (physics_particle_step.cpp): neighbours found on a grid, the flags' interactions,
    // pressure, the world's fixtures (pushing dynamic bodies back), then zombies removed. The
    // world's iteration count is how many support passes hold up the weight of deep water.
    void Step(b2World* world, float dt, int32_t iterations);

    int32_t Count() const { return int32_t(particles.size()); }
    float ParticleMass() const;

    std::vector<PhysicsParticle> particles;
    std::vector<PhysicsParticleGroup*> groups;  // by script index; null: free
    std::vector<ParticlePair> pairs;
    std::vector<ParticleTriad> triads;
    int32_t maxCount = 0;  // 0: no limit
    float radius = 1.0f;   // metres
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;

    ~CPhysicsParticleSystem();

private:
    // A contact between two particles closer than a diameter at the step's start.
    struct Contact {
        int32_t a, b;
        float weight;    // 1 - distance / diameter
        b2Vec2 normal;   // from a to b
        uint32_t flags;  // both particles' flags
    };

    // A contact as the pressure iterations see it.
    struct PressureLink {
        static constexpr uint32_t kPressure = 1, kGrip = 2, kSupport = 4;
        int32_t a, b;
        float shareA;  // a's part of each push; b takes the rest
        float keep;    // the distance kept however low the pressure, metres
        b2Vec2 normal;
        float distance;
        uint32_t mode;
    };

    void Remove(int32_t first, int32_t count);
    // Takes every particle whose mark is set, keeping the order of the rest and their groups,
    // pairs and triads.
    void RemoveMarked(const std::vector<uint8_t>& dead);
    // Pairs and triads follow a reordering of the buffer: to[i] is particle i's new index.
    void Renumber(const std::vector<int32_t>& to);
    int32_t FreeSlot();
    void MakeBonds(const std::vector<int32_t>& lattice, int32_t columns, int32_t rows, uint32_t flags, float strength);

    // The step's phases (physics_particle_step.cpp).
    void FindContacts();
    void SolveBonds(float dt);
    void SolveContactVelocities(float dt);
    void SolveRigidGroups(float dt);
    void SolvePressure(int32_t supportPasses);
    void SortSupport();
    void SolveSupport();
    void SolveBarriers();
    void RemoveZombies();
    // Fixtures against the predicted positions (physics_particle_fixtures.cpp).
    void Collide(b2World* world, float dt);

    // Scratch of the step, kept to save allocations.
    std::vector<Contact> contacts;
    std::vector<PressureLink> links;
    std::vector<b2Vec2> predicted;
    std::vector<b2Vec2> shift;
    std::vector<float> weight;
    std::vector<float> lambda;
    std::vector<float> gradient;
    std::vector<int32_t> support;      // pressure links, lowest first
    std::vector<uint32_t> supportRow;  // their rows while sorting
    std::vector<int32_t> supportScratch;
    b2Vec2 down{0.0f, 0.0f};  // the way this step's gravity pulls, unit length or zero
    uint32_t allFlags = 0;  // every particle's flags, or'ed
    ParticleGrid grid;
};
