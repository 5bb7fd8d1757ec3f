// physics/physics_particle_grid.cpp: filing particles under their cells: a counting sort into hashed buckets.
#include "physics/physics_particle_grid.h"

#include <cmath>

namespace {
// Cell coordinates stay well inside 32 bits, so that a neighbour's coordinate never overflows.
constexpr float kCellLimit = 1073741824.0f;  // 2^30
}  // namespace

int32_t ParticleGrid::CellOf(float coordinate) const {
    const float c = std::floor(coordinate * inverse);
    if (!(c > -kCellLimit && c < kCellLimit)) return kOutside;  // also NaN
    return int32_t(c);
}

void ParticleGrid::Build(const b2Vec2* positions, int32_t n, float cellSize) {
    cell = cellSize;
    inverse = 1.0f / cellSize;
    count = n;
    uint32_t buckets = 16;
    while (buckets < uint32_t(n) * 2u) buckets *= 2u;
    mask = buckets - 1u;
    cellX.resize(size_t(n));
    cellY.resize(size_t(n));
    start.assign(size_t(buckets) + 1, 0u);
    order.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t cx = CellOf(positions[i].x), cy = CellOf(positions[i].y);
        if (cy == kOutside) cx = kOutside;
        cellX[size_t(i)] = cx;
        cellY[size_t(i)] = cy;
        if (cx != kOutside) ++start[Bucket(cx, cy) + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::vector<uint32_t>& fill = scratch;
    fill.assign(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
        if (cellX[size_t(i)] != kOutside) order[fill[Bucket(cellX[size_t(i)], cellY[size_t(i)])]++] = i;
    }
}
