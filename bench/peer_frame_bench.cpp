// bench/peer_frame_bench.cpp: our frames and start-up beside the peer's (LÖVE, `love`, drawing the same
// pictures from the same PNG files and font: bench/peer/), in one run, interleaved, under the offscreen
// video driver. Every program runs as a process of its own with startup_probe preloaded.
//
// Frames at 60 per second: idle (an empty 640 x 480 room), menu (with its music) and level (level 14 at its
// busiest, see busiest_level.h). After a warm-up second, process CPU (every thread) and main-thread CPU are
// read from /proc over SECONDS seconds of frames; per frame and as a share of one core.
// Start-up: exec to the first frame presented, and peak memory (max RSS) by then; the peer decodes every
// PNG of the game and its font before its first frame, as ours does.
//
// Usage: peer_frame_bench [ROUNDS [SECONDS]]   (default 3 rounds of 5 seconds); the peer's rows are
// skipped when `love` is not on PATH.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/probe_run.h"
#include "tools/packer/formwriter.h"

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Seconds of CPU: the whole process from its stat line (every thread, ended ones too), the main thread
// from its scheduler line (nanoseconds).
double ProcessCpuSeconds(pid_t pid) {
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

double MainThreadCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

struct FrameCost {
    bool ok = false;
    double fps = 0, processMs = 0, mainMs = 0, processPercent = 0, mainPercent = 0;
};

// The probe writes the swap count every 60 frames; one line is about a second at 60 frames a second.
FrameCost MeasureFrames(const ProbeCommand& command, int seconds) {
    int in = -1;
    const pid_t child = Probe_Start(command, 60, &in);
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
            cost = {true, n / wall, 1000 * process / n, 1000 * main / n, 100 * process / wall, 100 * main / wall};
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::fclose(lines);
    return cost;
}

// An empty 640 x 480 room at 60 frames a second, for the runner program.
std::string WriteIdleGame(const std::string& folder) {
    FormRoom room;
    room.name = "rm_idle";
    room.speed = 60;
    FormWriter game;
    game.header.windowWidth = 640;
    game.header.windowHeight = 480;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const std::vector<uint8_t> bytes = game.Build();
    const std::string path = folder + "/idle.win";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Side {
    std::map<std::string, std::vector<FrameCost>> frames;
    std::vector<ProbeStartup> startups;
};

void PrintFrames(const char* who, const char* scene, const std::vector<FrameCost>& runs) {
    std::vector<double> fps, pms, mms, ppc, mpc;
    for (const FrameCost& c : runs) {
        fps.push_back(c.fps);
        pms.push_back(c.processMs);
        mms.push_back(c.mainMs);
        ppc.push_back(c.processPercent);
        mpc.push_back(c.mainPercent);
    }
    std::printf("%-5s %-6s %5.1f fps  process %6.2f ms/frame %6.1f %%  main thread %5.2f ms/frame %5.1f %%\n", who, scene,
                Median(fps), Median(pms), Median(ppc), Median(mms), Median(mpc));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool peer = OnPath("love");
    if (!peer) std::printf("love is not installed: the peer's rows are skipped\n");
    char pattern[] = "/tmp/peerbenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const std::string idleGame = WriteIdleGame(folder);

    const std::vector<std::pair<std::string, std::string>> oursEnv = {{"XDG_DATA_HOME", folder}};
    const std::vector<std::pair<std::string, std::string>> peerEnv = {{"XDG_DATA_HOME", folder}, {"ALSOFT_DRIVERS", "null"}};
    const std::map<std::string, ProbeCommand> ours = {
        {"idle", {{RUNNER_PATH, "-game", idleGame}, oursEnv}},
        {"menu", {{MINCERY_PATH}, oursEnv}},
        {"level", {{LEVEL_SCENE_PATH}, oursEnv}},
        {"start", {{MINCERY_PATH}, oursEnv}},
    };
    auto peerCommand = [&](const char* scene, bool music) {
        ProbeCommand c{{"love", PEER_FOLDER, scene, ART_FOLDER, FONT_FILE}, peerEnv};
        if (music) c.arguments.push_back(MENU_MUSIC_FILE);
        return c;
    };
    const std::map<std::string, ProbeCommand> theirs = {
        {"idle", peerCommand("idle", false)},
        {"menu", peerCommand("menu", true)},
        {"level", peerCommand("level", false)},
        {"start", peerCommand("startup", true)},
    };
    const char* scenes[] = {"idle", "menu", "level"};

    Side us, them;
    for (int round = 0; round < rounds; ++round) {
        for (const char* scene : scenes) {
            const FrameCost a = MeasureFrames(ours.at(scene), seconds);
            if (!a.ok) std::fprintf(stderr, "peer_frame_bench: ours, %s: no frames\n", scene);
            else us.frames[scene].push_back(a);
            if (!peer) continue;
            const FrameCost b = MeasureFrames(theirs.at(scene), seconds);
            if (!b.ok) std::fprintf(stderr, "peer_frame_bench: peer, %s: no frames\n", scene);
            else them.frames[scene].push_back(b);
        }
        for (int i = 0; i < 3; ++i) {
            const ProbeStartup a = Probe_StartUp(ours.at("start"));
            if (a.ok) us.startups.push_back(a);
            if (!peer) continue;
            const ProbeStartup b = Probe_StartUp(theirs.at("start"));
            if (b.ok) them.startups.push_back(b);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf("medians of %d rounds, %d s of frames each:\n", rounds, seconds);
    for (const char* scene : scenes) {
        PrintFrames("ours", scene, us.frames[scene]);
        if (peer) PrintFrames("peer", scene, them.frames[scene]);
    }
    for (const auto* side : {&us, &them}) {
        if (side == &them && !peer) break;
        std::vector<double> ms, rss;
        for (const ProbeStartup& s : side->startups) {
            ms.push_back(s.ms);
            rss.push_back(s.rssMb);
        }
        std::printf("%-5s start  %7.1f ms to the first frame (fastest %.1f), max RSS %6.1f MB (of %zu runs)\n",
                    side == &us ? "ours" : "peer", Median(ms), ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()),
                    Median(rss), ms.size());
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
