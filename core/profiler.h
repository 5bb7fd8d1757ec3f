// core/profiler.h: the call-timing profiler: a tree of timing nodes per call path, built while the
// debugger or "-profiledump" has it on, with per-frame records for the debugger. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// The profiling-active flag: set by a CProfiler::BeginFrame that finds the profiler enabled and not
// paused. Every caller of CProfiler::Begin tests it first and closes with Profiler_EndIfEnabled.
extern bool ProfilerEnabled;

// Node kinds.
constexpr int kProfileBuiltin = 0;  // id: built-in table index
constexpr int kProfileCode = 1;     // id: code index
constexpr int kProfileSprite = 6;   // id: 3 precise collision, 15 sprite draw, 16 simple sprite draw
constexpr int kProfileEngine = 6;      // id: row of kProfileMarkerNames
constexpr int32_t kProfileMarkerCount = 27;
constexpr int32_t kProfileMarkerDoAStep = 21;
// Engine marker names by id; the report looks them up.
extern const char* const kProfileMarkerNames[kProfileMarkerCount];

// Key: kind in bits 28-31, id in bits 0-27. Node 0 is the root (key 0).
struct ProfileNode {
    uint32_t key = 0;
    int64_t calls = 0;
    int64_t totalTime = 0;  // microseconds, overhead-free clock
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t timeThisFrame = 0;
};

struct ProfileOpenEntry {
    int32_t kind;
    int32_t id;
    int64_t node;
    int64_t start;  // overhead-free clock
};

struct ProfilerData {
    int64_t overhead = 0;  // the profiler's own time so far in this frame
    std::vector<ProfileOpenEntry> stack;
    std::vector<ProfileNode> nodes;
    bool setUp = false, enabled = false, paused = false, inFrame = false, recordFrames = false, dumpToFile = false;
    std::string dumpFile;    // empty: none
    int64_t lastDump = 0;    // 0: none yet
    int32_t dumpInterval = 0;  // seconds
    int32_t frameCount = 0;
    int64_t totalFrameTime = 0, frameStart = 0, totalBetweenFrames = 0, stepStart = 0, totalStepTime = 0,
            lastStepTime = 0;
    int32_t currentNode = 0;
    std::vector<uint32_t> records;  // empty capacity when record-frames is off
};
extern ProfilerData Profiler;

class CProfiler {
public:
    // file: the dump file, already resolved into the save area when it names no folder; null for none.
    static void Setup(const char* file, int32_t intervalSeconds, bool layerMode);
    static void SetEnabled(bool enabled);
    static void SetPaused(bool paused);
    static void BeginFrame();
    // True when the dump interval has passed: the caller writes the report.
    static bool EndFrame();
    static void BeginStep();
    static void EndStep();
    // Opens the node for (kind, id) under the current one; only while ProfilerEnabled is set.
    static void Begin(int kind, int32_t id);
    // Closes the innermost open node.
    static void End();
    static void Reset();
    static void Shutdown();
    // The debugger's profile request: the figures and nodes since the last answer, then the frame
    // records; s32 0 alone during a frame or before any. Resets. (library/profiler_buffer.cpp, beside
    // the buffer it writes.)
    static void WriteToBuffer(IBuffer* buffer);
};

inline void Profiler_EndIfEnabled() {
    if (ProfilerEnabled) CProfiler::End();
}

// The profiler's own time in the previous frame, taken off the frame's elapsed time while active.
int64_t Profiler_PreviousOverhead();
void Profiler_BeginFrame();
void Profiler_BeginStep();
void Profiler_EndStep();

// One line of the report: a (kind, id) pair with its calls and time summed over every call path.
struct ProfileTotal {
    uint32_t key;
    int64_t calls;
    int64_t totalTime;
};
// The nodes other than the root merged by key in order of first appearance, then sorted by total
// time, largest first.
std::vector<ProfileTotal> Profiler_MergedTotals();
