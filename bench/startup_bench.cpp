// bench/startup_bench.cpp: start-up of the game program: from exec to its first frame presented, and the
// peak memory (max RSS) by then, under the offscreen video driver. Each run is a fresh process with
// startup_probe preloaded, which reports the first buffer swap and ends the run.
//
// Usage: startup_bench [RUNS [PROGRAM]]   (default 15 runs of the built game); prints every run, then the
// median and the fastest.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Run {
    double ms = 0, rssMb = 0;
    bool ok = false;
};

Run StartOnce(const char* program) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const long long start = NowNs();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LD_PRELOAD", STARTUP_PROBE_PATH, 1);
        setenv("STARTUP_PROBE_FD", std::to_string(fds[1]).c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
    Run run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
    if (run.ok) run.ms = double(std::atoll(text.c_str()) - start) / 1e6;
    run.rssMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const char* program = argc > 2 ? argv[2] : MINCERY_PATH;
    std::vector<double> times, rss;
    for (int i = 0; i < runs; ++i) {
        const Run run = StartOnce(program);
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
