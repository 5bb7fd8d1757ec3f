// bench/peer_measure.h: what the peer benchmarks share: finding a program on PATH, and the CPU a program
// run under the probe spends per frame, the whole process and its main thread, read from /proc.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/probe_run.h"

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Seconds of CPU: the whole process from its stat line (every thread, ended ones too), the main thread
// from its scheduler line (nanoseconds).
inline double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i == 11 || i == 12) ticks += std::atof(field.c_str());  // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

inline double MainThreadCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

struct FrameCost {
    bool ok = false;
    double fps = 0, processMs = 0, mainMs = 0, processPercent = 0, mainPercent = 0;
    double residentMb = 0;  // at the end of the measured frames
};

inline double ResidentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The probe writes the swap count every `every` frames; with 60, one line is about a second at 60 frames a
// second. The first line is the warm-up; the next `seconds` lines are measured.
inline FrameCost MeasureFrames(const ProbeCommand& command, int seconds, int every = 60) {
    int in = -1;
    const pid_t child = Probe_Start(command, every, &in);
    if (child < 0) return {};
    FILE* lines = fdopen(in, "r");
    FrameCost cost;
    long long frames = 0, frames0 = 0, wall0 = 0;
    double process0 = 0, main0 = 0;
    for (int line = 0; line <= seconds + 1 && std::fscanf(lines, "%lld", &frames) == 1; ++line) {
        if (line == 1) {
            wall0 = Probe_NowNs();
            process0 = ProcessCpuSeconds(child);
            main0 = MainThreadCpuSeconds(child);
            frames0 = frames;
        } else if (line == seconds + 1) {
            const double wall = double(Probe_NowNs() - wall0) / 1e9;
            const double process = ProcessCpuSeconds(child) - process0, main = MainThreadCpuSeconds(child) - main0;
            const double n = double(frames - frames0);
            cost = {true, n / wall, 1000 * process / n, 1000 * main / n, 100 * process / wall, 100 * main / wall,
                    ResidentMegabytes(child)};
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::fclose(lines);
    return cost;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One row: the medians of the runs.
inline void PrintFrames(const char* who, const char* scene, const std::vector<FrameCost>& runs) {
    std::vector<double> fps, pms, mms, ppc, mpc;
    for (const FrameCost& c : runs) {
        fps.push_back(c.fps);
        pms.push_back(c.processMs);
        mms.push_back(c.mainMs);
        ppc.push_back(c.processPercent);
        mpc.push_back(c.mainPercent);
    }
    std::printf("%-5s %-15s %5.1f fps  process %6.2f ms/frame %6.1f %%  main thread %5.2f ms/frame %5.1f %%\n", who, scene,
                Median(fps), Median(pms), Median(ppc), Median(mms), Median(mpc));
}
