// core/profiler.cpp: the profiler's node tree, its frame and step records and the overhead-free clock.
#include "core/profiler.h"

#include <algorithm>

#include "core/clock.h"

// Builds a tree of timing nodes, one per distinct call path, and sums calls and microseconds in
// each. Begin descends from the current node into a child and End climbs back, both working on the
// shared Profiler record. The profiler's own measured time collects in its overhead field and is
// subtracted from clock readings. BeginFrame must come first, since it decides whether the frame
// is profiled and zeroes that overhead; EndStep has to precede EndFrame for the step's time to
// reach the frame record.
bool ProfilerEnabled = false;
ProfilerData Profiler;

// Rows are looked up by id, so their order is fixed: row 21 has to stay DoAStep to match
// kProfileMarkerDoAStep.
const char* const kProfileMarkerNames[kProfileMarkerCount] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep", "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm", "HandleMouse", "HandleOther", "ParticleSystem_UpdateAll",
    "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process",
    "RoomSpeedSync", "DoAStep", "RoundTrip", "ProfileCode",
    "TickDebugger", "Start_Frame", "End_Frame",
};

namespace {

// Kept outside ProfilerData, so Setup and Shutdown leave it alone; a BeginFrame that returns early
// does not update it either.
int64_t PreviousOverhead = 0;

constexpr size_t kFirstStack = 10, kFirstNodes = 128, kFirstRecords = 32768;

// Kind 6 with id 21 gives 0x60000015; the mask keeps a negative id from spilling into the kind
// bits.
uint32_t Key(int kind, int32_t id) { return (uint32_t(kind) << 28) | (uint32_t(id) & 0x0FFFFFFFu); }

void AddRoot(ProfilerData& p) {
    p.nodes.push_back(ProfileNode{});
    p.currentNode = 0;
}

int32_t FindOrAddChild(ProfilerData& p, uint32_t key) {
    int32_t last = -1;
    for (int32_t child = p.nodes[size_t(p.currentNode)].firstChild; child >= 0; child = p.nodes[size_t(child)].nextSibling) {
        if (p.nodes[size_t(child)].key == key) return child;
        last = child;
    }
    // An index rather than a pointer links the nodes, because push_back may move them all. New
    // children join the end of the sibling chain, which keeps them in order of first call.
    const int32_t added = int32_t(p.nodes.size());
    ProfileNode node;
    node.key = key;
    p.nodes.push_back(node);
    if (last < 0) p.nodes[size_t(p.currentNode)].firstChild = added;
    else p.nodes[size_t(last)].nextSibling = added;
    return added;
}

// The frame's words for the debugger: frame time, step time, node count, then per node its id, its
// time this frame (cleared) and its two links packed in 16 bits each.
void RecordFrame(ProfilerData& p, int64_t frameTime) {
    std::vector<uint32_t>& r = p.records;
    r.push_back(uint32_t(frameTime));
    r.push_back(uint32_t(p.lastStepTime));
    r.push_back(uint32_t(p.nodes.size()));
    // With only the root present, the count of 1 is the record's last word.
    if (p.nodes.size() <= 1) return;
    for (ProfileNode& node : p.nodes) {
        // Kind 6 with id 21 is written as 600021.
        r.push_back(uint32_t((node.key >> 28) * 100000 + (node.key & 0x0FFFFFFFu)));
        r.push_back(uint32_t(node.timeThisFrame));
        node.timeThisFrame = 0;
        // A missing link, -1, becomes 0xFFFF: next sibling 5 and no child give 0x0005FFFF.
        r.push_back((uint32_t(node.nextSibling) & 0xFFFFu) << 16 | (uint32_t(node.firstChild) & 0xFFFFu));
    }
}

}  // namespace

void CProfiler::Setup(const char* file, int32_t intervalSeconds, bool layerMode) {
    ProfilerData& p = Profiler;
    p = ProfilerData{};
    p.dumpToFile = file != nullptr;
    p.setUp = true;
    p.recordFrames = !file && !layerMode;
    p.dumpInterval = intervalSeconds;
    p.stack.reserve(kFirstStack);
    p.nodes.reserve(kFirstNodes);
    ProfilerEnabled = false;
    AddRoot(p);
    if (p.recordFrames) p.records.reserve(kFirstRecords);
    if (file) {
        p.enabled = true;
        p.dumpFile = file;
    }
}

void CProfiler::SetEnabled(bool enabled) {
    Profiler.enabled = enabled;
    if (!enabled) ProfilerEnabled = false;
}

void CProfiler::SetPaused(bool paused) {
    Profiler.paused = paused;
    if (paused) ProfilerEnabled = false;
}

void CProfiler::BeginFrame() {
    ProfilerData& p = Profiler;
    if (!p.setUp || !p.enabled || p.paused) {
        ProfilerEnabled = false;
        // Zero makes the next profiled frame skip the between-frames sum, so a paused stretch is
        // not counted.
        p.frameStart = 0;
        return;
    }
    ProfilerEnabled = true;
    p.inFrame = true;
    PreviousOverhead = p.overhead;
    p.overhead = 0;
    // Open entries hold start times measured against the old overhead, so they cannot outlive its
    // reset.
    p.stack.clear();
    p.currentNode = 0;
    const int64_t now = MicrosecondClock();
    if (p.frameStart != 0) p.totalBetweenFrames += now - p.frameStart;
    p.frameStart = now;
}

bool CProfiler::EndFrame() {
    ProfilerData& p = Profiler;
    p.inFrame = false;
    if (!ProfilerEnabled) return false;
    ++p.frameCount;
    const int64_t now = MicrosecondClock();
    const int64_t frameTime = now - p.overhead - p.frameStart;
    p.totalFrameTime += frameTime;
    if (p.recordFrames) RecordFrame(p, frameTime);
    if (!p.dumpToFile || p.dumpInterval <= 0) return false;
    // The first profiled frame to end only starts the interval; a dump falls due once more than
    // dumpInterval seconds have passed.
    if (p.lastDump == 0) p.lastDump = now;
    if (now - p.lastDump <= int64_t(p.dumpInterval) * 1000000) return false;
    p.lastDump = now;
    return true;
}

void CProfiler::BeginStep() {
    ProfilerData& p = Profiler;
    p.stepStart = MicrosecondClock() - p.overhead;
    p.lastStepTime = 0;
    Begin(kProfileEngine, kProfileMarkerDoAStep);
}

void CProfiler::EndStep() {
    ProfilerData& p = Profiler;
    End();
    const int64_t stepTime = MicrosecondClock() - p.overhead - p.stepStart;
    p.totalStepTime += stepTime;
    p.lastStepTime = stepTime;
}

void CProfiler::Begin(int kind, int32_t id) {
    ProfilerData& p = Profiler;
    const int64_t t0 = MicrosecondClock();
    const int32_t node = FindOrAddChild(p, Key(kind, id));
    p.currentNode = node;
    p.stack.push_back(ProfileOpenEntry{kind, id, node, 0});
    const int64_t t1 = MicrosecondClock();
    p.overhead += t1 - t0;
    // Begin at 100 to 103 makes the overhead 3 and start 100. If a child's Begin then costs 2, an
    // End at 120 yields 120 - 5 - 100 = 15.
    p.stack.back().start = t1 - p.overhead;
}

void CProfiler::End() {
    ProfilerData& p = Profiler;
    // A close without an open (a frame that began inside an open node) has nothing to pop.
    if (p.stack.empty()) return;
    const ProfileOpenEntry top = p.stack.back();
    p.stack.pop_back();
    const int32_t elapsed = int32_t(MicrosecondClock() - p.overhead - top.start);
    ProfileNode& node = p.nodes[size_t(top.node)];
    ++node.calls;
    node.totalTime += elapsed;
    node.timeThisFrame += elapsed;
    p.currentNode = p.stack.empty() ? 0 : int32_t(p.stack.back().node);
}

void CProfiler::Reset() {
    ProfilerData& p = Profiler;
    p.frameCount = 0;
    p.totalFrameTime = p.totalStepTime = p.totalBetweenFrames = 0;
    // Entries index into nodes, so both are emptied together, and the root is put back because
    // Begin looks up children from node 0.
    p.stack.clear();
    p.nodes.clear();
    AddRoot(p);
}

void CProfiler::Shutdown() {
    ProfilerData& p = Profiler;
    if (!p.setUp) return;
    p = ProfilerData{};
    ProfilerEnabled = false;
}

int64_t Profiler_PreviousOverhead() { return PreviousOverhead; }
void Profiler_BeginFrame() { CProfiler::BeginFrame(); }
void Profiler_BeginStep() { CProfiler::BeginStep(); }
void Profiler_EndStep() { CProfiler::EndStep(); }

std::vector<ProfileTotal> Profiler_MergedTotals() {
    std::vector<ProfileTotal> totals;
    const std::vector<ProfileNode>& nodes = Profiler.nodes;
    // Starts past the root, whose key 0 equals that of built-in 0.
    for (size_t i = 1; i < nodes.size(); ++i) {
        const ProfileNode& n = nodes[i];
        auto same = std::find_if(totals.begin(), totals.end(), [&](const ProfileTotal& t) { return t.key == n.key; });
        if (same == totals.end()) {
            totals.push_back(ProfileTotal{n.key, n.calls, n.totalTime});
        } else {
            same->calls += n.calls;
            same->totalTime += n.totalTime;
        }
    }
    // Stable, so equal times keep their order of first appearance.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const ProfileTotal& a, const ProfileTotal& b) { return a.totalTime > b.totalTime; });
    return totals;
}
