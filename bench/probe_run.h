// bench/probe_run.h: runs a program with startup_probe preloaded under the offscreen video driver and reads
// what the probe writes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct ProbeCommand {
    std::vector<std::string> arguments;                       // the program first; looked up on PATH
    std::vector<std::pair<std::string, std::string>> environment;  // set on top of the probe's own
};

inline long long Probe_NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Starts the command with the probe writing to a pipe; `every` 0: the probe ends it at the first frame.
// Returns the child (or -1) and the pipe's reading end in *out.
inline pid_t Probe_Start(const ProbeCommand& command, int every, int* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);  // the programs' own messages would bury the figures
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LD_PRELOAD", STARTUP_PROBE_PATH, 1);
        setenv("STARTUP_PROBE_FD", std::to_string(fds[1]).c_str(), 1);
        if (every > 0) setenv("STARTUP_PROBE_EVERY", std::to_string(every).c_str(), 1);
        for (const auto& [name, value] : command.environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) close(fds[0]);
    *out = fds[0];
    return child;
}

struct ProbeStartup {
    double ms = 0, rssMb = 0;
    bool ok = false;
};

// Exec to the first frame presented, and the peak memory (max RSS) by then.
inline ProbeStartup Probe_StartUp(const ProbeCommand& command) {
    const long long start = Probe_NowNs();
    int in = -1;
    const pid_t child = Probe_Start(command, 0, &in);
    if (child < 0) return {};
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(in);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return {};
    ProbeStartup run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
    if (run.ok) run.ms = double(std::atoll(text.c_str()) - start) / 1e6;
    run.rssMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}
