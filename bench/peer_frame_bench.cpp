// bench/peer_frame_bench.cpp: our frames and start-up beside the peer's (LÖVE, `love`, drawing the same
// pictures from the same PNG files and font: bench/peer/), in one run, interleaved, under the offscreen
// video driver. Every program runs as a process of its own with startup_probe preloaded.
//
// Frames at 60 per second: idle (an empty 640 x 480 room, with the header flags game data commonly
// carries, texture interpolation among them; "idle-unfiltered" the same without that bit), menu (with
// its music) and level (level 14 at its busiest, see busiest_level.h). After a warm-up second, process CPU (every thread) and main-thread CPU are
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

#include "bench/peer_measure.h"
#include "bench/probe_run.h"
#include "tools/packer/formwriter.h"

namespace {

// An empty 640 x 480 room at 60 frames a second, for the runner program.
std::string WriteIdleGame(const std::string& folder, uint32_t infoFlags, const char* name) {
    FormRoom room;
    room.name = "rm_idle";
    room.speed = 60;
    FormWriter game;
    game.header.windowWidth = 640;
    game.header.windowHeight = 480;
    game.header.infoFlags = infoFlags;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const std::vector<uint8_t> bytes = game.Build();
    const std::string path = folder + "/" + name + ".win";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct Side {
    std::map<std::string, std::vector<FrameCost>> frames;
    std::vector<ProbeStartup> startups;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool peer = OnPath("love");
    if (!peer) std::printf("love is not installed: the peer's rows are skipped\n");
    char pattern[] = "/tmp/peerbenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const std::string idleGame = WriteIdleGame(folder, kFormCommonInfoFlags, "idle");
    const std::string unfilteredGame = WriteIdleGame(folder, kFormCommonInfoFlags & ~kFormInfoInterpolation, "unfiltered");

    const std::vector<std::pair<std::string, std::string>> oursEnv = {{"XDG_DATA_HOME", folder}};
    const std::vector<std::pair<std::string, std::string>> peerEnv = {{"XDG_DATA_HOME", folder}, {"ALSOFT_DRIVERS", "null"}};
    const std::map<std::string, ProbeCommand> ours = {
        {"idle", {{RUNNER_PATH, "-game", idleGame}, oursEnv}},
        {"idle-unfiltered", {{RUNNER_PATH, "-game", unfilteredGame}, oursEnv}},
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
        {"idle-unfiltered", peerCommand("idle", false)},
        {"menu", peerCommand("menu", true)},
        {"level", peerCommand("level", false)},
        {"start", peerCommand("startup", true)},
    };
    const char* scenes[] = {"idle", "idle-unfiltered", "menu", "level"};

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
