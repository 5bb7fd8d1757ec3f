// physics/physics_particles.cpp: our particle solver: creation in shapes, groups as runs of the buffer, the step against the world's fixtures, deletion in regions and data reads.
#include "physics/physics_particles.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "library/buffer.h"

namespace {

constexpr float kStrideFactor = 0.75f;

// The region's shape at its transform, for point tests; null for none.
struct PlacedShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    b2Transform transform;

    explicit PlacedShape(const ParticleGroupDef& def) {
        transform.Set(def.position, def.angle);
        switch (def.shape) {
            case ParticleShape::Circle:
                circle.m_radius = def.radius;
                shape = &circle;
                break;
            case ParticleShape::Box:
                polygon.SetAsBox(def.halfExtents.x, def.halfExtents.y);
                shape = &polygon;
                break;
            case ParticleShape::Polygon:
                // Fewer than three points (or a degenerate hull) make no region.
                if (def.vertices.size() >= 3) {
                    polygon.Set(def.vertices.data(), int32(def.vertices.size()));
                    shape = &polygon;
                }
                break;
            case ParticleShape::None: break;
        }
    }
};

uint8_t Byte(uint32_t colour, int shift) { return uint8_t((colour >> shift) & 255u); }

// How far a point lies outside a shape (negative inside) and the way out, in world coordinates.
bool Separation(const b2Shape* shape, int32 child, const b2Transform& xf, b2Vec2 p, float* distance, b2Vec2* normal) {
    switch (shape->GetType()) {
        case b2Shape::e_circle: {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            b2Vec2 d = p - b2Mul(xf, c->m_p);
            const float length = d.Normalize();
            *normal = length > 0.0f ? d : b2Vec2(0.0f, -1.0f);
            *distance = length - c->m_radius;
            return true;
        }
        case b2Shape::e_polygon: {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            const b2Vec2 local = b2MulT(xf, p);
            float best = -b2_maxFloat;
            int32 face = 0;
            for (int32 i = 0; i < poly->m_count; ++i) {
                const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
                if (s > best) {
                    best = s;
                    face = i;
                }
            }
            *normal = b2Mul(xf.q, poly->m_normals[face]);
            *distance = best - poly->m_radius;
            return poly->m_count > 0;
        }
        case b2Shape::e_edge:
        case b2Shape::e_chain: {
            b2EdgeShape edge;
            if (shape->GetType() == b2Shape::e_chain) static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
            else edge = *static_cast<const b2EdgeShape*>(shape);
            const b2Vec2 a = b2Mul(xf, edge.m_vertex1), b = b2Mul(xf, edge.m_vertex2);
            const b2Vec2 e = b - a;
            const float t = b2Clamp(b2Dot(p - a, e) / std::max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
            b2Vec2 d = p - (a + t * e);
            const float length = d.Normalize();
            if (length == 0.0f) d = b2Vec2(-e.y, e.x), d.Normalize();
            *normal = d;
            *distance = length;
            return true;
        }
        default: return false;
    }
}

// Particles near the fixtures found by the broad phase.
class ParticleQuery final : public b2QueryCallback {
public:
    ParticleQuery(PhysicsParticle* p, float radius, float damping) : particle(p), radius(radius), damping(damping) {}
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->IsSensor()) return true;
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            float distance;
            b2Vec2 normal;
            if (!Separation(shape, child, xf, particle->position, &distance, &normal) || distance >= radius) continue;
            particle->position += (radius - distance) * normal;
            const b2Vec2 bodyVelocity = fixture->GetBody()->GetLinearVelocityFromWorldPoint(particle->position);
            const float inward = b2Dot(particle->velocity - bodyVelocity, normal);
            if (inward < 0.0f) particle->velocity -= std::min(damping, 1.0f) * inward * normal;
        }
        return true;
    }

private:
    PhysicsParticle* particle;
    float radius;
    float damping;
};

}  // namespace

CPhysicsParticleSystem::~CPhysicsParticleSystem() {
    for (PhysicsParticleGroup* g : groups) delete g;
}

float CPhysicsParticleSystem::ParticleMass() const {
    const float stride = kStrideFactor * 2.0f * radius;
    return density * stride * stride;
}

int32_t CPhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour,
                                               float alpha, int32_t category) {
    if (maxCount > 0 && Count() >= maxCount) return -1;
    particles.push_back(PhysicsParticle{flags, position, velocity, Byte(colour, 0), Byte(colour, 8), Byte(colour, 16),
                                        uint8_t(int32_t(alpha * 255.0f)), category, -1});
    return Count() - 1;
}

void CPhysicsParticleSystem::Remove(int32_t first, int32_t count) {
    if (count <= 0) return;
    particles.erase(particles.begin() + first, particles.begin() + first + count);
    for (PhysicsParticleGroup* g : groups) {
        if (!g) continue;
        const int32_t end = g->first + g->count;
        const int32_t lost = std::max(0, std::min(end, first + count) - std::max(g->first, first));
        if (g->first >= first + count) g->first -= count;
        else if (g->first > first) g->first = first;
        g->count -= lost;
    }
}

void CPhysicsParticleSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < Count()) Remove(index, 1);
}

int32_t CPhysicsParticleSystem::FreeSlot() {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i]) return int32_t(i);
    }
    const size_t size = groups.size();
    groups.resize((size * 3 + 3) / 2, nullptr);
    return int32_t(size);
}

int32_t CPhysicsParticleSystem::CreateGroup(const ParticleGroupDef& def) {
    const int32_t slot = FreeSlot();
    auto* group = new PhysicsParticleGroup{def.groupFlags, Count(), 0, def.position, def.angle, def.destroyAutomatically};
    groups[size_t(slot)] = group;
    const PlacedShape placed(def);
    if (!placed.shape) return slot;
    b2AABB box;
    placed.shape->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0.0f)), 0);
    const float stride = kStrideFactor * 2.0f * radius;
    const uint32_t colour = uint32_t(def.r) | uint32_t(def.g) << 8 | uint32_t(def.b) << 16;
    for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
        for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
            const b2Vec2 local(x, y);
            if (!placed.shape->TestPoint(b2Transform(b2Vec2_zero, b2Rot(0.0f)), local)) continue;
            const b2Vec2 p = b2Mul(placed.transform, local);
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            if (CreateParticle(def.flags, p, v, colour, def.a / 255.0f, def.userData) < 0) return slot;
            particles.back().a = def.a;
            particles.back().group = slot;
            ++group->count;
        }
    }
    return slot;
}

void CPhysicsParticleSystem::JoinGroups(int32_t a, int32_t b) {
    PhysicsParticleGroup* ga = Group(a);
    PhysicsParticleGroup* gb = Group(b);
    if (!ga || !gb || ga == gb) return;
    // b's run moves right behind a's, so that the joined group stays one run.
    const int32_t target = ga->first + ga->count;
    auto begin = particles.begin();
    if (gb->first >= target) {
        std::rotate(begin + target, begin + gb->first, begin + gb->first + gb->count);
        for (PhysicsParticleGroup* g : groups) {
            if (g && g != gb && g->first >= target && g->first < gb->first) g->first += gb->count;
        }
    } else {
        std::rotate(begin + gb->first, begin + gb->first + gb->count, begin + target);
        for (PhysicsParticleGroup* g : groups) {
            if (g && g != gb && g->first > gb->first && g->first < target) g->first -= gb->count;
        }
    }
    ga->count += gb->count;
    for (int32_t i = ga->first; i < ga->first + ga->count; ++i) particles[size_t(i)].group = a;
    delete gb;
    groups[size_t(b)] = nullptr;
}

void CPhysicsParticleSystem::DestroyGroup(int32_t group) {
    PhysicsParticleGroup* g = Group(group);
    if (!g) return;
    const int32_t first = g->first, count = g->count;
    delete g;
    groups[size_t(group)] = nullptr;
    Remove(first, count);
}

void CPhysicsParticleSystem::DestroyInShape(const ParticleGroupDef& region) {
    const PlacedShape placed(region);
    if (!placed.shape) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (placed.shape->TestPoint(placed.transform, particles[size_t(i)].position)) Remove(i, 1);
    }
}

void CPhysicsParticleSystem::SetParticleFlags(int32_t index, uint32_t flags) {
    if (index >= 0 && index < Count()) particles[size_t(index)].flags = flags;
}

void CPhysicsParticleSystem::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (PhysicsParticle& p : particles) {
        if (category == 0 || p.userData == category) p.flags = flags;
    }
}

const PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t group) const {
    return group >= 0 && size_t(group) < groups.size() ? groups[size_t(group)] : nullptr;
}
PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t group) {
    return group >= 0 && size_t(group) < groups.size() ? groups[size_t(group)] : nullptr;
}

ParticleGroupStats CPhysicsParticleSystem::Stats(const PhysicsParticleGroup& g) const {
    ParticleGroupStats s{0.0f, 0.0f, b2Vec2_zero, b2Vec2_zero, 0.0f};
    if (g.count <= 0) return s;
    const float m = ParticleMass();
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        s.centre += particles[size_t(i)].position;
        s.velocity += particles[size_t(i)].velocity;
    }
    s.centre *= 1.0f / float(g.count);
    s.velocity *= 1.0f / float(g.count);
    float angularMomentum = 0.0f;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const b2Vec2 r = particles[size_t(i)].position - s.centre;
        s.inertia += m * b2Dot(r, r);
        angularMomentum += m * b2Cross(r, particles[size_t(i)].velocity - s.velocity);
    }
    s.mass = m * float(g.count);
    s.angularVelocity = s.inertia > 0.0f ? angularMomentum / s.inertia : 0.0f;
    return s;
}

void CPhysicsParticleSystem::WriteData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end, float toPixels) const {
    if (!(first >= 0 && first < Count() && first <= end && end <= Count())) return;
    const int32_t saved = buffer->position;
    RValue v;
    const auto put = [&](int32_t type, double value) {
        RValue_SetReal(&v, value);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = particles[size_t(i)];
        if (fields & 1) put(buffer_u32, p.flags);
        if (fields & 2) put(buffer_f32, p.position.x * toPixels), put(buffer_f32, p.position.y * toPixels);
        if (fields & 4) put(buffer_f32, p.velocity.x * toPixels), put(buffer_f32, p.velocity.y * toPixels);
        if (fields & 8) put(buffer_u32, double(uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b));
        if (fields & 16) put(buffer_s32, p.userData);
    }
    buffer->Seek(0, saved);
}

void CPhysicsParticleSystem::Step(const b2World* world, float dt) {
    if (particles.empty() || dt <= 0.0f) return;
    const b2Vec2 gravity = gravityScale * world->GetGravity();
    for (PhysicsParticle& p : particles) p.velocity += dt * gravity;
    // A rigid group keeps only the motion its particles share: one velocity and one spin.
    for (PhysicsParticleGroup* g : groups) {
        if (!g || !(g->groupFlags & kParticleGroupRigid) || g->count == 0) continue;
        const ParticleGroupStats s = Stats(*g);
        for (int32_t i = g->first; i < g->first + g->count; ++i) {
            PhysicsParticle& p = particles[size_t(i)];
            p.velocity = s.velocity + b2Cross(s.angularVelocity, p.position - s.centre);
        }
        g->position += dt * s.velocity;
        g->angle += dt * s.angularVelocity;
    }
    for (PhysicsParticle& p : particles) p.position += dt * p.velocity;
    Collide(world);
}

void CPhysicsParticleSystem::Collide(const b2World* world) {
    for (PhysicsParticle& p : particles) {
        ParticleQuery query(&p, radius, damping);
        b2AABB box;
        box.lowerBound = p.position - b2Vec2(radius, radius);
        box.upperBound = p.position + b2Vec2(radius, radius);
        world->QueryAABB(&query, box);
    }
}
