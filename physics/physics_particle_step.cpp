// physics/physics_particle_step.cpp: the particle step: contacts from the neighbour grid, then velocities changed by gravity, bonds and the flags' interactions, positions predicted, pushed apart by pressure and held at the lattice spacing lowest contact first (so that deep water carries its weight), kept out of fixtures, and velocities taken from the motion.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <box2d/box2d.h>

#include "physics/physics_particles.h"

namespace {

// Pressure acts where a particle's neighbours weigh more than they do in the lattice groups are
// made on (four neighbours at 0.75 diameters, 0.25 each).
constexpr float kRestWeight = 1.0f;
constexpr int32_t kPressureIterations = 3;
// Water particles keep the lattice spacing apart, resolved lowest contact first so that each pass
// carries a pool's weight up from its floor; a script's iteration count is held to this many passes.
constexpr float kSupportDistance = 0.75f;
constexpr int32_t kMostSupportPasses = 50;
constexpr uint32_t kBonded = kParticleSpring | kParticleElastic;
constexpr float kPressureRelaxation = 0.3f;
constexpr float kRepulsionRelaxation = 0.5f;
// Powder and solid groups' particles keep this far apart (the lattice spacing, in diameters);
// repulsive particles keep other groups' a whole diameter off.
constexpr float kPowderDistance = 0.75f;
// Any two particles keep half a diameter apart, so that a pair too few for pressure still parts.
constexpr float kClosest = 0.5f;
constexpr float kRepulsiveDistance = 1.0f;
constexpr float kPowderFriction = 1.0f;
constexpr int32_t kBondIterations = 4;
constexpr float kViscousStrength = 0.25f;
constexpr float kTensileStrength = 0.002f;
constexpr float kColourMixingStrength = 0.25f;
constexpr float kReactiveStrength = 0.25f;
// Fastest motion: one diameter per step, so that nothing jumps over a neighbour.
constexpr float kSpeedLimit = 1.0f;
// What the solve makes of a particle's motion is held to less, so that a heap landing hard on its
// support does not throw its top layer off.
constexpr float kSolvedSpeedLimit = 0.6f;

float InverseMass(const PhysicsParticle& p) { return (p.flags & kParticleWall) ? 0.0f : 1.0f; }

bool SameRigidGroup(const PhysicsParticle& a, const PhysicsParticle& b, const std::vector<PhysicsParticleGroup*>& groups) {
    return a.group >= 0 && a.group == b.group && (groups[size_t(a.group)]->groupFlags & kParticleGroupRigid);
}

// Both colours move toward each other, keeping their sum.
void Blend(uint8_t& a, uint8_t& b, float k) {
    const int32_t delta = int32_t(float(int32_t(b) - int32_t(a)) * k);
    a = uint8_t(int32_t(a) + delta);
    b = uint8_t(int32_t(b) - delta);
}

// Whether segment p0-p1 crosses segment a-b, and where along p0-p1.
bool Crossing(b2Vec2 p0, b2Vec2 p1, b2Vec2 a, b2Vec2 b, float* t) {
    const b2Vec2 r = p1 - p0, s = b - a;
    const float denominator = b2Cross(r, s);
    if (std::fabs(denominator) < 1e-12f) return false;
    const b2Vec2 q = a - p0;
    const float tr = b2Cross(q, s) / denominator, ts = b2Cross(q, r) / denominator;
    if (tr < 0.0f || tr > 1.0f || ts < 0.0f || ts > 1.0f) return false;
    *t = tr;
    return true;
}

}  // namespace

void CPhysicsParticleSystem::FindContacts() {
    const float diameter = 2.0f * radius;
    const int32_t n = Count();
    predicted.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) predicted[size_t(i)] = particles[size_t(i)].position;
    grid.Build(predicted.data(), n, diameter);
    contacts.clear();
    grid.ForEachPair(predicted.data(), [&](int32_t a, int32_t b, float d2) {
        const float distance = std::sqrt(d2);
        const b2Vec2 normal = distance > 0.0f ? (1.0f / distance) * (predicted[size_t(b)] - predicted[size_t(a)])
                                              : b2Vec2(0.0f, 1.0f);
        contacts.push_back(
            Contact{a, b, 1.0f - distance / diameter, normal, particles[size_t(a)].flags | particles[size_t(b)].flags});
    });
}

void CPhysicsParticleSystem::SolveBonds(float dt) {
    const float inverseDt = 1.0f / dt;
    const auto ahead = [&](int32_t i) { return particles[size_t(i)].position + dt * particles[size_t(i)].velocity; };
    for (const ParticlePair& pair : pairs) {
        PhysicsParticle& a = particles[size_t(pair.a)];
        PhysicsParticle& b = particles[size_t(pair.b)];
        if (!((a.flags & b.flags) & kParticleSpring)) continue;
        b2Vec2 d = ahead(pair.b) - ahead(pair.a);
        const float length = d.Normalize();
        const float ma = InverseMass(a), mb = InverseMass(b);
        if (length == 0.0f || ma + mb == 0.0f) continue;
        const b2Vec2 push = (pair.strength * (length - pair.rest) * inverseDt / (ma + mb)) * d;
        a.velocity += ma * push;
        b.velocity -= mb * push;
    }
    // Each triad is pulled toward its rest shape turned to fit where its corners are heading.
    for (const ParticleTriad& t : triads) {
        PhysicsParticle* corner[3] = {&particles[size_t(t.a)], &particles[size_t(t.b)], &particles[size_t(t.c)]};
        if (!((corner[0]->flags & corner[1]->flags & corner[2]->flags) & kParticleElastic)) continue;
        const b2Vec2 at[3] = {ahead(t.a), ahead(t.b), ahead(t.c)};
        const b2Vec2 rest[3] = {t.pa, t.pb, t.pc};
        const b2Vec2 centre = (1.0f / 3.0f) * (at[0] + at[1] + at[2]);
        float cosine = 0.0f, sine = 0.0f;
        for (int k = 0; k < 3; ++k) {
            cosine += b2Dot(rest[k], at[k] - centre);
            sine += b2Cross(rest[k], at[k] - centre);
        }
        const float length = std::sqrt(cosine * cosine + sine * sine);
        if (length == 0.0f) continue;
        const b2Rot turn(0.0f);
        b2Rot fit = turn;
        fit.c = cosine / length;
        fit.s = sine / length;
        for (int k = 0; k < 3; ++k) {
            const b2Vec2 target = centre + b2Mul(fit, rest[k]);
            corner[k]->velocity += (t.strength * inverseDt * InverseMass(*corner[k])) * (target - at[k]);
        }
    }
}

void CPhysicsParticleSystem::SolveContactVelocities(float dt) {
    const float criticalSpeed = 2.0f * radius / dt;
    const uint32_t kinds = kParticleViscous | kParticleTensile | kParticleColourMixing | kParticleReactive;
    const bool damp = damping > 0.0f;
    if (!(allFlags & kinds) && !damp) return;
    for (const Contact& c : contacts) {
        PhysicsParticle& a = particles[size_t(c.a)];
        PhysicsParticle& b = particles[size_t(c.b)];
        const float ma = InverseMass(a), mb = InverseMass(b);
        const float share = ma + mb;
        if (share > 0.0f && !SameRigidGroup(a, b, groups)) {
            const b2Vec2 relative = b.velocity - a.velocity;
            // Approaching pairs lose some of their closing speed; bonded groups keep theirs, which
            // is what lets an elastic body spring back.
            const float closing = b2Dot(relative, c.normal);
            if (damp && closing < 0.0f && !(a.flags & b.flags & (kParticleSpring | kParticleElastic))) {
                const b2Vec2 impulse = (std::min(damping, 1.0f) * c.weight * closing / share) * c.normal;
                a.velocity += ma * impulse;
                b.velocity -= mb * impulse;
            }
            if (c.flags & kParticleViscous) {
                const b2Vec2 impulse = (kViscousStrength * c.weight / share) * relative;
                a.velocity += ma * impulse;
                b.velocity -= mb * impulse;
            }
            if ((a.flags & b.flags) & kParticleTensile) {
                const b2Vec2 impulse = (kTensileStrength * criticalSpeed * c.weight / share) * c.normal;
                a.velocity += ma * impulse;
                b.velocity -= mb * impulse;
            }
        }
        if ((a.flags & b.flags) & kParticleColourMixing) {
            Blend(a.r, b.r, kColourMixingStrength);
            Blend(a.g, b.g, kColourMixingStrength);
            Blend(a.b, b.b, kColourMixingStrength);
            Blend(a.a, b.a, kColourMixingStrength);
        }
        // A reactive particle that touches a spring particle is tied to it where they are.
        if ((c.flags & kParticleReactive) && ((a.flags & b.flags) & kParticleSpring)) {
            pairs.push_back(ParticlePair{c.a, c.b, (b.position - a.position).Length(), kReactiveStrength});
        }
    }
    if (allFlags & kParticleReactive) {
        for (const Contact& c : contacts) {
            if (!((particles[size_t(c.a)].flags & particles[size_t(c.b)].flags) & kParticleSpring)) continue;
            particles[size_t(c.a)].flags &= ~kParticleReactive;
            particles[size_t(c.b)].flags &= ~kParticleReactive;
        }
    }
}

void CPhysicsParticleSystem::SolveRigidGroups(float dt) {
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
}

void CPhysicsParticleSystem::SolvePressure(int32_t supportPasses) {
    const int32_t n = Count();
    const float diameter = 2.0f * radius;
    const float inverseDiameter = 1.0f / diameter;
    weight.resize(size_t(n));
    lambda.resize(size_t(n));
    shift.resize(size_t(n));
    gradient.resize(size_t(n));
    // What each contact does, worked out once from its particles' flags and groups, so that the
    // iterations read only positions.
    links.clear();
    for (const Contact& c : contacts) {
        const PhysicsParticle& a = particles[size_t(c.a)];
        const PhysicsParticle& b = particles[size_t(c.b)];
        const float ma = InverseMass(a), mb = InverseMass(b);
        if (ma + mb == 0.0f || SameRigidGroup(a, b, groups)) continue;
        // Repulsion only: powder, solid groups against other groups, repulsive particles against
        // other groups' particles keep a distance and nothing pulls them back.
        float keep = kClosest;
        uint32_t mode = 0;
        // Two static-pressure particles feel no pressure from their overlap: the support alone
        // carries them, so a pool of them lies still at the kept spacing.
        if (c.flags & kParticlePowder) keep = kPowderDistance, mode |= PressureLink::kGrip;
        else if ((a.flags & b.flags) & kParticleStaticPressure) mode |= PressureLink::kSupport;
        else mode |= PressureLink::kPressure | PressureLink::kSupport;
        if (a.group != b.group) {
            const bool solid = (a.group >= 0 && (groups[size_t(a.group)]->groupFlags & kParticleGroupSolid)) ||
                               (b.group >= 0 && (groups[size_t(b.group)]->groupFlags & kParticleGroupSolid));
            if (solid) keep = std::max(keep, kPowderDistance);
            if (c.flags & kParticleRepulsive) keep = kRepulsiveDistance;
        }
        links.push_back(PressureLink{c.a, c.b, ma / (ma + mb), keep * diameter, c.normal, 0.0f, mode});
    }
    SortSupport();
    for (int32_t iteration = 0; iteration < std::max(kPressureIterations, supportPasses); ++iteration) {
        if (iteration < supportPasses) SolveSupport();
        if (iteration >= kPressureIterations) continue;
        std::fill(weight.begin(), weight.end(), 0.0f);
        std::fill(gradient.begin(), gradient.end(), 0.0f);
        std::fill(shift.begin(), shift.end(), b2Vec2_zero);
        for (PressureLink& l : links) {
            b2Vec2 d = predicted[size_t(l.b)] - predicted[size_t(l.a)];
            const float distance = d.Normalize();
            if (distance > 0.0f) l.normal = d;
            l.distance = distance;
            if (distance >= diameter || !(l.mode & PressureLink::kPressure)) continue;
            const float w = 1.0f - distance * inverseDiameter;
            weight[size_t(l.a)] += w;
            weight[size_t(l.b)] += w;
            gradient[size_t(l.a)] += 1.0f;
            gradient[size_t(l.b)] += 1.0f;
        }
        // How far each particle's neighbourhood must open, over how freely it can (the gradient's
        // squared length in diameters).
        for (int32_t i = 0; i < n; ++i) {
            const float excess = weight[size_t(i)] - kRestWeight;
            lambda[size_t(i)] = excess > 0.0f ? excess * diameter / (gradient[size_t(i)] + 1.0f) : 0.0f;
        }
        for (const PressureLink& l : links) {
            if (l.distance >= diameter) continue;
            float push = (l.mode & PressureLink::kPressure) ? kPressureRelaxation * (lambda[size_t(l.a)] + lambda[size_t(l.b)]) : 0.0f;
            const float overlap = l.keep - l.distance;
            if (overlap > 0.0f) push = std::max(push, kRepulsionRelaxation * overlap);
            if (push <= 0.0f) continue;
            b2Vec2 move = push * l.normal;
            // Powder grains grip each other: their sliding along the contact is held back by up to
            // the push between them, so that a heap keeps its slope.
            if ((l.mode & PressureLink::kGrip) && overlap > 0.0f) {
                const b2Vec2 slide = (predicted[size_t(l.b)] - particles[size_t(l.b)].position) -
                                     (predicted[size_t(l.a)] - particles[size_t(l.a)].position);
                const b2Vec2 tangent(-l.normal.y, l.normal.x);
                const float along = b2Dot(slide, tangent);
                const float grip = std::min(std::fabs(along), kPowderFriction * push);
                move -= std::copysign(grip, along) * tangent;
            }
            shift[size_t(l.a)] -= l.shareA * move;
            shift[size_t(l.b)] += (1.0f - l.shareA) * move;
        }
        for (int32_t i = 0; i < n; ++i) predicted[size_t(i)] += shift[size_t(i)];
    }
}

void CPhysicsParticleSystem::SortSupport() {
    support.clear();
    if (!(down.x != 0.0f || down.y != 0.0f)) return;
    const float diameter = 2.0f * radius;
    // Bucketed by height in rows of a diameter, deepest first; a row's order does not matter.
    float deepest = -FLT_MAX, highest = FLT_MAX;
    // Water keeps the lattice spacing; a bonded group's own particles are left to their bonds, and
    // other particles keep from it only what they kept before (more from a solid group).
    const float keep = kSupportDistance * diameter;
    for (size_t k = 0; k < links.size(); ++k) {
        PressureLink& l = links[k];
        if (!(l.mode & PressureLink::kSupport)) continue;
        const PhysicsParticle& a = particles[size_t(l.a)];
        const PhysicsParticle& b = particles[size_t(l.b)];
        const bool bonded = ((a.flags | b.flags) & kBonded) != 0;
        if (bonded && a.group == b.group) continue;
        if (!bonded) l.keep = std::max(l.keep, keep);
        const float depth = b2Dot(down, predicted[size_t(l.a)]);
        if (!std::isfinite(depth)) continue;
        deepest = std::max(deepest, depth);
        highest = std::min(highest, depth);
        support.push_back(int32_t(k));
    }
    if (support.empty()) return;
    const float rows = std::min(float(support.size()), std::floor((deepest - highest) / diameter) + 1.0f);
    const uint32_t count = uint32_t(std::max(1.0f, rows));
    const float scale = float(count - 1) / std::max(deepest - highest, FLT_MIN);
    supportRow.assign(size_t(count) + 1, 0u);
    std::vector<int32_t>& sorted = supportScratch;
    sorted.resize(support.size());
    const auto row = [&](int32_t k) {
        const float depth = b2Dot(down, predicted[size_t(links[size_t(k)].a)]);
        return std::min(count - 1, uint32_t((deepest - depth) * scale));
    };
    for (int32_t k : support) ++supportRow[row(k) + 1];
    for (uint32_t r = 0; r < count; ++r) supportRow[r + 1] += supportRow[r];
    for (int32_t k : support) sorted[supportRow[row(k)]++] = k;
    support.swap(sorted);
}

void CPhysicsParticleSystem::SolveSupport() {
    for (int32_t k : support) {
        const PressureLink& l = links[size_t(k)];
        b2Vec2 d = predicted[size_t(l.b)] - predicted[size_t(l.a)];
        const float distance = d.Normalize();
        const float overlap = l.keep - distance;
        if (overlap <= 0.0f || !(distance > 0.0f)) continue;
        predicted[size_t(l.a)] -= (l.shareA * overlap) * d;
        predicted[size_t(l.b)] += ((1.0f - l.shareA) * overlap) * d;
    }
}

void CPhysicsParticleSystem::SolveBarriers() {
    const float diameter = 2.0f * radius;
    for (const Contact& c : contacts) {
        if (!((particles[size_t(c.a)].flags & particles[size_t(c.b)].flags) & kParticleBarrier)) continue;
        const b2Vec2 a = predicted[size_t(c.a)], b = predicted[size_t(c.b)];
        // Anything that could reach the line this step was within a few diameters of it.
        b2AABB box;
        box.lowerBound = b2Min(a, b) - b2Vec2(3.0f * diameter, 3.0f * diameter);
        box.upperBound = b2Max(a, b) + b2Vec2(3.0f * diameter, 3.0f * diameter);
        grid.ForEachInBox(box, [&](int32_t i) {
            if (i == c.a || i == c.b || (particles[size_t(i)].flags & kParticleBarrier)) return;
            const b2Vec2 from = particles[size_t(i)].position;
            float t;
            if (Crossing(from, predicted[size_t(i)], a, b, &t)) {
                predicted[size_t(i)] = from + (0.5f * t) * (predicted[size_t(i)] - from);
            }
        });
    }
}

void CPhysicsParticleSystem::RemoveZombies() {
    if (!(allFlags & kParticleZombie)) return;
    std::vector<uint8_t> dead(particles.size());
    for (size_t i = 0; i < particles.size(); ++i) dead[i] = (particles[i].flags & kParticleZombie) != 0;
    RemoveMarked(dead);
}

void CPhysicsParticleSystem::Step(b2World* world, float dt, int32_t iterations) {
    if (particles.empty() || !(dt > 0.0f) || !(radius > 0.0f)) return;
    allFlags = 0;
    for (const PhysicsParticle& p : particles) allFlags |= p.flags;
    FindContacts();

    const b2Vec2 gravity = gravityScale * world->GetGravity();
    down = gravity;
    if (!(down.Normalize() > 0.0f) || !std::isfinite(down.x) || !std::isfinite(down.y)) down.SetZero();
    for (PhysicsParticle& p : particles) p.velocity += dt * gravity;
    if (allFlags & (kParticleSpring | kParticleElastic)) {
        for (int32_t i = 0; i < kBondIterations; ++i) SolveBonds(dt);
    }
    SolveContactVelocities(dt);
    SolveRigidGroups(dt);

    const float limit = kSpeedLimit * 2.0f * radius / dt;
    for (size_t i = 0; i < particles.size(); ++i) {
        PhysicsParticle& p = particles[i];
        if (p.flags & kParticleWall) p.velocity.SetZero();
        const float speed2 = b2Dot(p.velocity, p.velocity);
        if (!std::isfinite(speed2)) p.velocity.SetZero();  // a script's infinite or NaN speed stops
        else if (speed2 > limit * limit) p.velocity *= limit / std::sqrt(speed2);
        predicted[i] = p.position + dt * p.velocity;
    }
    SolvePressure(std::clamp(iterations, 1, kMostSupportPasses));
    if (allFlags & kParticleBarrier) SolveBarriers();
    Collide(world, dt);

    const float inverseDt = 1.0f / dt;
    const float settledLimit = kSolvedSpeedLimit * 2.0f * radius * inverseDt;
    for (size_t i = 0; i < particles.size(); ++i) {
        PhysicsParticle& p = particles[i];
        if (p.flags & kParticleWall) continue;
        p.velocity = inverseDt * (predicted[i] - p.position);
        const float speed2 = b2Dot(p.velocity, p.velocity);
        if (speed2 > settledLimit * settledLimit) p.velocity *= settledLimit / std::sqrt(speed2);
        p.position = predicted[i];
    }
    RemoveZombies();
}
