// physics/physics_particle_grid.h: ParticleGrid, the neighbour grid the particle step rebuilds each step: square cells one particle diameter wide, hashed into buckets, built and walked in time linear in the particle count.
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

class ParticleGrid {
public:
    // Files every particle whose position is finite under its cell.
    void Build(const b2Vec2* positions, int32_t count, float cellSize);

    // visit(i, j, distanceSquared) once for every pair of particles closer than the cell size. A
    // particle looks at no more than kMaxCandidates others, so that particles heaped on one spot
    // cost a bounded amount, not the square of their number; a fluid has a dozen or so.
    static constexpr int32_t kMaxCandidates = 128;
    template <class Visit>
    void ForEachPair(const b2Vec2* positions, Visit visit) const;

    // visit(i) for every particle filed in a cell that the box touches; the cells are walked only
    // while there are fewer of them than particles, else every filed particle is offered.
    template <class Visit>
    void ForEachInBox(const b2AABB& box, Visit visit) const;

private:
    static constexpr int32_t kOutside = INT32_MIN;  // cell x of a particle that is not filed

    int32_t CellOf(float coordinate) const;
    uint32_t Bucket(int32_t cx, int32_t cy) const {
        return (uint32_t(cx) * 73856093u ^ uint32_t(cy) * 19349663u) & mask;
    }
    template <class Visit>
    void InCell(int32_t cx, int32_t cy, Visit visit) const;

    float cell = 1.0f;
    float inverse = 1.0f;
    uint32_t mask = 0;
    int32_t count = 0;
    std::vector<int32_t> cellX, cellY;  // per particle
    std::vector<uint32_t> start;        // per bucket, into `order`; one more than buckets
    std::vector<int32_t> order;         // particles by bucket
    std::vector<uint32_t> scratch;      // the buckets' fill marks while building
};

template <class Visit>
void ParticleGrid::InCell(int32_t cx, int32_t cy, Visit visit) const {
    const uint32_t b = Bucket(cx, cy);
    for (uint32_t k = start[b]; k < start[b + 1]; ++k) {
        const int32_t j = order[k];
        if (cellX[size_t(j)] == cx && cellY[size_t(j)] == cy && !visit(j)) return;
    }
}

template <class Visit>
void ParticleGrid::ForEachPair(const b2Vec2* positions, Visit visit) const {
    const float limit = cell * cell;
    // Each pair once: a cell meets itself and the four cells after it.
    static constexpr int32_t kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t cx = cellX[size_t(i)], cy = cellY[size_t(i)];
        if (cx == kOutside) continue;
        const b2Vec2 p = positions[i];
        int32_t budget = kMaxCandidates;
        const auto near = [&](int32_t j, bool same) {
            if (same && j <= i) return true;
            const b2Vec2 d = positions[j] - p;
            const float d2 = d.x * d.x + d.y * d.y;
            if (d2 < limit) visit(i, j, d2);
            return --budget > 0;
        };
        InCell(cx, cy, [&](int32_t j) { return near(j, true); });
        for (const auto& f : kForward) {
            if (budget > 0) InCell(cx + f[0], cy + f[1], [&](int32_t j) { return near(j, false); });
        }
    }
}

template <class Visit>
void ParticleGrid::ForEachInBox(const b2AABB& box, Visit visit) const {
    if (count == 0) return;
    const int32_t x0 = CellOf(box.lowerBound.x), x1 = CellOf(box.upperBound.x);
    const int32_t y0 = CellOf(box.lowerBound.y), y1 = CellOf(box.upperBound.y);
    const bool finite = x0 != kOutside && x1 != kOutside && y0 != kOutside && y1 != kOutside;
    if (!finite || (double(x1) - x0 + 1) * (double(y1) - y0 + 1) > double(count)) {
        for (int32_t i = 0; i < count; ++i) {
            if (cellX[size_t(i)] != kOutside) visit(i);
        }
        return;
    }
    for (int32_t cy = y0; cy <= y1; ++cy) {
        for (int32_t cx = x0; cx <= x1; ++cx) {
            InCell(cx, cy, [&](int32_t j) {
                visit(j);
                return true;
            });
        }
    }
}
