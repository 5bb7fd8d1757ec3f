// bench/particle_solver_bench.cpp: steps of a room world's particle solver with 10,000 and 50,000 water particles collapsing and sloshing in a tank; the CPU column is main-thread CPU per step (the aim: 10,000 particles at 60 steps per second on one core, under 16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>

#include "physics/physics_world.h"
#include "tests/fixtures/particle_tank.h"

namespace {

void BM_WaterTank(benchmark::State& state) {
    const float radius = 0.25f, stride = 0.75f * 2.0f * radius;
    const float side = std::sqrt(float(state.range(0))) * stride;
    // A square of water in the left half of a tank twice as wide: it collapses, runs to the far
    // wall and sloshes back while it is timed.
    CPhysicsWorld world(0.1f, 60);
    world.particles.radius = radius;
    const ParticleTank tank{2.0f * side, 1.5f * side};
    ParticleTank_Build(&world, tank);
    ParticleTank_Block(&world, 0.0f, tank.floor - side, side, tank.floor, 0);
    const auto step = [&] {
        world.world->Step(1.0f / 60.0f, 10, 10);
        world.particles.Step(world.world, 1.0f / 60.0f, 10);
    };
    for (int i = 0; i < 30; ++i) step();
    for (auto _ : state) step();
    state.counters["particles"] = double(world.particles.Count());
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_WaterTank)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
