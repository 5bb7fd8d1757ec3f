// physics/physics_particle_fixtures.cpp: particles against the world's fixtures: a particle's motion that would cross a fixture stops at it, an overlapping one is pushed out, and a dynamic body takes the push back as an impulse.
#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "physics/physics_particles.h"

namespace {

// How far a point lies outside a shape (negative inside) and the way out, in world coordinates.
bool Separation(const b2Shape* shape, int32 child, const b2Transform& xf, b2Vec2 p, float* distance, b2Vec2* normal) {
    switch (shape->GetType()) {
        case b2Shape::e_circle: {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            b2Vec2 d = p - b2Mul(xf, c->m_p);
            // Normalize returns 0 and leaves the vector as it was when it is too short to have a
            // direction, so a point on the centre needs the fixed normal chosen next.
            const float length = d.Normalize();
            *normal = length > 0.0f ? d : b2Vec2(0.0f, -1.0f);
            *distance = length - c->m_radius;
            return true;
        }
        case b2Shape::e_polygon: {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            // Vertices and normals are stored in body space, so moving the one point there saves
            // transforming each of them.
            const b2Vec2 local = b2MulT(xf, p);
            float best = -b2_maxFloat;
            int32 face = 0;
            for (int32 i = 0; i < poly->m_count; ++i) {
                const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
                // The largest signed distance marks the nearest way out. In a box of half size 1,
                // a point at (0.9, 0.2) scores -0.1 on the right face and -0.8 on the top, so it
                // leaves to the right.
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
            // A chain child is copied into a plain edge so that both types share the code below.
            b2EdgeShape edge;
            if (shape->GetType() == b2Shape::e_chain) static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
            else edge = *static_cast<const b2EdgeShape*>(shape);
            const b2Vec2 a = b2Mul(xf, edge.m_vertex1), b = b2Mul(xf, edge.m_vertex2);
            const b2Vec2 e = b - a;
            // Clamping keeps the nearest point on the segment, and the epsilon avoids dividing by
            // zero for an edge of no length.
            const float t = b2Clamp(b2Dot(p - a, e) / std::max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
            b2Vec2 d = p - (a + t * e);
            const float length = d.Normalize();
            // A point exactly on the line has no side, so the edge's perpendicular is used.
            if (length == 0.0f) d = b2Vec2(-e.y, e.x), d.Normalize();
            *normal = d;
            *distance = length;
            return true;
        }
        default: return false;
    }
}

class FixtureList final : public b2QueryCallback {
public:
    explicit FixtureList(std::vector<b2Fixture*>* out) : out(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        // Sensors detect overlap without blocking, so particles pass through them.
        if (!fixture->IsSensor()) out->push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>* out;
};

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// Step calls this after pressure and barriers and before velocities are taken from the predicted
// positions, so each correction also changes the particle's velocity. It needs the grid from
// FindContacts and a dt above 0.
void CPhysicsParticleSystem::Collide(b2World* world, float dt) {
    // The box starts inside out so that the first particle sets both bounds.
    b2AABB all{b2Vec2(b2_maxFloat, b2_maxFloat), b2Vec2(-b2_maxFloat, -b2_maxFloat)};
    bool any = false;
    for (size_t i = 0; i < particles.size(); ++i) {
        if ((particles[i].flags & kParticleWall) || !Finite(particles[i].position) || !Finite(predicted[i])) continue;
        all.lowerBound = b2Min(all.lowerBound, b2Min(particles[i].position, predicted[i]));
        all.upperBound = b2Max(all.upperBound, b2Max(particles[i].position, predicted[i]));
        any = true;
    }
    if (!any) return;
    const b2Vec2 r(radius, radius);
    all.lowerBound -= r;
    all.upperBound += r;
    std::vector<b2Fixture*> fixtures;
    FixtureList list(&fixtures);
    world->QueryAABB(&list, all);

    const float mass = ParticleMass();
    // The grid holds the step's starting positions; a particle has moved at most a diameter since,
    // plus what pressure added.
    const b2Vec2 margin(radius + 6.0f * radius, radius + 6.0f * radius);
    for (b2Fixture* fixture : fixtures) {
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        const b2Shape* shape = fixture->GetShape();
        const bool dynamic = body->GetType() == b2_dynamicBody;
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            const b2AABB search{box.lowerBound - margin, box.upperBound + margin};
            grid.ForEachInBox(search, [&](int32_t i) {
                const PhysicsParticle& p = particles[size_t(i)];
                b2Vec2& q = predicted[size_t(i)];
                if ((p.flags & kParticleWall) || !Finite(q)) return;
                const b2AABB reach{b2Min(p.position, q) - r, b2Max(p.position, q) + r};
                // The grid offers whole cells, or even every filed particle, so the swept path is
                // tested again here.
                if (!b2TestOverlap(reach, box)) return;
                // Saved before either correction, so that the impulse below covers both.
                const b2Vec2 before = q;
                // A move longer than a radius could pass through a thin fixture: it stops where it
                // meets the surface.
                if (b2DistanceSquared(p.position, q) > radius * radius) {
                    b2RayCastInput ray{p.position, q, 1.0f};
                    b2RayCastOutput hit;
                    // The centre stops one radius short of the surface: moving from y 0 to 4
                    // against a surface at 3 with radius 0.5, it ends at 2.5.
                    if (shape->RayCast(&hit, ray, xf, child)) q = p.position + hit.fraction * (q - p.position) + radius * hit.normal;
                }
                float distance;
                b2Vec2 normal;
                if (Separation(shape, child, xf, q, &distance, &normal) && distance < radius) {
                    q += (radius - distance) * normal;
                    // Powder grips the surface it is pressed on, by up to the push.
                    if (p.flags & kParticlePowder) {
                        const b2Vec2 tangent(-normal.y, normal.x);
                        const b2Vec2 surface = body->GetLinearVelocityFromWorldPoint(q);
                        // The surface's own movement is subtracted, so powder rides along with a
                        // moving body.
                        const float along = b2Dot(q - p.position - dt * surface, tangent);
                        const float grip = std::min(std::fabs(along), radius - distance);
                        q -= std::copysign(grip, along) * tangent;
                    }
                }
                if (dynamic && (q.x != before.x || q.y != before.y)) {
                    // The body receives the opposite of the particle's momentum change, at the
                    // contact so that it can also spin. Mass 2, dt 0.02 and a shift of 0.01 give
                    // an impulse of 1.
                    body->ApplyLinearImpulse((-mass / dt) * (q - before), q, true);
                }
            });
        }
    }
}
