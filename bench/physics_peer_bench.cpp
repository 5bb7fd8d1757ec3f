// bench/physics_peer_bench.cpp: 2,000 boxes falling into a pile for 600 steps: our room world
// (physics_scene ours), the same scene in Box2D alone (physics_scene box2d) and the peer's love.physics
// (LÖVE, `love`, bench/peer/physics), each run in a process of its own, interleaved; main-thread CPU per
// step as each program times it around its steps (the peer's figure is its process CPU, os.clock, in a
// program with no window, audio or graphics).
//
// Usage: physics_peer_bench [ROUNDS]   (default 5); the peer's rows are skipped when `love` is not on PATH.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/peer_measure.h"

namespace {

// The figure a program prints, or a negative number when it printed none.
double Run(const std::string& command) {
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    double ms = -1;
    char line[256];
    while (std::fgets(line, sizeof line, out)) std::sscanf(line, "ms_per_step %lf", &ms);
    pclose(out);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool peer = OnPath("love");
    if (!peer) std::printf("love is not installed: the peer's rows are skipped\n");
    const std::string scene = std::string("'") + PHYSICS_SCENE_PATH + "'";
    struct Row {
        const char* name;
        std::string command;
        std::vector<double> ms;
    };
    // A room world steps with one iteration count (10 by default) for velocities and positions; the
    // peer steps with 8 and 3, so Box2D alone is timed with both.
    std::vector<Row> rows = {{"ours (room world, 10)", scene + " ours", {}},
                             {"box2d alone (10, 10)", scene + " box2d", {}},
                             {"ours (room world, 8)", scene + " ours 8", {}},
                             {"box2d alone (8, 8)", scene + " box2d 8 8", {}},
                             {"box2d alone (8, 3)", scene + " box2d 8 3", {}}};
    if (peer) rows.push_back({"peer (love.physics)", std::string("ALSOFT_DRIVERS=null love '") + PEER_PHYSICS_FOLDER + "' 2>/dev/null", {}});
    for (int round = 0; round < rounds; ++round) {
        for (Row& row : rows) {
            const double ms = Run(row.command);
            if (ms >= 0) row.ms.push_back(ms);
            else std::fprintf(stderr, "physics_peer_bench: %s: no figure\n", row.name);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    std::printf("medians of %d rounds, 2,000 boxes, 600 steps of 1/60 s, main-thread CPU per step:\n", rounds);
    for (const Row& row : rows) std::printf("  %-22s %8.3f ms  (%zu runs)\n", row.name, Median(row.ms), row.ms.size());
    return 0;
}
