// bench/startup_probe.cpp: preloaded into a program by startup_bench and peer_frame_bench. By default, at the
// first buffer swap it writes the monotonic time to the descriptor named by STARTUP_PROBE_FD and ends the
// process; with STARTUP_PROBE_EVERY=N it writes the count of swaps every N swaps instead and lets the
// program run.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void WriteLine(long long value) {
    const char* fd = std::getenv("STARTUP_PROBE_FD");
    if (!fd) return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld\n", value);
    if (write(std::atoi(fd), line, size_t(n)) != n) _exit(3);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static const long long every = std::getenv("STARTUP_PROBE_EVERY") ? std::atoll(std::getenv("STARTUP_PROBE_EVERY")) : 0;
    static long long swaps = 0;
    if (real) real(window);
    if (every > 0) {
        if (++swaps % every == 0) WriteLine(swaps);
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    WriteLine((long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    _exit(0);
}
