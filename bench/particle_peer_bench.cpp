// bench/particle_peer_bench.cpp: 100,000 live particles of one textured type, colour, size and speed changing
// over their life, 1280 x 720, updated and drawn every frame at 60 frames a second: ours (particle_scene)
// beside the peer's ParticleSystem (LÖVE, `love`, bench/peer/particles), each a process of its own with
// startup_probe preloaded, interleaved, under the offscreen video driver. After a warm-up line, process
// CPU (every thread) and main-thread CPU per frame over LINES lines of EVERY frames each (the software
// rasteriser draws this scene at a few frames a second, so a line is far less than 60 frames).
//
// Usage: particle_peer_bench [ROUNDS [LINES [EVERY]]]   (default 3 rounds of 5 lines of 10 frames); the
// peer's rows are skipped when `love` is not on PATH.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/peer_measure.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int lines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int every = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const bool peer = OnPath("love");
    if (!peer) std::printf("love is not installed: the peer's rows are skipped\n");
    const ProbeCommand ours{{PARTICLE_SCENE_PATH}, {}};
    const ProbeCommand theirs{{"love", PEER_PARTICLES_FOLDER}, {{"ALSOFT_DRIVERS", "null"}}};
    std::vector<FrameCost> us, them;
    for (int round = 0; round < rounds; ++round) {
        const FrameCost a = MeasureFrames(ours, lines, every);
        if (a.ok) us.push_back(a);
        else std::fprintf(stderr, "particle_peer_bench: ours: no frames\n");
        if (peer) {
            const FrameCost b = MeasureFrames(theirs, lines, every);
            if (b.ok) them.push_back(b);
            else std::fprintf(stderr, "particle_peer_bench: peer: no frames\n");
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    std::printf("medians of %d rounds, %d frames each, 100,000 particles at 1280 x 720:\n", rounds, lines * every);
    PrintFrames("ours", "parts", us);
    if (peer) PrintFrames("peer", "parts", them);
    return 0;
}
