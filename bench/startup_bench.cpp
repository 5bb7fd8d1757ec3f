// bench/startup_bench.cpp: start-up of the game program: from exec to its first frame presented, and the
// peak memory (max RSS) by then, under the offscreen video driver. Each run is a fresh process with
// startup_probe preloaded, which reports the first buffer swap and ends the run.
//
// Usage: startup_bench [RUNS [PROGRAM]]   (default 15 runs of the built game); prints every run, then the
// median and the fastest.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/probe_run.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const char* program = argc > 2 ? argv[2] : MINCERY_PATH;
    std::vector<double> times, rss;
    for (int i = 0; i < runs; ++i) {
        const ProbeStartup run = Probe_StartUp({{program}, {}});
        if (!run.ok) {
            std::fprintf(stderr, "startup_bench: run %d presented no frame\n", i + 1);
            return 1;
        }
        std::printf("run %2d: %7.1f ms to the first frame, max RSS %6.1f MB\n", i + 1, run.ms, run.rssMb);
        times.push_back(run.ms);
        rss.push_back(run.rssMb);
    }
    std::sort(times.begin(), times.end());
    std::sort(rss.begin(), rss.end());
    std::printf("median %.1f ms (fastest %.1f ms), median max RSS %.1f MB\n", times[times.size() / 2], times.front(),
                rss[rss.size() / 2]);
    return 0;
}
