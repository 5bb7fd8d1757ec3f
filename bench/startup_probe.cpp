// bench/startup_probe.cpp: preloaded into the game by startup_bench: at the first buffer swap it writes the
// monotonic time to the descriptor named by STARTUP_PROBE_FD and ends the process.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("STARTUP_PROBE_FD");
    if (fd) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        if (write(std::atoi(fd), line, size_t(n)) != n) _exit(3);
    }
    _exit(0);
}
