// bench/instance_peer_bench.cpp: rooms of 1,000, 10,000 and 100,000 instances, stepped only, drawn only and
// both, at 1024 x 768 and 60 frames a second: ours (instance_scene) beside the peer's twin (LÖVE, `love`,
// bench/peer/instances: a table with an update method per entity), its JIT on and off. Each is a process of
// its own with startup_probe preloaded, interleaved, under the offscreen video driver. After a warm-up line,
// process CPU (every thread) and main-thread CPU per frame over LINES lines; resident memory at the end.
//
// Usage: instance_peer_bench [ROUNDS [LINES [MODES [COUNTS]]]]   (default 3 rounds of 3 lines; MODES a
// comma list of step, draw, both, each of them with "+filtered" for our game with the header flags game
// data commonly carries, texture interpolation among them, beside the peer's same mode; by default step,
// draw, both and draw+filtered; COUNTS a comma list). The peer's rows are skipped without `love`.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/peer_measure.h"
#include "tools/packer/formwriter.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Lines of fewer frames where a frame takes long, so that a row stays a few seconds.
int FramesPerLine(int count, const std::string& mode) { return count >= 100000 && mode != "step" ? 5 : count >= 100000 ? 20 : 60; }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int lines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::vector<std::string> modes = Split(argc > 3 ? argv[3] : "step,draw,both,draw+filtered");
    std::vector<int> counts;
    for (const std::string& c : Split(argc > 4 ? argv[4] : "1000,10000,100000")) counts.push_back(std::max(1, std::atoi(c.c_str())));
    const bool peer = OnPath("love");
    if (!peer) std::printf("love is not installed: the peer's rows are skipped\n");
    std::printf("medians of %d rounds, %d lines each, 1024 x 768 at 60 frames a second:\n", rounds, lines);
    for (const std::string& mode : modes) {
        for (int count : counts) {
            const std::string n = std::to_string(count);
            const size_t plus = mode.find("+filtered");
            const std::string base = mode.substr(0, plus);
            const std::string flags = std::to_string(plus == std::string::npos ? 2u : kFormCommonInfoFlags);
            const int every = FramesPerLine(count, base);
            const ProbeCommand ours{{INSTANCE_SCENE_PATH, n, base, flags}, {}};
            const ProbeCommand jit{{"love", PEER_INSTANCES_FOLDER, n, base}, {{"ALSOFT_DRIVERS", "null"}}};
            const ProbeCommand interpreter{{"love", PEER_INSTANCES_FOLDER, n, base, "jitoff"}, {{"ALSOFT_DRIVERS", "null"}}};
            std::vector<FrameCost> us, themJit, themInterpreter;
            for (int round = 0; round < rounds; ++round) {
                if (FrameCost c = MeasureFrames(ours, lines, every); c.ok) us.push_back(c);
                if (!peer) continue;
                if (FrameCost c = MeasureFrames(jit, lines, every); c.ok) themJit.push_back(c);
                if (FrameCost c = MeasureFrames(interpreter, lines, every); c.ok) themInterpreter.push_back(c);
            }
            const std::string scene = mode + " " + n;
            auto row = [&](const char* who, const std::vector<FrameCost>& runs) {
                if (runs.empty()) return std::printf("%-6s %-12s no frames\n", who, scene.c_str()), void();
                PrintFrames(who, scene.c_str(), runs);
                std::vector<double> rss;
                for (const FrameCost& c : runs) rss.push_back(c.residentMb);
                std::printf("%-6s %-12s resident %.1f MB\n", who, scene.c_str(), Median(rss));
            };
            row("ours", us);
            if (peer) {
                row("jit", themJit);
                row("nojit", themInterpreter);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
