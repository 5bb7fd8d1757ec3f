// physics/physics_particles.cpp: our particle system's bookkeeping: creation in shapes with the pairs and triads of spring and elastic groups, groups as runs of the buffer, deletion in regions and data reads.
#include "physics/physics_particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <box2d/box2d.h>

#include "library/buffers/buffer.h"

namespace {

// Spacing of neighbouring particles as a fraction of their diameter: radius 1 gives a stride of
// 1.5. ParticleMass and CreateGroup both derive the stride from it, so a particle's mass matches
// the lattice cell it fills.
constexpr float kStrideFactor = 0.75f;
// Below this many float steps between neighbouring lattice points, the shape's particles would
// fall onto one another.
constexpr float kFewestSteps = 64.0f;
constexpr float kSpringStrength = 0.25f;
constexpr float kElasticStrength = 0.5f;

const char* const kTooManyParticles = "The particle group needs more particles than the particle system has room for";
const char* const kRadiusTooSmall = "The particle radius is too small for the particle group's position and size";

// The region's shape at its transform, for point tests; null for none.
struct PlacedShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    // Points at this struct's own circle or polygon, so a copied PlacedShape would still refer to
    // the shapes of the one it was copied from.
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

// Takes eight bits of a packed colour: 0x00FF8040 with shift 8 gives 0x80.
uint8_t Byte(uint32_t colour, int shift) { return uint8_t((colour >> shift) & 255u); }

}  // namespace

// The group records are owned here through raw pointers; vacated slots hold null, which delete
// ignores.
CPhysicsParticleSystem::~CPhysicsParticleSystem() {
    for (PhysicsParticleGroup* g : groups) delete g;
}

// Density times the area of one square lattice cell: radius 1 and density 1 give 1.5 * 1.5 = 2.25.
float CPhysicsParticleSystem::ParticleMass() const {
    const float stride = kStrideFactor * 2.0f * radius;
    return density * stride * stride;
}

// Returns the new particle's index, or -1 when there is no room. The index holds only until a
// removal or a join shifts the buffer.
int32_t CPhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour,
                                               float alpha, int32_t category) {
    // A maxCount of zero or less sets no limit of its own, leaving just the hard one.
    if ((maxCount > 0 && Count() >= maxCount) || Count() >= kParticleHardLimit) return -1;
    // Red sits in the lowest byte of the colour. Alpha runs from 0 to 1 and is truncated, so 0.5
    // is stored as 127. The final -1 means the particle belongs to no group.
    particles.push_back(PhysicsParticle{flags, position, velocity, Byte(colour, 0), Byte(colour, 8), Byte(colour, 16),
                                        uint8_t(int32_t(alpha * 255.0f)), category, -1});
    return Count() - 1;
}

// The run must lie inside the buffer, as nothing is clamped here; DestroyParticle checks its index
// first and DestroyGroup passes a group's own run.
void CPhysicsParticleSystem::Remove(int32_t first, int32_t count) {
    if (count <= 0) return;
    std::vector<uint8_t> dead(particles.size(), 0);
    std::fill(dead.begin() + first, dead.begin() + first + count, uint8_t(1));
    RemoveMarked(dead);
}

// Compacts the buffer in one pass and then carries groups, pairs and triads over to the new
// indices. Survivors keep their order, which is what keeps each group a single run. The vector
// must hold one entry per particle.
void CPhysicsParticleSystem::RemoveMarked(const std::vector<uint8_t>& dead) {
    const size_t n = particles.size();
    // before[i]: the survivors ahead of particle i, which is its new index when it survives.
    std::vector<int32_t> before(n + 1);
    int32_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        before[i] = kept;
        // The copy can be done in place because kept never passes i, so it only overwrites entries
        // already dealt with.
        if (!dead[i]) particles[size_t(kept++)] = particles[i];
    }
    // A group that ends at the last particle looks up index n below, hence the extra entry.
    before[n] = kept;
    if (size_t(kept) == n) return;
    particles.resize(size_t(kept));
    for (PhysicsParticleGroup* g : groups) {
        if (!g) continue;
        const int32_t first = before[size_t(g->first)];
        // Survivors before the run's end minus those before its start. With dead = 0,1,0,0 the
        // table is 0,1,1,2,3, so a group at 1 with count 3 becomes first 1, count 3 - 1 = 2. The
        // old g->first is needed here, so it is replaced only afterwards.
        g->count = before[size_t(g->first + g->count)] - first;
        g->first = first;
    }
    const auto gone = [&](int32_t i) { return dead[size_t(i)] != 0; };
    // A bond goes as soon as one of its particles does. This must come before the renumbering,
    // since dead is indexed by the old positions.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const ParticlePair& p) { return gone(p.a) || gone(p.b); }),
                pairs.end());
    for (ParticlePair& p : pairs) p.a = before[size_t(p.a)], p.b = before[size_t(p.b)];
    triads.erase(std::remove_if(triads.begin(), triads.end(),
                                [&](const ParticleTriad& t) { return gone(t.a) || gone(t.b) || gone(t.c); }),
                 triads.end());
    for (ParticleTriad& t : triads) t.a = before[size_t(t.a)], t.b = before[size_t(t.b)], t.c = before[size_t(t.c)];
}

// Maps old particle indices to new ones in the bonds only; the caller moves the particles and the
// groups' runs to match.
void CPhysicsParticleSystem::Renumber(const std::vector<int32_t>& to) {
    for (ParticlePair& p : pairs) p.a = to[size_t(p.a)], p.b = to[size_t(p.b)];
    for (ParticleTriad& t : triads) t.a = to[size_t(t.a)], t.b = to[size_t(t.b)], t.c = to[size_t(t.c)];
}

void CPhysicsParticleSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < Count()) Remove(index, 1);
}

// Slot numbers serve as group ids and are stored in the particles, so slots are reused but not
// compacted. The slot stays null until the caller fills it, and a second call before that returns
// the same one.
int32_t CPhysicsParticleSystem::FreeSlot() {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i]) return int32_t(i);
    }
    const size_t size = groups.size();
    // Grows by about half, with the + 3 getting it started from nothing: 0, 1, 3, 6, 10.
    groups.resize((size * 3 + 3) / 2, nullptr);
    return int32_t(size);
}

// Returns the group's slot, or -1 with the reason in refusal if that is not null. Each refusal
// comes before the first change to the system, so a refused group leaves no trace. A definition
// without a shape makes an empty group.
int32_t CPhysicsParticleSystem::CreateGroup(const ParticleGroupDef& def, const char** refusal) {
    const auto refuse = [&](const char* why) {
        if (refusal) *refusal = why;
        return -1;
    };
    const PlacedShape placed(def);
    // The lattice is laid out and tested in the shape's own frame, so it turns with the shape;
    // position and angle are applied to each point later.
    const b2Transform identity(b2Vec2_zero, b2Rot(0.0f));
    const float stride = kStrideFactor * 2.0f * radius;
    b2AABB box{b2Vec2_zero, b2Vec2_zero};
    int32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    if (placed.shape) {
        placed.shape->ComputeAABB(&box, identity, 0);
        // Float steps widen with the size of a coordinate, so the largest one involved decides how
        // fine a stride can be. For a reach of 1024 the stride must exceed 1024 * 2^-23 * 64 =
        // 0.0078125.
        const float reach = std::max({std::fabs(def.position.x), std::fabs(def.position.y), std::fabs(box.lowerBound.x),
                                      std::fabs(box.lowerBound.y), std::fabs(box.upperBound.x), std::fabs(box.upperBound.y)});
        // Written as a negated "greater than" so that a zero or NaN stride is refused too.
        if (!std::isfinite(reach) || !(stride > reach * FLT_EPSILON * kFewestSteps)) return refuse(kRadiusTooSmall);
        // Bounds in whole strides, rounded outwards: from -1 to 1 with stride 0.75 gives -2 to 2,
        // four columns. Doubles let the product be compared with the limit before anything is
        // narrowed to int32_t.
        const double fx0 = std::floor(double(box.lowerBound.x) / stride), fy0 = std::floor(double(box.lowerBound.y) / stride);
        const double fx1 = std::ceil(double(box.upperBound.x) / stride), fy1 = std::ceil(double(box.upperBound.y) / stride);
        // Every lattice point of the box is tried, so the box itself is what is bounded.
        if ((fx1 - fx0) * (fy1 - fy0) > double(kParticleHardLimit)) return refuse(kTooManyParticles);
        x0 = int32_t(fx0), y0 = int32_t(fy0), columns = int32_t(fx1 - fx0), rows = int32_t(fy1 - fy0);
    }
    // The points inside the shape, row by row; -1 where the lattice point lies outside.
    std::vector<int32_t> lattice(size_t(columns) * size_t(rows), -1);
    std::vector<b2Vec2> points;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const b2Vec2 local(float(x0 + column) * stride, float(y0 + row) * stride);
            if (local.x >= box.upperBound.x || local.y >= box.upperBound.y) continue;
            // With no shape there are zero columns and rows, so this is not reached with a null
            // pointer.
            if (!placed.shape->TestPoint(identity, local)) continue;
            lattice[size_t(row) * size_t(columns) + size_t(column)] = int32_t(points.size());
            points.push_back(local);
        }
    }
    // Negative if Count() already exceeds maxCount; the clamp below makes that zero, so a group
    // without points is still accepted.
    const int32_t room = std::min(maxCount > 0 ? maxCount : kParticleHardLimit, kParticleHardLimit) - Count();
    if (int32_t(points.size()) > std::max(room, 0)) return refuse(kTooManyParticles);

    const int32_t slot = FreeSlot();
    // The run starts at the current end of the buffer, and as particles are only appended below,
    // it stays contiguous.
    auto* group = new PhysicsParticleGroup{def.groupFlags, Count(), 0, def.position, def.angle, def.destroyAutomatically};
    groups[size_t(slot)] = group;
    const uint32_t colour = uint32_t(def.r) | uint32_t(def.g) << 8 | uint32_t(def.b) << 16;
    for (const b2Vec2& local : points) {
        const b2Vec2 p = b2Mul(placed.transform, local);
        // Adds the spin about the group's position: an angular velocity of 2 at offset (1, 0)
        // contributes (0, 2).
        const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
        CreateParticle(def.flags, p, v, colour, def.a / 255.0f, def.userData);
        // Dividing by 255 and truncating again could lose one, so the exact byte is written back.
        // Both this and the next line rely on the room check above, which ensures that
        // CreateParticle did append.
        particles.back().a = def.a;
        particles.back().group = slot;
        ++group->count;
    }
    // Until now the lattice held positions within points; the bonds need indices into the whole
    // buffer.
    for (int32_t& index : lattice) {
        if (index >= 0) index += group->first;
    }
    MakeBonds(lattice, columns, rows, def.flags, def.strength);
    return slot;
}

// Expects the lattice row by row with buffer indices, -1 marking a gap, and the particles already
// in place, since rest lengths and offsets are measured from their positions.
void CPhysicsParticleSystem::MakeBonds(const std::vector<int32_t>& lattice, int32_t columns, int32_t rows,
                                       uint32_t flags, float strength) {
    if (!(flags & (kParticleSpring | kParticleElastic))) return;
    // Only upper bounds are checked because neighbours are sought just to the right and below.
    // Past the edge it gives -1, which pair and triad skip.
    const auto at = [&](int32_t column, int32_t row) {
        return column < columns && row < rows ? lattice[size_t(row) * size_t(columns) + size_t(column)] : -1;
    };
    const auto pair = [&](int32_t a, int32_t b) {
        if (a < 0 || b < 0) return;
        // The distance at creation is the rest length, so the group starts unstrained: with stride
        // 0.75, edges rest at 0.75 and diagonals at about 1.06.
        const float rest = (particles[size_t(b)].position - particles[size_t(a)].position).Length();
        pairs.push_back(ParticlePair{a, b, rest, kSpringStrength * strength});
    };
    const auto triad = [&](int32_t a, int32_t b, int32_t c) {
        if (a < 0 || b < 0 || c < 0) return;
        const b2Vec2 pa = particles[size_t(a)].position, pb = particles[size_t(b)].position, pc = particles[size_t(c)].position;
        // The corners are stored relative to their centroid, which records the triangle's shape
        // independently of where it lies.
        const b2Vec2 centre = (1.0f / 3.0f) * (pa + pb + pc);
        triads.push_back(ParticleTriad{a, b, c, pa - centre, pb - centre, pc - centre, kElasticStrength * strength});
    };
    // Springs along the lattice's edges and across its cells, so that a spring group resists
    // shear; triads are the two halves of each cell.
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t here = at(column, row);
            if (here < 0) continue;
            const int32_t right = at(column + 1, row), down = at(column, row + 1), across = at(column + 1, row + 1);
            // Looking only right and down makes each bond once. A full two by two lattice gets six
            // pairs (four edges, two diagonals) and two triads.
            if (flags & kParticleSpring) {
                pair(here, right);
                pair(here, down);
                pair(here, across);
                pair(right, down);
            }
            if (flags & kParticleElastic) {
                triad(here, right, down);
                triad(right, across, down);
            }
        }
    }
}

// Group a keeps its slot and takes over b's particles; b's slot is freed. Missing groups, or a
// group joined to itself, change nothing.
void CPhysicsParticleSystem::JoinGroups(int32_t a, int32_t b) {
    PhysicsParticleGroup* ga = Group(a);
    PhysicsParticleGroup* gb = Group(b);
    if (!ga || !gb || ga == gb) return;
    // b's run moves right behind a's, so that the joined group stays one run.
    const int32_t target = ga->first + ga->count;
    const int32_t bFirst = gb->first, bEnd = gb->first + gb->count;
    std::vector<int32_t> to(particles.size());
    for (int32_t i = 0; i < Count(); ++i) {
        int32_t moved = i;
        // Runs do not overlap, so b lies wholly behind a or wholly before it. With a at 0-1,
        // another group at 2-4 and b at 5-6, b moves to 2-3 and the other to 4-6.
        if (bFirst >= target) {
            if (i >= bFirst && i < bEnd) moved = target + (i - bFirst);
            else if (i >= target && i < bFirst) moved = i + gb->count;
        } else {
            // With b at 0-1, another group at 2-4 and a at 5-6, target is 7: b moves to 5-6, the
            // others drop by two and a ends up at 3-4.
            if (i >= bFirst && i < bEnd) moved = target - gb->count + (i - bFirst);
            else if (i >= bEnd && i < target) moved = i - gb->count;
        }
        to[size_t(i)] = moved;
    }
    Renumber(to);
    auto begin = particles.begin();
    if (gb->first >= target) {
        // The rotation keeps the order inside both blocks it swaps, which is the same move the
        // table describes for the bonds.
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
    // The particles that came from b still carry its slot number.
    for (int32_t i = ga->first; i < ga->first + ga->count; ++i) particles[size_t(i)].group = a;
    delete gb;
    groups[size_t(b)] = nullptr;
}

void CPhysicsParticleSystem::DestroyGroup(int32_t group) {
    PhysicsParticleGroup* g = Group(group);
    if (!g) return;
    // The run is copied out before the record is deleted, and the slot is cleared before Remove,
    // whose pass over the groups would otherwise touch freed memory.
    const int32_t first = g->first, count = g->count;
    delete g;
    groups[size_t(group)] = nullptr;
    Remove(first, count);
}

void CPhysicsParticleSystem::DestroyInShape(const ParticleGroupDef& region) {
    const PlacedShape placed(region);
    if (!placed.shape) return;
    std::vector<uint8_t> dead(particles.size(), 0);
    // Particle positions are in world space, so the shape is tested at its transform, unlike in
    // CreateGroup. Only a particle's centre counts, whichever group it is in.
    for (size_t i = 0; i < particles.size(); ++i) dead[i] = placed.shape->TestPoint(placed.transform, particles[i].position);
    RemoveMarked(dead);
}

// Replaces the flags rather than merging them, and leaves existing pairs and triads as they are.
void CPhysicsParticleSystem::SetParticleFlags(int32_t index, uint32_t flags) {
    if (index >= 0 && index < Count()) particles[size_t(index)].flags = flags;
}

void CPhysicsParticleSystem::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (PhysicsParticle& p : particles) {
        // Category 0 matches every particle, whatever its userData.
        if (category == 0 || p.userData == category) p.flags = flags;
    }
}

// Gives null for a number out of range as well as for a vacant slot, so callers need just one
// check.
const PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t group) const {
    return group >= 0 && size_t(group) < groups.size() ? groups[size_t(group)] : nullptr;
}
PhysicsParticleGroup* CPhysicsParticleSystem::Group(int32_t group) {
    return group >= 0 && size_t(group) < groups.size() ? groups[size_t(group)] : nullptr;
}

// Particles weigh the same, so centre and velocity are plain averages. They must be complete
// before the second pass, which measures spin relative to them. An empty group yields zeros.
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
    // Angular momentum over inertia: unit masses at (-1, 0) and (1, 0) moving at (0, -2) and (0,
    // 2) give 4 / 2 = 2. A lone particle has no inertia about its own centre and reports zero.
    s.angularVelocity = s.inertia > 0.0f ? angularMomentum / s.inertia : 0.0f;
    return s;
}

// Writes one record per particle from first up to but excluding end, with the chosen fields in
// ascending bit order. A bad range writes nothing, and first must name an existing particle even
// when the range is empty.
void CPhysicsParticleSystem::WriteData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end, float toPixels) const {
    if (!(first >= 0 && first < Count() && first <= end && end <= Count())) return;
    const int32_t saved = buffer->position;
    RValue v;
    // Each value travels as a double, which holds 32-bit integers exactly.
    const auto put = [&](int32_t type, double value) {
        RValue_SetReal(&v, value);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = particles[size_t(i)];
        if (fields & 1) put(buffer_u32, p.flags);
        if (fields & 2) put(buffer_f32, p.position.x * toPixels), put(buffer_f32, p.position.y * toPixels);
        if (fields & 4) put(buffer_f32, p.velocity.x * toPixels), put(buffer_f32, p.velocity.y * toPixels);
        // Alpha is the top byte and blue the lowest, the reverse of CreateParticle's red-lowest
        // order: a 255, r 16, g 32, b 48 gives 0xFF102030.
        if (fields & 8) put(buffer_u32, double(uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b));
        if (fields & 16) put(buffer_s32, p.userData);
    }
    buffer->Seek(0, saved);
}
