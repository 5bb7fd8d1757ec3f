// tests/runner/profiler_test.cpp: the profiler over a scripted run on a fake clock: the node tree per
// call path, the overhead-free clock, the per-frame records, the report's merged lines and figures,
// and when reports are written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "core/profiler.h"
#include "core/value_convert.h"
#include "library/buffers/buffer_standard.h"
#include "runner/command_line.h"
#include "runner/profiler_report.h"
#include "tests/runner/fake_clock.h"

namespace {

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

uint32_t Key(int kind, int32_t id) { return uint32_t(kind) << 28 | uint32_t(id); }

class Profiling : public ::testing::Test {
protected:
    void SetUp() override {
        fake_clock::ReadTick = 0;
        fake_clock::Now = 1000;
        Builtin_FreeAll();
        const char* names[] = {"b0", "b1", "b2", "b3", "b4", "instance_create"};
        for (const char* n : names) Builtin_Register(n, Nothing, 0, 0);
        GameFilePath = "/games/dishes.win";
    }
    void TearDown() override {
        Profiler_Shutdown();
        Builtin_FreeAll();
        GameFilePath.clear();
    }

    // One frame: a step of `calls` calls of built-in 5 of `each` microseconds, every second one
    // from inside code 900 (which has no code object), then `tail` microseconds after the step.
    static void Frame(int calls, int64_t each, int64_t tail) {
        // As the engine's callers do: each mark only while the profiler is active.
        Profiler_BeginFrame();
        const bool profiling = ProfilerEnabled;
        if (profiling) Profiler_BeginStep();
        for (int i = 0; i < calls; ++i) {
            const bool inCode = i % 2 == 1;
            if (inCode && ProfilerEnabled) CProfiler::Begin(kProfileCode, 900);
            if (ProfilerEnabled) CProfiler::Begin(kProfileBuiltin, 5);
            fake_clock::Now += each;
            Profiler_EndIfEnabled();
            if (inCode) Profiler_EndIfEnabled();
        }
        if (profiling) Profiler_EndStep();
        fake_clock::Now += tail;
        Profiler_EndFrame();
    }

    static std::string Report() {
        std::FILE* file = std::tmpfile();
        Profiler_WriteReport(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(char(c));
        std::fclose(file);
        return text;
    }

    fake_clock::Scope clock;
};

TEST_F(Profiling, CallPathsMakeNodesAndTheReportMergesThem) {
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    // Ten calls of 200 microseconds over four frames.
    for (int calls : {3, 3, 2, 2}) Frame(calls, 200, 50);
    ASSERT_EQ(Profiler.frameCount, 4);
    EXPECT_EQ(Profiler.totalStepTime, 2000);
    EXPECT_EQ(Profiler.totalFrameTime, 2200);

    // root -> [DoAStep] -> built-in 5, and -> code 900 -> built-in 5.
    const std::vector<ProfileNode>& n = Profiler.nodes;
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[1].key, Key(kProfileEngine, kProfileMarkerDoAStep));
    EXPECT_EQ(n[2].key, Key(kProfileBuiltin, 5));
    EXPECT_EQ(n[3].key, Key(kProfileCode, 900));
    EXPECT_EQ(n[4].key, Key(kProfileBuiltin, 5));
    EXPECT_EQ(n[1].firstChild, 2);
    EXPECT_EQ(n[2].nextSibling, 3);
    EXPECT_EQ(n[3].firstChild, 4);
    EXPECT_EQ(n[2].calls + n[4].calls, 10);

    const std::string report = Report();
    std::istringstream lines(report);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    ASSERT_GE(l.size(), 11u) << report;
    EXPECT_EQ(l[0], "/games/dishes.win (Win32)");
    EXPECT_EQ(l[1], "");
    char expected[256];
    std::snprintf(expected, sizeof expected, "%-30s %d", "Frame Count:", 4);
    EXPECT_EQ(l[2], expected);
    std::snprintf(expected, sizeof expected, "%-30s %d", "Frame total ms:", 2);
    EXPECT_EQ(l[3], expected);
    std::snprintf(expected, sizeof expected, "%-30s %s", "Average frame time(ms):", "0.55");
    EXPECT_EQ(l[4], expected);
    std::snprintf(expected, sizeof expected, "%-30s %s", "Average step time(ms):", "0.50");
    EXPECT_EQ(l[5], expected);
    EXPECT_EQ(l[6], "");
    std::snprintf(expected, sizeof expected, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_EQ(l[7], expected);
    // Largest first; the built-in's two call paths make one line.
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "[DoAStep]", 0.5, 0.5, 1.0);
    EXPECT_EQ(l[8], expected);
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "instance_create", 0.5, 0.2, 2.5);
    EXPECT_EQ(l[9], expected);
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "<?>", 0.2, 0.2, 1.0);
    EXPECT_EQ(l[10], expected);
    EXPECT_EQ(l.size(), 11u);
}

TEST_F(Profiling, FramesAreRecordedForTheDebuggerWithTheirNodes) {
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    Frame(1, 300, 20);
    const std::vector<uint32_t>& r = Profiler.records;
    // Frame time, step time, node count, then three words per node.
    ASSERT_EQ(r.size(), 3u + 3u * 3u);
    EXPECT_EQ(r[0], 320u);
    EXPECT_EQ(r[1], 300u);
    EXPECT_EQ(r[2], 3u);
    EXPECT_EQ(r[6], uint32_t(kProfileEngine * 100000 + kProfileMarkerDoAStep));
    EXPECT_EQ(r[7], 300u);
    EXPECT_EQ(r[8], 0xFFFFu << 16 | 2u);  // no sibling, first child node 2
    EXPECT_EQ(r[9], 5u);
    EXPECT_EQ(Profiler.nodes[2].timeThisFrame, 0);  // cleared once recorded
    // A layer-mode game or a dump file keeps no records.
    CProfiler::Setup(nullptr, 0, true);
    EXPECT_FALSE(Profiler.recordFrames);
}

TEST_F(Profiling, TheDebuggersAnswerCoversTheFramesSinceTheLastOne) {
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    Buffer_Standard buffer(16, buffer_grow, 1);
    CProfiler::WriteToBuffer(&buffer);  // no frame yet: a single 0
    EXPECT_EQ(buffer.position, 4);
    Frame(2, 250, 0);
    buffer.Seek(buffer_seek_start, 0);
    CProfiler::WriteToBuffer(&buffer);
    // 4 figures, the node count, 5 words for each of 5 nodes, the records flag and 3 + 5 x 3 words.
    EXPECT_EQ(buffer.position, 4 * (5 + 5 * 5 + 1 + 3 + 5 * 3));
    auto word = [&](int32_t at, int32_t type) {
        RValue v;
        RValue_SetReal(&v, 0);
        buffer.Peek(at, type, &v);
        return RValue_ToReal(&v);
    };
    EXPECT_EQ(word(0, buffer_s32), 1);
    EXPECT_EQ(word(4, buffer_f32), 0.5);
    EXPECT_EQ(word(16, buffer_s32), 5);
    EXPECT_EQ(word(20 + 20 * 2, buffer_u32), 5);          // the third node is built-in 5
    EXPECT_EQ(word(20 + 20 * 2 + 4, buffer_u32), 1);      // called once on that path
    EXPECT_EQ(word(20 + 20 * 5, buffer_u32), 1);          // frame records follow
    EXPECT_EQ(Profiler.frameCount, 0);                    // each answer starts the count again
    EXPECT_EQ(Profiler.nodes.size(), 1u);
}

TEST_F(Profiling, ItsOwnTimeIsTakenOffEveryFigure) {
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    fake_clock::ReadTick = 1;  // every clock read costs a microsecond
    Frame(4, 100, 0);
    // Each call's own 100 microseconds survive; what the profiler spent in Begin does not.
    for (const ProfileNode& node : Profiler.nodes) {
        if (node.key != Key(kProfileBuiltin, 5)) continue;
        EXPECT_LE(node.totalTime, 2 * 101);
    }
    EXPECT_GT(Profiler_PreviousOverhead() + Profiler.overhead, 0);
}

TEST_F(Profiling, PausedOrDisabledItRecordsNothing) {
    CProfiler::Setup(nullptr, 0, false);
    Frame(2, 100, 0);  // not enabled
    EXPECT_EQ(Profiler.frameCount, 0);
    CProfiler::SetEnabled(true);
    CProfiler::SetPaused(true);
    Frame(2, 100, 0);
    EXPECT_FALSE(ProfilerEnabled);
    EXPECT_EQ(Profiler.frameCount, 0);
    EXPECT_EQ(Profiler.nodes.size(), 1u);
}

TEST_F(Profiling, DumpsFollowTheInterval) {
    const std::string path = ::testing::TempDir() + "profile_dump_" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    // Interval 0: no periodic report, one after the loop.
    CProfiler::Setup(path.c_str(), 0, false);
    EXPECT_TRUE(Profiler.enabled);
    for (int i = 0; i < 3; ++i) {
        Frame(1, 400000, 400000);
        EXPECT_FALSE(std::ifstream(path).good());
    }
    Profiler_FinalDump();
    EXPECT_TRUE(std::ifstream(path).good());
    std::remove(path.c_str());
    // Interval 1: a report once more than a second has passed since the first frame's end.
    CProfiler::Setup(path.c_str(), 1, false);
    Frame(1, 400000, 400000);
    Frame(1, 400000, 400000);
    EXPECT_FALSE(std::ifstream(path).good());
    Frame(1, 400000, 400000);
    EXPECT_TRUE(std::ifstream(path).good());
    std::remove(path.c_str());
}

}  // namespace
